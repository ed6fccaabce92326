#include "framework/ui/headless/headless_window_system.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "framework/core/message_box.h"
#include "framework/core/text_codec.h"
#include "framework/ui/resources.h"
#include "framework/ui/win_app.h"

namespace {

// The nominal screen and font the records are measured in.
constexpr CSize kScreen = {1024, 768};
constexpr CSize kDialogBaseUnits = {6, 12};

// Pixels for a size or position in dialog units, rounded as a system does.
CSize DialogUnitsToPixels(int x, int y) {
  return {(x * kDialogBaseUnits.cx + 2) / 4, (y * kDialogBaseUnits.cy + 4) / 8};
}

// The record of a window. A child is shown and takes input only while its
// parent does too.
class CHeadlessWindow : public CNativeWindow {
public:
  CHeadlessWindow(CWnd* pParentWnd, CSize size) : m_hParent(pParentWnd ? pParentWnd->m_hWnd : nullptr), m_size(size) {
    // A child shows with its parent unless it is hidden; a top-level window
    // shows once it is shown.
    m_bShown = m_hParent != nullptr;
  }

  BOOL Show(int nCmdShow) override { return std::exchange(m_bShown, nCmdShow != SW_HIDE) && IsParentVisible(); }
  void Update() override {}
  void Invalidate() override {}
  BOOL IsVisible() const override { return m_bShown && IsParentVisible(); }
  BOOL Enable(BOOL bEnable) override {
    BOOL bWasDisabled = !IsEnabled();
    m_bEnabled = bEnable != FALSE;
    return bWasDisabled;
  }
  BOOL IsEnabled() const override {
    CWnd* pParent = CWnd::FromHandle(m_hParent);
    return m_bEnabled && (!m_hParent || (pParent && pParent->IsWindowEnabled()));
  }
  void SetText(const CString& strText) override { m_strText = strText; }
  CSize GetSize() const override { return m_size; }
  void SetSize(CSize size) override { m_size = {std::max(size.cx, 0), std::max(size.cy, 0)}; }

  const CString& Text() const { return m_strText; }
  // The push buttons of its template, by control number.
  std::vector<int> m_buttons;

private:
  bool IsParentVisible() const {
    CWnd* pParent = CWnd::FromHandle(m_hParent);
    return !m_hParent || (pParent && pParent->IsWindowVisible());
  }

  HWND m_hParent;         // the parent's handle; nullptr for a top-level window
  bool m_bShown = false;  // shown, as far as it goes by itself
  bool m_bEnabled = true;
  CString m_strText;      // the caption
  CSize m_size;           // in pixels
};

// The record of a frame: its menu bar and accelerators as the frame gave
// them, and the view that fills it.
class CHeadlessFrame : public CHeadlessWindow, public CNativeFrame {
public:
  CHeadlessFrame() : CHeadlessWindow(nullptr, {kScreen.cx * 3 / 4, kScreen.cy * 3 / 4}) {}

  CNativeFrame* Frame() override { return this; }
  void ShowMenu(const std::vector<CMenuPopup>& bar) override { m_bar = bar; }
  void LoadAccelTable(UINT nIDResource) override {
    if (const CAccelTableResource* pTable = AfxFindAccelTable(nIDResource))
      m_accelerators.assign(pTable->m_entries.begin(), pTable->m_entries.end());
  }
  void LoadIcon(UINT nIDResource) override { m_nIDIcon = AfxFindIcon(nIDResource) ? nIDResource : 0; }
  void PlaceView(CWnd& view) override {
    m_hView = view.m_hWnd;
    RecalcLayout();
  }
  void RecalcLayout() override {
    // No menu bar is drawn: the client area is the whole frame.
    if (CWnd* pView = CWnd::FromHandle(m_hView))
      pView->SetWindowSize(GetSize());
  }
  void BringToTop() override {}
  void SetSize(CSize size) override {
    CHeadlessWindow::SetSize(size);
    RecalcLayout();
  }

  std::vector<CMenuPopup> m_bar;              // the menu bar, each popup as last shown
  std::vector<CAccelResource> m_accelerators;  // the accelerator table
  UINT m_nIDIcon = 0;                         // the icon's number; 0: none
  HWND m_hView = nullptr;                     // the view that fills the client area
};

// A message waiting in the queue.
struct CPostedMessage {
  HWND hWnd;  // the addressee; nullptr for the thread itself (WM_QUIT)
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A modal dialog's run.
struct CModalRun {
  HWND hDialog;            // the dialog
  bool bEnded = false;     // EndModalDialog ended it
  bool bAccepted = false;  // ... with IDOK
};

class CHeadlessWindowSystem : public CWindowSystem {
public:
  void Start(const char* /*pszProgram*/) override { m_bStarted = true; }
  void End() override {
    m_queue.clear();
    m_bStarted = false;
  }
  BOOL HasDisplay() override { return FALSE; }
  int GetStartupShowState() override { return -1; }
  std::vector<std::string> GetProcessArguments(int argc, char* argv[]) override {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }
  CMessagePresenter* GetMessagePresenter() override { return nullptr; }

