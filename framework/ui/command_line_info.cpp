#include "framework/ui/command_line_info.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

// Whether "/" begins absolute paths: where it separates a path's parts
// (Linux), not where "\\" does (Windows).
constexpr bool kSlashBeginsPaths = std::filesystem::path::preferred_separator == '/';

// Whether the flag is the word, ignoring the case of ASCII letters: flags are
// ASCII words, and their case must not depend on the locale.
bool IsFlagWord(std::string_view flag, std::string_view word) {
  auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
  return flag.size() == word.size() &&
         std::equal(flag.begin(), flag.end(), word.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

}  // namespace

BOOL CCommandLineInfo::IsFlag(const char* pszArgument) {
  if (pszArgument[0] == '-')
    return TRUE;
  return pszArgument[0] == '/' && (!kSlashBeginsPaths || std::strchr(pszArgument + 1, '/') == nullptr);
}

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
  if (bFlag)
    ParseParamFlag(pszParam);
  else
    ParseParamNotFlag(pszParam);
  ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const char* pszParam) {
  if (std::strcmp(pszParam, "pt") == 0) {
    m_nShellCommand = FilePrintTo;
  } else if (std::strcmp(pszParam, "p") == 0) {
    m_nShellCommand = FilePrint;
  } else if (IsFlagWord(pszParam, "Unregister") || IsFlagWord(pszParam, "Unregserver")) {
    m_nShellCommand = AppUnregister;
  } else if (std::strcmp(pszParam, "dde") == 0) {
    m_nShellCommand = FileDDE;
  } else if (IsFlagWord(pszParam, "Embedding")) {
    m_bRunEmbedded = TRUE;
  }
}

void CCommandLineInfo::ParseParamNotFlag(const char* pszParam) {
  // An empty argument leaves the name empty, so the next one that is not a flag can still set it.
  if (m_strFileName.IsEmpty())
    m_strFileName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
  if (!bLast)
    return;
  // Only the default command changes: "-p" with a file name stays FilePrint, whichever came first.
  if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
    m_nShellCommand = FileOpen;
}
