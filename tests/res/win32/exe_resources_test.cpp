// What kem.exe tells Windows about itself, read back from the program as the
// system reads it: its application manifest, taken apart by the system's
// own activation contexts (the common controls it asks for, its DPI
// awareness, the versions of Windows it was written for, long paths, its run
// level), and its icons, as the icon groups and pictures the system loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "support/win32/kem_run.h"

namespace {

using kem_win32::KemExecutable;
using kem_win32::Utf8;

// Resource types, as the numbers the image holds.
constexpr WORD kTypeIcon = 3;
constexpr WORD kTypeGroupIcon = 14;
constexpr WORD kTypeManifest = 24;

// The program loaded as an image of resources: nothing of it runs.
class ProgramResources {
public:
  ProgramResources()
      : m_hModule(LoadLibraryExW(KemExecutable().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ProgramResources() {
    if (m_hModule)
      FreeLibrary(m_hModule);
  }
  ProgramResources(const ProgramResources&) = delete;
  ProgramResources& operator=(const ProgramResources&) = delete;

  bool Loaded() const { return m_hModule != nullptr; }
  // The bytes of one resource of the program's language; empty when there is none.
  std::span<const unsigned char> Data(WORD wType, unsigned nID) const {
    HRSRC hInfo = FindResourceW(m_hModule, MAKEINTRESOURCEW(nID), MAKEINTRESOURCEW(wType));
    HGLOBAL hData = hInfo ? LoadResource(m_hModule, hInfo) : nullptr;
    const void* pData = hData ? LockResource(hData) : nullptr;
    if (!pData)
      return {};
    return {static_cast<const unsigned char*>(pData), SizeofResource(m_hModule, hInfo)};
  }

private:
  HMODULE m_hModule;  // the program, loaded as resources
};

// ---- The manifest ----

// The activation context the system makes from kem.exe's manifest, as it
// does when the program starts; released with the object.
class ProgramActivationContext {
public:
  ProgramActivationContext() {
    m_path = KemExecutable().wstring();
    ACTCTXW context{};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = m_path.c_str();
    context.lpResourceName = MAKEINTRESOURCEW(1);
    m_hContext = CreateActCtxW(&context);
  }
  ~ProgramActivationContext() {
    if (m_hContext != INVALID_HANDLE_VALUE)
      ReleaseActCtx(m_hContext);
  }
  ProgramActivationContext(const ProgramActivationContext&) = delete;
  ProgramActivationContext& operator=(const ProgramActivationContext&) = delete;

  bool Made() const { return m_hContext != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_hContext; }

  // What the context says of one kind of information (class), about the
  // assembly at the index when the class asks for one; empty when nothing.
  std::vector<unsigned char> Query(ULONG nClass, DWORD nIndex = 0) const {
    SIZE_T nSize = 0;
    PVOID pSubject = nIndex ? &nIndex : nullptr;
    QueryActCtxW(0, m_hContext, pSubject, nClass, nullptr, 0, &nSize);
    std::vector<unsigned char> buffer(nSize);
    if (nSize == 0 || !QueryActCtxW(0, m_hContext, pSubject, nClass, buffer.data(), nSize, &nSize))
      return {};
    return buffer;
  }

  // A setting of the manifest's windowsSettings in that namespace; "(none)"
  // when the manifest has none.
  std::string Setting(const wchar_t* pszNamespace, const wchar_t* pszName) const {
    wchar_t value[256] = L"";
    SIZE_T nWritten = 0;
    if (!QueryActCtxSettingsW(0, m_hContext, pszNamespace, pszName, value, std::size(value), &nWritten))
      return "(none)";
    return Utf8(value);
  }

private:
  std::wstring m_path;                           // kem.exe
  HANDLE m_hContext = INVALID_HANDLE_VALUE;      // the context; INVALID_HANDLE_VALUE when none was made
};

constexpr wchar_t kSettings2005[] = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr wchar_t kSettings2016[] = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";

TEST(ManifestTest, IsTheProgramsFirstManifestResourceAsTheBuildWroteIt) {
  ProgramResources program;
  ASSERT_TRUE(program.Loaded());
  std::span<const unsigned char> data = program.Data(kTypeManifest, 1);
  std::ifstream file(KEM_MANIFEST, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(written.empty()) << KEM_MANIFEST;
  EXPECT_EQ(std::string(data.begin(), data.end()), written);
}

TEST(ManifestTest, AsksForVersion6OfTheCommonControls) {
  ProgramActivationContext context;
  ASSERT_TRUE(context.Made()) << "the system cannot read the manifest: error " << GetLastError();
  std::vector<unsigned char> details = context.Query(ActivationContextDetailedInformation);
  ASSERT_GE(details.size(), sizeof(ACTIVATION_CONTEXT_DETAILED_INFORMATION));
  ACTIVATION_CONTEXT_DETAILED_INFORMATION info;
  std::memcpy(&info, details.data(), sizeof info);
  // The program itself, then the assemblies it depends on.
  std::vector<std::string> identities;
  for (DWORD i = 1; i <= info.ulAssemblyCount; ++i) {
    std::vector<unsigned char> assembly = context.Query(AssemblyDetailedInformationInActivationContext, i);
    ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION detail{};
    if (assembly.size() >= sizeof detail)
      std::memcpy(&detail, assembly.data(), sizeof detail);
    if (detail.lpAssemblyEncodedAssemblyIdentity)
      identities.push_back(Utf8(detail.lpAssemblyEncodedAssemblyIdentity));
  }
  ASSERT_EQ(identities.size(), 2u);
  EXPECT_EQ(identities[0].rfind("Kem,", 0), 0u) << identities[0];
  EXPECT_EQ(identities[1].rfind("Microsoft.Windows.Common-Controls,", 0), 0u) << identities[1];
  // The system's own assembly of version 6 that the request resolves to.
  EXPECT_NE(identities[1].find("version=\"6."), std::string::npos) << identities[1];
  EXPECT_NE(identities[1].find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos) << identities[1];
}

TEST(ManifestTest, IsAwareOfTheSystemsDPIAndOfLongPaths) {
  ProgramActivationContext context;
  ASSERT_TRUE(context.Made());
  struct {
    const wchar_t* pszNamespace;
    const wchar_t* pszName;
    const char* value;
    const char* why;
  } cases[] = {
      {kSettings2005, L"dpiAware", "true", "Windows 7 to 8.1: aware of the system's DPI"},
      {kSettings2016, L"dpiAwareness", "system", "Windows 10 and later: the same, said in its terms (not per monitor)"},
      {kSettings2016, L"longPathAware", "true", "paths longer than 260 characters where the system allows them"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(context.Setting(c.pszNamespace, c.pszName), c.value) << c.why;
}

TEST(ManifestTest, NamesEachSupportedVersionOfWindowsFrom7On) {
  ProgramActivationContext context;
  ASSERT_TRUE(context.Made());
  std::vector<unsigned char> data = context.Query(CompatibilityInformationInActivationContext);
  ASSERT_GE(data.size(), sizeof(DWORD));
  DWORD nCount = 0;
  std::memcpy(&nCount, data.data(), sizeof nCount);
  // Each element is a GUID and its kind; since Windows 10 also the version
  // last tested (and the count padded to 8 bytes), as Wine gives them too.
  const std::size_t nOldSize = sizeof(GUID) + sizeof(DWORD), nNewSize = sizeof(GUID) + 2 * sizeof(DWORD) + 8;
  const std::size_t nStart = data.size() == 4 + nCount * nOldSize ? 4 : 8;
  const std::size_t nSize = nStart == 4 ? nOldSize : nNewSize;
  ASSERT_EQ(data.size(), nStart + nCount * nSize);
  std::vector<std::string> versions;
  for (DWORD i = 0; i < nCount; ++i) {
    GUID id;
    DWORD nType = 0;
    std::memcpy(&id, data.data() + nStart + i * nSize, sizeof id);
    std::memcpy(&nType, data.data() + nStart + i * nSize + sizeof id, sizeof nType);
    if (nType != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
      continue;
    char text[64];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                  id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    versions.push_back(text);
  }
  const std::vector<std::string> expected = {
      "{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",  // Windows 7
      "{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",  // Windows 8
      "{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",  // Windows 8.1
      "{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",  // Windows 10 and 11
  };
  EXPECT_EQ(versions, expected);
}

TEST(ManifestTest, RunsWithTheRightsOfItsUser) {
  ProgramActivationContext context;
  ASSERT_TRUE(context.Made());
  std::vector<unsigned char> data = context.Query(RunlevelInformationInActivationContext);
  ASSERT_GE(data.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION info;
  std::memcpy(&info, data.data(), sizeof info);
  EXPECT_EQ(info.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(info.UiAccess, 0u);
}

// ---- The icons ----

std::uint16_t Word(std::span<const unsigned char> data, std::size_t nAt) {
  return nAt + 2 <= data.size() ? static_cast<std::uint16_t>(data[nAt] | data[nAt + 1] << 8) : 0;
}
std::uint32_t Dword(std::span<const unsigned char> data, std::size_t nAt) {
  return static_cast<std::uint32_t>(Word(data, nAt) | Word(data, nAt + 2) << 16);
}

// Bytes of one row of a bitmap: rows are whole multiples of 4 bytes.
std::size_t RowBytes(int nWidth, int nBits) { return static_cast<std::size_t>((nWidth * nBits + 31) / 32 * 4); }

TEST(IconTest, EachGroupHoldsA32And16PixelPictureOf16ColoursWithAMask) {
  ProgramResources program;
  ASSERT_TRUE(program.Loaded());
  for (unsigned nGroup : {128u, 129u}) {
    SCOPED_TRACE("icon group " + std::to_string(nGroup));
    // The group's directory: reserved, type 1 (icons), count; then per
    // picture width, height, colours, reserved, planes, bits per pixel,
    // size and the number of the icon resource that holds it.
    std::span<const unsigned char> group = program.Data(kTypeGroupIcon, nGroup);
    ASSERT_GE(group.size(), 6u);
    EXPECT_EQ(Word(group, 2), 1u);
    const unsigned nImages = Word(group, 4);
    ASSERT_EQ(group.size(), 6u + 14u * nImages);
    std::vector<int> sizes;
    for (unsigned i = 0; i < nImages; ++i) {
      const std::size_t nAt = 6 + 14 * i;
      const int nWidth = group[nAt], nHeight = group[nAt + 1];
      sizes.push_back(nWidth);
      SCOPED_TRACE(std::to_string(nWidth) + "x" + std::to_string(nHeight));
      EXPECT_EQ(nHeight, nWidth);
      EXPECT_EQ(group[nAt + 2], 16) << "colours";
      EXPECT_EQ(Word(group, nAt + 4), 1u) << "planes";
      EXPECT_EQ(Word(group, nAt + 6), 4u) << "bits per pixel";

      // The picture: a device-independent bitmap (no PNG) whose height
      // counts the colour bits and the mask, a palette of 16 colours, the
      // 4-bit colour rows, then the 1-bit mask rows.
      std::span<const unsigned char> image = program.Data(kTypeIcon, Word(group, nAt + 12));
      ASSERT_GE(image.size(), 40u);
      EXPECT_EQ(Dword(group, nAt + 8), image.size()) << "the size the directory gives";
      EXPECT_EQ(Dword(image, 0), 40u) << "a BITMAPINFOHEADER, not a PNG";
      EXPECT_EQ(static_cast<int>(Dword(image, 4)), nWidth);
      EXPECT_EQ(static_cast<int>(Dword(image, 8)), 2 * nHeight) << "the colours and the mask";
      EXPECT_EQ(Word(image, 12), 1u) << "planes";
      EXPECT_EQ(Word(image, 14), 4u) << "bits per pixel";
      EXPECT_EQ(Dword(image, 16), 0u) << "uncompressed";
      const std::uint32_t nColours = Dword(image, 32);
      EXPECT_TRUE(nColours == 0 || nColours == 16) << nColours;
      const std::size_t nColourBytes = RowBytes(nWidth, 4) * static_cast<std::size_t>(nHeight);
      const std::size_t nMaskBytes = RowBytes(nWidth, 1) * static_cast<std::size_t>(nHeight);
      ASSERT_EQ(image.size(), 40 + 16 * 4 + nColourBytes + nMaskBytes);

      // The mask lets the background through around the picture and hides
      // it under the picture: some of its bits are set, not all.
      std::span<const unsigned char> mask = image.subspan(40 + 16 * 4 + nColourBytes);
      std::size_t nClear = 0, nSet = 0;
      for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
          (mask[static_cast<std::size_t>(y) * RowBytes(nWidth, 1) + static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8)) ? nSet : nClear)++;
      EXPECT_GT(nSet, 0u) << "no transparent pixel";
      EXPECT_GT(nClear, 0u) << "no visible pixel";

      // The system makes an icon of it with a mask of its own.
      HICON hIcon = CreateIconFromResourceEx(const_cast<PBYTE>(image.data()), static_cast<DWORD>(image.size()), TRUE,
                                             0x00030000, nWidth, nHeight, LR_DEFAULTCOLOR);
      ASSERT_NE(hIcon, nullptr);
      ICONINFO info{};
      ASSERT_TRUE(GetIconInfo(hIcon, &info));
      EXPECT_NE(info.hbmMask, nullptr);
      EXPECT_NE(info.hbmColor, nullptr);
      if (info.hbmMask)
        DeleteObject(info.hbmMask);
      if (info.hbmColor)
        DeleteObject(info.hbmColor);
      DestroyIcon(hIcon);
    }
    EXPECT_EQ(sizes, (std::vector<int>{32, 16}));
  }
}

}  // namespace
