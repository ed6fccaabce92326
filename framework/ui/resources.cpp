#include "framework/ui/resources.h"

#include <algorithm>
#include <string_view>

#include "framework/core/text_codec.h"

namespace {

const CResourceModule* g_pModule = nullptr;

// The framework's own texts; a program may give its own under the same numbers.
constexpr CStringResource kFrameworkStrings[] = {
    {IDS_UNTITLED, "無題"},
    {IDS_OPENFILE, "開く"},
    {IDS_SAVEFILE, "名前を付けて保存"},
    {IDS_ALLFILTER, "すべてのﾌｧｲﾙ"},
    {IDP_FAILED_TO_CREATE_DOC, "空のﾄﾞｷｭﾒﾝﾄの作成に失敗しました。"},
    {IDP_UNREG_DONE,
     "ｼｽﾃﾑ ﾚｼﾞｽﾄﾘ ｴﾝﾄﾘは削除されています。また、INI ﾌｧｲﾙがある場合は、INI ﾌｧｲﾙも削除されました。"},
    {IDP_UNREG_FAILURE, "ｼｽﾃﾑ ﾚｼﾞｽﾄﾘ ｴﾝﾄﾘを削除できませんでした。"},
    {IDP_FAILED_MEMORY_ALLOC, "メモリが不足しています。"},
    {IDP_SETTINGS_NOT_READ, "設定を読み込めません"},
    {IDP_SETTINGS_NOT_WRITTEN, "設定を保存できません"},
    {IDP_SETTINGS_LOCKED, "設定をロックできないため保存できません"},
    {IDP_SETTINGS_NO_HOME, "ホームフォルダがないため設定を使用できません"},
};

template <class T>
const T* FindById(std::span<const T> table, UINT nID) {
  auto it = std::find_if(table.begin(), table.end(), [nID](const T& item) { return item.m_nID == nID; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

void AfxSetResourceModule(const CResourceModule* pModule) { g_pModule = pModule; }

const char* AfxLoadStringUtf8(UINT nID) {
  if (g_pModule)
    if (const CStringResource* p = FindById(g_pModule->m_strings, nID))
      return p->m_pszText;
  if (const CStringResource* p = FindById(std::span<const CStringResource>(kFrameworkStrings), nID))
    return p->m_pszText;
  return nullptr;
}

BOOL AfxLoadString(UINT nID, CString& rString) {
  const char* pszText = AfxLoadStringUtf8(nID);
  rString = pszText ? TextFromUtf8(pszText) : CString();
  return pszText != nullptr;
}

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
  rString = CString(rest.substr(0, rest.find(chSep)));
  return TRUE;
}

const CMenuResource* AfxFindMenu(UINT nID) { return g_pModule ? FindById(g_pModule->m_menus, nID) : nullptr; }

const CAccelTableResource* AfxFindAccelTable(UINT nID) {
  return g_pModule ? FindById(g_pModule->m_accelerators, nID) : nullptr;
}

const CDialogResource* AfxFindDialog(UINT nID) { return g_pModule ? FindById(g_pModule->m_dialogs, nID) : nullptr; }

const CIconResource* AfxFindIcon(UINT nID) { return g_pModule ? FindById(g_pModule->m_icons, nID) : nullptr; }
