// The settings in the registry: written, read back by another store, merged
// with what another run wrote meanwhile, deleted with the organization's key
// when that is left empty. Each test keeps its settings under an
// organization of its own below HKEY_CURRENT_USER\Software, removed after it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/win32/windows_api.h"
#include "framework/ui/settings_store.h"
#include "support/win32/registry_key.h"

namespace {

constexpr char kApp[] = "Kem";
constexpr char kRecent[] = "Recent File List";
constexpr char kSettings[] = "Settings";

// UTF-16 text never has more units than its UTF-8 form has bytes, so a buffer of utf8.size() is
// enough: the 9 bytes of "データ" become 3 units, the 4 bytes of an emoji become 2. The surplus is
// cut off afterwards. For empty input the call returns 0 and the result is empty.
std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                              static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(n));
  return wide;
}

// A value as the registry holds it, read without the store.
struct RawValue {
  DWORD dwType = REG_NONE;
  std::vector<BYTE> bytes;
};

// A missing key, a missing value and a failed query all give nullopt, so a test can check absence
// with EXPECT_FALSE.
std::optional<RawValue> ReadRaw(const std::wstring& key, const std::wstring& name) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
    return std::nullopt;
  RawValue value;
  DWORD dwSize = 0;
  // The first query passes no buffer and learns only the type and the size in bytes; the second
  // fetches the data into a buffer of that size.
  LSTATUS nStatus = RegQueryValueExW(hKey, name.c_str(), nullptr, &value.dwType, nullptr, &dwSize);
  value.bytes.resize(dwSize);
  if (nStatus == ERROR_SUCCESS)
    nStatus = RegQueryValueExW(hKey, name.c_str(), nullptr, &value.dwType, value.bytes.data(), &dwSize);
  RegCloseKey(hKey);
  if (nStatus != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

// Makes the key, with any parents it lacks, before setting the value. dwSize counts bytes, not
// characters. The function returns void because ASSERT_EQ needs that, and a failed assertion
// leaves only this helper: the calling test goes on.
void WriteRaw(const std::wstring& key, const std::wstring& name, DWORD dwType, const void* pData, DWORD dwSize) {
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(hKey, name.c_str(), 0, dwType, static_cast<const BYTE*>(pData), dwSize), ERROR_SUCCESS);
  RegCloseKey(hKey);
}

// The extra character is the terminating zero, which c_str() guarantees is there to copy. With
// two-byte characters, L"5" gives 4 bytes.
std::vector<BYTE> WideBytes(const std::wstring& text) {
  std::vector<BYTE> bytes((text.size() + 1) * sizeof(wchar_t));
  std::memcpy(bytes.data(), text.c_str(), bytes.size());
  return bytes;
}

// Gives each test a key of its own, named from the process number and the test's name, for example
// "Kem test 1234 NumbersAreDwordValues", so that test programs running side by side do not meet.
class WindowsSettingsStoreTest : public ::testing::Test {
protected:
  WindowsSettingsStoreTest() {
    const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    m_strOrganization = std::string("Kem test ") + std::to_string(GetCurrentProcessId()) + " " + pInfo->name();
    m_strOrganizationKey = L"Software\\" + Wide(m_strOrganization);
    m_strAppKey = m_strOrganizationKey + L"\\" + Wide(kApp);
  }
  // Runs after a failed assertion too. The result is ignored, since a test may have removed the
  // key already or never made it.
  ~WindowsSettingsStoreTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_strOrganizationKey.c_str()); }

  // Each call makes a new store without pending changes, so what it reads shows the registry's
  // state and not what another store object still holds back.
  std::unique_ptr<CSettingsStore> Open() { return std::make_unique<CSettingsStore>(m_strOrganization.c_str(), kApp); }
  std::wstring SectionKey(const char* pszSection) const { return m_strAppKey + L"\\" + Wide(pszSection); }

  std::string m_strOrganization;     // the organization the settings are kept under
  std::wstring m_strOrganizationKey;  // its key below HKEY_CURRENT_USER
  std::wstring m_strAppKey;           // the application's key below it
};

