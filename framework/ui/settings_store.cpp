/*
 * Keeps settings in one INI file per organization and application, through a QSettings object that
 * the read and write methods share. Values written stay in that object until it syncs, which Flush
 * forces and whose outcome it reports. Strings and paths take different conversions to and from
 * QString, so an entry must be read with the counterpart of the method that wrote it.
 */
#include "framework/ui/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdlib>

#include "framework/ui/qt_support.h"

namespace {

// QSettings takes the part before the slash as the group, so section "A" and entry "B" become B
// under [A] in the file.
QString Key(const char* pszSection, const char* pszEntry) {
  return QString::fromUtf8(pszSection) + u'/' + QString::fromUtf8(pszEntry);
}

}  // namespace

std::string CSettingsStore::FilePathFor(const char* pszOrganization, const char* pszApplication) {
  std::string base;
  const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path counts; an unset, empty or relative value falls through to the home
  // folder. With HOME=/home/u and the names Org and App the result is /home/u/.config/Org/App.ini.
  if (pszConfig && pszConfig[0] == '/') {
    base = pszConfig;
  } else {
    const char* pszHome = std::getenv("HOME");
    base = std::string(pszHome ? pszHome : "") + "/.config";
  }
  return base + "/" + pszOrganization + "/" + pszApplication + ".ini";
}

CSettingsStore::CSettingsStore(const char* pszOrganization, const char* pszApplication)
    : m_strFilePath(FilePathFor(pszOrganization, pszApplication)),
      m_pSettings(std::make_unique<QSettings>(QString::fromStdString(m_strFilePath), QSettings::IniFormat)) {}

CSettingsStore::~CSettingsStore() = default;

BOOL CSettingsStore::Create() {
  QString path = QString::fromStdString(m_strFilePath);
  if (QFileInfo::exists(path))
    return TRUE;
  if (!QDir().mkpath(QFileInfo(path).path()))
    return FALSE;
  QFile file(path);
  // NewOnly refuses to open an existing file, so one that another run made since the check above
  // is not truncated. The open then fails, and the second look still counts that as success.
  return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || QFileInfo::exists(path);
}

CString CSettingsStore::GetString(const char* pszSection, const char* pszEntry, const CString& strDefault) {
  QVariant value = m_pSettings->value(Key(pszSection, pszEntry));
  // Only a missing entry gives the default; a stored empty string comes back empty.
  return value.isValid() ? FromQString(value.toString()) : strDefault;
}

CString CSettingsStore::GetPath(const char* pszSection, const char* pszEntry) {
  QVariant value = m_pSettings->value(Key(pszSection, pszEntry));
  return value.isValid() ? PathFromQString(value.toString()) : CString();
}

int CSettingsStore::GetInt(const char* pszSection, const char* pszEntry, int nDefault) {
  bool bOk = false;
  // toInt clears bOk for a missing entry as well as for text that is no number, so both give the
  // default.
  int nValue = m_pSettings->value(Key(pszSection, pszEntry)).toInt(&bOk);
  return bOk ? nValue : nDefault;
}

void CSettingsStore::WriteString(const char* pszSection, const char* pszEntry, const CString& strValue) {
  m_pSettings->setValue(Key(pszSection, pszEntry), ToQString(strValue));
}

void CSettingsStore::WritePath(const char* pszSection, const char* pszEntry, const CString& strPath) {
  m_pSettings->setValue(Key(pszSection, pszEntry), PathToQString(strPath));
}

void CSettingsStore::WriteInt(const char* pszSection, const char* pszEntry, int nValue) {
  m_pSettings->setValue(Key(pszSection, pszEntry), nValue);
}

// Removing a group's name removes all keys below it. An empty name would clear the whole store.
void CSettingsStore::DeleteSection(const char* pszSection) { m_pSettings->remove(QString::fromUtf8(pszSection)); }

BOOL CSettingsStore::Flush() {
  m_pSettings->sync();
  return m_pSettings->status() == QSettings::NoError;
}

BOOL CSettingsStore::DeleteAll() {
  QString path = QString::fromStdString(m_strFilePath);
  // Forget the open settings first: they would write the file again.
  m_pSettings.reset();
  // The other methods use m_pSettings unchecked, so it must not stay null.
  m_pSettings = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
  QFile::remove(path);
  QDir().rmdir(QFileInfo(path).path());  // only when empty
  // Judged by what is left on disk, so a file that was never there counts as deleted.
  return !QFileInfo::exists(path);
}

BOOL CSettingsStore::ReadFailed() { return m_pSettings->status() != QSettings::NoError; }
