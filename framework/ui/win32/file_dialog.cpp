// The file dialogs on Windows: the system's own Open and Save As dialogs.
#include <string>
#include <vector>

#include "framework/core/win32/windows_api.h"
#include "framework/ui/resources.h"
#include "framework/ui/win32/win32_window_system.h"
#include "framework/ui/win32/windows_text.h"

#include <commdlg.h>

namespace {

// Room for the longest path the system has (32767 characters and the end).
constexpr std::size_t kPathRoom = 32768;

// The filter list: each filter's name and pattern, each ended by a zero,
// the list ended by one more.
std::wstring FilterList(const std::vector<CFileFilter>& filters) {
  std::wstring list;
  for (const CFileFilter& filter : filters) {
    list += WideFromText(filter.m_strName.View()) + L'\0';
    list += WideFromText(filter.m_strPattern.View()) + L'\0';
  }
  // The all-files filter: on this system "*.*" matches every name, one without a dot too.
  const char* pszAllFiles = AfxLoadStringUtf8(IDS_ALLFILTER);
  list += WideFromUtf8(pszAllFiles ? pszAllFiles : "") + L'\0';
  list += std::wstring(L"*.*") + L'\0';
  return list;
}

}  // namespace

BOOL CWin32WindowSystem::PromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                                        const std::vector<CFileFilter>& filters) {
  // Nobody could answer it.
  if (!HasDisplay())
    return FALSE;
  std::wstring filterList = FilterList(filters);
  const char* pszTitle = AfxLoadStringUtf8(nIDSTitle);
  std::wstring title = WideFromUtf8(pszTitle ? pszTitle : "");
  std::vector<wchar_t> file(kPathRoom, L'\0');
  std::wstring initial = WideFromUtf8(strFileName.View());
  if (initial.size() < kPathRoom)
    initial.copy(file.data(), initial.size());

  CWnd* pMainWnd = AfxGetMainWnd();
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = pMainWnd && pMainWnd->IsWindowVisible() ? pMainWnd->m_hWnd : nullptr;
  ofn.lpstrFilter = filterList.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  // The process's current folder is where the conversion reads and writes:
  // the dialog must not change it.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
              (bOpenFileDialog ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  BOOL bChosen = bOpenFileDialog ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
  if (bChosen)
    strFileName = CString(Utf8FromWide(file.data()));
  return bChosen;
}
