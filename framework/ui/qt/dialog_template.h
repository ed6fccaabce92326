// Building widgets from dialog templates. Private to framework/ui/qt.
//
// Dialog units follow the template's font: across, a quarter of the font's
// average width of the Latin letters; down, an eighth of its height. The
// dialog font of the program's templates, "ＭＳ Ｐゴシック", is taken from a
// metric-compatible free font (IPA P Gothic) where the original is missing.
#pragma once

#include <functional>

#include <QFont>
#include <QSize>

#include "framework/ui/resource_types.h"

class QWidget;

// The font a template asks for; the application's font without DS_SETFONT.
QFont DialogFont(const CDialogResource& dlg);
// Pixels for a size or position in dialog units of the template's font.
QSize DialogUnitsToPixels(const CDialogResource& dlg, int x, int y);
// Tells Qt which installed fonts stand in for the templates' font names.
void RegisterDialogFontSubstitutes();

// Makes the template's controls as children of pParent, placed and sized in
// dialog units; a push button calls onCommand with its control number.
void CreateDialogControls(const CDialogResource& dlg, QWidget* pParent, const std::function<void(int)>& onCommand);