TEST_F(WindowsSettingsStoreTest, TheSettingsAreTheApplicationsKey) {
  EXPECT_EQ(Open()->GetFilePath(), "HKEY_CURRENT_USER\\Software\\" + m_strOrganization + "\\Kem");
}

TEST_F(WindowsSettingsStoreTest, PathsAreTextValuesReadBackWhole) {
  struct {
    std::string path;
    const char* why;
  } cases[] = {
      {"C:\\work\\temp.txt", "ASCII"},
      {"C:\\データ\\表示\\temp.txt", "Japanese (表 ends in 0x5C in code page 932)"},
      {"D:\\caf\xC3\xA9\\\xF0\x9F\x98\x80.txt", "a character code page 932 lacks, and one beyond 16 bits"},
      {"\\\\?\\C:\\" + std::string(400, 'x') + "\\temp.txt", "a long path"},
  };
  // The long path has more than 400 characters, past the 260 of MAX_PATH. It is stored only as
  // text; no such file is needed.
  for (const auto& c : cases) {
    {
      auto pStore = Open();
      pStore->WritePath(kRecent, "File1", CString(c.path));
      ASSERT_TRUE(pStore->Update(nullptr)) << c.why;
    }
    EXPECT_EQ(std::string(Open()->GetPath(kRecent, "File1").View()), c.path) << c.why;
    // As the system's own tools read it: UTF-16 text with its terminating zero.
    std::optional<RawValue> raw = ReadRaw(SectionKey(kRecent), L"File1");
    ASSERT_TRUE(raw) << c.why;
    EXPECT_EQ(raw->dwType, static_cast<DWORD>(REG_SZ)) << c.why;
    // The whole value is compared, length included: "C:\work\temp.txt" has 16 characters, so 17
    // units or 34 bytes are expected.
    EXPECT_EQ(raw->bytes, WideBytes(Wide(c.path))) << c.why;
  }
}

TEST_F(WindowsSettingsStoreTest, NumbersAreDwordValues) {
  for (int nValue : {0, 1, -1, 7, INT_MAX, INT_MIN}) {
    {
      auto pStore = Open();
      pStore->WriteInt(kSettings, "PreviewPages", nValue);
      ASSERT_TRUE(pStore->Update(nullptr));
    }
    // The default 12345 is none of the values tried, so a value that was not found cannot pass for
    // a stored one.
    EXPECT_EQ(Open()->GetInt(kSettings, "PreviewPages", 12345), nValue);
    std::optional<RawValue> raw = ReadRaw(SectionKey(kSettings), L"PreviewPages");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->dwType, static_cast<DWORD>(REG_DWORD));
    // An assertion that ends the test, because the copy below would read past the end of a shorter
    // value.
    ASSERT_EQ(raw->bytes.size(), sizeof(DWORD));
    DWORD dwValue = 0;
    std::memcpy(&dwValue, raw->bytes.data(), sizeof dwValue);
    // The registry's number is unsigned: -1 is held as 0xFFFFFFFF and has to come back as -1
    // through GetInt.
    EXPECT_EQ(dwValue, static_cast<DWORD>(nValue));
  }
}

