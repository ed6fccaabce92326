// list_exe_resources: writes the resources compiled into a Windows program
// as a listing (CResourceListing) on standard output, every text converted
// from the UTF-16 the program holds to code page 932 the way the program
// takes it: explicitly, with no character replaced. The listing of the
// tables (res/list_resources.cpp) must equal it byte for byte.
//
// The program is loaded as an image of resources only: nothing of it runs.
// Each kind of resource is listed by ascending number and, within a number,
// by language, from the raw templates, so that whatever the program holds is
// listed, not only what a reader looks for.
//
// Usage: list_exe_resources <program.exe>
// Exit code 1 when a text has no code page 932 form (the listing is written
// all the same), 2 when the program cannot be read.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "framework/core/win32/windows_api.h"
#include "res/resource_listing.h"

namespace {

// One resource of the program: its bytes as the image holds them.
struct CRawResource {
  unsigned m_nID;                         // its number
  WORD m_wLanguage;                       // its language
  std::span<const unsigned char> m_data;  // its bytes
};

// Resource types, as the numbers the image holds.
constexpr WORD kTypeIcon = 3;
constexpr WORD kTypeMenu = 4;
constexpr WORD kTypeDialog = 5;
constexpr WORD kTypeString = 6;
constexpr WORD kTypeAccelerator = 9;
constexpr WORD kTypeGroupIcon = 14;
constexpr WORD kTypeVersion = 16;

// The bytes of one resource; empty when there is none.
std::span<const unsigned char> ResourceData(HMODULE hModule, WORD wType, unsigned nID, WORD wLanguage) {
  HRSRC hInfo = FindResourceExW(hModule, MAKEINTRESOURCEW(wType), MAKEINTRESOURCEW(nID), wLanguage);
  HGLOBAL hData = hInfo ? LoadResource(hModule, hInfo) : nullptr;
  const void* pData = hData ? LockResource(hData) : nullptr;
  if (!pData)
    return {};
  return {static_cast<const unsigned char*>(pData), SizeofResource(hModule, hInfo)};
}

// Every resource of a type, by number and then language. Resources named by
// a text instead of a number are none of the program's.
std::vector<CRawResource> Resources(HMODULE hModule, WORD wType) {
  std::vector<CRawResource> found;
  EnumResourceNamesW(
      hModule, MAKEINTRESOURCEW(wType),
      [](HMODULE hNamesOf, LPCWSTR pszType, LPWSTR pszName, LONG_PTR lFound) -> BOOL {
        if (IS_INTRESOURCE(pszName))
          EnumResourceLanguagesW(
              hNamesOf, pszType, pszName,
              [](HMODULE hLanguagesOf, LPCWSTR pszOfType, LPCWSTR pszOfName, WORD wLanguage, LONG_PTR lInto) -> BOOL {
                const unsigned nID = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pszOfName));
                const WORD wOfType = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(pszOfType));
                reinterpret_cast<std::vector<CRawResource>*>(lInto)->push_back(
                    {nID, wLanguage, ResourceData(hLanguagesOf, wOfType, nID, wLanguage)});
                return 1;
              },
              lFound);
        return 1;
      },
      reinterpret_cast<LONG_PTR>(&found));
  std::ranges::stable_sort(found, [](const CRawResource& a, const CRawResource& b) {
    return a.m_nID != b.m_nID ? a.m_nID < b.m_nID : a.m_wLanguage < b.m_wLanguage;
  });
  return found;
}

// Reads the fields of a template in order. A template that ends early reads
// as zeros from there on and is noted, so that a damaged template shows in
// the listing instead of reading past its end.
class CTemplateReader {
public:
  explicit CTemplateReader(std::span<const unsigned char> data) : m_data(data) {}

