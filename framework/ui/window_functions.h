// The system interface's message functions that take a window by its handle.
//
// They live apart from wnd.h because the Windows API declares functions of
// the same names: a file of the Win32 window system, which includes that
// interface, never includes this header.
#pragma once

#include "framework/ui/wnd.h"

// Queues the message for the window's event loop; FALSE when hWnd names no
// window (any more), or there is no event loop yet. With hWnd nullptr the
// message goes to the loop itself.
BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Repaints what is pending in the window at once; FALSE when hWnd names no window.
BOOL UpdateWindow(HWND hWnd);