// The values are planted with WriteRaw, in forms that the store's own write calls are not used for
// here. A value of the wrong type must read as if it were missing and yield the default.
TEST_F(WindowsSettingsStoreTest, MissingAndForeignValuesReadAsNone) {
  const DWORD dwNumber = 5;
  WriteRaw(SectionKey(kRecent), L"File2", REG_DWORD, &dwNumber, sizeof dwNumber);
  const std::vector<BYTE> text = WideBytes(L"5");
  WriteRaw(SectionKey(kSettings), L"PreviewPages", REG_SZ, text.data(), static_cast<DWORD>(text.size()));
  // 0xD800 is the first half of a surrogate pair, but an ordinary x follows it, so the text is not
  // valid UTF-16.
  const wchar_t lone[] = {L'C', L':', static_cast<wchar_t>(0xD800), L'x', L'\0'};
  WriteRaw(SectionKey(kRecent), L"File3", REG_SZ, lone, sizeof lone);
  // Text written by another program without its terminating zero.
  WriteRaw(SectionKey(kRecent), L"File4", REG_SZ, L"C:\\a.txt", 8 * sizeof(wchar_t));

  auto pStore = Open();
  EXPECT_TRUE(pStore->GetPath(kRecent, "File1").IsEmpty()) << "missing";
  EXPECT_TRUE(pStore->GetPath(kRecent, "File2").IsEmpty()) << "a number where a path belongs";
  EXPECT_EQ(pStore->GetInt(kSettings, "PreviewPages", 9), 9) << "text where a number belongs";
  EXPECT_TRUE(pStore->GetPath(kRecent, "File3").IsEmpty()) << "no UTF-16: it has no UTF-8 form";
  // The value is 8 characters in 16 bytes, so its end is known only from the stored size.
  EXPECT_EQ(std::string(pStore->GetPath(kRecent, "File4").View()), "C:\\a.txt") << "no terminating zero";
  // Unusable values are not a failed read: the keys themselves could be opened and queried.
  EXPECT_FALSE(pStore->ReadFailed());
}

TEST_F(WindowsSettingsStoreTest, CreateAndReadingMakeTheKeysAndKeepWhatIsThere) {
  auto pStore = Open();
  ASSERT_TRUE(pStore->Create());
  // Create makes the application's key alone; a section's key appears only when the section is
  // first used.
  EXPECT_TRUE(KeyExists(m_strAppKey));
  EXPECT_FALSE(KeyExists(SectionKey(kRecent)));
  EXPECT_TRUE(pStore->GetPath(kRecent, "File1").IsEmpty());
  EXPECT_TRUE(KeyExists(SectionKey(kRecent))) << "reading a section makes its key";

  const std::vector<BYTE> text = WideBytes(L"C:\\kept.txt");
  WriteRaw(SectionKey(kRecent), L"File1", REG_SZ, text.data(), static_cast<DWORD>(text.size()));
  // Creating again over existing keys must leave the value written above in place.
  ASSERT_TRUE(Open()->Create());
  EXPECT_EQ(std::string(Open()->GetPath(kRecent, "File1").View()), "C:\\kept.txt");
}

TEST_F(WindowsSettingsStoreTest, ChangesReachTheRegistryWithTheUpdate) {
  auto pStore = Open();
  pStore->WritePath(kRecent, "File1", CString("C:\\a.txt"));
  pStore->WriteInt(kSettings, "PreviewPages", 2);
  EXPECT_EQ(std::string(pStore->GetPath(kRecent, "File1").View()), "C:\\a.txt") << "made here at once";
  EXPECT_EQ(pStore->GetInt(kSettings, "PreviewPages", 0), 2);
  // A second store stands for another run here: it cannot see changes that the first still holds
  // back.
  EXPECT_TRUE(Open()->GetPath(kRecent, "File1").IsEmpty()) << "not in the registry before the update";
  ASSERT_TRUE(pStore->Update(nullptr));
  EXPECT_EQ(std::string(Open()->GetPath(kRecent, "File1").View()), "C:\\a.txt");
  EXPECT_EQ(Open()->GetInt(kSettings, "PreviewPages", 0), 2);
}

