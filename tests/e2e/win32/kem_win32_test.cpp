// Runs of kem.exe on Windows as a person or a script starts it, each in a
// folder of its own: the conversion against the plain model, the message
// boxes it shows (read and answered here), the exit codes, the recent-file
// list in the registry, and the output kept when it cannot be replaced.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/crlf_lines.h"
#include "support/plain_model.h"
#include "res/kem_version.h"
#include "support/win32/kem_run.h"
#include "support/win32/registry_key.h"

namespace {

using namespace kem_win32;

const std::string kSmallInput = "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\n";
const std::string kSmallOutput = "hd\r\nlg 1\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\n";
const std::wstring kSettingsKey = L"Software\\Local AppWizard-Generated Applications\\Kem";
const std::wstring kCompanyKey = L"Software\\Local AppWizard-Generated Applications";

// A value of Kem's settings in the registry; "(none)" when it is missing.
std::wstring SettingsValue(const std::wstring& section, const std::wstring& name) {
  wchar_t value[4096];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, (kSettingsKey + L"\\" + section).c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                   value, &size) != ERROR_SUCCESS)
    return L"(none)";
  return value;
}

// A random input of the kinds of lines the converter tells apart.
std::string RandomInput(unsigned seed) {
  static const char* const kLines[] = {"lg 1",  "lg 2",  "lg a",  "ly 3",  "ly -1", "lt x", "lc y",   "cn1 a",
                                       "cn12345 b", "cc z", "pn 4", "lw 5", "msg",  "msz", "msg 1", "#",
                                       "# r",   "hd",    "h x",   "x 1",   "x 2",   "",     "\x82\xa0\x82\xa2", "y"};
  std::mt19937 random(seed);
  std::string input;
  const int nLines = static_cast<int>(random() % 400);
  for (int i = 0; i < nLines; ++i) {
    input += kLines[random() % std::size(kLines)];
    input += random() % 5 == 0 ? "\n" : "\r\n";
  }
  return input;
}

}  // namespace

TEST(KemWin32Test, ConvertsAsThePlainModelWithoutAWord) {
  TempFolder folder;
  std::vector<std::string> inputs = {
      Crlf({"hd", "#", "lg 2", "ly 5", "x 1", "x 2", "lg 1", "x 3", "msg 1", "x 4", "ly 7", "x 5", "#", "x 6"}),
      std::string("lg 1\nx\r\ny\rz\n\x82\xa0\r\r\n") + std::string("n\0ul\n", 5) + "last\x1alg 9\nlost\n", ""};
  for (unsigned seed = 1; seed <= 4; ++seed)
    inputs.push_back(RandomInput(seed));
  for (const std::string& input : inputs) {
    folder.Write(L"temp.txt", input);
    RunResult result = RunKem(folder.Path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.boxes.empty()) << result.boxes.front().text;
    EXPECT_EQ(folder.Read(L"jwc_temp.txt"), plain_model::Convert(input));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"jwc_temp.txt", "temp.txt"}));
  }
}

TEST(KemWin32Test, AMissingInputIsReportedInABoxAndGivesHd) {
  TempFolder folder;
  folder.Write(L"jwc_temp.txt", "old output");
  RunResult result = RunKem(folder.Path());
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].caption, "Kem");
  EXPECT_EQ(result.boxes[0].text, "temp.txt: ファイルがありません");
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), "hd\r\n");
}

// A folder whose name code page 932 cannot hold (é, Ω) and one it can (日本).
TEST(KemWin32Test, RunsInAFolderOfAnyName) {
  for (const std::wstring& name : {std::wstring(L"kem-caf\u00e9-\u03a9"), std::wstring(L"kem-\u65e5\u672c")}) {
    TempFolder folder(name);
    folder.Write(L"temp.txt", kSmallInput);
    RunResult result = RunKem(folder.Path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.boxes.empty());
    EXPECT_EQ(folder.Read(L"jwc_temp.txt"), kSmallOutput) << Utf8(name);
  }
}

