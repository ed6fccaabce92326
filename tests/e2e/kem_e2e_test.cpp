// End-to-end runs of the kem executable in temporary folders, headless, as a
// script would run it (and on a virtual display, where that is the point).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/kem_settings.h"
#include "support/crlf_lines.h"
#include "support/kem_process.h"
#include "support/temp_folder.h"
#include "support/virtual_display.h"

namespace {

using Result = KemRunResult;

// Runs kem in the folder, headless, with the options.
Result RunKem(const TempFolder& folder, const KemRunOptions& options = {}) { return RunKemIn(folder.Path(), options); }

namespace fs = std::filesystem;

constexpr auto& kOrganization = kSettingsOrganization;
const std::string kSmallInput = "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\n";
const std::string kSmallOutput = "hd\r\nlg 1\r\nx 2\r\nlg 2\r\nx 1\r\nlg 2\r\n";

// "{dir}" in a text stands for the folder.
std::string Expand(std::string text, const fs::path& folder) {
  for (std::size_t pos; (pos = text.find("{dir}")) != std::string::npos;)
    text.replace(pos, 5, folder.string());
  return text;
}

// True for a library of a window system: the toolkit, X and Wayland, fonts,
// graphics, named by its file or its path.
bool IsWindowSystemLibrary(const std::string& library) {
  const std::string name = fs::path(library).filename().string();
  for (const char* pszPrefix : {"libQt6", "libX", "libxcb", "libxkbcommon", "libwayland", "libGL", "libEGL", "libOpenGL",
                                "libgbm", "libdrm", "libfontconfig", "libfreetype", "libharfbuzz"})
    if (name.rfind(pszPrefix, 0) == 0)
      return true;
  return false;
}

// The files of the libraries the process has mapped.
std::set<std::string> MappedLibraries(pid_t pid) {
  std::set<std::string> libraries;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (std::string::size_type pos = line.find('/'); pos != std::string::npos && line.find(".so", pos) != std::string::npos)
      libraries.insert(line.substr(pos));
  return libraries;
}

std::set<std::string> WindowSystemLibraries(const std::set<std::string>& libraries) {
  std::set<std::string> found;
  for (const std::string& library : libraries)
    if (IsWindowSystemLibrary(library))
      found.insert(library);
  return found;
}

}  // namespace

TEST(KemEndToEndTest, ConvertsTheInputSilently) {
  TempFolder folder;
  folder.Write("temp.txt", Crlf({"hd", "#", "lg 2", "ly 5", "x 1", "x 2", "lg 1", "x 3", "msg 1", "x 4", "ly 7", "x 5",
                                 "#", "x 6"}));
  folder.Write("jwc_temp.txt", std::string(5000, 'o'));
  Result result = RunKem(folder);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "");
  const std::string expected = Crlf({"hd", "lg 1", "ly 5", "x 3", "ly 7", "msg 1", "x 4", "x 5", "x 6", "lg 2", "ly 5",
                                     "x 1", "x 2", "lg 2", "ly 5"});
  EXPECT_EQ(folder.Read("jwc_temp.txt"), expected);
  // A second run over the same input gives the same bytes.
  EXPECT_EQ(RunKem(folder).exitCode, 0);
  EXPECT_EQ(folder.Read("jwc_temp.txt"), expected);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{".config", "jwc_temp.txt", "temp.txt"}));
}

TEST(KemEndToEndTest, LineEndRules) {
  TempFolder folder;
  folder.Write("temp.txt", std::string("lg 1\nx\r\ny\rz\n\x82\xa0\r\r\n") + std::string("n\0ul\n", 5) +
                               "last\x1alg 9\nlost\n");
  EXPECT_EQ(RunKem(folder).exitCode, 0);
  EXPECT_EQ(folder.Read("jwc_temp.txt"),
            "hd\r\nlg 1\r\nx\r\ny\rz\r\n\x82\xa0\r\r\n" + std::string("n\0ul\r\n", 6) + "last\r\nlg 1\r\n");
}

