// The resources the framework's window tests are made from: a frame (menu,
// accelerators, template string), a dialog and a form. Nothing here is Kem's,
// so the framework is tested apart from the program's own resources (which
// tests/app checks).
#pragma once

#include "framework/core/types.h"

// The frame's menu (File with the recent files' place holder, Edit, Help),
// accelerators and template string.
inline constexpr UINT IDR_TEST_FRAME = 200;
// A modal dialog: a caption, two texts and an OK button, at 0,0.
inline constexpr UINT IDD_TEST_DIALOG = 201;
// An empty form for a view.
inline constexpr UINT IDD_TEST_FORM = 202;