  WORD Word() {
    WORD w = 0;
    Copy(&w, sizeof w);
    return w;
  }
  std::uint32_t Dword() {
    std::uint32_t dw = 0;
    Copy(&dw, sizeof dw);
    return dw;
  }
  short Short() { return static_cast<short>(Word()); }
  // A zero-terminated UTF-16 text.
  std::wstring Text() {
    std::wstring text;
    while (WORD ch = Word())
      text += static_cast<wchar_t>(ch);
    return text;
  }
  // A text, or a number after 0xFFFF (the template's "text or ordinal").
  std::wstring TextOrNumber(unsigned& rNumber) {
    rNumber = 0;
    if (Peek() == 0xFFFF) {
      Word();
      rNumber = Word();
      return {};
    }
    return Text();
  }
  // Skips to the next multiple of n bytes from the template's start.
  void Align(std::size_t n) { m_nPos = std::min(m_data.size(), (m_nPos + n - 1) / n * n); }
  void Skip(std::size_t n) { m_nPos = std::min(m_data.size(), m_nPos + n); }
  std::size_t Position() const { return m_nPos; }
  bool AtEnd() const { return m_nPos >= m_data.size(); }
  bool Overran() const { return m_bOverran; }

private:
  WORD Peek() {
    std::size_t nPos = m_nPos;
    WORD w = Word();
    m_nPos = nPos;
    return w;
  }
  void Copy(void* pOut, std::size_t n) {
    if (m_nPos + n > m_data.size()) {
      m_bOverran = true;
      m_nPos = m_data.size();
      return;
    }
    std::memcpy(pOut, m_data.data() + m_nPos, n);
    m_nPos += n;
  }

  std::span<const unsigned char> m_data;  // the template
  std::size_t m_nPos = 0;                 // the next byte to read
  bool m_bOverran = false;                // a field went past the end
};

// The lister: the program's resources into the listing.
class CExeLister {
public:
  CExeLister(HMODULE hModule, CResourceListing& listing) : m_hModule(hModule), m_listing(listing) {}

  void ListStrings();
  void ListMenus();
  void ListAccelerators();
  void ListDialogs();
  void ListIcons();
  void ListVersion();

private:
  // The text in code page 932; one that does not convert without loss is
  // noted in the listing (where says which text it is).
  std::string Cp932(const std::wstring& text, const std::string& where);
  void ListMenuItems(CTemplateReader& reader, const std::string& where);
  void Damaged(const CTemplateReader& reader, const std::string& where);

  HMODULE m_hModule;            // the program, loaded as resources
  CResourceListing& m_listing;  // the listing being written
};

std::string CExeLister::Cp932(const std::wstring& text, const std::string& where) {
  if (text.empty())
    return {};
  const int nWide = static_cast<int>(text.size());
  BOOL bDefaultUsed = 0;
  int nBytes = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), nWide, nullptr, 0, nullptr, &bDefaultUsed);
  std::string bytes(static_cast<std::size_t>(std::max(nBytes, 0)), '\0');
  bDefaultUsed = 0;
  if (nBytes > 0)
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, text.data(), nWide, bytes.data(), nBytes, nullptr, &bDefaultUsed);
  // A character code page 932 lacks became the default character; one it
  // holds only in another form (best fit) would not come back the same.
  std::wstring back(static_cast<std::size_t>(nWide), L'\0');
  int nBack = nBytes > 0 ? MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), nBytes, back.data(), nWide) : 0;
  if (nBytes <= 0 || bDefaultUsed || nBack != nWide || back != text)
    m_listing.Fault(where + ": no code page 932 form");
  return bytes;
}

void CExeLister::Damaged(const CTemplateReader& reader, const std::string& where) {
  if (reader.Overran())
    m_listing.Fault(where + ": the template ends early");
}

void CExeLister::ListStrings() {
  // Strings are stored sixteen to a block: block n holds strings 16(n-1) to
  // 16(n-1)+15, each as its length and its UTF-16 characters.
  std::vector<std::pair<unsigned, CRawResource>> strings;
  for (const CRawResource& block : Resources(m_hModule, kTypeString)) {
    CTemplateReader reader(block.m_data);
    for (unsigned i = 0; i < 16 && !reader.AtEnd(); ++i) {
      const WORD nLength = reader.Word();
      const std::size_t nStart = reader.Position();
      reader.Skip(nLength * sizeof(WORD));
      if (nLength != 0)
        strings.push_back({(block.m_nID - 1) * 16 + i, {0, block.m_wLanguage, block.m_data.subspan(nStart, nLength * 2)}});
    }
    Damaged(reader, "string block " + std::to_string(block.m_nID));
  }
  std::ranges::stable_sort(strings, {}, [](const auto& s) { return s.first; });
  for (const auto& [nID, string] : strings) {
    std::wstring text(string.m_data.size() / 2, L'\0');
    std::memcpy(text.data(), string.m_data.data(), text.size() * 2);
    m_listing.String(nID, string.m_wLanguage, Cp932(text, "string " + std::to_string(nID)));
  }
}