// The new output takes the old one's place as the user had set it up: its
// mode and owner stay (but for the set-user-ID and set-group-ID bits), and
// another link to the old file keeps the old bytes.
TEST(KemEndToEndTest, TheNewOutputKeepsTheOldOnesModeOwnerAndLinks) {
  struct Case {
    const char* why;
    // Sets up the old output; returns why it cannot be made here, or "".
    std::function<std::string(const TempFolder&)> setUp;
    std::function<void(const TempFolder&)> check;
  };
  const fs::path old = "jwc_temp.txt";
  auto setMode = [&](mode_t mode) {
    return [&, mode](const TempFolder& f) { return chmod((f.Path() / old).c_str(), mode), std::string(); };
  };
  auto modeIs = [&](mode_t mode) {
    return [&, mode](const TempFolder& f) {
      struct stat st {};
      ASSERT_EQ(stat((f.Path() / old).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
    };
  };
  const Case cases[] = {
      {"an old output of mode 0600 stays private",
       [&](const TempFolder& f) { return chmod((f.Path() / old).c_str(), 0600), std::string(); },
       [&](const TempFolder& f) {
         struct stat st {};
         ASSERT_EQ(stat((f.Path() / old).c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0600u);
         EXPECT_EQ(f.Entries(), (std::vector<std::string>{".config", "jwc_temp.txt", "temp.txt"}));
       }},
      {"another user's old output keeps its owner and group",
       [&](const TempFolder& f) {
         if (geteuid() != 0)
           return std::string("giving a file another owner needs root");
         chmod((f.Path() / old).c_str(), 0664);
         return std::string(chown((f.Path() / old).c_str(), kNobody, kNobody) == 0 ? "" : "chown");
       },
       [&](const TempFolder& f) {
         struct stat st {};
         ASSERT_EQ(stat((f.Path() / old).c_str(), &st), 0);
         EXPECT_EQ(st.st_uid, kNobody);
         EXPECT_EQ(st.st_gid, kNobody);
         EXPECT_EQ(st.st_mode & 07777, 0664u);
       }},
      {"a set-user-ID old output (04755): the new file drops the bit, as a write to the old one would",
       setMode(04755), modeIs(0755)},
      {"a set-group-ID old output (02755): the new file drops the bit", setMode(02755), modeIs(0755)},
      {"a hard link to the old output keeps the old contents",
       [&](const TempFolder& f) { return fs::create_hard_link(f.Path() / old, f.Path() / "kept.txt"), std::string(); },
       [](const TempFolder& f) { EXPECT_EQ(f.Read("kept.txt"), "old output"); }},
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    folder.Write("temp.txt", kSmallInput);
    folder.Write("jwc_temp.txt", "old output");
    if (std::string why = c.setUp(folder); !why.empty()) {
      skipped += std::string(" \"") + c.why + "\" (" + why + ")";
      continue;
    }
    Result result = RunKem(folder);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
    c.check(folder);
  }
  if (!skipped.empty())
    GTEST_SKIP() << "cases left out:" << skipped;
}

// What the user and earlier runs wrote in the settings file stays, and a
// document name in another encoding comes back byte for byte.
TEST(KemEndToEndTest, TheSettingsKeepWhatOthersWroteInThem) {
  const std::string kSjisName = "\x83\x65\x83X\x83g.txt";  // "テスト.txt" in Shift_JIS
  struct Case {
    const char* why;
    std::string before;    // the settings file before the run; empty: none
    std::string document;  // opened by the run
    std::string after;     // the settings file afterwards; "{dir}" stands for the folder
  };
  const Case cases[] = {
      {"comments, other sections and the escaped section name of earlier files",
       "; my note\n[Other]\nkey = value ; why\n\n[Recent%20File%20List]\nFile1=/old\n\n[Settings]\nPreviewPages=2\n",
       "doc.txt",
       "; my note\n[Other]\nkey = value ; why\n\n[Recent File List]\nFile1={dir}/doc.txt\nFile2=/old\n\n"
       "[Settings]\nPreviewPages=2\n"},
      {"a document name in Shift_JIS", "", kSjisName,
       "[Recent File List]\nFile1=@ByteArray({dir}/\\x83\\x65\\x83X\\x83g.txt)\n"},
      {"a Shift_JIS name of an earlier run comes back exactly",
       "[Recent File List]\nFile1=@ByteArray({dir}/\\x83\\x65\\x83X\\x83g.txt)\n", "doc.txt",
       "[Recent File List]\nFile1={dir}/doc.txt\nFile2=@ByteArray({dir}/\\x83\\x65\\x83X\\x83g.txt)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder folder;
    TempFolder config;
    folder.Write("temp.txt", kSmallInput);
    folder.Write("doc.txt", "any text");
    folder.Write(kSjisName, "any text");
    const fs::path ini = config.Path() / kOrganization / "Kem.ini";
    fs::create_directories(ini.parent_path());
    if (!c.before.empty())
      std::ofstream(ini, std::ios::binary) << Expand(c.before, folder.Path());
    KemRunOptions options;
    options.configHome = config.Path().string();
    options.args = {c.document};
    Result result = RunKem(folder, options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
    EXPECT_EQ(ReadWholeFile(ini), Expand(c.after, folder.Path()));
    for (const auto& entry : fs::directory_iterator(ini.parent_path()))
      EXPECT_NE(entry.path().filename().string().rfind(".Kem.ini", 0), 0u) << "a temporary file is left";
  }
}

// Runs on several folders at once share one settings file: each adds its
// document, and the list holds the newest ones.
TEST(KemEndToEndTest, RunsAtTheSameTimeKeepTheNewestDocumentsInTheRecentList) {
  constexpr int kRuns = 8;
  TempFolder config;
  fs::path ini = config.Path() / kOrganization / "Kem.ini";
  fs::create_directories(ini.parent_path());
  std::ofstream(ini) << "[Recent File List]\nFile1=/old1\nFile2=/old2\nFile3=/old3\nFile4=/old4\n";
  TempFolder runs;
  std::vector<KemProcess> processes;
  std::vector<std::string> documents;
  for (int i = 0; i <= kRuns; ++i) {
    fs::path folder = runs.Path() / ("run" + std::to_string(i));
    fs::create_directory(folder);
    std::ofstream(folder / "temp.txt") << "lg 1\r\nx\r\n";
    KemRunOptions options;
    options.configHome = config.Path().string();
    if (i < kRuns) {
      // Each run opens a document of its own; the last one runs plainly alongside.
      std::ofstream(folder / "doc.txt") << "any text";
      options.args = {"doc.txt"};
      documents.push_back((folder / "doc.txt").string());
    }
    processes.push_back(StartKem(folder, options));
  }
  for (const KemProcess& process : processes) {
    KemRunResult result = WaitForKem(process);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
  }
  std::string text = ReadWholeFile(ini);
  std::vector<std::string> listed;
  for (int i = 1; i <= 4; ++i) {
    std::string key = "\nFile" + std::to_string(i) + "=";
    std::size_t pos = text.find(key);
    ASSERT_NE(pos, std::string::npos) << text;
    pos += key.size();
    listed.push_back(text.substr(pos, text.find('\n', pos) - pos));
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::unique(listed.begin(), listed.end()), listed.end()) << "four different entries:\n" << text;
  for (const std::string& path : listed)
    EXPECT_NE(std::find(documents.begin(), documents.end(), path), documents.end())
        << path << " is not one of this round's documents:\n" << text;
  EXPECT_EQ(text.find("File5"), std::string::npos) << text;
}

// The program links no library of a window system: the Qt module alone does.
TEST(KemEndToEndTest, TheProgramLinksNoLibraryOfAWindowSystem) {
  FILE* pLdd = popen(("ldd " + std::string(KEM_EXECUTABLE) + " 2>&1").c_str(), "r");
  ASSERT_TRUE(pLdd);
  std::string listing;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pLdd)) > 0;)
    listing.append(buffer, n);
  ASSERT_EQ(pclose(pLdd), 0) << listing;
  EXPECT_NE(listing.find("libc.so"), std::string::npos) << listing;
  std::istringstream lines(listing);
  for (std::string line, library; std::getline(lines, line);) {
    if (std::istringstream(line) >> library) {
      EXPECT_FALSE(IsWindowSystemLibrary(library)) << line;
    }
  }
}

// Looked at while the run reads a slow input, once every library it loads
// is there: without a display nothing of a window system is mapped; on one,
// Qt is (so that the look sees what it claims).
TEST(KemEndToEndTest, ARunWithoutADisplayMapsNoLibraryOfAWindowSystem) {
  for (bool bDisplay : {false, true}) {
    SCOPED_TRACE(bDisplay ? "on an X display" : "without a display");
    VirtualDisplay display;
    KemRunOptions options;
    if (bDisplay) {
      if (display.Name().empty())
        GTEST_SKIP() << "no Xvfb (scripts/setup.sh installs it)";
      options.env.push_back("DISPLAY=" + display.Name());
    }
    TempFolder folder;
    TempFolder apart;
    if (bDisplay && kAddressSanitizer) {
      // The X platform's session bus library leaks a little at exit; that is not kem's to find.
      std::ofstream(apart.Path() / "leaks.supp") << "leak:libdbus-1.so\n";
      options.env.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" + (apart.Path() / "leaks.supp").string());
    }
    const fs::path input = folder.Path() / "temp.txt";
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    // A writer is there before kem opens the input, so that it waits for the rest.
    int fifo = open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(write(fifo, "lg 2\r\nx 1\r\n", 11), 11);
    KemProcess process = StartKem(folder.Path(), options);
    // Until kem itself has the input open: the child runs the test's own
    // copy, with the test's end of the input, until it starts kem.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    auto reading = [&] {
      std::error_code ec;
      return fs::read_symlink("/proc/" + std::to_string(process.pid) + "/exe", ec) == fs::path(KEM_EXECUTABLE) &&
             HasOpen(process.pid, input);
    };
    while (IsRunning(process) && !reading() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::set<std::string> libraries = MappedLibraries(process.pid);
    ASSERT_EQ(write(fifo, "lg 1\r\nx 2\r\n", 11), 11);
    close(fifo);
    Result result = WaitForKem(process);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(folder.Read("jwc_temp.txt"), kSmallOutput);
    ASSERT_FALSE(libraries.empty()) << "the run's maps were not read";
    std::set<std::string> found = WindowSystemLibraries(libraries);
    if (bDisplay) {
      EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const std::string& l) { return l.find("libQt6Widgets") != std::string::npos; }));
    } else {
      EXPECT_TRUE(found.empty()) << *found.begin();
    }
  }
}
