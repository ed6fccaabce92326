// The resources the Win32 window tests are made from: a frame (menu,
// accelerators, template string), a dialog and a form. Nothing here is Kem's.
#pragma once

#include "framework/core/types.h"

struct CResourceModule;

// The frame's menu, accelerators and template string.
inline constexpr UINT IDR_TEST_FRAME = 200;
// A modal dialog: a caption, a text and an OK button, at 0,0.
inline constexpr UINT IDD_TEST_DIALOG = 201;
// An empty form of 160 by 100 dialog units.
inline constexpr UINT IDD_TEST_FORM = 202;

// The tables the portable side reads.
const CResourceModule& Win32TestResources();
