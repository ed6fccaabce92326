// Kem's windows on Qt's offscreen platform: what Qt shows of them (the
// captions, the menus as Qt shows the frame's items, the keys of the
// accelerators, the About box, its place and the file dialogs). The portable
// logic under them runs on the headless window system (../app_window_test.cpp).
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_window_fixture.h"
#include "framework/core/command_ids.h"
#include "framework/core/text_codec.h"
#include "framework/ui/qt/qt_test_support.h"
#include "framework/ui/qt/window_widgets.h"
#include "framework/ui/resources.h"
#include "framework/ui/view.h"
#include "res/kem_version.h"
#include "res/resource.h"

void DeliverQueued() { DrainEvents(); }

namespace {

QString Q(const char* pszUtf8) { return QString::fromUtf8(pszUtf8); }

// The frame's window is the active one, as after a click on it, so that its
// keyboard shortcuts take keys.
class AppWindowOnQtTest : public AppWindowTest {
protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    ASSERT_TRUE(ActivateWindow(WidgetOf(*m_pFrame)));
  }

  QString Caption() const { return WidgetOf(*m_pFrame)->windowTitle(); }
  // The popup's items that are not separators.
  static std::vector<QAction*> Items(QMenu* pPopup) {
    std::vector<QAction*> items;
    for (QAction* pAction : pPopup->actions())
      if (!pAction->isSeparator())
        items.push_back(pAction);
    return items;
  }
};

TEST_F(AppWindowOnQtTest, ANewDocumentIsUntitledAndUnmodified) {
  EXPECT_EQ(Caption(), Q("無題 - Kem"));
  EXPECT_EQ(Document()->GetTitle(), TextFromUtf8("無題"));
  EXPECT_FALSE(Document()->IsModified());
  EXPECT_TRUE(m_pFrame->IsWindowVisible());
}

TEST_F(AppWindowOnQtTest, TheMenuBarHoldsThePopupsInOrder) {
  std::vector<QMenu*> popups = MenuPopupsOf(*m_pFrame);
  ASSERT_EQ(popups.size(), 3u);
  EXPECT_EQ(popups[0]->title(), Q("ﾌｧｲﾙ(&F)"));
  EXPECT_EQ(popups[1]->title(), Q("編集(&E)"));
  EXPECT_EQ(popups[2]->title(), Q("ﾍﾙﾌﾟ(&H)"));
  QStringList fileTexts;
  Q_EMIT popups[0]->aboutToShow();
  for (QAction* pAction : Items(popups[0]))
    fileTexts << pAction->text();
  EXPECT_EQ(fileTexts, (QStringList{Q("新規作成(&N)\tCtrl+N"), Q("開く(&O)...\tCtrl+O"), Q("上書き保存(&S)\tCtrl+S"),
                                    Q("名前を付けて保存(&A)..."), Q("最近使ったﾌｧｲﾙ"), Q("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)")}));
  // Everything is served but the empty recent-file list's place holder.
  std::vector<bool> enabled;
  for (QAction* pAction : Items(popups[0]))
    enabled.push_back(pAction->isEnabled());
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, false, true}));
}

TEST_F(AppWindowOnQtTest, TheEditAcceleratorsDoNothing) {
  struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    UINT command;
  } cases[] = {
      {Qt::Key_C, Qt::ControlModifier, ID_EDIT_COPY},      {Qt::Key_X, Qt::ControlModifier, ID_EDIT_CUT},
      {Qt::Key_V, Qt::ControlModifier, ID_EDIT_PASTE},     {Qt::Key_Z, Qt::ControlModifier, ID_EDIT_UNDO},
      {Qt::Key_Insert, Qt::ControlModifier, ID_EDIT_COPY}, {Qt::Key_Insert, Qt::ShiftModifier, ID_EDIT_PASTE},
      {Qt::Key_Delete, Qt::ShiftModifier, ID_EDIT_CUT},    {Qt::Key_Backspace, Qt::AltModifier, ID_EDIT_UNDO},
  };
  RecordedMessages messages;
  CDocument* pDocument = Document();
  for (const auto& c : cases) {
    EXPECT_FALSE(m_pFrame->IsCommandEnabled(c.command)) << c.command;
    QTest::keyClick(WidgetOf(*m_pFrame), c.key, c.modifiers);
    DrainEvents();
  }
  EXPECT_TRUE(messages.m_texts.empty());
  EXPECT_EQ(AfxGetMainWnd(), m_pFrame);
  EXPECT_EQ(Document(), pDocument);
  EXPECT_EQ(Caption(), Q("無題 - Kem"));
}

TEST_F(AppWindowOnQtTest, CtrlNStartsANewDocument) {
  m_folder.Write("doc.txt", "text");
  CDocument* pDocument = theApp.OpenDocumentFile("doc.txt");
  ASSERT_EQ(pDocument, Document()) << "one document at a time: it is reused";
  EXPECT_EQ(Caption(), Q("doc.txt - Kem"));
  QTest::keyClick(WidgetOf(*m_pFrame), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Document(), pDocument);
  EXPECT_EQ(Document()->GetTitle(), TextFromUtf8("無題"));
  EXPECT_TRUE(Document()->GetPathName().IsEmpty());
  EXPECT_EQ(Caption(), Q("無題 - Kem"));
}

