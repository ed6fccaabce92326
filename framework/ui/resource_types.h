// The formats of a program's resources: menus, accelerator tables, strings,
// dialog templates, icons and the version block, each reached by its number.
//
// A program describes its resources as constant tables of these types (see
// res/) and hands the module to the framework with AfxSetResourceModule. Texts
// are UTF-8 in the tables; the framework gives them to the program as code
// page 932 text (AfxLoadString) and to the screen as they are. Sizes and
// positions of dialogs are dialog units of the dialog's font: a quarter of the
// font's average character width across, an eighth of its height down.
// Nothing here depends on Qt.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "framework/core/types.h"

using WORD = std::uint16_t;
using BYTE = std::uint8_t;

// Window styles.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
// Dialog styles.
inline constexpr std::uint32_t DS_SETFONT = 0x0040;
inline constexpr std::uint32_t DS_MODALFRAME = 0x0080;
// Static control styles.
inline constexpr std::uint32_t SS_LEFT = 0x0000;
inline constexpr std::uint32_t SS_ICON = 0x0003;
inline constexpr std::uint32_t SS_NOPREFIX = 0x0080;  // "&" is shown, not taken as an access key
// Button styles.
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;

// One string of the string table.
struct CStringResource {
  UINT m_nID;             // the string's number
  const char* m_pszText;  // UTF-8; "\n" separates sub-strings
};

// Menu item flags.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// One item of a popup menu.
struct CMenuItemResource {
  const char* m_pszText;  // UTF-8: "&" marks the access key, "\t" precedes the shortcut text; nullptr for a separator
  UINT m_nID;             // the command the item sends; 0 for a separator
  UINT m_nFlags;          // MF_STRING, MF_GRAYED, MF_SEPARATOR
};

// One popup of a menu bar.
struct CPopupResource {
  const char* m_pszText;                       // UTF-8, with its access key
  std::span<const CMenuItemResource> m_items;  // in order from the top
};

struct CMenuResource {
  UINT m_nID;                               // the menu's number
  std::span<const CPopupResource> m_popups;  // in order from the left
};

// Accelerator flags.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// Virtual key codes used by accelerators; letters and digits are their
// upper-case character codes.
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_F6 = 0x75;

struct CAccelResource {
  BYTE m_fVirt;  // FVIRTKEY with the modifiers FSHIFT, FCONTROL, FALT
  WORD m_key;    // the virtual key code
  WORD m_cmd;    // the command it sends
};

struct CAccelTableResource {
  UINT m_nID;                              // the table's number
  std::span<const CAccelResource> m_entries;  // in order of precedence
};

// The kinds of dialog controls.
enum class CControlKind { Static, Button };

// Control number of controls that are never addressed.
inline constexpr int IDC_STATIC = -1;

struct CDialogItemResource {
  CControlKind m_kind;      // static or button
  const char* m_pszText;    // UTF-8 text; for an icon, nullptr
  UINT m_nIconID;           // for SS_ICON: the icon's number; else 0
  int m_nID;                // the control number; IDC_STATIC when none
  short m_x, m_y;           // position, dialog units
  short m_cx, m_cy;         // size, dialog units
  std::uint32_t m_dwStyle;  // WS_, SS_ and BS_ styles
};

struct CDialogResource {
  UINT m_nID;                                    // the template's number
  short m_x, m_y;                                // position, dialog units
  short m_cx, m_cy;                              // size of the client area, dialog units
  std::uint32_t m_dwStyle;                       // WS_ and DS_ styles
  std::uint32_t m_dwExStyle;                     // extended styles; 0
  const char* m_pszCaption;                      // UTF-8; nullptr for none
  WORD m_nPointSize;                             // with DS_SETFONT: the font's size in points
  const char* m_pszFontName;                     // with DS_SETFONT: the font's family, UTF-8
  std::span<const CDialogItemResource> m_items;  // controls in tab order
};

// One picture of an icon, as an icon resource holds it: a device-independent
// bitmap (BITMAPINFOHEADER, whose height counts the colour rows and the mask
// rows; the palette; the colour rows; then the AND mask, one bit a pixel, set
// where the background shows through), rows from the bottom up, each padded
// to a multiple of 4 bytes.
struct CIconImageResource {
  int m_cx, m_cy;                        // size in pixels
  std::span<const unsigned char> m_dib;  // the bitmap and its mask
};

struct CIconResource {
  UINT m_nID;                                   // the icon group's number
  std::span<const CIconImageResource> m_images;  // one per size
};

// One value of the version block's string table.
struct CVersionStringResource {
  const char* m_pszName;   // the value's name, e.g. "ProductName"
  const char* m_pszValue;  // UTF-8
};

struct CVersionResource {
  WORD m_fileVersion[4];          // most significant part first
  WORD m_productVersion[4];       // most significant part first
  std::uint32_t m_dwFileFlagsMask;
  std::uint32_t m_dwFileFlags;
  std::uint32_t m_dwFileOS;       // 0x00000004: 32-bit windowing system
  std::uint32_t m_dwFileType;     // 0x00000001: application
  std::uint32_t m_dwFileSubtype;  // 0 for an application
  WORD m_wLanguage;               // the string table's language
  WORD m_wCodePage;               // the string table's code page
  std::span<const CVersionStringResource> m_strings;
};

// The name of the version block's string table: its language and code page
// as eight hexadecimal digits ("041104B0").
inline std::string VersionBlockName(const CVersionResource& version) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X%04X", static_cast<unsigned>(version.m_wLanguage),
                static_cast<unsigned>(version.m_wCodePage));
  return buffer;
}

// All resources of one program.
struct CResourceModule {
  std::span<const CStringResource> m_strings;         // ascending numbers
  std::span<const CMenuResource> m_menus;
  std::span<const CAccelTableResource> m_accelerators;
  std::span<const CDialogResource> m_dialogs;
  std::span<const CIconResource> m_icons;
  const CVersionResource* m_pVersion;                  // nullptr when there is none
};
