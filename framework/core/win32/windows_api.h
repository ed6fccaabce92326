// The Windows API for the files of the Win32 backends, and the one place that
// includes <windows.h>.
//
// <windows.h> spells as macros many names that are also names of ours: the
// A/W choice of functions whose names our windows have as members
// (SendMessage, ...), and constants that our portable headers declare as
// typed constants of the same values (TRUE, MB_OK, IDOK, WM_CLOSE, SW_HIDE,
// WS_VISIBLE, ...). Here those macros are removed right after the API is
// read, so that a backend file sees ours, whatever order it includes headers
// in; it calls the API's functions by their W names (SendMessageW, ...).
// Only files under a win32/ folder (and their tests) include this header.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif

#include <windows.h>

// Functions whose names our windows have as members.
#undef SendMessage
#undef PostMessage
#undef DefWindowProc
#undef SetWindowText
#undef LoadMenu
#undef LoadIcon

// Constants of framework/core: types.h, cmd_target.h, message_box.h.
#undef TRUE
#undef FALSE
#undef WM_CREATE
#undef WM_DESTROY
#undef WM_CLOSE
#undef WM_QUIT
#undef WM_COMMAND
#undef MB_OK
#undef MB_OKCANCEL
#undef MB_YESNOCANCEL
#undef MB_YESNO
#undef MB_ICONERROR
#undef MB_ICONQUESTION
#undef MB_ICONWARNING
#undef MB_ICONINFORMATION
#undef IDOK
#undef IDCANCEL
#undef IDYES
#undef IDNO

// Constants of framework/ui: wnd.h and resource_types.h.
#undef SW_HIDE
#undef SW_SHOWNORMAL
#undef SW_SHOW
#undef WS_POPUP
#undef WS_CHILD
#undef WS_VISIBLE
#undef WS_CAPTION
#undef WS_SYSMENU
#undef WS_GROUP
#undef WS_TABSTOP
#undef DS_SETFONT
#undef DS_MODALFRAME
#undef SS_LEFT
#undef SS_ICON
#undef SS_NOPREFIX
#undef BS_DEFPUSHBUTTON
#undef MF_STRING
#undef MF_GRAYED
#undef MF_SEPARATOR
#undef FVIRTKEY
#undef FSHIFT
#undef FCONTROL
#undef FALT
#undef VK_BACK
#undef VK_INSERT
#undef VK_DELETE
#undef VK_F6

#include "framework/core/cmd_target.h"
#include "framework/core/message_box.h"
#include "framework/core/types.h"