// A producer that holds temp.txt open while it writes it: the input is
// opened without sharing, so Kem waits up to 5 seconds for it; let go in
// time, it is converted; held longer, it is an input that cannot be opened.
TEST(KemWin32Test, AnInputHeldByAProducerIsWaitedForFiveSeconds) {
  TempFolder folder;
  folder.Write(L"temp.txt", kSmallInput);
  folder.Write(L"jwc_temp.txt", "old output");
  const fs::path input = folder.Path() / L"temp.txt";
  HANDLE producer = CreateFileW(input.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(producer, INVALID_HANDLE_VALUE);
  HANDLE letGo = CreateThread(
      nullptr, 0, [](void* p) -> DWORD {
        Sleep(1500);
        CloseHandle(static_cast<HANDLE>(p));
        return 0;
      },
      producer, 0, nullptr);
  RunResult result = RunKem(folder.Path());
  WaitForSingleObject(letGo, INFINITE);
  CloseHandle(letGo);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.boxes.empty()) << result.boxes.front().text;
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), kSmallOutput) << "let go within the wait";

  producer = CreateFileW(input.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(producer, INVALID_HANDLE_VALUE);
  const auto start = std::chrono::steady_clock::now();
  result = RunKem(folder.Path());
  const auto waited = std::chrono::steady_clock::now() - start;
  CloseHandle(producer);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].text, "temp.txt: ファイルがありません");
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), "hd\r\n") << "held for longer than the wait";
  EXPECT_GE(waited, std::chrono::seconds(5));
}

// A reader that holds the output open without letting it be replaced (a
// preview, the program that reads the result): the run fails with a box
// naming the file by its full path and the system's words for the sharing
// violation, and the old output stays whole.
TEST(KemWin32Test, AnOutputHeldOpenByAReaderStays) {
  TempFolder folder;
  folder.Write(L"temp.txt", kSmallInput);
  folder.Write(L"jwc_temp.txt", "old output");
  HANDLE reader = CreateFileW((folder.Path() / L"jwc_temp.txt").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  RunResult result = RunKem(folder.Path());
  CloseHandle(reader);
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].text,
            Utf8((folder.Path() / L"jwc_temp.txt").wstring()) + ": " + SystemWords(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), "old output");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"jwc_temp.txt", "temp.txt"}));
}

// The small input beside an old output "old output" of the attributes; the
// output's path.
fs::path BesideAnOldOutput(const TempFolder& folder, DWORD nAttributes) {
  folder.Write(L"temp.txt", kSmallInput);
  folder.Write(L"jwc_temp.txt", "old output");
  const fs::path output = folder.Path() / L"jwc_temp.txt";
  SetFileAttributesW(output.c_str(), nAttributes);
  return output;
}

TEST(KemWin32Test, AReadOnlyOutputIsNotReplaced) {
  TempFolder folder;
  const fs::path output = BesideAnOldOutput(folder, FILE_ATTRIBUTE_READONLY);
  RunResult result = RunKem(folder.Path());
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_NE(result.boxes[0].text.find("jwc_temp.txt: "), std::string::npos) << result.boxes[0].text;
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), "old output");
  EXPECT_TRUE(GetFileAttributesW(output.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"jwc_temp.txt", "temp.txt"}));
}

