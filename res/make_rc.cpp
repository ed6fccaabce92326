// make_rc: writes Kem's resources as a resource script for the Windows
// build, from the same tables the Linux build reads, so that every text, size
// and number is worded once.
//
// The script is UTF-8 (the resource compiler is told so by its code page
// pragma: in code page 932 it would silently mangle characters whose second
// byte is a backslash). Each icon group is written beside it as an .ico file
// whose pictures are the bitmaps of the table. Numbers are written as
// numbers, so the script needs no header of the system's.
//
// Usage: make_rc <output folder>   (writes kem.rc and icon<number>.ico there)
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "res/kem_resources.h"
#include "res/resource.h"

namespace {

// A text as a quoted resource-script string: a quote is doubled, a
// backslash, a line feed and a tab are escaped.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    switch (ch) {
      case '"': out += "\"\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += ch; break;
    }
  }
  return out + "\"";
}

std::string Hex(std::uint32_t n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(n));
  return buffer;
}

void WriteStrings(const CResourceModule& module, std::ostream& out) {
  out << "STRINGTABLE\nBEGIN\n";
  for (const CStringResource& string : module.m_strings)
    out << "  " << string.m_nID << ", " << Quoted(string.m_pszText) << "\n";
  out << "END\n\n";
}

void WriteMenus(const CResourceModule& module, std::ostream& out) {
  for (const CMenuResource& menu : module.m_menus) {
    out << menu.m_nID << " MENU\nBEGIN\n";
    for (const CPopupResource& popup : menu.m_popups) {
      out << "  POPUP " << Quoted(popup.m_pszText) << "\n  BEGIN\n";
      for (const CMenuItemResource& item : popup.m_items) {
        if (item.m_nFlags & MF_SEPARATOR) {
          out << "    MENUITEM SEPARATOR\n";
          continue;
        }
        out << "    MENUITEM " << Quoted(item.m_pszText) << ", " << item.m_nID;
        if (item.m_nFlags & MF_GRAYED)
          out << ", GRAYED";
        out << "\n";
      }
      out << "  END\n";
    }
    out << "END\n\n";
  }
}

void WriteAccelerators(const CResourceModule& module, std::ostream& out) {
  for (const CAccelTableResource& table : module.m_accelerators) {
    out << table.m_nID << " ACCELERATORS\nBEGIN\n";
    for (const CAccelResource& entry : table.m_entries) {
      out << "  " << Hex(entry.m_key) << ", " << entry.m_cmd;
      if (entry.m_fVirt & FVIRTKEY)
        out << ", VIRTKEY";
      if (entry.m_fVirt & FSHIFT)
        out << ", SHIFT";
      if (entry.m_fVirt & FCONTROL)
        out << ", CONTROL";
      if (entry.m_fVirt & FALT)
        out << ", ALT";
      out << "\n";
    }
    out << "END\n\n";
  }
}

void WriteDialogs(const CResourceModule& module, std::ostream& out) {
  for (const CDialogResource& dialog : module.m_dialogs) {
    out << dialog.m_nID << " DIALOG " << dialog.m_x << ", " << dialog.m_y << ", " << dialog.m_cx << ", "
        << dialog.m_cy << "\n";
    out << "STYLE " << Hex(dialog.m_dwStyle) << "\n";
    if (dialog.m_dwExStyle)
      out << "EXSTYLE " << Hex(dialog.m_dwExStyle) << "\n";
    if (dialog.m_pszCaption)
      out << "CAPTION " << Quoted(dialog.m_pszCaption) << "\n";
    if ((dialog.m_dwStyle & DS_SETFONT) && dialog.m_pszFontName)
      out << "FONT " << dialog.m_nPointSize << ", " << Quoted(dialog.m_pszFontName) << "\n";
    out << "BEGIN\n";
    for (const CDialogItemResource& item : dialog.m_items) {
      // The system's control classes by their numbers (0x80 Button, 0x82
      // Static), as a template names them; given by name, windres would
      // store the name instead.
      const char* pszClass = item.m_kind == CControlKind::Button ? "0x80" : "0x82";
      // An icon control names its icon by number.
      std::string text = item.m_pszText ? Quoted(item.m_pszText) : std::to_string(item.m_nIconID);
      out << "  CONTROL " << text << ", " << item.m_nID << ", " << pszClass << ", " << Hex(item.m_dwStyle) << ", "
          << item.m_x << ", " << item.m_y << ", " << item.m_cx << ", " << item.m_cy << "\n";
    }
    out << "END\n\n";
  }
}

void PutWord(std::string& out, std::uint16_t n) {
  out.push_back(static_cast<char>(n & 0xFF));
  out.push_back(static_cast<char>(n >> 8));
}

void PutDword(std::string& out, std::uint32_t n) {
  PutWord(out, static_cast<std::uint16_t>(n & 0xFFFF));
  PutWord(out, static_cast<std::uint16_t>(n >> 16));
}