  BOOL QueueMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (!m_bStarted)
      return FALSE;
    m_queue.push_back({hWnd, message, wParam, lParam});
    return TRUE;
  }

  void RunEventLoop(CWinApp& app) override {
    bool bSessionEnded = false;
    while (!AfxIsQuitting()) {
      if (!m_queue.empty()) {
        DeliverNext();
      } else if (!std::exchange(bSessionEnded, true)) {
        // Nothing can come any more: the session ends, and with it the
        // main window, as a display's going away ends it.
        if (CWnd* pMainWnd = app.GetMainWnd())
          pMainWnd->SendMessage(WM_CLOSE);
      } else {
        AfxPostQuitMessage(0);
      }
    }
  }

  BOOL CreateFrame(CFrameWnd& /*frame*/, const CString& strTitle, const CWnd::CAttach& attach) override {
    auto pNative = std::make_unique<CHeadlessFrame>();
    pNative->SetText(strTitle);
    return attach(AfxNewWindowHandle(), std::move(pNative));
  }
  BOOL CreateView(CWnd& /*view*/, CWnd* pParentWnd, const CWnd::CAttach& attach) override {
    return attach(AfxNewWindowHandle(), std::make_unique<CHeadlessWindow>(pParentWnd, CSize{}));
  }
  BOOL CreateScrollView(CWnd& view, CWnd* pParentWnd, CSize /*total*/, const CWnd::CAttach& attach) override {
    return CreateView(view, pParentWnd, attach);
  }
  BOOL CreateFormView(CWnd& /*view*/, CWnd* pParentWnd, const CDialogResource& dlg, CSize& rTotal,
                      const CWnd::CAttach& attach) override {
    rTotal = DialogUnitsToPixels(dlg.m_cx, dlg.m_cy);
    auto pNative = std::make_unique<CHeadlessWindow>(pParentWnd, CSize{});
    pNative->m_buttons = ButtonsOf(dlg);
    return attach(AfxNewWindowHandle(), std::move(pNative));
  }

  CModalEnd RunModalDialog(CWnd& dialog, const CDialogResource& dlg, CWnd* pOwner, const CWnd::CAttach& attach) override {
    auto pNative = std::make_unique<CHeadlessWindow>(nullptr, DialogUnitsToPixels(dlg.m_cx, dlg.m_cy));
    if (dlg.m_pszCaption)
      pNative->SetText(TextFromUtf8(dlg.m_pszCaption));
    pNative->m_buttons = ButtonsOf(dlg);
    if (!attach(AfxNewWindowHandle(), std::move(pNative)))
      return CModalEnd::NotMade;
    HWND hDialog = dialog.m_hWnd;
    CModalOwner owner(pOwner);
    dialog.ShowWindow(SW_SHOW);
    m_runs.push_back({hDialog});
    if (std::function<void(CWnd&)> step = std::exchange(m_whenModal, nullptr))
      step(dialog);
    // Nobody can answer: what is queued is handled while the dialog is open.
    while (IsRunning(hDialog) && !m_queue.empty())
      DeliverNext();
    auto it = FindRun(hDialog);
    bool bAccepted = it->bEnded && it->bAccepted;
    m_runs.erase(it);
    if (CWnd* pDialog = CWnd::FromHandle(hDialog))
      pDialog->ShowWindow(SW_HIDE);
    return bAccepted ? CModalEnd::Accepted : CModalEnd::Cancelled;
  }
  void EndModalDialog(CWnd& dialog, int nResult) override {
    auto it = FindRun(dialog.m_hWnd);
    if (it == m_runs.end())
      return;
    it->bEnded = true;
    it->bAccepted = nResult == IDOK;
  }

  BOOL PromptFileName(CString& strFileName, UINT nIDSTitle, BOOL bOpenFileDialog,
                      const std::vector<CFileFilter>& filters) override {
    auto answer = std::exchange(m_whenFileDialog, nullptr);
    if (!answer)
      return FALSE;  // nobody can answer it
    CFileDialogRequest request;
    AfxLoadString(nIDSTitle, request.m_strTitle);
    request.m_bOpen = bOpenFileDialog;
    request.m_filters = filters;
    CString strAllFiles;
    AfxLoadString(IDS_ALLFILTER, strAllFiles);
    // The all-files filter: on this system every name matches "*".
    request.m_filters.push_back({strAllFiles, "*"});
    request.m_strFileName = strFileName;
    std::optional<CString> chosen = answer(request);
    if (!chosen)
      return FALSE;
    strFileName = *chosen;
    return TRUE;
  }

  // Delivers the oldest message of the queue.
  void DeliverNext() {
    CPostedMessage next = m_queue.front();
    m_queue.pop_front();
    AfxDispatchPostedMessage(next.hWnd, next.message, next.wParam, next.lParam);
  }
  bool HasQueued() const { return !m_queue.empty(); }