void CExeLister::ListMenuItems(CTemplateReader& reader, const std::string& where) {
  // Menu item flags that give the template's shape.
  constexpr WORD kPopup = 0x0010;
  constexpr WORD kEnd = 0x0080;
  constexpr WORD kSeparator = 0x0800;
  for (;;) {
    const WORD wFlags = reader.Word();
    if (wFlags & kPopup) {
      std::wstring text = reader.Text();
      m_listing.Popup(wFlags & ~(kPopup | kEnd), Cp932(text, where + " popup"));
      ListMenuItems(reader, where);
      m_listing.EndPopup();
    } else {
      const WORD wID = reader.Word();
      std::wstring text = reader.Text();
      // A separator is an item with neither text nor command.
      if ((wFlags & kSeparator) || (text.empty() && wID == 0 && (wFlags & ~kEnd) == 0))
        m_listing.Separator();
      else
        m_listing.MenuItem(wID, wFlags & ~kEnd, Cp932(text, where + " item " + std::to_string(wID)));
    }
    if ((wFlags & kEnd) || reader.Overran())
      return;
  }
}

void CExeLister::ListMenus() {
  for (const CRawResource& menu : Resources(m_hModule, kTypeMenu)) {
    const std::string where = "menu " + std::to_string(menu.m_nID);
    m_listing.Menu(menu.m_nID, menu.m_wLanguage);
    CTemplateReader reader(menu.m_data);
    const WORD wVersion = reader.Word();
    const WORD wHeaderSize = reader.Word();
    if (wVersion != 0) {
      m_listing.Fault(where + ": not a plain menu template");
      continue;
    }
    reader.Skip(wHeaderSize);
    ListMenuItems(reader, where);
    Damaged(reader, where);
  }
}

void CExeLister::ListAccelerators() {
  for (const CRawResource& table : Resources(m_hModule, kTypeAccelerator)) {
    m_listing.Accelerators(table.m_nID, table.m_wLanguage);
    // Each entry: flags, key, command, padding; the last one's flags carry 0x80.
    CTemplateReader reader(table.m_data);
    while (!reader.AtEnd()) {
      const WORD wFlags = reader.Word();
      const WORD wKey = reader.Word();
      const WORD wCommand = reader.Word();
      reader.Word();
      m_listing.Accelerator(static_cast<std::uint8_t>(wFlags & 0x7F), wKey, wCommand);
      if (wFlags & 0x80)
        break;
    }
    Damaged(reader, "accelerators " + std::to_string(table.m_nID));
  }
}

