// Writing bytes whole to a handle of the system's (standard error, standard
// output). Private to the Win32 backend.
#pragma once

#include <cstddef>

#include "framework/core/win32/windows_api.h"

// Writes the nBytes at p whole, in chunks WriteFile's counts can hold; false
// when the handle takes no more. Allocates nothing.
bool WriteWhole(HANDLE hFile, const char* p, std::size_t nBytes) noexcept;
