// The window side on Win32, under Wine or Windows: real windows of the
// system, made from the test program's own resources, driven through the
// system's messages as a person's input would arrive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/command_ids.h"
#include "framework/core/message_box.h"
#include "framework/core/path_name.h"
#include "framework/core/text_codec.h"
#include "framework/ui/dialog.h"
#include "framework/ui/doc_template.h"
#include "framework/ui/frame_wnd.h"
#include "framework/ui/resources.h"
#include "framework/ui/view.h"
#include "framework/ui/win32/native_window.h"
#include "framework/ui/win32/windows_text.h"
#include "framework/ui/win_app.h"
#include "framework/ui/window_system.h"
#include "win32_test_resources.h"

// Builds real frames, forms, dialogs and message boxes through the framework and inspects them
// with the system's own calls. Input goes in as posted or sent messages; DrainMessages takes the
// place of the application's loop, and WhenModal prepares a step for calls that block in a modal
// loop. FrameTest makes a fresh frame with a form for each test and resets the Undo count they
// share. The main routine has two roles: with a special first argument it prints its arguments for
// the argument test, otherwise it sets up the resources and the framework and runs the tests.
CWinApp theTestApp("KemWin32Test");

namespace {

// The flag with which the test program, started again, prints its arguments.
constexpr char kPrintArguments[] = "--print-arguments";

int g_nUndo = 0;  // how often the frame's Undo ran

// A frame that serves Undo (not Copy, not Paste).
class CTestFrame : public CFrameWnd {
  KEM_DECLARE_RUNTIME_CLASS(CTestFrame)
  KEM_DECLARE_MESSAGE_MAP()

public:
  void OnUndo() { ++g_nUndo; }
};
KEM_IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)
KEM_BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
  OnCommandEntry(ID_EDIT_UNDO, &CTestFrame::OnUndo),
KEM_END_MESSAGE_MAP()

class CTestForm : public CFormView {
  KEM_DECLARE_RUNTIME_CLASS(CTestForm)

public:
  // Takes no arguments because SetUp hands the frame just the runtime class, from which the view
  // is made; the template's number has to be fixed here.
  CTestForm() : CFormView(IDD_TEST_FORM) {}
};
KEM_IMPLEMENT_DYNCREATE(CTestForm, CFormView)