void CExeLister::ListDialogs() {
  constexpr std::uint32_t kSetFont = 0x40;
  for (const CRawResource& dialog : Resources(m_hModule, kTypeDialog)) {
    const std::string where = "dialog " + std::to_string(dialog.m_nID);
    CTemplateReader reader(dialog.m_data);
    const std::uint32_t dwStyle = reader.Dword();
    const std::uint32_t dwExStyle = reader.Dword();
    const WORD nControls = reader.Word();
    const short x = reader.Short(), y = reader.Short(), cx = reader.Short(), cy = reader.Short();
    if (dwStyle >> 16 == 0xFFFF) {
      m_listing.Dialog(dialog.m_nID, dialog.m_wLanguage, 0, 0, 0, 0, 0, 0);
      m_listing.Fault(where + ": an extended template");
      continue;
    }
    m_listing.Dialog(dialog.m_nID, dialog.m_wLanguage, x, y, cx, cy, dwStyle, dwExStyle);
    // A menu or a class of its own would show as a caption-less text; the
    // program's dialogs have neither.
    unsigned nMenu = 0, nClass = 0;
    std::wstring menu = reader.TextOrNumber(nMenu);
    std::wstring className = reader.TextOrNumber(nClass);
    if (nMenu != 0 || !menu.empty())
      m_listing.Fault(where + ": a menu");
    if (nClass != 0 || !className.empty())
      m_listing.Fault(where + ": a window class of its own");
    std::wstring caption = reader.Text();
    if (!caption.empty())
      m_listing.Caption(Cp932(caption, where + " caption"));
    if (dwStyle & kSetFont) {
      const WORD wPointSize = reader.Word();
      m_listing.Font(wPointSize, Cp932(reader.Text(), where + " font"));
    }
    for (WORD i = 0; i < nControls && !reader.Overran(); ++i) {
      reader.Align(4);
      const std::uint32_t dwItemStyle = reader.Dword();
      if (reader.Dword() != 0)
        m_listing.Fault(where + " control " + std::to_string(i + 1) + ": an extended style");
      const short ix = reader.Short(), iy = reader.Short(), icx = reader.Short(), icy = reader.Short();
      const short nItemID = reader.Short();
      unsigned nClassNumber = 0, nTextNumber = 0;
      std::wstring itemClass = reader.TextOrNumber(nClassNumber);
      std::wstring text = reader.TextOrNumber(nTextNumber);
      // Creation data: its length in bytes, the length word included.
      if (const WORD nCreation = reader.Word(); nCreation > 2)
        reader.Skip(nCreation - 2u);
      // The system's control classes by their numbers.
      std::string strClass = nClassNumber == 0x80   ? "Button"
                             : nClassNumber == 0x82 ? "Static"
                             : nClassNumber != 0    ? "class " + std::to_string(nClassNumber)
                                                    : Cp932(itemClass, where + " class");
      const std::string control = where + " control " + std::to_string(i + 1);
      m_listing.Control(strClass, nItemID, ix, iy, icx, icy, dwItemStyle, Cp932(text, control), nTextNumber);
    }
    Damaged(reader, where);
  }
}

void CExeLister::ListIcons() {
  for (const CRawResource& group : Resources(m_hModule, kTypeGroupIcon)) {
    m_listing.Icon(group.m_nID, group.m_wLanguage);
    // The group's directory: reserved, type, count, then per picture its
    // width, height (0 for 256), colours, reserved, planes, bits, size and
    // the number of the icon resource that holds it.
    CTemplateReader reader(group.m_data);
    reader.Word();
    reader.Word();
    const WORD nImages = reader.Word();
    for (WORD i = 0; i < nImages && !reader.Overran(); ++i) {
      const WORD wSize = reader.Word();
      reader.Skip(10);
      const WORD nIconID = reader.Word();
      auto pixels = [](unsigned n) { return n == 0 ? 256 : static_cast<int>(n); };
      m_listing.IconImage(pixels(wSize & 0xFF), pixels(wSize >> 8),
                          ResourceData(m_hModule, kTypeIcon, nIconID, group.m_wLanguage));
    }
    Damaged(reader, "icon " + std::to_string(group.m_nID));
  }
}

// One node of the version block: its length, the length of its value, the
// kind of value (1: text), its name, then its value and its children.
struct CVersionNode {
  std::wstring m_strKey;                      // the node's name
  std::span<const unsigned char> m_value;     // the value's bytes
  bool m_bText;                               // the value is UTF-16 text
  std::span<const unsigned char> m_children;  // the nodes below it
};

// The node at the start of data, and the length it takes.
std::size_t ReadVersionNode(std::span<const unsigned char> data, CVersionNode& rNode) {
  CTemplateReader reader(data);
  const std::size_t nLength = std::min<std::size_t>(reader.Word(), data.size());
  const WORD wValueLength = reader.Word();
  rNode.m_bText = reader.Word() == 1;
  rNode.m_strKey = reader.Text();
  reader.Align(4);
  const std::size_t nValueStart = std::min(reader.Position(), nLength);
  const std::size_t nValueBytes = std::min<std::size_t>(rNode.m_bText ? wValueLength * 2u : wValueLength,
                                                        nLength - nValueStart);
  rNode.m_value = data.subspan(nValueStart, nValueBytes);
  const std::size_t nChildren = std::min(nLength, (nValueStart + nValueBytes + 3) / 4 * 4);
  rNode.m_children = data.subspan(nChildren, nLength - nChildren);
  return std::max<std::size_t>((nLength + 3) / 4 * 4, 1);
}

// The children of a node, in order.
std::vector<CVersionNode> VersionChildren(std::span<const unsigned char> data) {
  std::vector<CVersionNode> nodes;
  while (data.size() >= 6) {
    CVersionNode node;
    std::size_t nTaken = ReadVersionNode(data, node);
    nodes.push_back(node);
    data = data.subspan(std::min(nTaken, data.size()));
  }
  return nodes;
}