  std::function<void(CWnd&)> m_whenModal;                                         // the next modal dialog's answer
  std::function<std::optional<CString>(const CFileDialogRequest&)> m_whenFileDialog;  // the next file dialog's answer

private:
  static std::vector<int> ButtonsOf(const CDialogResource& dlg) {
    std::vector<int> buttons;
    for (const CDialogItemResource& item : dlg.m_items)
      if (item.m_kind == CControlKind::Button)
        buttons.push_back(item.m_nID);
    return buttons;
  }
  std::vector<CModalRun>::iterator FindRun(HWND hDialog) {
    return std::find_if(m_runs.begin(), m_runs.end(), [hDialog](const CModalRun& run) { return run.hDialog == hDialog; });
  }
  // The dialog's run is not over: it has not ended and its window is there.
  bool IsRunning(HWND hDialog) {
    auto it = FindRun(hDialog);
    return it != m_runs.end() && !it->bEnded && CWnd::FromHandle(hDialog);
  }

  bool m_bStarted = false;               // started and not ended: the queue takes messages
  std::deque<CPostedMessage> m_queue;    // the messages posted and not yet delivered
  std::vector<CModalRun> m_runs;         // the modal runs, innermost last
};

CHeadlessWindowSystem& System() {
  static CHeadlessWindowSystem system;
  return system;
}

CHeadlessWindow* RecordOf(const CWnd& wnd) { return dynamic_cast<CHeadlessWindow*>(wnd.GetNative()); }
CHeadlessFrame* FrameRecordOf(const CFrameWnd& frame) { return dynamic_cast<CHeadlessFrame*>(frame.GetNative()); }

}  // namespace

CWindowSystem& AfxHeadlessWindowSystem() { return System(); }

void AfxHeadlessWhenModal(std::function<void(CWnd& dialog)> step) { System().m_whenModal = std::move(step); }

void AfxHeadlessWhenFileDialog(std::function<std::optional<CString>(const CFileDialogRequest& request)> answer) {
  System().m_whenFileDialog = std::move(answer);
}

void AfxHeadlessDeliverQueued() {
  while (System().HasQueued())
    System().DeliverNext();
}

CString AfxHeadlessWindowText(const CWnd& wnd) {
  CHeadlessWindow* pRecord = RecordOf(wnd);
  return pRecord ? pRecord->Text() : CString();
}

std::vector<CMenuPopup> AfxHeadlessMenuBar(const CFrameWnd& frame) {
  CHeadlessFrame* pRecord = FrameRecordOf(frame);
  return pRecord ? pRecord->m_bar : std::vector<CMenuPopup>{};
}

std::vector<CMenuItem> AfxHeadlessOpenPopup(CFrameWnd& frame, int nPopup) {
  CHeadlessFrame* pRecord = FrameRecordOf(frame);
  if (!pRecord || nPopup < 0 || static_cast<std::size_t>(nPopup) >= pRecord->m_bar.size())
    return {};
  std::vector<CMenuItem>& shown = pRecord->m_bar[static_cast<std::size_t>(nPopup)].m_items;
  shown = frame.GetPopupItems(nPopup);
  return shown;
}

BOOL AfxHeadlessChooseMenuItem(CFrameWnd& frame, int nPopup, int nItem) {
  std::vector<CMenuItem> items = AfxHeadlessOpenPopup(frame, nPopup);
  if (nItem < 0 || static_cast<std::size_t>(nItem) >= items.size())
    return FALSE;
  const CMenuItem& item = items[static_cast<std::size_t>(nItem)];
  if (item.m_nID == 0 || !item.m_bEnabled || !frame.IsWindowEnabled())
    return FALSE;
  AfxCallWndProc(&frame, WM_COMMAND, item.m_nID, 0);
  return TRUE;
}

BOOL AfxHeadlessPressKey(CFrameWnd& frame, BYTE fModifiers, WORD key) {
  CHeadlessFrame* pRecord = FrameRecordOf(frame);
  if (!pRecord)
    return FALSE;
  constexpr BYTE kModifiers = FCONTROL | FSHIFT | FALT;
  for (const CAccelResource& entry : pRecord->m_accelerators) {
    if (entry.m_key != key || (entry.m_fVirt & kModifiers) != (fModifiers & kModifiers))
      continue;
    try {
      frame.OnAccelerator(entry.m_cmd);
    } catch (...) {
      AfxReportCurrentException();
    }
    return TRUE;
  }
  return FALSE;
}

BOOL AfxHeadlessClickButton(CWnd& wnd, int nID) {
  CHeadlessWindow* pRecord = RecordOf(wnd);
  if (!pRecord || std::find(pRecord->m_buttons.begin(), pRecord->m_buttons.end(), nID) == pRecord->m_buttons.end())
    return FALSE;
  AfxCallWndProc(&wnd, WM_COMMAND, static_cast<WPARAM>(nID), 0);
  return TRUE;
}
