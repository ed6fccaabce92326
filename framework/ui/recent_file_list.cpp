#include "framework/ui/recent_file_list.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "framework/core/path_name.h"
#include "framework/core/text_codec.h"
#include "framework/ui/settings_store.h"

namespace {

// The entry's name in the settings: the format with its number from 1.
std::string EntryName(const CString& strFormat, int nIndex) {
  char name[64];
  std::snprintf(name, sizeof name, strFormat.GetString(), nIndex + 1);
  return name;
}

// The separator of a path's parts as the system writes them: "/", or "\\"
// on Windows.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// Characters of a UTF-8 text (a display length counts what a person sees).
std::size_t CountCharacters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char ch) {
    return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  }));
}

// A path as UTF-8 for the screen, part by part: a part in the locale's
// encoding is read in it; any other part (a name written by a program
// working in code page 932, say) is read as code page 932, the program's own
// text, so that its characters show rather than replacement marks.
std::string DisplayText(std::string_view path) {
  std::string shown;
  for (std::size_t pos = 0; pos <= path.size();) {
    std::size_t nEnd = std::min(path.find(kSeparator, pos), path.size());
    std::string_view part = path.substr(pos, nEnd - pos);
    shown += IsSystemText(part) ? TextToUtf8(TextFromSystem(part).View()) : TextToUtf8(part);
    if (nEnd < path.size())
      shown += kSeparator;
    pos = nEnd + 1;
  }
  return shown;
}

// Tells an entry that names the same file as the path, by the system's rules
// for names (path_name.h): bytes on Linux; on Windows without regard to case,
// "/" as "\\", a relative name as its full path.
auto SameFileAs(const CString& strPathName) {
  return [&strPathName](const CString& strEntry) {
    return !strEntry.IsEmpty() && IsSamePathName(strEntry.View(), strPathName.View());
  };
}

}  // namespace

CRecentFileList::CRecentFileList(UINT nStart, const char* pszSection, const char* pszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nStart(nStart),
      m_arrNames(static_cast<std::size_t>(nSize)),
      m_strSectionName(pszSection),
      m_strEntryFormat(pszEntryFormat),
      m_nMaxDisplayLength(nMaxDispLen) {
  assert(nSize > 0);
}

int CRecentFileList::GetCount() const {
  auto it = std::find_if(m_arrNames.begin(), m_arrNames.end(), [](const CString& s) { return s.IsEmpty(); });
  return static_cast<int>(it - m_arrNames.begin());
}

void CRecentFileList::Add(const CString& strPathName) {
  // The entry that names the same file (on Windows perhaps spelt otherwise)
  // moves to the top, spelt as now.
  auto it = std::find_if(m_arrNames.begin(), m_arrNames.end(), SameFileAs(strPathName));
  if (it == m_arrNames.end())
    it = m_arrNames.end() - 1;  // the oldest falls off
  std::rotate(m_arrNames.begin(), it, it + 1);
  m_arrNames.front() = strPathName;
  std::erase_if(m_arrRemoved, SameFileAs(strPathName));
  std::erase_if(m_arrAdded, SameFileAs(strPathName));
  m_arrAdded.insert(m_arrAdded.begin(), strPathName);
  if (m_arrAdded.size() > m_arrNames.size())
    m_arrAdded.pop_back();
}

void CRecentFileList::Remove(int nIndex) {
  assert(nIndex >= 0 && nIndex < GetSize());
  CString strPathName = m_arrNames[static_cast<std::size_t>(nIndex)];
  m_arrNames.erase(m_arrNames.begin() + nIndex);
  m_arrNames.emplace_back();
  if (!strPathName.IsEmpty()) {
    std::erase_if(m_arrAdded, SameFileAs(strPathName));
    m_arrRemoved.push_back(strPathName);
  }
}

CString CRecentFileList::GetDisplayName(int nIndex, const CString& strCurDir) const {
  std::string path = DisplayText((*this)[nIndex].View());
  std::string dir = DisplayText(strCurDir.View());
  std::string name = path.substr(path.rfind(kSeparator) + 1);
  std::string shown = path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 &&
                              path[dir.size()] == kSeparator && path.find(kSeparator, dir.size() + 1) == std::string::npos
                          ? name
                          : path;
  std::size_t nMax = static_cast<std::size_t>(m_nMaxDisplayLength);
  if (CountCharacters(shown) > nMax) {
    // Keep the first folder and as many of the last parts as fit, cut at
    // separators; a name too long for that is shown on its own.
    std::string head = shown.substr(0, shown.find(kSeparator, 1) + 1) + "...";
    std::string tail = kSeparator + name;
    for (std::size_t pos = shown.find(kSeparator, head.size() - 3); pos != std::string::npos; pos = shown.find(kSeparator, pos + 1)) {
      if (CountCharacters(head) + CountCharacters(shown.substr(pos)) <= nMax) {
        tail = shown.substr(pos);
        break;
      }
    }
    shown = CountCharacters(head) + CountCharacters(tail) <= nMax ? head + tail : name;
  }
  return TextFromUtf8(shown);
}

void CRecentFileList::ReadList(CSettingsStore& store) {
  for (std::size_t i = 0; i < m_arrNames.size(); ++i)
    m_arrNames[i] = store.GetPath(m_strSectionName.GetString(), EntryName(m_strEntryFormat, static_cast<int>(i)).c_str());
}

void CRecentFileList::WriteList(CSettingsStore& store) {
  std::vector<CString> merged = m_arrAdded;
  for (std::size_t i = 0; i < m_arrNames.size(); ++i) {
    CString strPathName = store.GetPath(m_strSectionName.GetString(), EntryName(m_strEntryFormat, static_cast<int>(i)).c_str());
    // A file this run added or removed is this run's, however the settings spell it.
    if (!strPathName.IsEmpty() && std::none_of(merged.begin(), merged.end(), SameFileAs(strPathName)) &&
        std::none_of(m_arrRemoved.begin(), m_arrRemoved.end(), SameFileAs(strPathName)))
      merged.push_back(strPathName);
  }
  merged.resize(m_arrNames.size());
  m_arrNames = std::move(merged);

  // Only the list's own entries are rewritten: any other key of the section
  // (a note, a key of another spelling) stays as it is.
  for (std::size_t i = 0; i < m_arrNames.size(); ++i) {
    std::string entry = EntryName(m_strEntryFormat, static_cast<int>(i));
    if (m_arrNames[i].IsEmpty())
      store.DeleteEntry(m_strSectionName.GetString(), entry.c_str());
    else
      store.WritePath(m_strSectionName.GetString(), entry.c_str(), m_arrNames[i]);
  }
}