TEST_F(WindowsSettingsStoreTest, AnUpdateMergesWithWhatAnotherRunWroteMeanwhile) {
  // Both stores are opened before either writes, as two runs at the same time would be. The second
  // updates first, so for File3, which both changed, the first store's later update wins and
  // "C:\first3.txt" stays.
  auto pFirst = Open();
  auto pSecond = Open();
  pFirst->WritePath(kRecent, "File1", CString("C:\\first.txt"));
  pFirst->WritePath(kRecent, "File3", CString("C:\\first3.txt"));
  pSecond->WritePath(kRecent, "File2", CString("C:\\second.txt"));
  pSecond->WritePath(kRecent, "File3", CString("C:\\second3.txt"));
  ASSERT_TRUE(pSecond->Update(nullptr));

  // The first run's update sees the second run's values, and its own changes go on top.
  std::string seen;
  // The callback runs inside the update, after the registry's values have been taken in: it can
  // already read File2. What it writes, File4, goes out with the same update.
  ASSERT_TRUE(pFirst->Update([&](CSettingsStore& store) {
    seen = std::string(store.GetPath(kRecent, "File2").View());
    store.WritePath(kRecent, "File4", CString("C:\\from the update.txt"));
  }));
  EXPECT_EQ(seen, "C:\\second.txt");
  auto pAfter = Open();
  EXPECT_EQ(std::string(pAfter->GetPath(kRecent, "File1").View()), "C:\\first.txt");
  EXPECT_EQ(std::string(pAfter->GetPath(kRecent, "File2").View()), "C:\\second.txt");
  EXPECT_EQ(std::string(pAfter->GetPath(kRecent, "File3").View()), "C:\\first3.txt");
  EXPECT_EQ(std::string(pAfter->GetPath(kRecent, "File4").View()), "C:\\from the update.txt");
}

TEST_F(WindowsSettingsStoreTest, DeleteEntryRemovesOnlyThatValue) {
  const std::vector<BYTE> note = WideBytes(L"kept");
  // Written past the store, so Note is a value that the store did not put there and must not drop.
  WriteRaw(SectionKey(kRecent), L"Note", REG_SZ, note.data(), static_cast<DWORD>(note.size()));
  {
    auto pStore = Open();
    pStore->WritePath(kRecent, "File1", CString("C:\\a.txt"));
    pStore->WritePath(kRecent, "File2", CString("C:\\b.txt"));
    ASSERT_TRUE(pStore->Update(nullptr));
  }
  auto pStore = Open();
  // A deletion waits for the update as a write does, though this store reads the entry as empty at
  // once.
  pStore->DeleteEntry(kRecent, "File1");
  EXPECT_TRUE(pStore->GetPath(kRecent, "File1").IsEmpty());
  ASSERT_TRUE(pStore->Update(nullptr));
  EXPECT_FALSE(ReadRaw(SectionKey(kRecent), L"File1"));
  EXPECT_TRUE(ReadRaw(SectionKey(kRecent), L"File2"));
  EXPECT_TRUE(ReadRaw(SectionKey(kRecent), L"Note"));
}

TEST_F(WindowsSettingsStoreTest, DeleteAllTakesTheOrganizationsKeyOnlyWhenEmpty) {
  const std::vector<BYTE> text = WideBytes(L"x");
  struct {
    const wchar_t* otherKey;    // a key of another program beside Kem's; nullptr: none
    const wchar_t* otherValue;  // a value of the organization's key; nullptr: none
    bool bOrganizationStays;
  } cases[] = {
      {nullptr, nullptr, false},
      {L"Other", nullptr, true},
      {nullptr, L"Note", true},
  };
  for (const auto& c : cases) {
    // The second and third cases leave the organization's key behind, so each round starts by
    // clearing it.
    RegDeleteTreeW(HKEY_CURRENT_USER, m_strOrganizationKey.c_str());
    {
      auto pStore = Open();
      pStore->WritePath(kRecent, "File1", CString("C:\\a.txt"));
      pStore->WriteInt(kSettings, "PreviewPages", 1);
      ASSERT_TRUE(pStore->Update(nullptr));
    }
    if (c.otherKey)
      WriteRaw(m_strOrganizationKey + L"\\" + c.otherKey, L"Value", REG_SZ, text.data(), static_cast<DWORD>(text.size()));
    if (c.otherValue)
      WriteRaw(m_strOrganizationKey, c.otherValue, REG_SZ, text.data(), static_cast<DWORD>(text.size()));

    auto pStore = Open();
    ASSERT_TRUE(pStore->DeleteAll());
    EXPECT_FALSE(KeyExists(m_strAppKey));
    // A foreign subkey or a foreign value is each enough to keep the organization's key; in the
    // first case there is neither and the key goes with the application's.
    EXPECT_EQ(KeyExists(m_strOrganizationKey), c.bOrganizationStays);
    if (c.otherKey) {
      EXPECT_TRUE(KeyExists(m_strOrganizationKey + L"\\" + c.otherKey));
    }
  }
  // Nothing there: nothing to delete, and that is no failure.
  EXPECT_TRUE(Open()->DeleteAll());
}

