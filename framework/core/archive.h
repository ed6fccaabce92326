// CArchive: the stream a document's Serialize writes to or reads from.
#pragma once

#include "framework/core/types.h"

class CFile;

class CArchive {
public:
  enum Mode : UINT { store = 0, load = 1 };

  CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  CFile* GetFile() const { return m_pFile; }

private:
  CFile* m_pFile;  // the file the archive reads or writes; not owned
  UINT m_nMode;    // store or load
};
