// The classes and the fixture of the routing tests, on whichever window
// system the test program runs: a document, a form view and a frame that each
// serve a command by logging it, opened as a template's first document; and
// the tests of posted messages, which read alike on every window system.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/ui/doc_template.h"
#include "framework/ui/frame_wnd.h"
#include "framework/ui/view.h"
#include "framework/ui/win_app.h"
#include "framework/ui/window_functions.h"
#include "framework/ui/ui_test_resources.h"

// Delivers what is queued, as the test program's event loop would; presses
// Ctrl and the key (a letter's upper-case ASCII code) on the frame, false
// when the frame did not get it: defined beside each program's tests.
void DeliverQueued();
bool PressControlKey(CFrameWnd& frame, int key);

namespace {

std::vector<std::string> g_log;  // which handler ran, in order

// Declares and defines a class on Base, creatable from its record, whose one
// handler serves the command nID by logging pszLog; the rest of the body
// (a constructor) follows as given.
#define ROUTE_TARGET(Class, Base, nID, pszLog, ...)      \
  class Class : public Base {                            \
    KEM_DECLARE_RUNTIME_CLASS(Class)                     \
    KEM_DECLARE_MESSAGE_MAP()                            \
    __VA_ARGS__                                          \
    void OnServe() { g_log.push_back(pszLog); }          \
  };                                                     \
  KEM_IMPLEMENT_DYNCREATE(Class, Base)                   \
  KEM_BEGIN_MESSAGE_MAP(Class, Base)                     \
    OnCommandEntry(nID, &Class::OnServe),                \
  KEM_END_MESSAGE_MAP()

ROUTE_TARGET(CRouteDoc, CDocument, ID_EDIT_REDO, "doc:redo")
ROUTE_TARGET(CRouteView, CFormView, ID_EDIT_UNDO, "view:undo", CRouteView() : CFormView(IDD_TEST_FORM) {})

// A frame that serves Copy, and also serves Undo (which the view must get first).
class CRouteFrame : public CFrameWnd {
  KEM_DECLARE_RUNTIME_CLASS(CRouteFrame)
  KEM_DECLARE_MESSAGE_MAP()

public:
  void OnCopy() { g_log.push_back("frame:copy"); }
  void OnUndo() { g_log.push_back("frame:undo"); }
};
KEM_IMPLEMENT_DYNCREATE(CRouteFrame, CFrameWnd)
KEM_BEGIN_MESSAGE_MAP(CRouteFrame, CFrameWnd)
  OnCommandEntry(ID_EDIT_COPY, &CRouteFrame::OnCopy),
  OnCommandEntry(ID_EDIT_UNDO, &CRouteFrame::OnUndo),
KEM_END_MESSAGE_MAP()

class MessageRoutingTest : public testing::Test {
protected:
  void SetUp() override {
    g_log.clear();
    m_pTemplate = std::make_unique<CSingleDocTemplate>(IDR_TEST_FRAME, KEM_RUNTIME_CLASS(CRouteDoc),
                                                       KEM_RUNTIME_CLASS(CRouteFrame), KEM_RUNTIME_CLASS(CRouteView));
    m_pDoc = m_pTemplate->OpenDocumentFile(nullptr);
    ASSERT_TRUE(m_pDoc);
    m_pFrame = static_cast<CFrameWnd*>(AfxGetMainWnd());
    ASSERT_TRUE(m_pFrame);
  }
  void TearDown() override {
    if (AfxGetMainWnd())
      AfxGetMainWnd()->SendMessage(WM_CLOSE);
    DeliverQueued();
    m_pTemplate.reset();
  }

  std::unique_ptr<CSingleDocTemplate> m_pTemplate;
  CDocument* m_pDoc = nullptr;
  CFrameWnd* m_pFrame = nullptr;
};

TEST_F(MessageRoutingTest, PostedMessagesArriveInOrderOnTheEventLoop) {
  EXPECT_TRUE(PostMessageA(m_pFrame->m_hWnd, WM_COMMAND, ID_EDIT_COPY, 0));
  EXPECT_TRUE(PostMessageA(m_pFrame->m_hWnd, WM_COMMAND, ID_EDIT_UNDO, 0));
  EXPECT_TRUE(g_log.empty());
  DeliverQueued();
  EXPECT_EQ(g_log, (std::vector<std::string>{"frame:copy", "view:undo"}));
}

TEST_F(MessageRoutingTest, MessagesToAWindowThatIsGoneAreDropped) {
  HWND hFrame = m_pFrame->m_hWnd;
  PostMessageA(hFrame, WM_COMMAND, ID_EDIT_COPY, 0);
  m_pFrame->SendMessage(WM_CLOSE);
  EXPECT_EQ(CWnd::FromHandle(hFrame), nullptr);
  EXPECT_FALSE(PostMessageA(hFrame, WM_COMMAND, ID_EDIT_COPY, 0));
  DeliverQueued();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_TRUE(m_pTemplate->GetDocuments().empty());
}

struct AcceleratorCase {
  int key;              // the key pressed with Ctrl: a letter's upper-case ASCII code
  UINT command;         // the command of that accelerator
  bool enabled;         // what the command's menu item would show
  const char* handled;  // the handler that runs; nullptr for none
  const char* why;
};

class AcceleratorTest : public MessageRoutingTest, public testing::WithParamInterface<AcceleratorCase> {};

TEST_P(AcceleratorTest, RunsOnlyEnabledCommands) {
  const AcceleratorCase& c = GetParam();
  EXPECT_EQ(m_pFrame->IsCommandEnabled(c.command) != FALSE, c.enabled) << c.why;
  EXPECT_TRUE(PressControlKey(*m_pFrame, c.key)) << c.why << ": the frame has the key";
  std::vector<std::string> expected;
  if (c.handled)
    expected.push_back(c.handled);
  EXPECT_EQ(g_log, expected) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, AcceleratorTest,
                         testing::Values(AcceleratorCase{'C', ID_EDIT_COPY, true, "frame:copy", "a served command runs"},
                                         AcceleratorCase{'V', ID_EDIT_PASTE, false, nullptr, "nobody serves it"},
                                         AcceleratorCase{'Z', ID_EDIT_UNDO, true, "view:undo", "the view comes first"}));

}  // namespace