// The old output's attributes (hidden, here) stay on the new one.
TEST(KemWin32Test, TheNewOutputKeepsTheOldOnesAttributes) {
  TempFolder folder;
  const fs::path output = BesideAnOldOutput(folder, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(RunKem(folder.Path()).exitCode, 0);
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), kSmallOutput);
  EXPECT_TRUE(GetFileAttributesW(output.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// A document named on the command line: the conversion runs, and the
// document's full path is the newest entry of the recent-file list.
TEST(KemWin32Test, ADocumentRunPutsItsPathFirstInTheRecentFileList) {
  TempFolder folder(L"kem-doc-\u65e5\u672c");
  folder.Write(L"temp.txt", kSmallInput);
  folder.Write(L"doc.txt", "");
  RunResult result = RunKem(folder.Path(), {L"doc.txt"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), kSmallOutput);
  EXPECT_EQ(Utf8(SettingsValue(L"Recent File List", L"File1")), Utf8((folder.Path() / L"doc.txt").wstring()));
}

// One file opened under two spellings of its name is one entry of the
// recent-file list, in the spelling of the later run.
TEST(KemWin32Test, OneDocumentSpeltTwoWaysIsOneRecentFile) {
  TempFolder folder;
  folder.Write(L"temp.txt", kSmallInput);
  folder.Write(L"c.txt", "");
  ASSERT_EQ(RunKem(folder.Path(), {L"c.txt"}).exitCode, 0);
  ASSERT_EQ(Utf8(SettingsValue(L"Recent File List", L"File1")), Utf8((folder.Path() / L"c.txt").wstring()));
  std::wstring upper = folder.Path().wstring();
  CharUpperW(upper.data());
  ASSERT_EQ(RunKem(folder.Path(), {upper + L"\\C.TXT"}).exitCode, 0);
  EXPECT_EQ(Utf8(SettingsValue(L"Recent File List", L"File1")), Utf8(upper + L"\\C.TXT"));
  const std::wstring file = upper + L"\\C.TXT";
  for (const wchar_t* pszEntry : {L"File2", L"File3", L"File4"}) {
    const std::wstring value = SettingsValue(L"Recent File List", pszEntry);
    EXPECT_NE(CompareStringOrdinal(value.c_str(), -1, file.c_str(), -1, 1), CSTR_EQUAL) << Utf8(value);
  }
}

TEST(KemWin32Test, ADocumentThatCannotBeOpenedIsReportedWithoutAConversion) {
  TempFolder folder;
  folder.Write(L"temp.txt", kSmallInput);
  RunResult result = RunKem(folder.Path(), {L"missing.txt"});
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_NE(result.boxes[0].text.find("missing.txt: "), std::string::npos) << result.boxes[0].text;
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), "(none)");
}

// On Windows an argument that begins with "/" is a flag, whatever follows:
// "/home/me/doc.txt" names no document (an unknown flag, ignored), so the
// conversion runs as without arguments and the recent-file list stays.
TEST(KemWin32Test, AnArgumentBeginningWithASlashIsAFlag) {
  TempFolder folder;
  folder.Write(L"temp.txt", kSmallInput);
  folder.Write(L"doc.txt", "");
  RunResult result = RunKem(folder.Path(), {L"doc.txt"});
  ASSERT_EQ(result.exitCode, 0);
  const std::wstring before = SettingsValue(L"Recent File List", L"File1");
  DeleteFileW((folder.Path() / L"jwc_temp.txt").c_str());
  result = RunKem(folder.Path(), {L"/home/me/doc.txt"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.boxes.empty()) << "no document to open, so no file-error box: " << result.boxes[0].text;
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), kSmallOutput);
  EXPECT_EQ(Utf8(SettingsValue(L"Recent File List", L"File1")), Utf8(before));
}