// Handles what the thread's queue holds, as the message loop does.
void DrainMessages() {
  MSG msg{};
  // PeekMessageW returns at once when the queue is empty, so the loop ends there. Messages posted
  // by a handler meanwhile are still handled in the same call.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT)
      continue;  // a closed main window's quit: the tests go on
    // A message that the framework has used up, such as an accelerator's key, must not reach the
    // window as well.
    if (!AfxPreTranslateMessage(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// The buffer starts out empty, so a window without text or a failed call gives an empty string.
// Text beyond 511 units is cut off.
std::wstring TextOf(HWND hWnd) {
  wchar_t text[512] = L"";
  GetWindowTextW(hWnd, text, static_cast<int>(std::size(text)));
  return text;
}

std::wstring ClassOf(HWND hWnd) {
  wchar_t name[64] = L"";
  GetClassNameW(hWnd, name, static_cast<int>(std::size(name)));
  return name;
}

// The first top-level dialog window of this thread that is shown: a dialog
// box or a message box.
HWND FindModalWindow() {
  HWND hFound = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hWnd, LPARAM lParam) -> BOOL {
        // The form view has this class too, but it is a child window and the enumeration passes
        // over top-level windows only.
        if (ClassOf(hWnd) != L"#32770" || !IsWindowVisible(hWnd))
          return TRUE;
        *reinterpret_cast<HWND*>(lParam) = hWnd;
        // Ends the enumeration, so the first match is kept.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&hFound));
  return hFound;
}

// Runs step on the modal window once the next modal loop shows it: a timer
// of the thread, which every modal loop handles, looks for it.
std::function<void(HWND)> g_whenModal;
// Not 0 while a step is waiting for its window.
UINT_PTR g_nModalTimer = 0;
// Has to be called before the call that blocks. A step still waiting from an earlier call is
// replaced. The step may capture the caller's locals by reference, because it runs while the
// caller is still inside the modal call.
void WhenModal(std::function<void(HWND)> step) {
  if (g_nModalTimer)
    KillTimer(nullptr, g_nModalTimer);
  g_whenModal = std::move(step);
  // The system takes a plain function pointer here, so the lambda can't capture anything; that is
  // why the step and the timer's number are globals.
  g_nModalTimer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND hModal = FindModalWindow();
    // The window isn't up yet: the timer stays and looks again at its next tick.
    if (!hModal)
      return;
    // Stopped before the step runs, because the step may itself handle messages and a further tick
    // would then come in here again.
    KillTimer(nullptr, g_nModalTimer);
    g_nModalTimer = 0;
    // Moved to a local first, so that the step may call WhenModal again without destroying the
    // function that is running.
    std::function<void(HWND)> pending = std::move(g_whenModal);
    pending(hModal);
  });
}

// Posts a key's press and release to the window that has the focus (the
// window itself when none has), as the keyboard would.
void PostKey(HWND hWnd, WORD key) {
  // The keys are posted and not sent: the modal loop has to fetch them from the queue to turn
  // Enter and Escape into a button's command.
  HWND hFocus = GetFocus() ? GetFocus() : hWnd;
  PostMessageW(hFocus, WM_KEYDOWN, key, 1);
  PostMessageW(hFocus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
}

// Presses a key in the window with the modifiers held, and lets the message
// loop handle it.
void PressKey(HWND hWnd, WORD key, std::vector<WORD> modifiers) {
  // Posted key messages don't change the keyboard state, so the modifiers are entered in the
  // thread's table directly; 0x80 marks a key as held down.
  BYTE state[256] = {};
  for (WORD modifier : modifiers)
    state[modifier] = 0x80;
  SetKeyboardState(state);
  PostMessageW(hWnd, WM_KEYDOWN, key, 1);
  PostMessageW(hWnd, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
  // The queue must be emptied while the modifiers are still held; after the release below, Ctrl+Z
  // would arrive as a plain Z.
  DrainMessages();
  BYTE released[256] = {};
  SetKeyboardState(released);
}

// ---- texts ----

struct TextCase {
  // The framework's own form of text: bytes of code page 932, with 0xFF opening an escape. U and
  // six hexadecimal digits give a character (0000E9 is "é"), X and two digits give a byte.
  std::string cp932;
  std::wstring wide;
  const char* why;
};

TEST(WindowsTextTest, CodePage932ReachesTheSystemAsUTF16) {
  const TextCase cases[] = {
      {"Kem", L"Kem", "ASCII as it is"},
      {"\x83\x74\x83\x40\x83\x43\x83\x8B", L"ファイル", "full-width katakana"},
      {"\xCC\xA7\xB2\xD9", L"ﾌｧｲﾙ", "half-width katakana, single bytes"},
      {"\x95\x5C\x8E\xA6", L"表示", "a second byte 0x5C stays with its character"},
      {"caf\xFFU0000E9", L"café", "an escaped character comes back as itself"},
      {"\xFFU01F600", L"\U0001F600", "a character beyond the first plane as two surrogates"},
      {"a\xFFX80" "b", L"a\\x80b", "an escaped byte shows as its hexadecimal"},
      {"a\x80" "b", L"a?b", "a byte that is no text of code page 932"},
      {"a\x81", L"a?", "a first byte cut off at the end"},
      {"a\xFF", L"a?", "an escape cut off"},
      {"\x85\x40", L"?@", "a pair of bytes that code page 932 does not define: its first byte is no text, as on Linux"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(WideFromText(c.cp932), c.wide) << c.why;
}

// The first check compares with the bytes written out, the second goes there and back. The way
// back alone would miss two errors that cancel each other.
TEST(WindowsTextTest, PathsTravelAsUTF8BothWays) {
  std::wstring path = L"C:\\kem-café-Ω\\テスト\\temp.txt";
  EXPECT_EQ(Utf8FromWide(path), "C:\\kem-caf\xC3\xA9-\xCE\xA9\\\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\\temp.txt");
  EXPECT_EQ(WideFromUtf8(Utf8FromWide(path)), path);
}

// ---- the process arguments ----

TEST(ProcessArgumentsTest, NamesOutsideTheANSICodePageArriveWhole) {
  std::vector<std::wstring> arguments = {L"kem-café-Ω", L"テスト.txt", L"two words", L"-Embedding"};
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The flag comes first, since the main routine looks for it in argv[1]. The program's path is
  // quoted because it may contain spaces.
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + WideFromUtf8(kPrintArguments);
  for (const std::wstring& argument : arguments)
    commandLine += L" \"" + argument + L"\"";

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE hRead = nullptr, hWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&hRead, &hWrite, &inherit, 0));
  // The attributes above make both ends inheritable; the reading end is for this process alone.
  SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = hWrite;
  startup.hStdError = hWrite;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer. The TRUE
  // lets the child inherit the writing end of the pipe.
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
  // The pipe reports its end once no writing handle is left. With this one open, the loop below
  // would wait forever after the child has gone.
  CloseHandle(hWrite);
  std::string output;
  char buffer[4096];
  DWORD nRead = 0;
  // Read to the end before waiting for the process: a child that fills the pipe blocks until
  // somebody reads, and the wait would never return.
  while (ReadFile(hRead, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0)
    output.append(buffer, nRead);
  CloseHandle(hRead);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);

  std::string expected;
  for (const std::wstring& argument : arguments)
    expected += Utf8FromWide(argument) + "\n";
  // The child prints the flag too, as its first argument, but not the program's name.
  EXPECT_EQ(output, kPrintArguments + std::string("\n") + expected);
}

// ---- the frame ----

class FrameTest : public testing::Test {
protected:
  void SetUp() override {
    g_nUndo = 0;
    CCreateContext context;
    context.m_pNewViewClass = KEM_RUNTIME_CLASS(CTestForm);
    auto pFrame = std::make_unique<CTestFrame>();
    ASSERT_TRUE(pFrame->LoadFrame(IDR_TEST_FRAME, &context));
    // From here on the frame is held by a plain pointer; TearDown ends it through DestroyWindow
    // and doesn't delete it.
    m_pFrame = pFrame.release();
    // Kept apart from the object because some tests close the frame: the handle can still be asked
    // about when m_pFrame may no longer be used.
    m_hFrame = m_pFrame->m_hWnd;
    m_pFrame->InitialUpdateFrame();
    DrainMessages();
  }
  void TearDown() override {
    // No object for the handle means that the test has closed the frame already, and m_pFrame must
    // then not be touched.
    if (CWnd::FromHandle(m_hFrame))
      m_pFrame->DestroyWindow();
    DrainMessages();
  }

  HMENU Popup(int nIndex) const { return GetSubMenu(GetMenu(m_hFrame), nIndex); }
  // Opens the popup as a click on its title would, and gives each item's text
  // and whether it is enabled ("-" for a separator).
  std::vector<std::pair<std::wstring, bool>> OpenPopup(int nIndex) const {
    HMENU hPopup = Popup(nIndex);
    // The framework brings the items up to date in answer to this message, so it has to come
    // before the count and the texts are read; the recent files even change the number of items.
    SendMessageW(m_hFrame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), nIndex);
    std::vector<std::pair<std::wstring, bool>> items;
    for (int i = 0; i < GetMenuItemCount(hPopup); ++i) {
      wchar_t text[256] = L"";
      GetMenuStringW(hPopup, static_cast<UINT>(i), text, static_cast<int>(std::size(text)), MF_BYPOSITION);
      UINT nState = GetMenuState(hPopup, static_cast<UINT>(i), MF_BYPOSITION);
      items.emplace_back(nState & MF_SEPARATOR ? L"-" : text, !(nState & (MF_GRAYED | MF_DISABLED)));
    }
    return items;
  }

  CFrameWnd* m_pFrame = nullptr;
  HWND m_hFrame = nullptr;
};

TEST_F(FrameTest, IsAWindowOfTheSystemWithTheResourcesOfItsNumber) {
  EXPECT_TRUE(IsWindow(m_hFrame));
  EXPECT_EQ(ClassOf(m_hFrame), L"KemFrame");
  EXPECT_EQ(TextOf(m_hFrame), L"Test");
  EXPECT_TRUE(IsWindowVisible(m_hFrame));
  ASSERT_EQ(GetMenuItemCount(GetMenu(m_hFrame)), 2);
  wchar_t title[64] = L"";
  GetMenuStringW(GetMenu(m_hFrame), 1, title, 64, MF_BYPOSITION);
  EXPECT_STREQ(title, L"&Edit");
}

TEST_F(FrameTest, APopupEnablesWhatSomeTargetServes) {
  using Items = std::vector<std::pair<std::wstring, bool>>;
  // CTestFrame's message map has an entry for Undo and none for Copy or Paste. The separator
  // counts as not enabled.
  EXPECT_EQ(OpenPopup(1), (Items{{L"&Undo\tCtrl+Z", true}, {L"-", false}, {L"&Copy\tCtrl+C", false}, {L"&Paste\tCtrl+V", false}}));
}

TEST_F(FrameTest, TheRecentFilesTakeThePlaceOfTheirPlaceHolder) {
  using Items = std::vector<std::pair<std::wstring, bool>>;
  // The list as the start-up makes it, emptied of what earlier runs left.
  theTestApp.LoadStdProfileSettings(4);
  CRecentFileList* pRecent = theTestApp.GetRecentFileList();
  ASSERT_TRUE(pRecent);
  while (pRecent->GetCount() > 0)
    pRecent->Remove(0);
  // New is served by nobody here; Exit by the application.
  EXPECT_EQ(OpenPopup(0), (Items{{L"&New\tCtrl+N", false}, {L"-", false}, {L"最近使ったﾌｧｲﾙ", false}, {L"-", false}, {L"E&xit", true}}))
      << "an empty list: the place holder, disabled";
  pRecent->Add(CString("C:\\elsewhere\\b&c.txt"));
  pRecent->Add(AfxFullPath(CString("テスト.txt")));
  Items items = OpenPopup(0);
  ASSERT_EQ(items.size(), 6u);
  // A file of the current folder by its name, any other by its path; an "&"
  // of a name is no access key.
  EXPECT_EQ(items[2], (std::pair<std::wstring, bool>{L"&1 テスト.txt", true}));
  EXPECT_EQ(items[3], (std::pair<std::wstring, bool>{L"&2 C:\\elsewhere\\b&&c.txt", true}));
  while (pRecent->GetCount() > 0)
    pRecent->Remove(0);
  EXPECT_EQ(OpenPopup(0)[2], (std::pair<std::wstring, bool>{L"最近使ったﾌｧｲﾙ", false})) << "the place holder again";
}

TEST_F(FrameTest, AnAcceleratorRunsOnlyAnEnabledCommand) {
  // The keys go to the view and not to the frame, so the accelerator has to be found from a child
  // that has none of its own.
  HWND hView = GetWindow(m_hFrame, GW_CHILD);
  PressKey(hView, 'Z', {VK_CONTROL});
  EXPECT_EQ(g_nUndo, 1) << "Ctrl+Z: Undo is served";
  PressKey(hView, 'V', {VK_CONTROL});
  PressKey(hView, 'C', {VK_CONTROL});
  EXPECT_EQ(g_nUndo, 1);
  EXPECT_TRUE(IsWindow(m_hFrame)) << "Ctrl+V and Ctrl+C, served by nobody, do nothing";
  // A modal dialog leaves its owner in the same state.
  EnableWindow(m_hFrame, FALSE);
  PressKey(hView, 'Z', {VK_CONTROL});
  EnableWindow(m_hFrame, TRUE);
  EXPECT_EQ(g_nUndo, 1) << "a frame that takes no input runs no accelerator";
}

TEST_F(FrameTest, TheFormIsAChildDialogFillingTheClientArea) {
  HWND hView = GetWindow(m_hFrame, GW_CHILD);
  ASSERT_TRUE(hView);
  CWnd* pView = CWnd::FromHandle(hView);
  ASSERT_TRUE(pView);
  EXPECT_EQ(pView, m_pFrame->GetActiveView());
  EXPECT_EQ(ClassOf(hView), L"#32770");
  EXPECT_TRUE(GetWindowLongPtrW(hView, GWL_STYLE) & WS_CHILD);
  // The form is the template's size: the frame fitted to it from far larger
  // has a client area of that size.
  RECT form{0, 0, 160, 100};
  MapDialogRect(hView, &form);
  m_pFrame->SetWindowSize({form.right * 3, form.bottom * 3});
  static_cast<CScrollView*>(pView)->ResizeParentToFit();
  RECT client{}, view{};
  GetClientRect(m_hFrame, &client);
  GetWindowRect(hView, &view);
  EXPECT_EQ((CSize{client.right, client.bottom}), (CSize{form.right, form.bottom}));
  EXPECT_EQ(view.right - view.left, client.right);
  EXPECT_EQ(view.bottom - view.top, client.bottom);
}

TEST_F(FrameTest, ResizingToFitShrinksTheFrameToTheForm) {
  auto* pForm = static_cast<CScrollView*>(m_pFrame->GetActiveView());
  RECT form{0, 0, 160, 100};  // the template's size
  MapDialogRect(pForm->m_hWnd, &form);
  const CSize total{form.right, form.bottom};
  m_pFrame->SetWindowSize({total.cx * 3, total.cy * 3});
  pForm->ResizeParentToFit();
  RECT client{};
  GetClientRect(m_hFrame, &client);
  EXPECT_EQ((CSize{client.right, client.bottom}), total);
  m_pFrame->SetWindowSize({total.cx / 2, total.cy * 3});
  CSize before = pForm->GetWindowSize();
  pForm->ResizeParentToFit();
  EXPECT_EQ(pForm->GetWindowSize(), (CSize{before.cx, total.cy})) << "a frame is never made larger";
}

TEST_F(FrameTest, PostedMessagesArriveInOrderAndNeverAtAGoneWindow) {
  m_pFrame->PostMessage(WM_COMMAND, ID_EDIT_UNDO);
  EXPECT_EQ(g_nUndo, 0) << "posted: not yet handled";
  DrainMessages();
  EXPECT_EQ(g_nUndo, 1);
  m_pFrame->PostMessage(WM_COMMAND, ID_EDIT_UNDO);
  m_pFrame->PostMessage(WM_CLOSE);
  // Posted while the window still exists, but its turn comes after the close. Of the two Undos
  // here one runs, which takes the count from 1 to 2.
  m_pFrame->PostMessage(WM_COMMAND, ID_EDIT_UNDO);
  DrainMessages();
  EXPECT_EQ(g_nUndo, 2) << "the Undo after the close found no window";
  EXPECT_FALSE(IsWindow(m_hFrame));
  EXPECT_EQ(CWnd::FromHandle(m_hFrame), nullptr);
}

TEST_F(FrameTest, TheCloseBoxClosesTheFrameAndItsView) {
  HWND hView = GetWindow(m_hFrame, GW_CHILD);
  SendMessageW(m_hFrame, WM_SYSCOMMAND, SC_CLOSE, 0);
  DrainMessages();
  EXPECT_FALSE(IsWindow(m_hFrame));
  EXPECT_FALSE(IsWindow(hView));
  EXPECT_EQ(CWnd::FromHandle(hView), nullptr);
}

TEST_F(FrameTest, TheEndOfTheSessionClosesTheMainWindowBeforeTheProcessEnds) {
  // The main window, as the frame of the first document would be.
  theTestApp.OnNewDocumentOpened(*m_pFrame);
  EXPECT_TRUE(SendMessageW(m_hFrame, WM_QUERYENDSESSION, 0, 0)) << "nothing to save: the session may end";
  EXPECT_TRUE(IsWindow(m_hFrame));
  SendMessageW(m_hFrame, WM_ENDSESSION, TRUE, 0);
  EXPECT_FALSE(IsWindow(m_hFrame));
  EXPECT_EQ(theTestApp.GetMainWnd(), nullptr);
}

// ---- dialogs ----

struct EndCase {
  std::function<void(HWND)> act;  // what the person does
  INT_PTR result;                 // what DoModal returns
  const char* why;
};

TEST_F(FrameTest, ADialogIsModalOverItsDisabledOwnerUntilItsEnd) {
  const EndCase cases[] = {
      {[](HWND hDlg) { SendMessageW(GetDlgItem(hDlg, IDOK), BM_CLICK, 0, 0); }, IDOK, "OK"},
      {[](HWND hDlg) { PostKey(hDlg, VK_RETURN); }, IDOK, "Enter: the default button"},
      {[](HWND hDlg) { PostKey(hDlg, VK_ESCAPE); }, IDCANCEL, "Escape"},
      {[](HWND hDlg) { SendMessageW(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL, "the close box"},
  };
  for (const EndCase& c : cases) {
    std::wstring caption, text;
    bool bOwnerDisabled = false;
    HWND hOwner = nullptr;
    HWND hDialog = nullptr;
    // Set before DoModal, which doesn't return until the dialog ends. The step notes what can be
    // seen only while the dialog is up, and the checks follow afterwards.
    WhenModal([&](HWND hDlg) {
      hDialog = hDlg;
      caption = TextOf(hDlg);
      text = TextOf(GetWindow(hDlg, GW_CHILD));
      hOwner = GetWindow(hDlg, GW_OWNER);
      bOwnerDisabled = !IsWindowEnabled(m_hFrame);
      // Comes last in the step because it may end the dialog at once, and there would be nothing
      // left to read.
      c.act(hDlg);
    });
    CDialog dialog(IDD_TEST_DIALOG, m_pFrame);
    EXPECT_EQ(dialog.DoModal(), c.result) << c.why;
    EXPECT_EQ(caption, L"試験のﾀﾞｲｱﾛｸﾞ") << c.why;
    EXPECT_EQ(text, L"試験用のﾀﾞｲｱﾛｸﾞ") << c.why;
    EXPECT_EQ(hOwner, m_hFrame) << c.why;
    EXPECT_TRUE(bOwnerDisabled) << c.why;
    EXPECT_TRUE(IsWindowEnabled(m_hFrame)) << c.why;
    EXPECT_FALSE(IsWindow(hDialog)) << c.why;
    EXPECT_FALSE(dialog.m_hWnd) << c.why;
  }
}

// The number used belongs to the frame's resources and to no dialog. DoModal returns at once, so
// no WhenModal step is needed to close anything.
TEST(DialogTest, ATemplateTheModuleLacksMakesNoDialog) {
  CDialog dialog(IDR_TEST_FRAME);
  EXPECT_EQ(dialog.DoModal(), -1);
}

// ---- message boxes ----

struct BoxCase {
  UINT nType;       // buttons and icon
  int nButton;      // the button pressed
  int nResult;      // what AfxMessageBox returns
  const char* why;
};

TEST(MessageBoxTest, IsTheSystemsBoxWithTheTextInUTF16) {
  const BoxCase cases[] = {
      {MB_ICONERROR, IDOK, IDOK, "an error: OK"},
      {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO, "a question answered No"},
      {MB_YESNOCANCEL, IDCANCEL, IDCANCEL, "a question cancelled"},
  };
  // "temp.txt: ファイルがありません" in code page 932, as the reader reports it.
  const CString strText = TextFromUtf8("temp.txt: ファイルがありません");
  for (const BoxCase& c : cases) {
    std::wstring caption, text;
    WhenModal([&](HWND hBox) {
      // Caption and text are read before the click, which ends the box.
      caption = TextOf(hBox);
      text = TextOf(GetDlgItem(hBox, 0xFFFF));
      SendMessageW(GetDlgItem(hBox, c.nButton), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(AfxMessageBox(strText, c.nType), c.nResult) << c.why;
    EXPECT_EQ(caption, L"KemWin32Test") << c.why << ": the application's name";
    EXPECT_EQ(text, L"temp.txt: ファイルがありません") << c.why;
  }
}

// ---- the file dialogs ----

TEST(FileDialogTest, TheSystemsOpenDialogGivesTheChosenPathInUTF8AndKeepsTheCurrentFolder) {
  wchar_t folder[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, folder);
  std::wstring chosen = std::wstring(folder) + L"\\kem-café-Ω.txt";
  HANDLE hFile = CreateFileW(chosen.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
  CloseHandle(hFile);
  wchar_t other[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, other);
  std::wstring caption;
  WhenModal([&](HWND hDlg) {
    caption = TextOf(hDlg);
    // The file name's box of the system's dialog, then its OK.
    HWND hName = GetDlgItem(hDlg, 0x47C);
    if (!hName)
      hName = GetDlgItem(hDlg, 0x480);
    SetWindowTextW(hName, chosen.c_str());
    SendMessageW(hDlg, WM_COMMAND, IDOK, 0);
  });
  CString strFileName;
  BOOL bChosen = AfxWindowSystem().PromptFileName(strFileName, IDS_OPENFILE, TRUE, {});
  DeleteFileW(chosen.c_str());
  EXPECT_TRUE(bChosen);
  EXPECT_EQ(std::string(strFileName.View()), Utf8FromWide(chosen));
  EXPECT_EQ(caption, WideFromUtf8(AfxLoadStringUtf8(IDS_OPENFILE)));
  wchar_t after[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_STREQ(after, folder);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Started again by the argument test: prints what the program takes for
  // its arguments, one on a line.
  if (argc > 1 && std::strcmp(argv[1], kPrintArguments) == 0) {
    _setmode(_fileno(stdout), _O_BINARY);
    AfxWinInit(argc, argv);
    for (const std::string& argument : AfxWindowSystem().GetProcessArguments(argc, argv))
      std::printf("%s\n", argument.c_str());
    AfxWinTerm();
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  AfxSetResourceModule(&Win32TestResources());
  AfxWinInit(argc, argv);
  int nResult = RUN_ALL_TESTS();
  AfxWinTerm();
  return nResult;
}