void CExeLister::ListVersion() {
  for (const CRawResource& version : Resources(m_hModule, kTypeVersion)) {
    CVersionNode root;
    ReadVersionNode(version.m_data, root);
    // The fixed part: signature, structure version, then the fields.
    CTemplateReader fixed(root.m_value);
    if (fixed.Dword() != 0xFEEF04BD)
      m_listing.Fault("version block: no fixed part");
    fixed.Dword();
    auto parts = [](std::uint32_t dwHigh, std::uint32_t dwLow, std::uint16_t (&out)[4]) {
      out[0] = static_cast<std::uint16_t>(dwHigh >> 16);
      out[1] = static_cast<std::uint16_t>(dwHigh & 0xFFFF);
      out[2] = static_cast<std::uint16_t>(dwLow >> 16);
      out[3] = static_cast<std::uint16_t>(dwLow & 0xFFFF);
    };
    std::uint16_t fileVersion[4], productVersion[4];
    const std::uint32_t dwFileHigh = fixed.Dword(), dwFileLow = fixed.Dword();
    const std::uint32_t dwProductHigh = fixed.Dword(), dwProductLow = fixed.Dword();
    parts(dwFileHigh, dwFileLow, fileVersion);
    parts(dwProductHigh, dwProductLow, productVersion);
    const std::uint32_t dwFlagsMask = fixed.Dword(), dwFlags = fixed.Dword(), dwOS = fixed.Dword();
    const std::uint32_t dwType = fixed.Dword(), dwSubtype = fixed.Dword();
    m_listing.Version(version.m_wLanguage, fileVersion, productVersion, dwFlagsMask, dwFlags, dwOS, dwType, dwSubtype);
    Damaged(fixed, "version block");

    for (const CVersionNode& info : VersionChildren(root.m_children)) {
      for (const CVersionNode& node : VersionChildren(info.m_children)) {
        if (info.m_strKey == L"StringFileInfo") {
          m_listing.VersionStrings(Cp932(node.m_strKey, "version string block"));
          for (const CVersionNode& value : VersionChildren(node.m_children)) {
            std::wstring text(value.m_value.size() / 2, L'\0');
            std::memcpy(text.data(), value.m_value.data(), text.size() * 2);
            text.erase(std::find(text.begin(), text.end(), L'\0'), text.end());
            const std::string name = Cp932(value.m_strKey, "version value name");
            m_listing.VersionValue(name, Cp932(text, "version value " + name));
          }
        } else if (info.m_strKey == L"VarFileInfo") {
          CTemplateReader pairs(node.m_value);
          while (!pairs.AtEnd()) {
            const WORD wLanguage = pairs.Word();
            m_listing.Translation(wLanguage, pairs.Word());
          }
        }
      }
    }
  }
}

bool WriteOut(const std::string& text) {
  HANDLE hOut = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t nDone = 0;
  while (nDone < text.size()) {
    DWORD nWritten = 0;
    const DWORD nChunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - nDone, 1 << 20));
    if (!WriteFile(hOut, text.data() + nDone, nChunk, &nWritten, nullptr) || nWritten == 0)
      return false;
    nDone += nWritten;
  }
  return true;
}

void WriteError(const char* pszText) {
  DWORD nWritten = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), pszText, static_cast<DWORD>(std::strlen(pszText)), &nWritten, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) {
    WriteError("usage: list_exe_resources <program.exe>\n");
    return 2;
  }
  HMODULE hModule = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!hModule) {
    WriteError("list_exe_resources: cannot load the program's resources\n");
    return 2;
  }
  CResourceListing listing;
  CExeLister lister(hModule, listing);
  lister.ListStrings();
  lister.ListMenus();
  lister.ListAccelerators();
  lister.ListDialogs();
  lister.ListIcons();
  lister.ListVersion();
  FreeLibrary(hModule);
  if (!WriteOut(listing.Text())) {
    WriteError("list_exe_resources: cannot write the listing\n");
    return 2;
  }
  if (listing.Failures() != 0) {
    WriteError("list_exe_resources: a text of the program has no code page 932 form, or a template is damaged\n");
    return 1;
  }
  return 0;
}
