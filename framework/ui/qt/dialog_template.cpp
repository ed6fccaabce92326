#include "framework/ui/qt/dialog_template.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "framework/ui/qt/qt_support.h"
#include "framework/ui/resources.h"
#include "framework/ui/wnd.h"

namespace {

// The Latin letters whose average width is a font's base unit across.
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A static control's text: without SS_NOPREFIX "&" marks an access key,
// which a label shows only as an underline, so it is dropped ("&&" is one "&").
QString StaticText(const CDialogItemResource& item) {
  QString text = Utf8ToQString(item.m_pszText);
  if (item.m_dwStyle & SS_NOPREFIX)
    return text;
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size())
      ++i;
    shown += text[i];
  }
  return shown;
}

// The base units of a font in pixels: average character width and height.
CSize DialogBaseUnits(const QFont& font) {
  QFontMetrics metrics(font);
  int nWidth = metrics.horizontalAdvance(QString::fromLatin1(kLetters));
  return {(nWidth / 26 + 1) / 2, metrics.height()};
}

}  // namespace

void RegisterDialogFontSubstitutes() {
  QFont::insertSubstitutions(QString::fromUtf8("ＭＳ Ｐゴシック"),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")});
  QFont::insertSubstitutions(QStringLiteral("MS PGothic"), {QStringLiteral("IPAPGothic")});
}

QFont DialogFont(const CDialogResource& dlg) {
  if (!(dlg.m_dwStyle & DS_SETFONT) || !dlg.m_pszFontName)
    return QFont();
  return QFont(Utf8ToQString(dlg.m_pszFontName), dlg.m_nPointSize);
}

QSize DialogUnitsToPixels(const CDialogResource& dlg, int x, int y) {
  CSize base = DialogBaseUnits(DialogFont(dlg));
  // Rounded to the nearest pixel.
  return {(x * base.cx + 2) / 4, (y * base.cy + 4) / 8};
}

void CreateDialogControls(const CDialogResource& dlg, QWidget* pParent, const std::function<void(int)>& onCommand) {
  for (const CDialogItemResource& item : dlg.m_items) {
    QSize pos = DialogUnitsToPixels(dlg, item.m_x, item.m_y);
    QSize size = DialogUnitsToPixels(dlg, item.m_cx, item.m_cy);
    QWidget* pControl = nullptr;
    if (item.m_kind == CControlKind::Button) {
      auto* pButton = new QPushButton(StaticText(item), pParent);
      pButton->setDefault(item.m_dwStyle & BS_DEFPUSHBUTTON);
      pButton->setAutoDefault(false);
      int nID = item.m_nID;
      QObject::connect(pButton, &QPushButton::clicked, pParent, [onCommand, nID] { onCommand(nID); });
      pControl = pButton;
    } else if ((item.m_dwStyle & 0x0F) == SS_ICON) {
      // An icon control takes the size of its icon.
      auto* pLabel = new QLabel(pParent);
      if (const CIconResource* pIcon = AfxFindIcon(item.m_nIconID))
        pLabel->setPixmap(IconFromResource(*pIcon).pixmap(32, 32));
      size = QSize(32, 32);
      pControl = pLabel;
    } else {
      auto* pLabel = new QLabel(StaticText(item), pParent);
      pLabel->setTextFormat(Qt::PlainText);
      pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      pControl = pLabel;
    }
    pControl->setObjectName(QStringLiteral("control%1").arg(item.m_nID));
    pControl->setGeometry(pos.width(), pos.height(), size.width(), size.height());
    pControl->setVisible(item.m_dwStyle & WS_VISIBLE);
    if (!(item.m_dwStyle & WS_TABSTOP))
      pControl->setFocusPolicy(Qt::NoFocus);
  }
}
