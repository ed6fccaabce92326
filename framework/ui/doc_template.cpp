#include "framework/ui/doc_template.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/message_box.h"
#include "framework/core/path_name.h"
#include "framework/core/text_codec.h"
#include "framework/ui/frame_wnd.h"
#include "framework/ui/resources.h"
#include "framework/ui/view.h"
#include "framework/ui/win_app.h"
#include "framework/ui/window_system.h"

KEM_IMPLEMENT_RUNTIME_CLASS(CDocTemplate, CCmdTarget)
KEM_IMPLEMENT_RUNTIME_CLASS(CSingleDocTemplate, CDocTemplate)

namespace {

// The frames that show the document, each once.
std::vector<CFrameWnd*> FramesOf(const CDocument& doc) {
  std::vector<CFrameWnd*> frames;
  for (CView* pView : CView::GetViewsOf(doc))
    if (CFrameWnd* pFrame = pView->GetParentFrame(); pFrame && std::find(frames.begin(), frames.end(), pFrame) == frames.end())
      frames.push_back(pFrame);
  return frames;
}

// A path as the system spells it, for the standard library: taken as
// UTF-8, which on Linux passes the bytes through as they are and on Windows
// is the spelling of every name (the ANSI code page, the library's own choice
// there, cannot hold them all).
std::filesystem::path PathOf(std::string_view spelling) {
  return std::filesystem::path(std::u8string(spelling.begin(), spelling.end()));
}
std::string SpellingOf(const std::filesystem::path& path) {
  std::u8string spelling = path.u8string();
  return std::string(spelling.begin(), spelling.end());
}

void ReportFailedToCreate() {
  CString strText;
  AfxLoadString(IDP_FAILED_TO_CREATE_DOC, strText);
  AfxMessageBox(strText, MB_ICONERROR);
}

}  // namespace

// ---- CDocTemplate ----

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {
  AfxLoadString(nIDResource, m_strDocStrings);
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  return AfxExtractSubString(rString, m_strDocStrings, static_cast<int>(index)) && !rString.IsEmpty();
}

CDocument* CDocTemplate::CreateNewDocument() {
  CDocument* pDocument = AfxCreateObject<CDocument>(m_pDocClass).release();
  if (!pDocument)
    return nullptr;
  pDocument->SetHost(this);
  AddDocument(pDocument);
  return pDocument;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc) {
  CCreateContext context;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  std::unique_ptr<CFrameWnd> pFrame = AfxCreateObject<CFrameWnd>(m_pFrameClass);
  // A frame that never got its window is deleted here, not by PostNcDestroy.
  if (!pFrame || !pFrame->LoadFrame(m_nIDResource, &context))
    return nullptr;
  // From here the frame deletes itself when its window is destroyed.
  return pFrame.release();
}

void CDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString strDocName;
  if (!GetDocString(strDocName, docName))
    AfxLoadString(IDS_UNTITLED, strDocName);
  pDocument->SetTitle(strDocName);
}

BOOL CDocTemplate::SaveAllModified() {
  for (CDocument* pDocument : GetDocuments())
    if (!pDocument->SaveModified())
      return FALSE;
  return TRUE;
}

void CDocTemplate::CloseAllDocuments() {
  for (CDocument* pDocument : GetDocuments())
    pDocument->OnCloseDocument();
}

BOOL CDocTemplate::PromptSavePath(CDocument& doc, CString& strPathName) {
  CWinApp* pApp = AfxGetApp();
  if (!pApp)
    return FALSE;
  if (strPathName.IsEmpty())
    strPathName = TextToSystem(doc.GetTitle().View()).c_str();
  return pApp->DoPromptFileName(strPathName, IDS_SAVEFILE, FALSE, this);
}

void CDocTemplate::OnPathNameChanged(CDocument& doc) {
  std::string name;
  try {
    name = SpellingOf(PathOf(doc.GetPathName().View()).filename());
  } catch (const std::filesystem::filesystem_error&) {
    name = doc.GetPathName().View();
  }
  doc.SetTitle(TextFromSystem(name));
  if (CWinApp* pApp = AfxGetApp())
    pApp->AddToRecentFileList(doc.GetPathName());
}

void CDocTemplate::OnTitleChanged(CDocument& doc) {
  for (CFrameWnd* pFrame : FramesOf(doc))
    pFrame->OnUpdateFrameTitle();
}

void CDocTemplate::CloseDocumentWindows(CDocument& doc) {
  for (CFrameWnd* pFrame : FramesOf(doc))
    pFrame->DestroyWindow();
}

// ---- CSingleDocTemplate ----

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  // The document outlives its template only at the very end: it must not
  // call back into a template that is gone.
  if (m_pOnlyDoc)
    m_pOnlyDoc->SetHost(nullptr);
}

std::vector<CDocument*> CSingleDocTemplate::GetDocuments() const {
  return m_pOnlyDoc ? std::vector<CDocument*>{m_pOnlyDoc} : std::vector<CDocument*>{};
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) { m_pOnlyDoc = pDoc; }

