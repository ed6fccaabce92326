#include "framework/ui/command_line_info.h"

#include <strings.h>

#include <cstring>

BOOL CCommandLineInfo::IsFlag(const char* pszArgument) {
  if (pszArgument[0] == '-')
    return TRUE;
  return pszArgument[0] == '/' && std::strchr(pszArgument + 1, '/') == nullptr;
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
  } else if (strcasecmp(pszParam, "Unregister") == 0 || strcasecmp(pszParam, "Unregserver") == 0) {
    m_nShellCommand = AppUnregister;
  } else if (std::strcmp(pszParam, "dde") == 0) {
    m_nShellCommand = FileDDE;
  } else if (strcasecmp(pszParam, "Embedding") == 0) {
    m_bRunEmbedded = TRUE;
  }
}

void CCommandLineInfo::ParseParamNotFlag(const char* pszParam) {
  if (m_strFileName.IsEmpty())
    m_strFileName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
  if (!bLast)
    return;
  if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
    m_nShellCommand = FileOpen;
}
