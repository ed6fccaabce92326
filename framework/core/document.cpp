/*
 * Takes a document through new, open, save and close. The Save and Save As handlers lead to
 * DoSave, which settles the path, has OnSaveDocument write the file, and only then records the
 * path and tells the host. Opening and saving fail alike: CFile::Open fills an error object, Close
 * throws, and both end in ReportSaveLoadException and FALSE. The host may be null, so every call
 * to it is guarded.
 */
#include "framework/core/document.h"

#include "framework/core/command_ids.h"
#include "framework/core/exceptions.h"
#include "framework/core/file.h"
#include "framework/core/message_box.h"
#include "framework/core/messages.h"
#include "framework/core/text_codec.h"

KEM_IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

KEM_BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  OnCommandEntry(ID_FILE_CLOSE, &CDocument::OnFileClose),
  OnCommandEntry(ID_FILE_SAVE, &CDocument::OnFileSave),
  OnCommandEntry(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs),
KEM_END_MESSAGE_MAP()

CDocument::~CDocument() {
  // A derived document's part is already destroyed here, so virtual calls the host makes on it
  // reach CDocument's versions.
  if (m_pHost)
    m_pHost->RemoveDocument(*this);
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::DeleteContents() {}

void CDocument::SetTitle(const CString& strTitle) {
  m_strTitle = strTitle;
  if (m_pHost)
    m_pHost->OnTitleChanged(*this);
}

BOOL CDocument::OnOpenDocument(const char* lpszPathName) {
  CFile file;
  CFileException error(CFileException::none, 0, CString());
  if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &error)) {
    ReportSaveLoadException(lpszPathName, &error);
    return FALSE;
  }
  // Dropped only after the open succeeded: a file that cannot be opened leaves the current
  // contents and flag as they were.
  DeleteContents();
  // Until the file is closed the document counts as changed: its old contents
  // are gone, and a failure leaves contents that match no file.
  SetModifiedFlag();
  try {
    file.Close();
  } catch (const CException& e) {
    file.Abort();
    DeleteContents();
    ReportSaveLoadException(lpszPathName, &e);
    return FALSE;
  }
  // The path is not recorded here; that is left to the caller, through SetPathName.
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* lpszPathName) {
  CFile file;
  CFileException error(CFileException::none, 0, CString());
  if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error)) {
    ReportSaveLoadException(lpszPathName, &error);
    return FALSE;
  }
  try {
    // Close puts the new file in place of the old one only when all of it is written.
    file.Close();
  } catch (const CException& e) {
    file.Abort();
    ReportSaveLoadException(lpszPathName, &e);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::ReportSaveLoadException(const char* lpszPathName, const CException* pError) {
  const auto* pFileError = dynamic_cast<const CFileException*>(pError);
  const CString strReason = pFileError ? pFileError->GetFrameworkReason() : pError->GetErrorMessage();
  AfxMessageBox(FileMessageText(TextFromSystem(lpszPathName), strReason), MB_ICONERROR);
}

void CDocument::OnCloseDocument() {
  // Destroying the frames removes the views; that must not close the
  // document a second time.
  BOOL bAutoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;
  if (m_pHost)
    m_pHost->CloseDocumentWindows(*this);
  DeleteContents();
  // Must stay the last step: no member may be touched afterwards, and OnFileClose likewise does
  // nothing after this call.
  if (bAutoDelete)
    delete this;
}

BOOL CDocument::SaveModified() { return TRUE; }

BOOL CDocument::DoSave(const char* lpszPathName) {
  // An own copy, since DoFileSave passes a pointer into m_strPathName, which SetPathName replaces
  // below.
  CString strNewName = lpszPathName ? CString(lpszPathName) : CString();
  if (strNewName.IsEmpty()) {
    strNewName = m_strPathName;
    // Without a host, or on cancel, the save ends with no message and the old path kept.
    if (!m_pHost || !m_pHost->PromptSavePath(*this, strNewName))
      return FALSE;
  }
  if (!OnSaveDocument(strNewName.GetString()))
    return FALSE;
  SetPathName(strNewName);
  if (m_pHost)
    m_pHost->OnPathNameChanged(*this);
  return TRUE;
}

BOOL CDocument::DoFileSave() { return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString()); }

void CDocument::OnFileClose() {
  if (!SaveModified())
    return;
  OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(nullptr); }