std::uint16_t WordAt(std::span<const unsigned char> bytes, std::size_t nAt) {
  return nAt + 2 <= bytes.size() ? static_cast<std::uint16_t>(bytes[nAt] | bytes[nAt + 1] << 8) : 0;
}

// An icon file holding the group's pictures, each with its directory entry:
// the colours of its palette (0 for 256 or more), its planes and bits per
// pixel, as its bitmap's header gives them.
std::string IconFile(const CIconResource& icon) {
  std::string file;
  PutWord(file, 0);  // reserved
  PutWord(file, 1);  // an icon
  PutWord(file, static_cast<std::uint16_t>(icon.m_images.size()));
  std::uint32_t nOffset = static_cast<std::uint32_t>(6 + 16 * icon.m_images.size());
  for (const CIconImageResource& image : icon.m_images) {
    const std::uint16_t nPlanes = WordAt(image.m_dib, 12);
    const std::uint16_t nBits = WordAt(image.m_dib, 14);
    const unsigned nColours = nBits < 8 ? 1u << nBits : 0;
    file.push_back(static_cast<char>(image.m_cx >= 256 ? 0 : image.m_cx));
    file.push_back(static_cast<char>(image.m_cy >= 256 ? 0 : image.m_cy));
    file.push_back(static_cast<char>(nColours));
    file.push_back(0);  // reserved
    PutWord(file, nPlanes);
    PutWord(file, nBits);
    PutDword(file, static_cast<std::uint32_t>(image.m_dib.size()));
    PutDword(file, nOffset);
    nOffset += static_cast<std::uint32_t>(image.m_dib.size());
  }
  for (const CIconImageResource& image : icon.m_images)
    file.append(reinterpret_cast<const char*>(image.m_dib.data()), image.m_dib.size());
  return file;
}

bool WriteIcons(const CResourceModule& module, const std::string& folder, std::ostream& out) {
  for (const CIconResource& icon : module.m_icons) {
    std::string name = "icon" + std::to_string(icon.m_nID) + ".ico";
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file << IconFile(icon);
    if (!file.flush())
      return false;
    out << icon.m_nID << " ICON \"" << name << "\"\n";
  }
  out << "\n";
  return true;
}

void WriteVersion(const CResourceModule& module, std::ostream& out) {
  const CVersionResource* pVersion = module.m_pVersion;
  if (!pVersion)
    return;
  auto parts = [](const WORD (&version)[4]) {
    return std::to_string(version[0]) + ", " + std::to_string(version[1]) + ", " + std::to_string(version[2]) + ", " +
           std::to_string(version[3]);
  };
  out << "1 VERSIONINFO\n"
      << "FILEVERSION " << parts(pVersion->m_fileVersion) << "\n"
      << "PRODUCTVERSION " << parts(pVersion->m_productVersion) << "\n"
      << "FILEFLAGSMASK " << Hex(pVersion->m_dwFileFlagsMask) << "\n"
      << "FILEFLAGS " << Hex(pVersion->m_dwFileFlags) << "\n"
      << "FILEOS " << Hex(pVersion->m_dwFileOS) << "\n"
      << "FILETYPE " << Hex(pVersion->m_dwFileType) << "\n"
      << "FILESUBTYPE " << Hex(pVersion->m_dwFileSubtype) << "\n"
      << "BEGIN\n  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"" << VersionBlockName(*pVersion)
      << "\"\n    BEGIN\n";
  for (const CVersionStringResource& value : pVersion->m_strings)
    out << "      VALUE " << Quoted(value.m_pszName) << ", " << Quoted(value.m_pszValue) << "\n";
  out << "    END\n  END\n  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", " << Hex(pVersion->m_wLanguage)
      << ", " << pVersion->m_wCodePage << "\n  END\nEND\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: make_rc <output folder>\n";
    return 2;
  }
  const std::string folder = argv[1];
  const CResourceModule& module = KemResources();
  std::ostringstream script;
  script << "// Kem's resources, written by make_rc from res/kem_resources.cpp: edit that file, not this one.\n"
         << "#pragma code_page(65001)\n"
         << "LANGUAGE " << Hex(kResourceLanguage & 0x3FF) << ", " << Hex(kResourceLanguage >> 10) << "\n\n";
  WriteStrings(module, script);
  WriteMenus(module, script);
  WriteAccelerators(module, script);
  WriteDialogs(module, script);
  if (!WriteIcons(module, folder, script)) {
    std::cerr << "make_rc: cannot write the icons in " << folder << "\n";
    return 1;
  }
  WriteVersion(module, script);
  std::ofstream file(folder + "/kem.rc", std::ios::binary);
  file << script.str();
  if (!file.flush()) {
    std::cerr << "make_rc: cannot write " << folder << "/kem.rc\n";
    return 1;
  }
  return 0;
}
