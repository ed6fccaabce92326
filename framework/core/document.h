// CDocument: the data side of a document/view pair.
//
// The core part keeps what every document has: its title, the path it was
// opened from or saved to, and whether it holds unsaved changes.
#pragma once

#include "framework/core/cmd_target.h"
#include "framework/core/cstring.h"

class CDocument : public CCmdTarget {
  KEM_DECLARE_RUNTIME_CLASS(CDocument)

public:
  CDocument() = default;
  ~CDocument() override = default;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  const CMessageMap* GetMessageMap() const override;
  static const CMessageMap* GetThisMessageMap();

  // Starts an empty document: its contents are dropped, it has no path and no
  // changes. Returns TRUE.
  virtual BOOL OnNewDocument();
  // Drops the document's contents; CDocument has none.
  virtual void DeleteContents();

  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const CString& strTitle) { m_strTitle = strTitle; }
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(const CString& strPathName) { m_strPathName = strPathName; }

protected:
  CString m_strTitle;     // the title shown in the frame's caption
  CString m_strPathName;  // full path of the document's file; empty when it has none
  BOOL m_bModified = FALSE;  // TRUE while the document holds unsaved changes
};
