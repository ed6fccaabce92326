// Basic types and constants shared by the framework and the program.
//
// Truth values: BOOL, TRUE and FALSE belong to the framework's classic
// interface, the one a program built on it overrides and calls: the
// operations of the command targets (application, windows, documents,
// document templates), of CDocManager, CCommandLineInfo and CFile, and the
// global functions declared with them, with their parameters and the members
// a program reads. Everything else says bool, true and false, in its code and
// in its comments: the engine, CObject's run-time checks, and what the
// framework keeps behind that interface (the settings store and its INI
// text, the recent-file list, the text codec, the input view, the workers,
// the Qt support).
#pragma once

#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
