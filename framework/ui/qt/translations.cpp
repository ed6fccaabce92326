#include "framework/ui/qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cassert>

namespace {

// The translator installed last; owned by the Qt application object.
QPointer<QTranslator> g_pQtTranslator;

}  // namespace

bool InstallQtTranslations(const QLocale& locale) {
  assert(QCoreApplication::instance());
  if (g_pQtTranslator) {
    QCoreApplication::removeTranslator(g_pQtTranslator);
    delete g_pQtTranslator;
  }
  auto* pTranslator = new QTranslator(QCoreApplication::instance());
  // "qt_<language>" gathers the translations of every Qt module (qtbase, ...);
  // the locale's languages are tried in the user's order of preference.
  if (!pTranslator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete pTranslator;
    return false;
  }
  QCoreApplication::installTranslator(pTranslator);
  g_pQtTranslator = pTranslator;
  return true;
}

bool InstallQtTranslations() { return InstallQtTranslations(QLocale::system()); }