void CSingleDocTemplate::RemoveDocument(CDocument& doc) {
  if (m_pOnlyDoc == &doc)
    m_pOnlyDoc = nullptr;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* lpszPathName) {
  CDocument* pDocument = nullptr;
  CFrameWnd* pFrame = nullptr;
  BOOL bCreated = FALSE;

  if (m_pOnlyDoc) {
    // One document at a time: the same document and frame take the new one.
    pDocument = m_pOnlyDoc;
    if (!pDocument->SaveModified())
      return nullptr;
    std::vector<CFrameWnd*> frames = FramesOf(*pDocument);
    pFrame = frames.empty() ? nullptr : frames.front();
  } else {
    pDocument = CreateNewDocument();
    bCreated = TRUE;
  }
  if (!pDocument) {
    ReportFailedToCreate();
    return nullptr;
  }

  if (!pFrame) {
    // While the frame is being made, losing its view must not delete the document.
    BOOL bAutoDelete = pDocument->m_bAutoDelete;
    pDocument->m_bAutoDelete = FALSE;
    pFrame = CreateNewFrame(pDocument);
    pDocument->m_bAutoDelete = bAutoDelete;
    if (!pFrame) {
      ReportFailedToCreate();
      if (bCreated)
        delete pDocument;
      return nullptr;
    }
  }

  if (!lpszPathName) {
    SetDefaultTitle(pDocument);
    if (!pDocument->OnNewDocument()) {
      if (bCreated)
        pFrame->DestroyWindow();
      return nullptr;
    }
  } else {
    BOOL bWasModified = pDocument->IsModified();
    pDocument->SetModifiedFlag(FALSE);
    if (!pDocument->OnOpenDocument(lpszPathName)) {
      if (bCreated) {
        // Destroying the frame takes the view, and the view's document with it.
        pFrame->DestroyWindow();
      } else if (!pDocument->IsModified()) {
        pDocument->SetModifiedFlag(bWasModified);
      } else {
        // Half loaded: the old contents are gone, so start afresh.
        SetDefaultTitle(pDocument);
        pDocument->OnNewDocument();
      }
      return nullptr;
    }
    pDocument->SetPathName(lpszPathName);
    OnPathNameChanged(*pDocument);
  }

  if (CWinApp* pApp = AfxGetApp(); bCreated && pApp)
    pApp->OnNewDocumentOpened(*pFrame);
  pFrame->InitialUpdateFrame();
  return pDocument;
}

// ---- CDocManager ----

void CDocManager::AddDocTemplate(std::unique_ptr<CDocTemplate> pTemplate) { m_templates.push_back(std::move(pTemplate)); }

void CDocManager::OnFileNew() {
  if (m_templates.empty()) {
    ReportFailedToCreate();
    return;
  }
  // With several templates the person would choose; this framework has one.
  m_templates.front()->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen() {
  CString strFileName;
  if (!DoPromptFileName(strFileName, IDS_OPENFILE, TRUE, nullptr))
    return;
  if (CWinApp* pApp = AfxGetApp())
    pApp->OpenDocumentFile(strFileName.GetString());
}

CDocument* CDocManager::OpenDocumentFile(const char* lpszFileName) {
  if (m_templates.empty())
    return nullptr;
  CString strFullPath = AfxFullPath(CString(lpszFileName));
  CDocTemplate* pTemplate = m_templates.front().get();
  // A file that is already open is shown, not opened twice.
  for (CDocument* pDocument : pTemplate->GetDocuments()) {
    if (pDocument->GetPathName() == strFullPath) {
      std::vector<CFrameWnd*> frames = FramesOf(*pDocument);
      if (!frames.empty())
        frames.front()->ActivateFrame();
      return pDocument;
    }
  }
  return pTemplate->OpenDocumentFile(strFullPath.GetString());
}

BOOL CDocManager::DoPromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                                   CDocTemplate* pTemplate) {
  std::vector<CFileFilter> filters;
  auto addFilter = [&filters](CDocTemplate* p) {
    CString strName, strExt;
    if (p->GetDocString(strName, CDocTemplate::filterName) && p->GetDocString(strExt, CDocTemplate::filterExt))
      filters.push_back({strName, CString("*") + strExt});
  };
  if (pTemplate)
    addFilter(pTemplate);
  else
    for (const auto& p : m_templates)
      addFilter(p.get());
  return AfxWindowSystem().PromptFileName(strFileName, nIDSTitle, bOpenFileDialog, filters);
}

BOOL CDocManager::UnregisterFileTypes() {
  BOOL bRemoved = TRUE;
  for (const auto& pTemplate : m_templates) {
    CString strFileTypeId;
    if (pTemplate->GetDocString(strFileTypeId, CDocTemplate::regFileTypeId) && !AfxUnregisterFileType(strFileTypeId))
      bRemoved = FALSE;
  }
  return bRemoved;
}

BOOL CDocManager::SaveAllModified() {
  for (const auto& pTemplate : m_templates)
    if (!pTemplate->SaveAllModified())
      return FALSE;
  return TRUE;
}

void CDocManager::CloseAllDocuments() {
  for (const auto& pTemplate : m_templates)
    pTemplate->CloseAllDocuments();
}
