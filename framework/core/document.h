// CDocument: the data side of a document/view pair.
//
// A document keeps what every document has: its title, the path it was
// opened from or saved to, and whether it holds unsaved changes. It also opens
// and saves the document's file and serves the Close, Save and Save As
// commands. The program's documents hold no data: opening a file reads
// nothing from it, and saving one leaves it empty. What needs windows (asking
// for a file name, closing the frames that show the document) it asks of its
// host, the document template that made it; a document without a host lives
// on its own. Which views show a document is the window side's business: a
// view keeps its document, and an auto-deleting document is closed there when
// its last view goes (CView).
#pragma once

#include "framework/core/cmd_target.h"
#include "framework/core/cstring.h"

class CDocument;
class CException;

// What a document needs from the window side. The document template that
// creates a document is its host.
class CDocumentHost {
public:
  virtual ~CDocumentHost() = default;
  // Asks the person for the path to save the document to, starting from
  // strPathName; returns FALSE when they cancel.
  virtual BOOL PromptSavePath(CDocument& doc, CString& strPathName) = 0;
  // The document's path has changed: its title becomes the file name and the
  // path enters the recent-file list.
  virtual void OnPathNameChanged(CDocument& doc) = 0;
  // The document's title has changed: the frames show it in their captions.
  virtual void OnTitleChanged(CDocument& doc) = 0;
  // Destroys every frame that shows the document (and with them its views).
  virtual void CloseDocumentWindows(CDocument& doc) = 0;
  // Forgets the document, which is being destroyed.
  virtual void RemoveDocument(CDocument& doc) = 0;
};

class CDocument : public CCmdTarget {
  KEM_DECLARE_RUNTIME_CLASS(CDocument)
  KEM_DECLARE_MESSAGE_MAP()

public:
  CDocument() = default;
  // Tells the host, if any, that the document is gone.
  ~CDocument() override;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  // Starts an empty document: its contents are dropped, it has no path and no
  // changes. Returns TRUE.
  virtual BOOL OnNewDocument();
  // Drops the document's contents; CDocument has none.
  virtual void DeleteContents();

  // Opens the file for reading, letting others read it but not write it
  // (shareDenyWrite: the open fails while another holds the file against
  // that, on Linux with an exclusive lock, on Windows by having it open for
  // writing or without letting others read it), reads nothing, drops
  // the contents and closes it. Returns FALSE after reporting the failure in a
  // message box that names the file. The document is left not modified.
  // lpszPathName is the path as the system spells it.
  virtual BOOL OnOpenDocument(const char* lpszPathName);
  // Creates the file, or replaces the old one as a whole, empty. Returns
  // FALSE after reporting the failure.
  virtual BOOL OnSaveDocument(const char* lpszPathName);
  // Closes the document: its frames are destroyed, its contents dropped, and
  // an auto-deleting document deletes itself.
  virtual void OnCloseDocument();
  // Shows the message for a failed open or save of the file; both read alike.
  virtual void ReportSaveLoadException(const char* lpszPathName, const CException* pError);

  // Whether the document may be closed: TRUE, since it never keeps unsaved
  // changes. Its contents change only while its file is read, and a read
  // that fails leaves it started afresh (CDocTemplate), so no question about
  // saving ever comes up.
  virtual BOOL SaveModified();
  // Saves to lpszPathName, or to a path the host asks for when it is null or
  // empty. The saved path becomes the document's path.
  virtual BOOL DoSave(const char* lpszPathName);
  // Saves to the document's own path, asking for one when it has none.
  virtual BOOL DoFileSave();

  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

  const CString& GetTitle() const { return m_strTitle; }
  // Sets the title; the host shows it in the frames' captions.
  virtual void SetTitle(const CString& strTitle);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(const CString& strPathName) { m_strPathName = strPathName; }

  void SetHost(CDocumentHost* pHost) { m_pHost = pHost; }

  // The command handlers of Close, Save and Save As.
  void OnFileClose();
  void OnFileSave();
  void OnFileSaveAs();

  BOOL m_bAutoDelete = TRUE;  // delete the document when its last view or its close goes

protected:
  CString m_strTitle;     // the title shown in the frame's caption
  CString m_strPathName;  // full path of the document's file; empty when it has none
  BOOL m_bModified = FALSE;  // TRUE while the document holds unsaved changes

private:
  CDocumentHost* m_pHost = nullptr;  // the template that made the document; not owned
};
