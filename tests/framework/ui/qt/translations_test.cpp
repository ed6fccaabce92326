// Qt's own dialogs under a Japanese locale. This test runs with LANG set to
// ja_JP.UTF-8 (tests/framework/ui/qt/CMakeLists.txt), so the start-up in its main
// routine has loaded Qt's translations the way kem's does.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>

#include "framework/ui/qt/translations.h"

namespace {

QString Q(const char* pszUtf8) { return QString::fromUtf8(pszUtf8); }

// The text of Cancel in a button box and in the Open dialog, as shown now.
struct CancelTexts {
  QString buttonBox;
  QString fileDialog;
};

CancelTexts ShownCancelTexts() {
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* pDialogBox = dialog.findChild<QDialogButtonBox*>();
  return {box.button(QDialogButtonBox::Cancel)->text(),
          pDialogBox ? pDialogBox->button(QDialogButtonBox::Cancel)->text() : QString()};
}

class TranslationsTest : public testing::Test {
protected:
  void SetUp() override {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
      GTEST_SKIP() << "Qt's translations are not installed (Debian package qt6-translations-l10n)";
  }
  // The next test finds what the start-up installed.
  void TearDown() override { InstallQtTranslations(); }
};

TEST_F(TranslationsTest, TheStartUpShowsQtsDialogsInTheLocalesLanguage) {
  ASSERT_EQ(QLocale::system().language(), QLocale::Japanese) << "the test runs with LANG=ja_JP.UTF-8";
  CancelTexts texts = ShownCancelTexts();
  EXPECT_EQ(texts.buttonBox, Q("キャンセル"));
  EXPECT_EQ(texts.fileDialog, Q("キャンセル"));
}

TEST_F(TranslationsTest, EachLocaleGetsItsOwnTexts) {
  struct {
    QLocale locale;
    QString cancel;  // Cancel in a button box afterwards
    const char* why;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Cancel"), "English: Qt's own texts"},
      {QLocale(QLocale::Japanese, QLocale::Japan), Q("キャンセル"), "Japanese"},
      {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("Abbrechen"), "one language replaces another"},
      {QLocale::c(), QStringLiteral("Cancel"), "the C locale: nothing is left from before"},
  };
  for (const auto& c : cases) {
    InstallQtTranslations(c.locale);
    EXPECT_EQ(ShownCancelTexts().buttonBox, c.cancel) << c.why;
  }
  EXPECT_FALSE(InstallQtTranslations(QLocale::c())) << "no translation for the C locale";
  EXPECT_TRUE(InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan)));
}

}  // namespace
