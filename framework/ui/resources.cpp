/*
 * Looks up a program's resources by number in constant tables and hands out pointers into them,
 * copying nothing but the strings it converts. One module pointer, set by AfxSetResourceModule, is
 * shared by all lookups; until it is set, menus, accelerators, dialogs and icons are not found.
 * Strings have a second source, the framework's own table, so they can be found without a module.
 */
#include "framework/ui/resources.h"

#include <algorithm>
#include <string_view>

#include "framework/core/messages.h"
#include "framework/core/text_codec.h"

namespace {

const CResourceModule* g_pModule = nullptr;

// The framework's own texts; a program may give its own under the same numbers.
constexpr CStringResource kFrameworkStrings[] = {
    {IDS_UNTITLED, MessageUtf8(MessageId::Untitled)},
    {IDS_OPENFILE, MessageUtf8(MessageId::OpenDialogTitle)},
    {IDS_SAVEFILE, MessageUtf8(MessageId::SaveAsDialogTitle)},
    {IDS_ALLFILTER, MessageUtf8(MessageId::AllFilesFilter)},
    {IDP_FAILED_TO_CREATE_DOC, MessageUtf8(MessageId::NoNewDocument)},
    {IDP_UNREG_DONE, MessageUtf8(MessageId::SettingsDeleted)},
    {IDP_UNREG_FAILURE, MessageUtf8(MessageId::SettingsNotDeleted)},
    {IDP_FAILED_MEMORY_ALLOC, MessageUtf8(MessageId::OutOfMemory)},
    {IDP_SETTINGS_NOT_READ, MessageUtf8(MessageId::SettingsNotRead)},
    {IDP_SETTINGS_NOT_WRITTEN, MessageUtf8(MessageId::SettingsNotWritten)},
    {IDP_SETTINGS_LOCKED, MessageUtf8(MessageId::SettingsLocked)},
    {IDP_SETTINGS_NO_HOME, MessageUtf8(MessageId::SettingsWithoutHome)},
    {IDP_SETTINGS_NOT_FLUSHED, MessageUtf8(MessageId::SettingsFolderNotFlushed)},
    {IDP_UNREG_LOCKED, MessageUtf8(MessageId::SettingsNotDeletedLocked)},
};

// Scans from the front, so the table needs no order and the first of two entries with the same
// number wins. The result points into the table and is valid as long as the table is.
template <class T>
const T* FindById(std::span<const T> table, UINT nID) {
  auto it = std::find_if(table.begin(), table.end(), [nID](const T& item) { return item.m_nID == nID; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

void AfxSetResourceModule(const CResourceModule* pModule) { g_pModule = pModule; }

const char* AfxLoadStringUtf8(UINT nID) {
  // The module is asked first; that order is what lets a program replace a framework text.
  if (g_pModule)
    if (const CStringResource* p = FindById(g_pModule->m_strings, nID))
      return p->m_pszText;
  // The span is spelled out because T cannot be deduced from a plain array.
  if (const CStringResource* p = FindById(std::span<const CStringResource>(kFrameworkStrings), nID))
    return p->m_pszText;
  return nullptr;
}

BOOL AfxLoadString(UINT nID, CString& rString) {
  const char* pszText = AfxLoadStringUtf8(nID);
  // Assigned in both cases, so the caller's old text never survives a failed lookup.
  rString = pszText ? TextFromUtf8(pszText) : CString();
  return pszText != nullptr;
}

// Each turn drops one piece and its separator from the front. With "a\nb\n", index 1 gives "b",
// index 2 gives an empty piece and TRUE, and index 3 gives FALSE. A negative index acts like 0.
BOOL AfxExtractSubString(CString& rString, const CString& strFullString, int iSubString, char chSep) {
  std::string_view rest = strFullString.View();
  for (; iSubString > 0; --iSubString) {
    std::string_view::size_type pos = rest.find(chSep);
    if (pos == std::string_view::npos) {
      rString.Empty();
      return FALSE;
    }
    rest.remove_prefix(pos + 1);
  }
  // For the last piece find returns npos, and substr then takes all that is left.
  rString = CString(rest.substr(0, rest.find(chSep)));
  return TRUE;
}

const CMenuResource* AfxFindMenu(UINT nID) { return g_pModule ? FindById(g_pModule->m_menus, nID) : nullptr; }

const CAccelTableResource* AfxFindAccelTable(UINT nID) {
  return g_pModule ? FindById(g_pModule->m_accelerators, nID) : nullptr;
}

const CDialogResource* AfxFindDialog(UINT nID) { return g_pModule ? FindById(g_pModule->m_dialogs, nID) : nullptr; }

const CIconResource* AfxFindIcon(UINT nID) { return g_pModule ? FindById(g_pModule->m_icons, nID) : nullptr; }
