// Kem's windows on the headless window system, with no toolkit and no
// display: the document, the menus and their enabling, the accelerators'
// commands, the About box's modal run, opening and saving. What Qt shows of
// them (its menus, its keys, its dialogs and where they stand) is in
// qt/app_window_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_window_fixture.h"
#include "framework/core/command_ids.h"
#include "framework/core/message_box.h"
#include "framework/core/text_codec.h"
#include "framework/ui/headless/headless_window_system.h"
#include "framework/ui/view.h"
#include "res/resource.h"

void DeliverQueued() { AfxHeadlessDeliverQueued(); }

namespace {

std::string Utf8(const CString& strText) { return TextToUtf8(strText.View()); }

std::string Caption(const CWnd& wnd) { return Utf8(AfxHeadlessWindowText(wnd)); }

// The texts of a popup's items that are not separators, and whether each is enabled.
std::vector<std::pair<std::string, bool>> Items(const std::vector<CMenuItem>& items) {
  std::vector<std::pair<std::string, bool>> shown;
  for (const CMenuItem& item : items)
    if (item.m_nID != 0)
      shown.emplace_back(Utf8(item.m_strText), item.m_bEnabled != FALSE);
  return shown;
}

TEST_F(AppWindowTest, ANewDocumentIsUntitledAndUnmodified) {
  EXPECT_EQ(Caption(*m_pFrame), "無題 - Kem");
  EXPECT_EQ(Document()->GetTitle(), TextFromUtf8("無題"));
  EXPECT_FALSE(Document()->IsModified());
  EXPECT_TRUE(m_pFrame->IsWindowVisible());
}

TEST_F(AppWindowTest, RunTimeClassesNameEachClassAndItsBases) {
  struct {
    const CObject* pObject;
    std::vector<std::string> chain;  // the object's record, then its bases' up to CObject
  } cases[] = {
      {Document(), {"CKemDoc", "CDocument", "CCmdTarget", "CObject"}},
      {m_pFrame->GetActiveView(), {"CKemView", "CFormView", "CScrollView", "CView", "CWnd", "CCmdTarget", "CObject"}},
      {m_pFrame, {"CMainFrame", "CFrameWnd", "CWnd", "CCmdTarget", "CObject"}},
      // CKemApp has no record of its own: the application's is CWinApp's.
      {&theApp, {"CWinApp", "CCmdTarget", "CObject"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> chain;
    // Follows the base links from the object's own class until a record has no base, which must
    // happen at CObject. Comparing the whole chain catches a missing or extra level as well as a
    // wrong name.
    for (const CRuntimeClass* pClass = c.pObject->GetRuntimeClass(); pClass; pClass = pClass->m_pBaseClass)
      chain.emplace_back(pClass->m_lpszClassName);
    EXPECT_EQ(chain, c.chain);
    // 0xFFFF is the schema number MFC gives a class that is not declared serializable.
    EXPECT_EQ(c.pObject->GetRuntimeClass()->m_wSchema, 0xFFFFu) << c.chain.front();
  }
}

TEST_F(AppWindowTest, TheMenuBarHoldsThePopupsInOrder) {
  std::vector<CMenuPopup> bar = AfxHeadlessMenuBar(*m_pFrame);
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(Utf8(bar[0].m_strTitle), "ﾌｧｲﾙ(&F)");
  EXPECT_EQ(Utf8(bar[1].m_strTitle), "編集(&E)");
  EXPECT_EQ(Utf8(bar[2].m_strTitle), "ﾍﾙﾌﾟ(&H)");
  // Everything is served but the empty recent-file list's place holder.
  EXPECT_EQ(Items(AfxHeadlessOpenPopup(*m_pFrame, 0)),
            (std::vector<std::pair<std::string, bool>>{{"新規作成(&N)\tCtrl+N", true},
                                                       {"開く(&O)...\tCtrl+O", true},
                                                       {"上書き保存(&S)\tCtrl+S", true},
                                                       {"名前を付けて保存(&A)...", true},
                                                       {"最近使ったﾌｧｲﾙ", false},
                                                       {"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", true}}));
}

TEST_F(AppWindowTest, TheEditPopupShowsEveryItemDisabled) {
  std::vector<std::pair<std::string, bool>> items = Items(AfxHeadlessOpenPopup(*m_pFrame, 1));
  ASSERT_EQ(items.size(), 4u);
  for (const auto& [text, enabled] : items)
    EXPECT_FALSE(enabled) << text;
}

TEST_F(AppWindowTest, TheEditAcceleratorsDoNothing) {
  struct {
    BYTE modifiers;
    WORD key;
    UINT command;
  } cases[] = {
      {FCONTROL, 'C', ID_EDIT_COPY},      {FCONTROL, 'X', ID_EDIT_CUT},       {FCONTROL, 'V', ID_EDIT_PASTE},
      {FCONTROL, 'Z', ID_EDIT_UNDO},      {FCONTROL, VK_INSERT, ID_EDIT_COPY}, {FSHIFT, VK_INSERT, ID_EDIT_PASTE},
      {FSHIFT, VK_DELETE, ID_EDIT_CUT},   {FALT, VK_BACK, ID_EDIT_UNDO},
  };
  RecordedMessages messages;
  CDocument* pDocument = Document();
  for (const auto& c : cases) {
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(c.command)) << c.command;
    EXPECT_TRUE(AfxHeadlessPressKey(*m_pFrame, c.modifiers, c.key)) << c.command << ": an accelerator of the frame";
    AfxHeadlessDeliverQueued();
  }
  EXPECT_TRUE(messages.m_texts.empty());
  EXPECT_EQ(AfxGetMainWnd(), m_pFrame);
  EXPECT_EQ(Document(), pDocument);
  EXPECT_EQ(Caption(*m_pFrame), "無題 - Kem");
}

TEST_F(AppWindowTest, CtrlNStartsANewDocument) {
  m_folder.Write("doc.txt", "text");
  CDocument* pDocument = theApp.OpenDocumentFile("doc.txt");
  ASSERT_EQ(pDocument, Document()) << "one document at a time: it is reused";
  EXPECT_EQ(Caption(*m_pFrame), "doc.txt - Kem");
  EXPECT_TRUE(AfxHeadlessPressKey(*m_pFrame, FCONTROL, 'N'));
  EXPECT_EQ(Document(), pDocument);
  EXPECT_EQ(Document()->GetTitle(), TextFromUtf8("無題"));
  EXPECT_TRUE(Document()->GetPathName().IsEmpty());
  EXPECT_EQ(Caption(*m_pFrame), "無題 - Kem");
}

TEST_F(AppWindowTest, CtrlOOffersOnlyTheAllFilesFilter) {
  std::optional<CFileDialogRequest> asked;
  AfxHeadlessWhenFileDialog([&](const CFileDialogRequest& request) -> std::optional<CString> {
    asked = request;
    return std::nullopt;
  });
  EXPECT_TRUE(AfxHeadlessPressKey(*m_pFrame, FCONTROL, 'O'));
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->m_bOpen);
  EXPECT_EQ(Utf8(asked->m_strTitle), "開く");
  ASSERT_EQ(asked->m_filters.size(), 1u);
  EXPECT_EQ(Utf8(asked->m_filters[0].m_strName), "すべてのﾌｧｲﾙ");
  EXPECT_EQ(asked->m_filters[0].m_strPattern, "*");
  EXPECT_EQ(Caption(*m_pFrame), "無題 - Kem") << "cancelled: the document stays";
}

// The ways a dialog ends are the dialog's own: tests/framework/ui holds their
// table. Here: the menu's About command shows the box over the main window,
// which takes no input until it closes.
TEST_F(AppWindowTest, TheAboutBoxIsModalOverADisabledMainWindow) {
  EXPECT_EQ(Items(AfxHeadlessOpenPopup(*m_pFrame, 2)).at(0).first, "Kem のﾊﾞｰｼﾞｮﾝ情報(&A)...");
  std::string caption;
  bool bMainDisabled = false;
  bool bClosedByOK = false;
  AfxHeadlessWhenModal([&](CWnd& dialog) {
    caption = Caption(dialog);
    bMainDisabled = !m_pFrame->IsWindowEnabled();
    bClosedByOK = AfxHeadlessClickButton(dialog, IDOK);
  });
  EXPECT_TRUE(AfxHeadlessChooseMenuItem(*m_pFrame, 2, 0));
  EXPECT_EQ(caption, "Kemのﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_TRUE(bMainDisabled);
  EXPECT_TRUE(bClosedByOK);
  EXPECT_TRUE(m_pFrame->IsWindowEnabled());
}

TEST_F(AppWindowTest, TheAboutBoxNobodyAnswersEndsWithoutWaiting) {
  EXPECT_TRUE(AfxHeadlessChooseMenuItem(*m_pFrame, 2, 0));
  EXPECT_TRUE(m_pFrame->IsWindowEnabled());
  EXPECT_EQ(AfxGetMainWnd(), m_pFrame);
}

TEST_F(AppWindowTest, ClosingNeverAsksToSave) {
  m_folder.Write("doc.txt", "text");
  RecordedMessages messages;
  ASSERT_TRUE(theApp.OpenDocumentFile("doc.txt"));
  m_pFrame->SendMessage(WM_COMMAND, ID_FILE_SAVE);
  m_pFrame->PostMessage(WM_CLOSE);
  AfxHeadlessDeliverQueued();
  EXPECT_TRUE(messages.m_texts.empty());
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  // The document went with its frame: the file opens anew, in a frame of its
  // own (a document still open would be shown, in no frame).
  ASSERT_TRUE(theApp.OpenDocumentFile("doc.txt"));
  EXPECT_NE(AfxGetMainWnd(), nullptr);
}

TEST_F(AppWindowTest, TheInitialUpdateShrinksTheFrameButNeverGrowsIt) { ExpectTheInitialUpdateShrinksButNeverGrows(); }

TEST_F(AppWindowTest, OpeningReadsNothingAndEntersTheRecentFileList) {
  struct {
    const char* name;
    const char* contents;
  } cases[] = {{"empty.txt", ""}, {"full.txt", "lg 1\r\nx\r\n"}};
  for (const auto& c : cases) {
    m_folder.Write(c.name, c.contents);
    CDocument* pDocument = theApp.OpenDocumentFile(c.name);
    ASSERT_TRUE(pDocument) << c.name;
    std::string fullPath = (m_folder.Path() / c.name).string();
    EXPECT_FALSE(pDocument->IsModified()) << c.name;
    EXPECT_EQ(std::string(pDocument->GetPathName().View()), fullPath);
    EXPECT_EQ(pDocument->GetTitle(), c.name);
    EXPECT_EQ(std::string((*theApp.GetRecentFileList())[0].View()), fullPath);
    EXPECT_EQ(m_folder.Read(c.name), c.contents) << "opening changes nothing";
  }
  // The popup shows the newest first, by its name in the current folder.
  EXPECT_EQ(Items(AfxHeadlessOpenPopup(*m_pFrame, 0)).at(4), (std::pair<std::string, bool>{"&1 full.txt", true}));
}

TEST_F(AppWindowTest, SavingLeavesAnEmptyFile) {
  ExpectSavingEmptiesTheDocument();
  // Save As, with a new name chosen in the dialog.
  std::string newPath = (m_folder.Path() / "copy.txt").string();
  std::optional<CFileDialogRequest> asked;
  AfxHeadlessWhenFileDialog([&](const CFileDialogRequest& request) -> std::optional<CString> {
    asked = request;
    return CString(newPath);
  });
  m_pFrame->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
  ASSERT_TRUE(asked);
  EXPECT_FALSE(asked->m_bOpen);
  EXPECT_EQ(Utf8(asked->m_strTitle), "名前を付けて保存");
  EXPECT_EQ(std::string(asked->m_strFileName.View()), (m_folder.Path() / "doc.txt").string()) << "the document's name first";
  ASSERT_TRUE(m_folder.Exists("copy.txt"));
  EXPECT_EQ(m_folder.Read("copy.txt"), "");
  EXPECT_EQ(std::string(Document()->GetPathName().View()), newPath);
  EXPECT_EQ(Caption(*m_pFrame), "copy.txt - Kem");
  EXPECT_FALSE(Document()->IsModified());
}

}  // namespace
