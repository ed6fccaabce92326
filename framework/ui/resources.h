// Loading resources by number: the program's, from the module it hands to the
// framework, and the framework's own strings.
//
// A string is looked for in the program's module first, whatever its number;
// the framework's own strings (numbers from 0xEF00, 61184, up: its messages
// and default texts) answer only where the module has none of that number,
// so that a program may word them its own way. Every other resource (menus,
// accelerators, dialogs, icons) comes from the program's module alone.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/cstring.h"
#include "framework/ui/resource_types.h"

// A string the framework reads from the program's module, which has none of
// its own: the program's name.
inline constexpr UINT IDS_APP_TITLE = 0xE000;  // 57344

// The framework's own strings.
inline constexpr UINT IDS_UNTITLED = 0xEF00;               // title of a document without a file
inline constexpr UINT IDS_OPENFILE = 0xEF01;               // caption of the Open dialog
inline constexpr UINT IDS_SAVEFILE = 0xEF02;               // caption of the Save As dialog
inline constexpr UINT IDS_ALLFILTER = 0xEF03;              // name of the all-files filter
inline constexpr UINT IDP_FAILED_TO_CREATE_DOC = 0xEF10;   // a new document could not be made
inline constexpr UINT IDP_UNREG_DONE = 0xEF11;             // the settings were deleted
inline constexpr UINT IDP_UNREG_FAILURE = 0xEF12;          // the settings could not be deleted
inline constexpr UINT IDP_FAILED_MEMORY_ALLOC = 0xEF13;    // memory ran out
inline constexpr UINT IDP_SETTINGS_NOT_READ = 0xEF14;      // the settings could not be read
inline constexpr UINT IDP_SETTINGS_NOT_WRITTEN = 0xEF15;   // the settings could not be written
inline constexpr UINT IDP_SETTINGS_LOCKED = 0xEF16;        // the settings' lock could not be had: not written
inline constexpr UINT IDP_SETTINGS_NO_HOME = 0xEF17;       // no place for settings (no home folder)
inline constexpr UINT IDP_SETTINGS_NOT_FLUSHED = 0xEF18;   // the new settings are in place, not surely on disk
inline constexpr UINT IDP_UNREG_LOCKED = 0xEF19;           // the settings' lock could not be had: not deleted

// Installs the program's resources (nullptr: none). The framework keeps the
// pointer, not a copy: a module is the program's constant tables, which live
// as long as the process.
void AfxSetResourceModule(const CResourceModule* pModule);

// The string as code page 932 text; FALSE (and rString empty) when there is
// no string of that number.
BOOL AfxLoadString(UINT nID, CString& rString);
// The string as UTF-8, the way the screen takes it; nullptr when there is none.
const char* AfxLoadStringUtf8(UINT nID);

// The iSubString-th piece of strFullString cut at chSep (counting from 0);
// FALSE (and rString empty) when there are fewer pieces.
BOOL AfxExtractSubString(CString& rString, const CString& strFullString, int iSubString, char chSep = '\n');

// The program's resources by number; nullptr when there is none.
const CMenuResource* AfxFindMenu(UINT nID);
const CAccelTableResource* AfxFindAccelTable(UINT nID);
const CDialogResource* AfxFindDialog(UINT nID);
const CIconResource* AfxFindIcon(UINT nID);

// The pixels of an icon's picture, row by row from the top, each as
// 0xAARRGGBB: the colour of its palette entry, opaque, or 0 (transparent)
// where the mask lets the background through. Empty when the picture is no
// uncompressed bitmap of its size with a palette (1, 4 or 8 bits per pixel)
// and a mask, whole.
std::vector<std::uint32_t> AfxIconPixels(const CIconImageResource& image);
