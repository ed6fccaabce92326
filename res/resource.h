// The numbers of Kem's own resources.
#pragma once

#include "framework/ui/resource_types.h"

// Menu, accelerators, application icon and document template string.
inline constexpr UINT IDR_MAINFRAME = 128;
// The document type's icon.
inline constexpr UINT IDR_KEMTYPE = 129;
// The About box.
inline constexpr UINT IDD_ABOUTBOX = 100;
// The empty form of the view.
inline constexpr UINT IDD_KEM_FORM = 101;

// The language of all of Kem's resources: Japanese (primary language 0x11,
// sub-language 1).
inline constexpr WORD kResourceLanguage = 0x0411;