TEST(KemWin32Test, UnregisterDeletesTheSettingsKey) {
  TempFolder folder;
  folder.Write(L"temp.txt", kSmallInput);
  ASSERT_EQ(RunKem(folder.Path()).exitCode, 0);
  ASSERT_TRUE(KeyExists(kSettingsKey));
  RunResult result = RunKem(folder.Path(), {L"-Unregister"});
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].text.rfind("ｼｽﾃﾑ ﾚｼﾞｽﾄﾘ ｴﾝﾄﾘは削除されています。", 0), 0u) << result.boxes[0].text;
  EXPECT_FALSE(KeyExists(kSettingsKey));
  // With -Embedding as well there is no box.
  ASSERT_EQ(RunKem(folder.Path()).exitCode, 0);
  result = RunKem(folder.Path(), {L"-Unregister", L"-Embedding"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_FALSE(KeyExists(kSettingsKey));
}

// Unregistering removes the desktop's registration of the document type
// "Kem.Document" from the current user's classes, with everything below it,
// and nothing else: neither a key of a similar name nor the machine's own
// registration, which HKEY_CLASSES_ROOT shows merged with the user's.
TEST(KemWin32Test, UnregisterRemovesTheDocumentTypesRegistrationOfTheUserOnly) {
  const std::wstring userType = L"Software\\Classes\\Kem.Document";
  const std::vector<std::wstring> others = {L"Software\\Classes\\Kem.Document.1", L"Software\\Classes\\Kem.Documents",
                                            L"Software\\Classes\\Kem"};
  auto make = [](HKEY hRoot, const std::wstring& key) {
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(hRoot, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
      return false;
    const std::wstring value = L"Kem Document";
    RegSetValueExW(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
    return true;
  };
  auto exists = [](HKEY hRoot, const std::wstring& key) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
      return false;
    RegCloseKey(hKey);
    return true;
  };
  ASSERT_TRUE(make(HKEY_CURRENT_USER, userType + L"\\shell\\open\\command"));
  ASSERT_TRUE(make(HKEY_CURRENT_USER, userType + L"\\DefaultIcon"));
  for (const std::wstring& key : others)
    ASSERT_TRUE(make(HKEY_CURRENT_USER, key));
  // The machine's registration, where this user may make one (Wine's user may).
  const bool bMachine = make(HKEY_LOCAL_MACHINE, userType + L"\\shell");

  TempFolder folder;
  RunResult result = RunKem(folder.Path(), {L"-Unregister", L"-Embedding"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.boxes.empty());
  EXPECT_FALSE(exists(HKEY_CURRENT_USER, userType)) << "the user's registration is gone, with its subkeys";
  for (const std::wstring& key : others)
    EXPECT_TRUE(exists(HKEY_CURRENT_USER, key)) << Utf8(key) << " stays";
  if (bMachine) {
    EXPECT_TRUE(exists(HKEY_LOCAL_MACHINE, userType + L"\\shell")) << "the machine's registration stays";
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, userType.c_str());
  }
  for (const std::wstring& key : others)
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());

  // Without a registration there is nothing to remove, and unregistering
  // still succeeds.
  result = RunKem(folder.Path(), {L"-Unregister"});
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_EQ(result.boxes[0].text.rfind("ｼｽﾃﾑ ﾚｼﾞｽﾄﾘ ｴﾝﾄﾘは削除されています。", 0), 0u) << result.boxes[0].text;
}

// --help and --version answer on standard output as the caller gave it: a
// pipe, a file (a redirection); and, for a desktop program started from a
// console window, which gives it no standard handles, in that window.
TEST(KemWin32Test, VersionAndHelpAnswerOnStandardOutput) {
  TempFolder folder;
  RunResult result = RunKem(folder.Path(), {L"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "kem " KEM_VERSION "\r\n");
  EXPECT_TRUE(result.boxes.empty());
  result = RunKem(folder.Path(), {L"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.rfind("Usage: kem [FILE]\r\n", 0), 0u) << result.out;
  EXPECT_EQ(result.out.find('\n'), result.out.find("\r\n") + 1) << "lines end with CR LF";
  EXPECT_EQ(folder.Read(L"jwc_temp.txt"), "(none)");
}

TEST(KemWin32Test, VersionAndHelpGoToAFileStandardOutputIsRedirectedTo) {
  TempFolder folder;
  for (const auto& [arg, start] : {std::pair{L"--version", "kem " KEM_VERSION "\r\n"}, {L"--help", "Usage: kem [FILE]\r\n"}}) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const fs::path out = folder.Path() / L"out.txt";
    HANDLE hFile = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    std::wstring commandLine = L"\"" + KemExecutable().wstring() + L"\" " + arg;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = hFile;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.Path().c_str(),
                               &startup, &process));
    CloseHandle(hFile);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD dwCode = 255;
    GetExitCodeProcess(process.hProcess, &dwCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(dwCode, 0u) << Utf8(arg);
    EXPECT_EQ(folder.Read(L"out.txt").rfind(start, 0), 0u) << folder.Read(L"out.txt");
  }
}

TEST(KemWin32Test, VersionAndHelpShowInTheConsoleWindowThatStartedTheProgram) {
  TempFolder folder;
  const fs::path host = BuiltProgram(KEM_CONSOLE_HOST);
  RunResult result = RunProgram(host, folder.Path(), {KemExecutable().wstring(), L"--version"}, std::chrono::seconds(60));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "kem " KEM_VERSION "\n") << "the console's screen";
  result = RunProgram(host, folder.Path(), {KemExecutable().wstring(), L"--help"}, std::chrono::seconds(60));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.rfind("Usage: kem [FILE]\n", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("  --version       show the version and exit\n"), std::string::npos) << result.out;
}