TEST_F(AppWindowOnQtTest, CtrlOOffersOnlyTheAllFilesFilter) {
  QStringList filters;
  WhenModal([&](QWidget* pModal) {
    auto* pDialog = qobject_cast<QFileDialog*>(pModal);
    ASSERT_TRUE(pDialog);
    filters = pDialog->nameFilters();
    pDialog->reject();
  });
  QTest::keyClick(WidgetOf(*m_pFrame), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(filters, QStringList{Q("すべてのﾌｧｲﾙ (*)")});
  EXPECT_EQ(Caption(), Q("無題 - Kem"));
}

// The ways a dialog ends (OK, Enter, Escape, the close box) are the dialog's
// own: dialog_test.cpp holds their table. Here: the menu's About command
// shows the box over the main window, which takes no input until it closes.
TEST_F(AppWindowOnQtTest, TheAboutBoxIsModalOverADisabledMainWindow) {
  QAction* pAbout = Items(MenuPopupsOf(*m_pFrame).at(2)).at(0);
  EXPECT_EQ(pAbout->text(), Q("Kem のﾊﾞｰｼﾞｮﾝ情報(&A)..."));
  QString caption;
  QStringList texts;
  bool bMainDisabled = false;
  bool bShown = false;
  WhenModal([&](QWidget* pModal) {
    auto* pDialog = qobject_cast<QDialog*>(pModal);
    ASSERT_TRUE(pDialog);
    bShown = true;
    caption = pDialog->windowTitle();
    for (QLabel* pLabel : pDialog->findChildren<QLabel*>())
      texts << pLabel->text();
    bMainDisabled = !m_pFrame->IsWindowEnabled();
    pDialog->findChild<QPushButton*>()->click();
  });
  pAbout->trigger();
  EXPECT_TRUE(bShown);
  EXPECT_EQ(caption, Q("Kemのﾊﾞｰｼﾞｮﾝ情報"));
  EXPECT_TRUE(texts.contains(QStringLiteral("Kem Version " KEM_VERSION_SHORT)));
  EXPECT_TRUE(bMainDisabled);
  EXPECT_TRUE(m_pFrame->IsWindowEnabled());
  DrainEvents();
}

// The About box and the frame show the application's icon as its picture
// of 16 colours has it: each pixel its palette's colour, transparent where
// the mask lets the background through.
TEST_F(AppWindowOnQtTest, TheAboutBoxAndTheFrameShowTheIconsPicture) {
  const CIconResource* pIcon = AfxFindIcon(IDR_MAINFRAME);
  ASSERT_TRUE(pIcon);
  auto expected = [&](int nSize) {
    for (const CIconImageResource& image : pIcon->m_images)
      if (image.m_cx == nSize)
        return AfxIconPixels(image);
    return std::vector<std::uint32_t>();
  };
  auto pixelsOf = [](const QPixmap& pixmap) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        pixels.push_back(qAlpha(pixel) == 0 ? 0u : pixel);
      }
    return pixels;
  };
  std::vector<std::uint32_t> shown;
  WhenModal([&](QWidget* pModal) {
    for (QLabel* pLabel : pModal->findChildren<QLabel*>())
      if (!pLabel->pixmap().isNull())
        shown = pixelsOf(pLabel->pixmap());
    pModal->close();
  });
  Items(MenuPopupsOf(*m_pFrame).at(2)).at(0)->trigger();
  DrainEvents();
  ASSERT_EQ(expected(32).size(), 32u * 32u);
  EXPECT_EQ(shown, expected(32)) << "the About box's icon";
  const QIcon frameIcon = WidgetOf(*m_pFrame)->windowIcon();
  for (int nSize : {32, 16})
    EXPECT_EQ(pixelsOf(frameIcon.pixmap(nSize, nSize)), expected(nSize)) << "the frame's icon at " << nSize;
}

// Its template puts the About box at 0,0 of the frame's client area: right
// under the menu bar, where the view begins, not centred over the frame.
TEST_F(AppWindowOnQtTest, TheAboutBoxStandsAtTheCornerOfTheFramesClientArea) {
  WidgetOf(*m_pFrame)->move(120, 90);
  DrainEvents();
  QPoint pos;
  WhenModal([&](QWidget* pModal) {
    pos = pModal->frameGeometry().topLeft();
    pModal->close();
  });
  Items(MenuPopupsOf(*m_pFrame).at(2)).at(0)->trigger();
  DrainEvents();
  QPoint clientCorner = WidgetOf(*m_pFrame->GetActiveView())->mapToGlobal(QPoint(0, 0));
  EXPECT_GT(clientCorner.y(), WidgetOf(*m_pFrame)->mapToGlobal(QPoint(0, 0)).y()) << "below the menu bar";
  EXPECT_EQ(pos, clientCorner);
}

TEST_F(AppWindowOnQtTest, TheInitialUpdateShrinksTheFrameButNeverGrowsIt) { ExpectTheInitialUpdateShrinksButNeverGrows(); }

TEST_F(AppWindowOnQtTest, SavingLeavesAnEmptyFile) {
  ExpectSavingEmptiesTheDocument();
  // Save As, with a new name chosen in the dialog.
  std::string newPath = (m_folder.Path() / "copy.txt").string();
  WhenModal([&](QWidget* pModal) {
    auto* pDialog = qobject_cast<QFileDialog*>(pModal);
    ASSERT_TRUE(pDialog);
    pDialog->selectFile(QString::fromStdString(newPath));
    static_cast<QDialog*>(pDialog)->accept();  // public on QDialog
  });
  m_pFrame->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
  ASSERT_TRUE(m_folder.Exists("copy.txt"));
  EXPECT_EQ(m_folder.Read("copy.txt"), "");
  EXPECT_EQ(std::string(Document()->GetPathName().View()), newPath);
  EXPECT_EQ(Caption(), Q("copy.txt - Kem"));
  EXPECT_FALSE(Document()->IsModified());
}

}  // namespace
