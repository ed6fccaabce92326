// Modal dialogs on Qt: a QDialog built from the template, ended by the
// person's button, key or close box, and placed where its template puts it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>

#include "framework/core/message_box.h"
#include "framework/ui/dialog.h"
#include "framework/ui/qt/window_widgets.h"
#include "framework/ui/win_app.h"
#include "framework/ui/window_system.h"
#include "qt_test_support.h"
#include "framework/ui/dialog_fixture.h"
#include "framework/ui/ui_test_resources.h"

namespace {

using EndCase = CEndCase<QDialog*>;
using DialogEndTest = TDialogEndTest<QDialog*>;

// Each row acts on the open dialog from inside its modal loop and checks what DoModal returns. The
// row with a null act only observes, so its IDCANCEL has to come from DoModal itself.
TEST_P(DialogEndTest, EndsWithTheCodeOfWhatEndedIt) {
  const EndCase& c = GetParam();
  COwnerWnd& owner = m_owner;
  bool bOwnerDisabled = false;
  // The step is queued before DoModal, which does not return until the dialog has ended. The
  // locals it captures by reference outlive the call.
  WhenModal([&](QWidget* pModal) {
    auto* pDialog = qobject_cast<QDialog*>(pModal);
    // A failed ASSERT inside the lambda leaves only the lambda. bOwnerDisabled then stays false,
    // so the check after DoModal fails as well.
    ASSERT_TRUE(pDialog);
    // This has to be sampled while the dialog is up, because the owner is expected to be enabled
    // again once DoModal returns.
    bOwnerDisabled = !owner.IsWindowEnabled();
    if (c.act)
      c.act(pDialog);
  });
  CDialog dialog(IDD_TEST_DIALOG, &owner);
  EXPECT_EQ(dialog.DoModal(), c.result) << c.why;
  EXPECT_TRUE(bOwnerDisabled) << c.why;
  EXPECT_TRUE(owner.IsWindowEnabled()) << c.why;
  DrainEvents();
}

// findChild without a name returns the first push button it finds, so the first row relies on that
// being the template's OK button.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogEndTest,
    testing::Values(
        EndCase{[](QDialog* p) { p->findChild<QPushButton*>()->click(); }, IDOK, "the OK button"},
        EndCase{[](QDialog* p) { QTest::keyClick(p, Qt::Key_Return); }, IDOK, "Enter: the default button"},
        EndCase{[](QDialog* p) { QTest::keyClick(p, Qt::Key_Escape); }, IDCANCEL, "Escape"},
        EndCase{[](QDialog* p) { p->close(); }, IDCANCEL, "the close box"},
        EndCase{nullptr, IDCANCEL, "nobody answers without a display: cancelled, never waiting"}));

TEST(DialogTest, BuildsTheTemplatesCaptionAndTexts) {
  QString caption;
  QStringList texts;
  WhenModal([&](QWidget* pModal) {
    caption = pModal->windowTitle();
    // Labels without text are skipped, so the list holds only visible texts, in the order
    // findChildren returns them.
    for (QLabel* pLabel : pModal->findChildren<QLabel*>())
      if (!pLabel->text().isEmpty())
        texts << pLabel->text();
    pModal->close();
  });
  CDialog dialog(IDD_TEST_DIALOG);
  dialog.DoModal();
  DrainEvents();
  EXPECT_EQ(caption, QString::fromUtf8("試験のﾀﾞｲｱﾛｸﾞ"));
  EXPECT_EQ(texts, QStringList({QString::fromUtf8("試験用のﾀﾞｲｱﾛｸﾞ"), QStringLiteral("A & B")}))
      << "texts as the template gives them; with SS_NOPREFIX an \"&\" is shown as it is";
}

// The dialog's template puts it at 0,0: the top-left corner of its owner's
// client area, or of the screen without an owner; never off the screen.
TEST(DialogTest, StandsAtItsTemplatesPlaceFromTheOwnersClientArea) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(AfxGetMainWnd(), nullptr) << "no main window stands in for a missing owner";
  struct {
    bool withOwner;
    QPoint ownerPos;  // where the owner's window stands
    // QRect::bottomRight is the last pixel inside the rectangle, hence the added 1,1. On an 800 by
    // 800 screen at 0,0 it is 799,799, so a dialog of 200 by 100 is expected at 600,700.
    std::function<QPoint(QWidget* pOwner, QSize size)> expected;  // from the dialog's size, frame included
    const char* why;
  } cases[] = {
      {true, {150, 100}, [](QWidget* pOwner, QSize) { return pOwner->mapToGlobal(QPoint(0, 0)); },
       "at the owner's client area's corner"},
      {true, screen.bottomRight() - QPoint(40, 30),
       [&](QWidget*, QSize size) { return screen.bottomRight() + QPoint(1, 1) - QPoint(size.width(), size.height()); },
       "the owner near the screen's corner: moved back onto the screen"},
      {false, {}, [&](QWidget*, QSize) { return screen.topLeft(); }, "no owner: the screen's corner"},
  };
  for (const auto& c : cases) {
    // The owner is created and shown for the last row too but not handed to the dialog, which must
    // then ignore it.
    COwnerWnd owner;
    WidgetOf(owner)->move(c.ownerPos);
    owner.ShowWindow(SW_SHOW);
    QPoint pos;
    QSize size;
    WhenModal([&](QWidget* pModal) {
      // Position and size are copied while the dialog is still shown. The expected place is worked
      // out from that size only after DoModal has returned.
      pos = pModal->frameGeometry().topLeft();
      size = pModal->frameGeometry().size();
      pModal->close();
    });
    CDialog dialog(IDD_TEST_DIALOG, c.withOwner ? &owner : nullptr);
    dialog.DoModal();
    DrainEvents();
    EXPECT_EQ(pos, c.expected(WidgetOf(owner), size)) << c.why;
  }
}

TEST(DialogTest, AMissingTemplateGivesMinusOne) {
  // No step is queued here: one that found no modal loop would stay in the queue and could run in
  // a later test.
  CDialog dialog(9999);
  EXPECT_EQ(dialog.DoModal(), -1);
}

}  // namespace
