// list_resources: writes Kem's resources as the Linux build has them (the
// tables of res/kem_resources.cpp, every text in code page 932 through the
// framework's codec, as the program reads them) to a listing file; see
// CResourceListing. The Windows build compares it with what its reader finds
// in kem.exe.
//
// Usage: list_resources <listing file>
// Exit code 1 when a text of the tables has no code page 932 form (the
// listing is written all the same), 2 when the file cannot be written.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "framework/core/text_codec.h"
#include "res/kem_resources.h"
#include "res/resource.h"
#include "res/resource_listing.h"

namespace {

// The resources of one kind by ascending number, the order in which a
// compiled module holds them.
template <class T>
std::vector<const T*> ByNumber(std::span<const T> table) {
  std::vector<const T*> sorted;
  for (const T& item : table)
    sorted.push_back(&item);
  std::ranges::stable_sort(sorted, {}, [](const T* p) { return p->m_nID; });
  return sorted;
}

// A text of the tables in code page 932; one that code page 932 cannot hold
// comes back with the codec's escape (0xFF), which the listing counts as no
// code page 932.
std::string Cp932(const char* pszUtf8) { return pszUtf8 ? std::string(TextFromUtf8(pszUtf8).View()) : std::string(); }

void ListStrings(const CResourceModule& module, CResourceListing& listing) {
  for (const CStringResource* pString : ByNumber(module.m_strings)) {
    // A compiled string table cannot tell an empty string from a missing one.
    if (*pString->m_pszText)
      listing.String(pString->m_nID, kResourceLanguage, Cp932(pString->m_pszText));
  }
}

void ListMenus(const CResourceModule& module, CResourceListing& listing) {
  for (const CMenuResource* pMenu : ByNumber(module.m_menus)) {
    listing.Menu(pMenu->m_nID, kResourceLanguage);
    for (const CPopupResource& popup : pMenu->m_popups) {
      listing.Popup(0, Cp932(popup.m_pszText));
      for (const CMenuItemResource& item : popup.m_items) {
        if (item.m_nFlags & MF_SEPARATOR)
          listing.Separator();
        else
          listing.MenuItem(item.m_nID, item.m_nFlags, Cp932(item.m_pszText));
      }
      listing.EndPopup();
    }
  }
}

void ListAccelerators(const CResourceModule& module, CResourceListing& listing) {
  for (const CAccelTableResource* pTable : ByNumber(module.m_accelerators)) {
    listing.Accelerators(pTable->m_nID, kResourceLanguage);
    for (const CAccelResource& entry : pTable->m_entries)
      listing.Accelerator(entry.m_fVirt, entry.m_key, entry.m_cmd);
  }
}

void ListDialogs(const CResourceModule& module, CResourceListing& listing) {
  for (const CDialogResource* pDialog : ByNumber(module.m_dialogs)) {
    listing.Dialog(pDialog->m_nID, kResourceLanguage, pDialog->m_x, pDialog->m_y, pDialog->m_cx, pDialog->m_cy,
                   pDialog->m_dwStyle, pDialog->m_dwExStyle);
    if (pDialog->m_pszCaption)
      listing.Caption(Cp932(pDialog->m_pszCaption));
    if (pDialog->m_dwStyle & DS_SETFONT)
      listing.Font(pDialog->m_nPointSize, Cp932(pDialog->m_pszFontName));
    for (const CDialogItemResource& item : pDialog->m_items) {
      const char* pszClass = item.m_kind == CControlKind::Button ? "Button" : "Static";
      listing.Control(pszClass, item.m_nID, item.m_x, item.m_y, item.m_cx, item.m_cy, item.m_dwStyle,
                      Cp932(item.m_pszText), item.m_pszText ? 0 : item.m_nIconID);
    }
  }
}

void ListIcons(const CResourceModule& module, CResourceListing& listing) {
  for (const CIconResource* pIcon : ByNumber(module.m_icons)) {
    listing.Icon(pIcon->m_nID, kResourceLanguage);
    for (const CIconImageResource& image : pIcon->m_images)
      listing.IconImage(image.m_cx, image.m_cy, image.m_dib);
  }
}

void ListVersion(const CResourceModule& module, CResourceListing& listing) {
  const CVersionResource* pVersion = module.m_pVersion;
  if (!pVersion)
    return;
  listing.Version(kResourceLanguage, pVersion->m_fileVersion, pVersion->m_productVersion, pVersion->m_dwFileFlagsMask,
                  pVersion->m_dwFileFlags, pVersion->m_dwFileOS, pVersion->m_dwFileType, pVersion->m_dwFileSubtype);
  listing.VersionStrings(VersionBlockName(*pVersion));
  for (const CVersionStringResource& value : pVersion->m_strings)
    listing.VersionValue(Cp932(value.m_pszName), Cp932(value.m_pszValue));
  listing.Translation(pVersion->m_wLanguage, pVersion->m_wCodePage);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: list_resources <listing file>\n";
    return 2;
  }
  const CResourceModule& module = KemResources();
  CResourceListing listing;
  ListStrings(module, listing);
  ListMenus(module, listing);
  ListAccelerators(module, listing);
  ListDialogs(module, listing);
  ListIcons(module, listing);
  ListVersion(module, listing);

  std::ofstream file(argv[1], std::ios::binary);
  file << listing.Text();
  if (!file.flush()) {
    std::cerr << "list_resources: cannot write " << argv[1] << "\n";
    return 2;
  }
  if (listing.Failures() != 0) {
    std::cerr << "list_resources: " << listing.Failures() << " text(s) of the tables have no code page 932 form\n";
    return 1;
  }
  return 0;
}