// Holds the lock that writers of the settings take, from another thread,
// until the object goes.
class LockHolder {
public:
  // Returns only once the other thread owns the mutex. It has to be another thread: a mutex lets
  // its owner take it again, so a lock held by the test's own thread would not stop the store.
  // Both events are manual-reset and exist before the thread that uses them starts.
  explicit LockHolder(const std::wstring& name)
      : m_hRelease(CreateEventW(nullptr, 1, 0, nullptr)), m_hHeld(CreateEventW(nullptr, 1, 0, nullptr)) {
    m_thread = std::thread([this, name] {
      // Opens the mutex if one of that name exists already. It is created without an owner, so the
      // wait below is what takes it.
      HANDLE hMutex = CreateMutexW(nullptr, 0, name.c_str());
      WaitForSingleObject(hMutex, INFINITE);
      SetEvent(m_hHeld);
      WaitForSingleObject(m_hRelease, INFINITE);
      // Only the thread that owns a mutex can release it, so this happens here and not in the
      // destructor.
      ReleaseMutex(hMutex);
      CloseHandle(hMutex);
    });
    WaitForSingleObject(m_hHeld, INFINITE);
  }
  // The order matters: signal, then join, then close. The thread waits on m_hRelease, so joining
  // first would never end, and closing the handles first would take them away during the wait.
  ~LockHolder() {
    SetEvent(m_hRelease);
    m_thread.join();
    CloseHandle(m_hRelease);
    CloseHandle(m_hHeld);
  }

private:
  HANDLE m_hRelease;     // set: let go
  HANDLE m_hHeld;        // set once the lock is held
  std::thread m_thread;  // the holder
};

TEST_F(WindowsSettingsStoreTest, WithoutTheLockNothingIsWrittenOrDeleted) {
  {
    auto pStore = Open();
    pStore->WritePath(kRecent, "File1", CString("C:\\a.txt"));
    ASSERT_TRUE(pStore->Update(nullptr));
  }
  // The lock is the key's path in the session's namespace, "/" for "\".
  std::string name = Open()->GetFilePath();
  // A backslash in the name of a kernel object is allowed only after the namespace prefix, so the
  // rest of the path is spelt with slashes: "Local\HKEY_CURRENT_USER/Software/...".
  for (char& ch : name)
    ch = ch == '\\' ? '/' : ch;
  // Holds the lock until the end of the test, so everything below runs without it being available.
  LockHolder holder(L"Local\\" + Wide(name));

  auto pStore = Open();
  pStore->WritePath(kRecent, "File1", CString("C:\\a.txt"));
  EXPECT_TRUE(pStore->Update(nullptr)) << "a change the registry holds already needs no writing";

  pStore->WritePath(kRecent, "File1", CString("C:\\b.txt"));
  EXPECT_FALSE(pStore->Update(nullptr));
  EXPECT_EQ(pStore->GetProblem(), CSettingsStore::Problem::Locked);
  EXPECT_EQ(pStore->GetProblemPath(), pStore->GetFilePath());
  // Reading works while the lock is held, and shows that the refused change left the old value.
  EXPECT_EQ(std::string(Open()->GetPath(kRecent, "File1").View()), "C:\\a.txt");

  EXPECT_FALSE(pStore->DeleteAll());
  EXPECT_EQ(pStore->GetProblem(), CSettingsStore::Problem::Locked);
  EXPECT_TRUE(KeyExists(m_strAppKey));
}

}  // namespace
