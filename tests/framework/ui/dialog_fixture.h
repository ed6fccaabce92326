// What the dialog tests share on whichever window system the test program
// runs: a window to own the dialogs, and the case of a modal run's end.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "framework/ui/dialog.h"
#include "framework/ui/window_system.h"

namespace {

// A top-level window to own the dialogs.
class COwnerWnd : public CWnd {
public:
  COwnerWnd() {
    CCreateStruct cs;
    AfxWindowSystem().CreateView(*this, nullptr, Attacher(cs, nullptr));
  }
};

// How a modal run ends: what is done to the running dialog (given as the
// window system holds it), and what DoModal then returns.
template <class Running>
struct CEndCase {
  std::function<void(Running dialog)> act;  // nothing: left open
  INT_PTR result;                           // what DoModal returns
  const char* why;
};

// The fixture of the ending runs: a shown owner, and the case.
template <class Running>
class TDialogEndTest : public testing::TestWithParam<CEndCase<Running>> {
protected:
  TDialogEndTest() { m_owner.ShowWindow(SW_SHOW); }

  COwnerWnd m_owner;  // the dialog's owner, shown
};

}  // namespace
