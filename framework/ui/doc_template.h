// Document templates and the document manager: how documents, their frames
// and their views are made, opened and closed.
//
// A template ties a resource number to the run-time classes of a document, a
// frame and a view. Its string of that number holds seven sub-strings cut at
// "\n": window title, document name, new-document type name, file filter
// name, file extension, file type identifier and file type name. A template
// hosts its documents (CDocumentHost): it asks for file names, updates the
// captions, adds paths to the recent-file list and closes the frames.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/document.h"
#include "framework/ui/wnd.h"

class CFrameWnd;

class CDocTemplate : public CCmdTarget, public CDocumentHost {
  KEM_DECLARE_RUNTIME_CLASS(CDocTemplate)

public:
  // The indexes of the sub-strings of the template's string.
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

  // The sub-string; FALSE (and rString empty) when it is missing or empty.
  BOOL GetDocString(CString& rString, DocStringIndex index) const;

  // Makes a document of the template's class, hosted by the template.
  // nullptr when the class cannot be made.
  CDocument* CreateNewDocument();
  // Makes a frame of the template's class showing pDoc in a new view.
  // nullptr (and nothing left behind) when it cannot be made.
  CFrameWnd* CreateNewFrame(CDocument* pDoc);
  // Opens the file as a document, or starts a new one when lpszPathName is
  // nullptr. Returns the document; nullptr when the old document's changes
  // are not settled (the person cancels, or saving them fails), or after
  // reporting why not.
  virtual CDocument* OpenDocumentFile(const char* lpszPathName) = 0;
  // The title of a new document: the document name, or "無題" without one.
  void SetDefaultTitle(CDocument* pDocument);
  // Asks every document whether it may close; FALSE when one refuses.
  BOOL SaveAllModified();
  // Closes every document.
  void CloseAllDocuments();
  virtual std::vector<CDocument*> GetDocuments() const = 0;
  virtual void AddDocument(CDocument* pDoc) = 0;

  // CDocumentHost.
  BOOL PromptSavePath(CDocument& doc, CString& strPathName) override;
  void OnPathNameChanged(CDocument& doc) override;
  void OnTitleChanged(CDocument& doc) override;
  void CloseDocumentWindows(CDocument& doc) override;
  void RemoveDocument(CDocument& doc) override = 0;

protected:
  CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
               const CRuntimeClass* pViewClass);

  UINT m_nIDResource;                   // menu, accelerators, icon and string of the frames
  const CRuntimeClass* m_pDocClass;     // the document's class
  const CRuntimeClass* m_pFrameClass;   // the frame's class
  const CRuntimeClass* m_pViewClass;    // the view's class
  CString m_strDocStrings;              // the template's string
};

// A template for one document at a time, shown in the main frame. Starting a
// new document or opening another file reuses the document and its frame.
class CSingleDocTemplate : public CDocTemplate {
  KEM_DECLARE_RUNTIME_CLASS(CSingleDocTemplate)

public:
  CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                     const CRuntimeClass* pViewClass);
  ~CSingleDocTemplate() override;

  CDocument* OpenDocumentFile(const char* lpszPathName) override;
  std::vector<CDocument*> GetDocuments() const override;
  void AddDocument(CDocument* pDoc) override;
  void RemoveDocument(CDocument& doc) override;

private:
  CDocument* m_pOnlyDoc = nullptr;  // the document; owned by its frame's life (auto-deleting)
};

// The application's templates and the commands that make and open documents.
class CDocManager {
public:
  // Keeps the template.
  void AddDocTemplate(std::unique_ptr<CDocTemplate> pTemplate);

  // New: a new document of the (only) template.
  void OnFileNew();
  // Open: asks for a file with the Open dialog and opens it.
  void OnFileOpen();
  // Opens the file (made a full path first) as a document; a file that is
  // already open is shown, not opened again. nullptr when there is no
  // template, or as the template's OpenDocumentFile.
  CDocument* OpenDocumentFile(const char* lpszFileName);
  // Shows the Open or Save As dialog with the templates' filters and the
  // all-files filter. Returns FALSE when the person cancels.
  BOOL DoPromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog, CDocTemplate* pTemplate);
  BOOL SaveAllModified();
  void CloseAllDocuments();
  // Removes the desktop's registration of each template's document type
  // (its file type identifier); FALSE when one stays behind.
  BOOL UnregisterFileTypes();

private:
  std::vector<std::unique_ptr<CDocTemplate>> m_templates;  // the templates, in the order added
};
