// The table of what Kem does (docs/reference.md) when something goes wrong, row by row
// and in its order: each row of FailureRows() is one set-up of one situation
// of that table, made for real around a run of kem (rights, limits, links,
// FIFOs, signals, a display that goes away), and checked as the user sees
// it: the exit code, standard error, the output's bytes and every file left.
// A few rows are the contrast that bounds a situation (the same set-up
// without the one thing that makes it fail).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/kem_settings.h"
#include "support/failure_harness.h"
#include "support/held_process.h"
#include "support/kem_process.h"
#include "support/latin1_locale.h"
#include "support/lock_holder.h"
#include "support/plain_model.h"
#include "support/row_name.h"
#include "support/syscall_fault.h"
#include "support/temp_folder.h"

namespace {

// Runs kem in a Latin-1 locale built for the run; false when none can be built here.
bool InLatin1Locale(FailureRun& r) {
  // The locale is built in the folder apart, so its files do not turn up among the entries of the
  // run's own folder. LANG alone would name a locale the C library cannot find; LOCPATH sends it
  // to the folder where this one was just built. Neither variable is set when building fails, and
  // the callers then skip their row themselves, because a GTEST_SKIP in here could not return a
  // bool.
  if (!MakeLatin1Locale(r.config.Path()))
    return false;
  r.SetEnv(std::string("LANG=") + kLatin1Locale);
  r.SetEnv("LOCPATH=" + r.config.Path().string());
  return true;
}

// Reasons for a skip that more than one set-up gives. A row that cannot be made on this machine is
// skipped with its reason instead of failing, so a report without failures may still hold rows
// that were not tried.
const char kNoXvfb[] = "no Xvfb (scripts/setup.sh installs it)";
const char kNoAppendOnly[] = "the append-only flag needs root and a file system that has it";

// The rows name only the fields they need; the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// A row of hostile input, which converts by the same rules as any input:
// the output is the plain model's conversion of it.
FailureRow HostileInput(const char* variant, std::string (*make)()) {
  // The text is made when the row is set up, not when the table is built, so the inputs of many
  // megabytes exist only while their own row runs. A plain function pointer is enough for this and
  // takes only lambdas without captures.
  return {.situation = kHostileInput,
          .variant = variant,
          .setUp = [make](FailureRun& r) { r.folder.Write("temp.txt", make()); },
          .check = [](FailureRun& r) {
            // The expected bytes are worked out from temp.txt as it lies in the folder after the
            // run, by a second implementation of the conversion. A row added here therefore needs
            // an input only. It names no exit code and no message, so the defaults of FailureRow
            // are checked as well.
            ExpectBytes(r.folder.Read("jwc_temp.txt"), plain_model::Convert(r.folder.Read("temp.txt")));
          }};
}

// A row of a settings file that a person edited: a run that has a document
// to add to the list writes the file so, "{dir}" expanded.
FailureRow SettingsEdited(const char* variant, std::string before, std::string after) {
  // Only the text expected afterwards goes through Expand; the text before the run is written
  // exactly as given. A "{dir}" therefore belongs in the second text alone. In the rows below,
  // File1=/old.txt moves down to File2 and the run's own {dir}/doc.txt becomes File1. The whole
  // file is compared, so notes, foreign keys and other sections have to come back byte for byte.
  return {.situation = kSettingsEdited,
          .variant = variant,
          .setUp = [before](FailureRun& r) {
            WithSettingsToSave(r);
            WriteFile(r.Ini(), before);
          },
          .output = kSmallOutput,
          .check = [after](FailureRun& r) { EXPECT_EQ(ReadWholeFile(r.Ini()), r.Expand(after)); }};
}

// A row in which another program changes temp.txt once kem has it mapped
// (whileWriting: once kem writes its new output): kem is stopped in that
// moment, the shell command changes the file in the run's folder ("{config}"
// names the folder apart), and kem goes on.
FailureRow ChangedInput(const char* variant, const std::string& command, bool whileWriting = false) {
  // The commands differ in the trace they leave. With bs=1 seek=100000, dd overwrites the six
  // bytes 100000 to 100005, so the size stays and the time moves. With touch -r around it, size
  // and modification time are both what they were, and only the change time, which touch cannot
  // set, has moved on. In each of these rows the run has to end with code 1, the one message and
  // the old output.
  return {.situation = kInputChanged,
          .variant = variant,
          .setUp = LargeInputWithOldOutput,
          .exitCode = 1,
          .err = Exactly(kChanged),
          .output = "old output",
          .entries = kUsualEntries,
          .whileRunning = [command, whileWriting](FailureRun& r, const KemProcess& process) {
            const fs::path folder = r.folder.Path();
            // Waiting for a state of the process instead of a fixed time makes the change fall
            // into the same phase on slow and fast machines. The wait also ends when kem does;
            // bReached is then false and the && keeps StopKem from being called for a process that
            // has ended.
            const bool bReached = WaitWhileRunning(process, [&] {
              return whileWriting ? IsWritingOutput(process.pid, folder) : HasInputMapped(process.pid, folder);
            });
            // This has to be an EXPECT. An ASSERT would return from the lambda at once, the
            // SIGCONT at its end would not be sent, and the test would then wait for a kem that is
            // still stopped.
            EXPECT_TRUE(bReached && StopKem(process.pid)) << "kem ended before the change";
            // Proves that the change comes in time. Had kem already put its new output in place,
            // the change could no longer affect the run and the row would test nothing.
            EXPECT_EQ(r.folder.Read("jwc_temp.txt"), "old output") << "kem named its output before the change";
            // std::system returns only when the shell is done, so the change is complete before
            // kem goes on. Its result is compared with 0 because a tool that is not installed, or
            // a file system that cannot punch holes, would otherwise leave the input unchanged and
            // make the failure look like one of kem.
            EXPECT_EQ(std::system(r.Expand("cd {dir} && " + command).c_str()), 0) << command;
            kill(process.pid, SIGCONT);
          }};
}

// Starts a first run of kem in the row's folder, beside the row's own run:
// its standard streams go to files of their own.
KemProcess StartFirstRun(FailureRun& r) {
  // The tag is set on a copy. r.options stays as it was, so the second run, started from it while
  // the first is still alive, does not write to the same stream files.
  KemRunOptions first = r.options;
  first.streamsTag = "-first";
  return StartKem(r.folder.Path(), first);
}

// Two runs in one folder: the first, stopped while it reads temp.txt, holds
// it far longer than the second waits. The second leaves the old output as
// it is and says why; the first, let go on, writes the conversion.
void AnotherRunReadsForLongerThanTheWait() {
  // A row with a function in its runs field gets no FailureRun from the test and no set-up through
  // SetUpRun; it makes its own here and does its own checks.
  FailureRun r;
  LargeInputWithOldOutput(r);
  const std::string converted = LargeOutput();
  KemProcess first = StartFirstRun(r);
  // Once the input is mapped, the first run is in the middle of reading it. A stopped process
  // keeps its open files and the locks on them, so from here temp.txt stays held for as long as
  // the test likes, with no sleep to tune against the length of the second run's wait.
  const bool bReading = WaitWhileRunning(first, [&] { return HasInputMapped(first.pid, r.folder.Path()); });
  ASSERT_TRUE(bReading && StopKem(first.pid)) << "the first run ended before it was stopped";
  // RunKemIn comes back only when the second run has ended. The first is stopped during that whole
  // time, so the second cannot get the input by being patient and has to give up by itself.
  KemRunResult second = RunKemIn(r.folder.Path(), r.options);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.err, "Kem: temp.txt: " + kHeldByAnotherRun + "\n");
  // These two checks must come before the first run goes on. Afterwards it replaces the old output
  // with the right conversion, and an output wrongly written by the second run could no longer be
  // told from it.
  EXPECT_EQ(r.Output(), "old output") << "the second run replaced the output";
  EXPECT_EQ(r.folder.Entries(), kUsualEntries);
  kill(first.pid, SIGCONT);
  // The first run must not have suffered from the second: it still ends with code 0, and its
  // output is the complete conversion of the large input.
  KemRunResult done = WaitForKem(first);
  EXPECT_EQ(done.exitCode, 0) << done.err;
  ExpectBytes(r.Output(), converted);
}

// Two runs in one folder: the first has named its output and waits in the
// folder's flush (held there by the test, as a slow disk holds it). It no
// longer reads temp.txt and has let go of it, so the second converts at once
// instead of finding the input held.
void ARunThatNamedItsOutputLetsGoOfTheInput() {
  FailureRun r;
  LargeInputWithOldOutput(r);
  const std::string converted = LargeOutput();
  FlushWatch w;
  // One end goes to the watch in the test, the other to kem's process before it starts the
  // program. SOCK_CLOEXEC closes both in the started program, so kem runs with no descriptor it
  // would not have in ordinary use.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, w.ends), 0);
  // Two signals in opposite directions: reached tells the test that the first run has come to its
  // folder's flush, released lets that flush go on. The second is shared because a shared_future
  // can be copied, so the handler holds a copy of its own.
  std::promise<void> reached, released;
  std::shared_future<void> release = released.get_future().share();
  std::atomic<bool> bReached{false};
  const std::string folder = r.folder.Path().string();
  // The handler decides about each watched call: 0 lets the call go through, an error number makes
  // it fail, as the row of the failing folder flush does with EIO. While the handler waits, kem
  // stays inside its fsync, just as it would on a slow disk.
  w.watch = std::make_unique<SyscallWatch>(w.ends[0], [&, folder, release](const WatchedCall& call) {
    // Only the flush of the run's folder is held; the earlier flush of the new file passes. The
    // exchange lets the promise be fulfilled once: a second set_value on the same promise would
    // throw, should the folder be flushed again.
    if (call.nNumber == SYS_fsync && call.bFolder && call.file == folder && !bReached.exchange(true)) {
      reached.set_value();
      release.wait();
    }
    return 0;
  });
  // This runs in the new process before kem's program takes its place. If the watch cannot be
  // installed, _exit ends that process without running the exit handlers or flushing the buffers
  // it copied from the test, and the code 122 makes the check for 0 below fail.
  r.options.beforeExec = [hKem = w.ends[1]] {
    if (!InstallSyscallWatch({SYS_fsync}, hKem))
      _exit(122);
  };
  KemProcess first = StartFirstRun(r);
  // The first run has its own copy of the options by now. The second has to start without the
  // watch, since it must reach its end while the first is held.
  r.options.beforeExec = nullptr;
  // The minute bounds the wait only for a first run that does not get as far as the flush. In the
  // usual course the future is ready as soon as the handler is entered.
  const bool bFlushing = reached.get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  if (bFlushing) {
    KemRunResult second = RunKemIn(r.folder.Path(), r.options);
    // Both runs convert the same input, so the bytes alone cannot show which of them wrote the
    // output. The exit code 0 and the empty standard error are what show that the second run found
    // the input free.
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "");
    ExpectBytes(r.Output(), converted);
  }
  // The release and the wait for the first run come before the ASSERT on bFlushing, whatever
  // happened above. Leaving the function earlier would leave the handler waiting for a release
  // that does not come, and kem with it.
  released.set_value();
  KemRunResult done = WaitForKem(first);
  ASSERT_TRUE(bFlushing) << "the first run did not reach its folder's flush: " << done.err;
  EXPECT_EQ(done.exitCode, 0) << done.err;
  ExpectBytes(r.Output(), converted);
  EXPECT_EQ(r.folder.Entries(), kUsualEntries);
}

// The run's folder an overlay file system whose lower layer (in the folder
// apart) holds temp.txt, as a container's root holds its files; skipped
// where no overlay can be mounted.
void OverlayWithTheInputBelow(FailureRun& r) {
  // GTEST_SKIP returns from this function only. SetUpRun asks afterwards whether the test was
  // skipped, and so the row ends without starting kem.
  if (geteuid() != 0)
    GTEST_SKIP() << "mounting an overlay needs root";
  for (const char* name : {"lower", "upper", "work"})
    fs::create_directory(r.config.Path() / name);
  // The input is written into the lower layer before the mount and shows through it as temp.txt in
  // the run's folder. It has no copy in the upper layer, so what is done to the lower file later
  // concerns the very file kem reads.
  WriteFile(r.config.Path() / "lower" / "temp.txt", LargeInput());
  const std::string options = r.Expand("lowerdir={config}/lower,upperdir={config}/upper,workdir={config}/work");
  if (mount("overlay", r.folder.Path().c_str(), "overlay", 0, options.c_str()) != 0)
    GTEST_SKIP() << "no overlay file system can be mounted here";
  // Set directly after the mount succeeded, so that what follows cannot leave the folder mounted
  // with nothing registered to undo it. MNT_DETACH takes the mount away even if something still
  // uses it. The path is captured by value, so the undo does not depend on r.
  r.undo = [folder = r.folder.Path()] { umount2(folder.c_str(), MNT_DETACH); };
  // The old output and the settings folder are made after the mount and so land in the upper
  // layer. Made before it, they would be hidden beneath the mount and the run would find neither.
  r.folder.Write("jwc_temp.txt", "old output");
  fs::create_directory(r.folder.Path() / ".config");
}

FailureRow ChangedBeneathAnOverlay() {
  // The usual row of a changed input, with another set-up and a command that goes round the
  // overlay: it appends the eight bytes of "lg 999" and its line end to the lower file directly,
  // not through the mounted folder. The message, the exit code and the untouched old output are
  // expected as in the other rows.
  FailureRow row = ChangedInput("on an overlay file system, its file in the lower layer extended beneath the overlay: "
                                "seen by its size",
                                "printf 'lg 999\\r\\n' >> {config}/lower/temp.txt");
  row.setUp = OverlayWithTheInputBelow;
  return row;
}

// Puts the run on an X display of its own (Xvfb); false, with the row
// skipped, where none can be started.
bool OnAVirtualDisplay(FailureRun& r) {
  // The display is kept in the run's state, not in a local variable, so that it is still there
  // when kem starts, and so that a row can fetch it later with State<VirtualDisplay>() and end it
  // while kem runs.
  if (StartDisplay(r, r.MakeState<VirtualDisplay>()))
    return true;
  // GTEST_SKIP contains a return without a value, which a function returning bool cannot hold. The
  // lambda called on the spot takes that return; the skip is recorded for the test all the same.
  // It does not leave the caller, so a set-up must return by itself when this function gives
  // false.
  [] { GTEST_SKIP() << kNoXvfb; }();
  return false;
}

// A small input and an old output, on an X display of the row's own, with
// only nDescriptors file descriptors for the run.
void FewDescriptorsOnADisplay(FailureRun& r, rlim_t nDescriptors) {
  // The skip comes before the display is started, so no X server is brought up for a row that will
  // not run.
  if (kAddressSanitizer)
    GTEST_SKIP() << "the sanitizers' own run-time needs more descriptors than these";
  if (!OnAVirtualDisplay(r))
    return;
  // The limit is an option of the run and binds kem alone. The test and the X server keep their
  // own descriptors. An old output is laid down because the rows that use this expect it to be
  // still there after the refusal.
  r.options.openFileLimit = nDescriptors;
  r.folder.Write("temp.txt", kSmallInput);
  r.folder.Write("jwc_temp.txt", "old output");
}

// A row of a desktop's platform inherited with no display it can reach (the
// environment's entries given): the small input converts headless.
FailureRow UnreachablePlatform(const char* variant, std::vector<std::string> env) {
  // With an input present, the row shows more than a start that survives: the conversion has to be
  // carried out without windows, with the small output as its result and nothing left in the
  // folder that is not the run's own.
  return {.situation = kDesktopPlatform,
          .variant = variant,
          .setUp = [env](FailureRun& r) {
            for (const std::string& entry : env)
              r.SetEnv(entry);
            r.folder.Write("temp.txt", kSmallInput);
          },
          .output = kSmallOutput,
          .check = OnlyItsOwnFiles};
}

std::vector<FailureRow> FailureRows() {
  // One name of 4000 characters, far above the 255 bytes that Linux file systems generally allow
  // for a single name, so opening it fails in whatever folder the run is. Its row captures it by
  // copy, because the table is still in use after this function has returned.
  const std::string kLongName(4000, 'n');
  return {
      // temp.txt missing, a directory, unreadable, or held by another Kem run.
      {.situation = kInputUnreadable, .variant = "missing",
       .setUp = [](FailureRun& r) { r.folder.Write("jwc_temp.txt", "old"); },
       .err = Exactly(kNoInput), .output = "hd\r\n",
       .check = [](FailureRun& r) {
         // The output is expected to change while the settings are not: "old" gives way to the
         // single line "hd", as for an input without content, and the settings file is there after
         // the run.
         EXPECT_TRUE(fs::exists(r.Ini())) << "a run without input leaves the settings in place as well";
       }},
      {.situation = kInputUnreadable, .variant = "a directory",
       .setUp = [](FailureRun& r) {
         // A directory is a case apart from a missing file: Linux lets it be opened for reading,
         // and only the read itself fails. The run has to end like one without input either way.
         fs::create_directory(r.folder.Path() / "temp.txt");
         r.folder.Write("jwc_temp.txt", "old");
       },
       .err = Exactly(kNoInput), .output = "hd\r\n",
       .check = [](FailureRun& r) {
         EXPECT_TRUE(fs::exists(r.Ini())) << "a run without input leaves the settings in place as well";
       }},
      {.situation = kInputUnreadable, .variant = "no read rights",
       .setUp = [](FailureRun& r) {
         // The file has a group in it on purpose. If kem read it in spite of its rights, the group
         // would appear in the output and the row would fail; an empty file would give the same
         // "hd" in both cases.
         r.folder.Write("temp.txt", "lg 1\r\nx\r\n");
         // Mode 0 stops only a user without root's rights; root reads such a file all the same.
         // That is why the run is made as another user when the test itself runs as root.
         chmod((r.folder.Path() / "temp.txt").c_str(), 0);
         // Without rights the output goes nowhere either, so the folder stays writable.
         AsNobody(r, true);
       },
       .err = Exactly(kNoInput), .output = "hd\r\n"},
      {.situation = kInputUnreadable, .variant = "a link to nowhere",
       .setUp = [](FailureRun& r) {
         // The name exists in the folder but opening it fails as for a missing file. A look at the
         // folder's entries alone would take temp.txt to be there.
         fs::create_symlink("nowhere", r.folder.Path() / "temp.txt");
         AsNobody(r, true);
       },
       .err = Exactly(kNoInput), .output = "hd\r\n"},
      {.situation = kInputUnreadable, .variant = "locked by another program for longer than the wait",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", "lg 1\r\nx\r\n");
         // A lock kept in r.holder lasts for the whole run: the test gives it up only after kem
         // has ended. A lock that must go earlier belongs in the row's state instead, as in the
         // contrast that follows.
         r.holder = std::make_shared<LockHolder>(r.folder.Path() / "temp.txt");
       },
       .err = Exactly(kNoInput), .output = "hd\r\n"},
      {.situation = kInputUnreadable, .variant = "contrast: a lock let go within the wait: the input is converted",
       .setUp = [](FailureRun& r) {
         // The same lock as in the row before, released while kem waits for it. Together the two
         // rows enclose the length of the wait from both sides without naming a time.
         SmallInputWithOldOutput(r);
         r.MakeState<LockHolder>(r.folder.Path() / "temp.txt");
       },
       .output = kSmallOutput, .entries = kUsualEntries,
       .whileRunning = [](FailureRun& r, const KemProcess& process) {
         // kem waits for the lock once it has the file open; then the other lets go.
         EXPECT_TRUE(WaitWhileRunning(process, [&] { return HasOpen(process.pid, r.folder.Path() / "temp.txt"); }));
         // Releasing only after kem has the file open makes sure that kem meets the lock at all.
         // Released earlier, the row would be an ordinary conversion and pass without having
         // tested the wait.
         r.State<LockHolder>().Release();
       }},

      // temp.txt locked for more than 5 seconds by another run of Kem.
      {.situation = kInputHeldByAnotherRun, .variant = "a run that reads it longer than the wait: the output stays",
       .runs = AnotherRunReadsForLongerThanTheWait},
      {.situation = kInputHeldByAnotherRun,
       .variant = "contrast: a run that named its output and waits in the folder's flush has let go of the input",
       .runs = ARunThatNamedItsOutputLetsGoOfTheInput},

      // Reading temp.txt fails part way.
      {.situation = kInputFailsPartWay, .variant = "this process's memory from address 0",
       .setUp = [](FailureRun& r) {
         // "self" is resolved by the process that opens the link, so kem gets its own memory.
         // Opening succeeds, but nothing is mapped at address 0, so the very first read fails.
         // Nothing has been read by then, and the output is "hd" alone.
         fs::create_symlink("/proc/self/mem", r.folder.Path() / "temp.txt");
         AsNobody(r, true);
       },
       .err = Exactly("Kem: {dir}/temp.txt: " + kNoFile + "\n"), .output = "hd\r\n"},
      {.situation = kInputFailsPartWay,
       .variant = "a terminal whose other end goes away: the groups read so far in commit order",
       .setUp = [](FailureRun& r) {
         // kem reads what was typed, then the other end goes away and the
         // next read fails with an I/O error.
         Terminal& t = r.MakeState<Terminal>();
         // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test,
         // which would otherwise receive a hangup when its other end is closed.
         t.master = posix_openpt(O_RDWR | O_NOCTTY);
         ASSERT_GE(t.master, 0);
         // The slave side cannot be opened before grantpt and unlockpt have been called on the
         // master, so these calls keep this order. An ASSERT that fails here ends the set-up, and
         // SetUpRun then keeps kem from being started.
         ASSERT_EQ(grantpt(t.master), 0);
         ASSERT_EQ(unlockpt(t.master), 0);
         std::string slaveName = ptsname(t.master);
         // The test keeps the slave open as well, first to set its mode and later to ask how many
         // bytes still wait in it. The closing that kem has to notice is that of the master.
         t.slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
         ASSERT_GE(t.slave, 0);
         // kem must not inherit the other end, or it would never close.
         ASSERT_EQ(fcntl(t.master, F_SETFD, FD_CLOEXEC), 0);
         termios raw{};
         ASSERT_EQ(tcgetattr(t.slave, &raw), 0);
         // In its default mode a terminal turns each CR it receives into a newline and hands out
         // whole lines only. The CR LF line ends of the input would not reach kem as they were
         // typed.
         cfmakeraw(&raw);  // the bytes as they are, no line editing
         ASSERT_EQ(tcsetattr(t.slave, TCSANOW, &raw), 0);
         // The keys come as 2, 1, 3, so that the order of the output tells what was done with
         // them. Sorted output would begin with "lg 1"; the expected text has "lg 2" first, as
         // typed, and nothing of "lg 3", whose group was still open when reading failed.
         const std::string typed = "lg 2\r\nx 1\r\nlg 1\r\nx 2\r\nlg 3\r\nx 3\r\n";
         ASSERT_EQ(write(t.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
         fs::create_symlink(slaveName, r.folder.Path() / "temp.txt");
       },
       .err = Exactly("Kem: {dir}/temp.txt: " + kNoFile + "\n"),
       // The groups committed before the failure, unordered; the one being
       // filled ("lg 3") is not among them.
       .output = "hd\r\nlg 2\r\nx 1\r\nlg 1\r\nx 2\r\nlg 2\r\n",
       .whileRunning = [](FailureRun& r, const KemProcess& process) {
         // Once kem has taken every byte, the terminal's other end closes.
         Terminal& t = r.State<Terminal>();
         // Starts at 1 so that the loop asks at least once. 2000 turns of 5 ms bound the wait to
         // about 10 seconds, and the loop also ends when kem has ended, so that a run that does
         // not read cannot hang the test.
         int waiting = 1;
         for (int i = 0; i < 2000 && waiting > 0 && IsRunning(process); ++i) {
           std::this_thread::sleep_for(std::chrono::milliseconds(5));
           ASSERT_EQ(ioctl(t.slave, FIONREAD, &waiting), 0);
         }
         // No bytes waiting means only that kem has taken them, not that it has worked through
         // them. The pause gives it time to do so and to come to its next read, the one that is
         // meant to fail.
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
         // The exchange leaves -1 in the state, which so no longer holds the number of a closed
         // descriptor that some other file may get next.
         close(std::exchange(t.master, -1));
       }},

      // Another program changes temp.txt while Kem reads it or writes jwc_temp.txt.
      ChangedInput("rewritten in place, the size kept (dd conv=notrunc)",
                   "printf 'lg 999' | dd of=temp.txt bs=1 seek=100000 conv=notrunc status=none"),
      ChangedInput("rewritten in place, its old time set back (touch -r)",
                   "touch -r temp.txt {config}/time && "
                   "printf 'lg 999' | dd of=temp.txt bs=1 seek=100000 conv=notrunc status=none && "
                   "touch -r {config}/time temp.txt"),
      ChangedInput("cut short and written again (cat other.txt > temp.txt)",
                   "printf 'lg 1\\r\\nother\\r\\n' > {config}/other.txt && cat {config}/other.txt > temp.txt"),
      ChangedInput("a hole punched (fallocate -p)", "fallocate -p -o 1048576 -l 1048576 temp.txt"),
      ChangedInput("cut short while the output is written", "truncate -s 1000000 temp.txt", true),
      ChangedInput("rewritten in place while the output is written",
                   "printf 'lg 999' | dd of=temp.txt bs=1 seek=30000000 conv=notrunc status=none", true),
      ChangedBeneathAnOverlay(),
      {.situation = kInputChanged,
       .variant = "contrast: another file renamed over temp.txt: the input as it was read is converted",
       .setUp = LargeInputWithOldOutput, .entries = kUsualEntries,
       .check = [](FailureRun& r) { ExpectBytes(r.Output(), LargeOutput()); },
       .whileRunning = [](FailureRun& r, const KemProcess& process) {
         // The rename changes which file the name leads to, not the file itself. kem has the first
         // file mapped and keeps it, so unlike in the rows above there is nothing to complain
         // about, and the result has to be the conversion of the large input and not of "next".
         const bool bReached = WaitWhileRunning(process, [&] { return HasInputMapped(process.pid, r.folder.Path()); });
         EXPECT_TRUE(bReached && StopKem(process.pid)) << "kem ended before the change";
         EXPECT_EQ(std::system(r.Expand("printf 'lg 1\\r\\nnext\\r\\n' > {dir}/next.txt && "
                                        "mv {dir}/next.txt {dir}/temp.txt").c_str()), 0);
         kill(process.pid, SIGCONT);
       }},

      // temp.txt of 512 GiB or more.
      {.situation = kInputTooLarge, .variant = "a sparse file of 600 GB",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", "");
         // truncate lengthens the empty file without writing anything, so it takes up next to no
         // disk space. 600 shifted by 30 is 644245094400 bytes, above the bound of 512 GiB. The
         // cast has to come before the shift, because the result does not fit an int.
         ASSERT_EQ(truncate((r.folder.Path() / "temp.txt").c_str(), off_t(600) << 30), 0);
         r.folder.Write("jwc_temp.txt", "old output");
         fs::create_directory(r.folder.Path() / ".config");
       },
       .exitCode = 1, .err = Exactly("Kem: {dir}/temp.txt: ファイルが大きすぎます\n"), .output = "old output",
       .entries = kUsualEntries},

      // temp.txt is a FIFO.
      {.situation = kInputFifo, .variant = "without a writer: an empty input",
       .setUp = [](FailureRun& r) { ASSERT_EQ(mkfifo((r.folder.Path() / "temp.txt").c_str(), 0666), 0); },
       .output = "hd\r\n"},
      {.situation = kInputFifo, .variant = "a writer that delivers slowly",
       .setUp = [](FailureRun& r) {
         fs::path fifo = r.folder.Path() / "temp.txt";
         int ready[2];
         ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
         // This pipe only carries the news that the writer is ready. Without it kem might start
         // before anyone has opened the FIFO for writing and take it for an empty input, which is
         // the row before this one.
         ASSERT_EQ(pipe(ready), 0);
         // fork returns in both processes, and each stores its own result: the child sees 0 and
         // becomes the writer, the test keeps the child's number in the row's state, where the
         // check finds it to wait for it.
         pid_t& writer = r.MakeState<pid_t>(fork());
         if (writer == 0) {
           // Connected before kem starts; the rest of the input comes later.
           int fd = open(fifo.c_str(), O_RDWR);
           // The first eight bytes end in the middle of a line, after "x ". The "1" that completes
           // it comes 300 ms later with the other fourteen bytes, so kem must neither take a pause
           // for the end of the input nor a piece of a line for a whole one.
           bool bOk = fd >= 0 && write(fd, "lg 2\r\nx ", 8) == 8 && write(ready[1], "!", 1) == 1;
           std::this_thread::sleep_for(std::chrono::milliseconds(300));
           bOk = bOk && write(fd, "1\r\nlg 1\r\nx 2\r\n", 14) == 14;
           // The child is a copy of the test program. _exit ends it without running the test
           // framework's clean-up or writing out buffered output a second time.
           _exit(bOk ? 0 : 1);
         }
         char c = 0;
         // The test gives up its own writing end before it reads. If the child died early, the
         // read then returns 0 and the ASSERT reports it; with this end still open, the read would
         // wait for ever.
         close(ready[1]);
         bool bReady = read(ready[0], &c, 1) == 1;
         close(ready[0]);
         ASSERT_TRUE(bReady) << "the writer did not start";
       },
       .output = kSmallOutput,
       .check = [](FailureRun& r) {
         // Waiting also clears the ended child away. A status of 0 means it left by itself with
         // code 0, so both parts were written in full, and a wrong output cannot be blamed on the
         // writer. The -1 stays if waitpid fails.
         int status = -1;
         waitpid(r.State<pid_t>(), &status, 0);
         EXPECT_EQ(status, 0);
       }},

      // jwc_temp.txt cannot be created.
      {.situation = kOutputNotCreated, .variant = "a directory in the way",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", "x\r\n");
         // A file cannot be renamed over a directory, so the new output cannot take its name. The
         // list of entries shows that the attempt leaves no temporary file behind.
         fs::create_directory(r.folder.Path() / "jwc_temp.txt");
       },
       .exitCode = 1, .err = OneLineFrom("jwc_temp.txt: "), .entries = kUsualEntries},
      {.situation = kOutputNotCreated, .variant = "an old output the user may not write",
       .setUp = [](FailureRun& r) {
         // Mode 0444 is what stops this run, which is why it must not be made with root's rights:
         // root gets past the mode, as the contrast after this row shows.
         SmallInputWithOldOutput(r, 0444);
         AsNobody(r, false);
       },
       .exitCode = 1, .err = OneLineFrom("jwc_temp.txt: "), .output = "old output", .entries = kUsualEntries},
      {.situation = kOutputNotCreated,
       .variant = "contrast: root may replace a read-only old output, which stays read-only",
       .setUp = [](FailureRun& r) {
         if (geteuid() != 0)
           GTEST_SKIP() << "needs root";
         // The contrast differs from the row before in the user alone. The mode is checked
         // afterwards because the output is a new file that takes the old one's place: 0444 has to
         // be carried over to it or a protection the user chose would be lost.
         SmallInputWithOldOutput(r, 0444);
       },
       .output = kSmallOutput,
       .check = [](FailureRun& r) { EXPECT_EQ(ModeOf(r.folder.Path() / "jwc_temp.txt"), 0444u); }},
      {.situation = kOutputNotCreated, .variant = "an append-only folder holding an old output",
       .setUp = [](FailureRun& r) {
         SmallInputWithOldOutput(r);
         fs::create_directory(r.folder.Path() / ".config");
         // In an append-only folder new names can be made, but none can be removed or replaced.
         // The input, the old output and the settings folder are therefore made first, and the old
         // output is what the run cannot get past.
         if (!SetFolderFlag(r.folder.Path(), FS_APPEND_FL, true))
           GTEST_SKIP() << kNoAppendOnly;
         // The flag has to be cleared again, or the temporary folder could not be emptied and
         // deleted. The lambda refers to r itself, so it must be run while the run still exists.
         r.undo = [&r] { SetFolderFlag(r.folder.Path(), FS_APPEND_FL, false); };
       },
       .exitCode = 1, .err = OneLineFrom("jwc_temp.txt: "), .output = "old output", .entries = kUsualEntries},
      {.situation = kOutputNotCreated, .variant = "contrast: an append-only folder without an old output",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         fs::create_directory(r.folder.Path() / ".config");
         // The same flag without an old output. A file with a temporary name could be neither
         // renamed nor removed here, so the row passes only if the output gets its final name
         // directly and no other entry was made on the way.
         if (!SetFolderFlag(r.folder.Path(), FS_APPEND_FL, true))
           GTEST_SKIP() << kNoAppendOnly;
         r.undo = [&r] { SetFolderFlag(r.folder.Path(), FS_APPEND_FL, false); };
       },
       .output = kSmallOutput, .entries = kUsualEntries},
      {.situation = kOutputNotCreated, .variant = "an immutable folder holding an old output",
       .setUp = [](FailureRun& r) {
         SmallInputWithOldOutput(r);
         fs::create_directory(r.folder.Path() / ".config");
         // Stricter than append-only: an immutable folder takes no new name either. The flag comes
         // last, after everything the run needs to find has been made.
         if (!SetFolderFlag(r.folder.Path(), FS_IMMUTABLE_FL, true))
           GTEST_SKIP() << "the immutable flag needs root and a file system that has it";
         r.undo = [&r] { SetFolderFlag(r.folder.Path(), FS_IMMUTABLE_FL, false); };
       },
       .exitCode = 1, .err = OneLineFrom("jwc_temp.txt: "), .output = "old output", .entries = kUsualEntries},

      // A FIFO, a socket or a device (also through a link) where jwc_temp.txt should be.
      {.situation = kOutputNotRegular, .variant = "a FIFO",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         // Opening a FIFO for writing waits until there is a reader, and here none comes. kem has
         // to see what kind of file it is and refuse it, and must not replace it: the check looks
         // for the FIFO itself.
         ASSERT_EQ(mkfifo((r.folder.Path() / "jwc_temp.txt").c_str(), 0666), 0);
       },
       .exitCode = 1, .err = OneLineFrom("jwc_temp.txt: " + kNotARegularFile), .entries = kUsualEntries,
       .check = [](FailureRun& r) { EXPECT_TRUE(fs::is_fifo(r.folder.Path() / "jwc_temp.txt")); }},
      {.situation = kOutputNotRegular, .variant = "a socket",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = (r.folder.Path() / "jwc_temp.txt").string();
         // The path must be shorter than the array, not equal to it, so that one of the zeros the
         // address was filled with stays behind the copied path and ends it. A temporary folder
         // with a very long path fails here and not in bind.
         ASSERT_LT(path.size(), sizeof address.sun_path);
         path.copy(address.sun_path, path.size());
         int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         // bind has made the entry in the folder, and closing the socket does not take it away.
         // What kem finds is a socket that nobody listens on.
         close(fd);
       },
       .exitCode = 1, .err = OneLineFrom("jwc_temp.txt: " + kNotARegularFile), .entries = kUsualEntries,
       .check = [](FailureRun& r) { EXPECT_TRUE(fs::is_socket(r.folder.Path() / "jwc_temp.txt")); }},
      {.situation = kOutputNotRegular, .variant = "a link to a device",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         // Writing into this device would succeed and the output would be gone without a word, so
         // the row asks for a refusal instead of a success.
         fs::create_symlink("/dev/null", r.folder.Path() / "jwc_temp.txt");
       },
       .exitCode = 1, .err = OneLineFrom("jwc_temp.txt: " + kNotARegularFile), .entries = kUsualEntries},

      // jwc_temp.txt is a symbolic link planted by another user in a sticky folder.
      {.situation = kOutputPlantedLink, .variant = "a link to a file of a third user in a folder everyone may write",
       .setUp = [](FailureRun& r) {
         if (geteuid() != 0)
           GTEST_SKIP() << "giving a link another owner needs root";
         r.folder.Write("temp.txt", kSmallInput);
         r.folder.Write("victim.txt", "precious");
         chown((r.folder.Path() / "victim.txt").c_str(), kNobody, kNobody);
         fs::create_symlink(r.folder.Path() / "victim.txt", r.folder.Path() / "jwc_temp.txt");
         // lchown changes the owner of the link itself; chown would follow it and give victim.txt
         // away instead. The link needs an owner who is neither root nor kNobody for it to count
         // as planted by somebody else.
         ASSERT_EQ(lchown((r.folder.Path() / "jwc_temp.txt").c_str(), kNobody - 1, kNobody - 1), 0);
         AsNobody(r, false);
         // Everyone may make entries in such a folder, but the sticky bit lets only their owners,
         // or the folder's, remove them, as in /tmp. It is set after AsNobody, and as
         // fs::permissions replaces the whole mode by default, this is the mode the run meets.
         fs::permissions(r.folder.Path(), fs::perms::all | fs::perms::sticky_bit);
       },
       .exitCode = 1, .err = OneLineFrom("jwc_temp.txt: Operation not permitted"),
       .entries = std::vector<std::string>{".config", "jwc_temp.txt", "temp.txt", "victim.txt"},
       .check = [](FailureRun& r) {
         // Two things could go wrong and are checked apart: the file behind the link could be
         // overwritten, or the link could be replaced by a file. Neither may happen to an entry
         // that another user put there.
         EXPECT_EQ(r.folder.Read("victim.txt"), "precious");
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(r.folder.Path() / "jwc_temp.txt")));
       }},
      {.situation = kOutputPlantedLink,
       .variant = "contrast: a link of the user's own: its target is replaced in its own folder, the link stays",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         fs::create_directory(r.folder.Path() / "elsewhere");
         r.folder.Write("elsewhere/out.txt", "old output");
         // An unusual mode, so that the check can tell a mode that was carried over from one that
         // a newly made file happens to get.
         chmod((r.folder.Path() / "elsewhere/out.txt").c_str(), 0640);
         fs::create_symlink("elsewhere/out.txt", r.folder.Path() / "jwc_temp.txt");
       },
       .output = kSmallOutput, .entries = std::vector<std::string>{".config", "elsewhere", "jwc_temp.txt", "temp.txt"},
       .check = [](FailureRun& r) {
         // The text of the link is compared, not only that there is a link: it was relative, and
         // has to stay "elsewhere/out.txt" and not become a full path.
         EXPECT_EQ(fs::read_symlink(r.folder.Path() / "jwc_temp.txt"), "elsewhere/out.txt");
         EXPECT_EQ(r.folder.Read("elsewhere/out.txt"), kSmallOutput);
         EXPECT_EQ(ModeOf(r.folder.Path() / "elsewhere/out.txt"), 0640u);
         std::vector<std::string> there;
         // The list of entries the row names covers the run's folder only. The folder of the
         // link's target is where a temporary file would lie, since a rename has to stay within
         // one file system, so it is listed here as well.
         for (const auto& entry : fs::directory_iterator(r.folder.Path() / "elsewhere"))
           there.push_back(entry.path().filename().string());
         EXPECT_EQ(there, std::vector<std::string>{"out.txt"});
       }},
      {.situation = kOutputPlantedLink,
       .variant = "contrast: a link of the user's own to a missing file: the file is created",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         fs::create_directory(r.folder.Path() / "elsewhere");
         // The link leads to a name that does not exist yet in a folder that does. For the output
         // this is a wish to have the file made there; for the settings file a link to nowhere is
         // refused in a row further down.
         fs::create_symlink("elsewhere/new.txt", r.folder.Path() / "jwc_temp.txt");
       },
       .output = kSmallOutput,
       .check = [](FailureRun& r) {
         EXPECT_TRUE(fs::is_symlink(fs::symlink_status(r.folder.Path() / "jwc_temp.txt")));
         EXPECT_EQ(r.folder.Read("elsewhere/new.txt"), kSmallOutput);
       }},

      // jwc_temp.txt cannot be written or completed.
      {.situation = kOutputNotCompleted, .variant = "a full disk",
       .setUp = [](FailureRun& r) {
         // A file system of 64 KiB of its own: the input fits, its output does not.
         if (mount("tmpfs", r.folder.Path().c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
           GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
         // The mount lies over the run's folder, so the input and the old output have to be
         // written after it, onto the small disk. The undo comes straight after the mount, so that
         // an error in between cannot leave it mounted.
         r.undo = [&r] { umount2(r.folder.Path().c_str(), MNT_DETACH); };
         std::string input;
         // A group takes 23 or 24 bytes, and the loop stops just past 36864 of them. In pages of 4
         // KiB the input and the old output then take some 44 KiB of the 64, which leaves about 20
         // KiB for the new output while the old one must still be kept beside it.
         while (input.size() < 36 * 1024)
           input += "lg " + std::to_string(input.size() % 11) + "\r\n0 0 10 10 20 20\r\n";
         r.folder.Write("temp.txt", input);
         r.folder.Write("jwc_temp.txt", "old output");
         r.options.configHome = r.config.Path().string();  // the small disk is for the output
       },
       .exitCode = 1, .err = OneLineFrom("{dir}/jwc_temp.txt: "), .output = "old output",
       .entries = std::vector<std::string>{"jwc_temp.txt", "temp.txt"}},
      {.situation = kOutputNotCompleted, .variant = "the file size limit",
       .setUp = [](FailureRun& r) {
         std::string input;
         // 2000 groups of 23 bytes make 46000 bytes, far above the limit of 4096 set below. A
         // write beyond such a limit brings the signal SIGXFSZ, which ends a process that does
         // nothing about it; the row wants an exit code of 1 and a message instead. The input is
         // written by the test, to which the limit does not apply.
         for (int i = 0; i < 2000; ++i)
           input += "lg " + std::to_string(i % 7) + "\r\n0 0 10 10 20 20\r\n";
         r.folder.Write("temp.txt", input);
         r.folder.Write("jwc_temp.txt", "old output");
         r.options.fileSizeLimit = 4096;
       },
       .exitCode = 1, .err = OneLineFrom("{dir}/jwc_temp.txt: "), .output = "old output", .entries = kUsualEntries},
      {.situation = kOutputNotCompleted, .variant = "the flush to disk fails",
       .setUp = [](FailureRun& r) {
         SmallInputWithOldOutput(r);
         // Here fsync fails for whatever kem calls it on, so the flush of the new file's data is
         // the first to be hit and the old output must stay. A process that could not install the
         // fault ends with 122, which the row does not take for the expected 1.
         r.options.beforeExec = [] {
           if (!FailSyscall(SYS_fsync, EIO))
             _exit(122);
         };
       },
       .exitCode = 1, .err = OneLineFrom("{dir}/jwc_temp.txt: "), .output = "old output", .entries = kUsualEntries},

      // Writing the folder to disk fails after the new jwc_temp.txt took its name.
      {.situation = kFolderNotFlushed, .variant = "the folder's flush fails, and it alone: the new file is in place",
       .setUp = [](FailureRun& r) {
         SmallInputWithOldOutput(r);
         // The watch is kept in the run's state because it has to answer for as long as kem runs,
         // and because the check afterwards reads the calls it recorded.
         FlushWatch& w = r.MakeState<FlushWatch>();
         ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, w.ends), 0);
         const std::string folder = r.folder.Path().string();
         // Only the flush of the run's folder gets the error. Calls on anything else, the new file
         // among them, go through, so the new output is complete and named before the one failure
         // comes. That is why the row expects the new bytes together with exit code 1.
         w.watch = std::make_unique<SyscallWatch>(w.ends[0], [folder](const WatchedCall& call) {
           return call.nNumber == SYS_fsync && call.bFolder && call.file == folder ? EIO : 0;
         });
         r.options.beforeExec = [hKem = w.ends[1]] {
           // linkat and renameat are watched only to be recorded; the handler lets them pass.
           // Without them the check could not tell whether the file was flushed before or after it
           // got its name.
           if (!InstallSyscallWatch({SYS_fsync, SYS_linkat, SYS_renameat}, hKem))
             _exit(122);
         };
       },
       .exitCode = 1,
       .err = Exactly("Kem: {dir}/jwc_temp.txt: 新しいファイルに置き換えましたが、フォルダをディスクに書き込めません "
                      "(Input/output error)\n"),
       .output = kSmallOutput, .entries = kUsualEntries,
       .check = [](FailureRun& r) {
         // The file's flush, its name, then the folder's flush.
         SyscallWatch& watch = *r.State<FlushWatch>().watch;
         // The list of calls is complete only once the watch has seen its process end, so this has
         // to come before Calls().
         watch.WaitForEnd();
         const std::vector<std::string> calls = watch.Calls();
         const auto failed = std::find(calls.begin(), calls.end(), "fsync(folder) failed");
         // Three calls must stand before the failed one, or the range taken from the list below
         // would begin before its start. An ASSERT, as failed may also be the end of the list.
         ASSERT_TRUE(failed != calls.end() && failed - calls.begin() >= 3) << ::testing::PrintToString(calls);
         // The order that keeps an output whole: the data reach the disk, linkat gives the file a
         // name, renameat puts it in the old output's place, and only then is the folder flushed.
         // With the rename before the first flush, a power cut could leave the final name on a
         // file without its content.
         EXPECT_EQ(std::vector<std::string>(failed - 3, failed + 1),
                   (std::vector<std::string>{"fsync(file)", "linkat", "renameat", "fsync(folder) failed"}));
       }},

      // SIGTERM, SIGINT, SIGHUP, SIGQUIT while jwc_temp.txt is written.
      {.situation = kSignal, .variant = "SIGTERM", .setUp = LargeInputWithOldOutput, .signal = SIGTERM},
      {.situation = kSignal, .variant = "SIGINT", .setUp = LargeInputWithOldOutput, .signal = SIGINT},
      {.situation = kSignal, .variant = "SIGHUP", .setUp = LargeInputWithOldOutput, .signal = SIGHUP},
      {.situation = kSignal, .variant = "SIGQUIT", .setUp = LargeInputWithOldOutput, .signal = SIGQUIT},
      {.situation = kSignal, .variant = "SIGTERM on a file system without unnamed files",
       .setUp = [](FailureRun& r) {
         // Without unnamed files the new output has a name in the folder while it is being
         // written. A run that is ended then has something to leave behind, which the row before
         // it does not test.
         r.options.beforeExec = NoUnnamedFiles;
         LargeInputWithOldOutput(r);
       },
       .signal = SIGTERM},

      // SIGBUS sent to Kem by another process.
      {.situation = kBusErrorSent, .variant = "ignored when Kem starts, sent while the input is mapped: ignored",
       .setUp = [](FailureRun& r) {
         LargeInputWithOldOutput(r);
         // An ignored signal stays ignored when a process starts another program, so this setting
         // reaches kem although it is made before kem's own code runs. A handler function would be
         // reset to the default at that moment.
         r.options.beforeExec = [] { signal(SIGBUS, SIG_IGN); };
         // The address sanitizer takes SIGBUS for its own reports unless told not to.
         if (kAddressSanitizer)
           r.SetEnv("ASAN_OPTIONS=handle_sigbus=0");
       },
       .entries = kUsualEntries, .check = [](FailureRun& r) { ExpectBytes(r.Output(), LargeOutput()); },
       .whileRunning = [](FailureRun& r, const KemProcess& process) {
         if (WaitWhileRunning(process, [&] { return HasInputMapped(process.pid, r.folder.Path()); })) {
           // Signals of this kind do not queue: two sent in quick succession may arrive as one.
           // The 20 ms let one arrive before the next is sent, so the run has to bear it
           // repeatedly and still write the complete output.
           for (int i = 0; i < 3; ++i) {
             kill(process.pid, SIGBUS);
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
           }
         }
       }},

      // SIGKILL, or a power cut.
      {.situation = kKillOrPowerCut, .variant = "SIGKILL", .setUp = LargeInputWithOldOutput, .signal = SIGKILL},
      {.situation = kKillOrPowerCut,
       .variant = "SIGKILL on a file system without unnamed files: the next run cleans up",
       .setUp = [](FailureRun& r) {
         // SIGKILL cannot be caught, so the ended run has no chance to remove its temporary file.
         // With unnamed files there would be nothing to remove, and the next run nothing to clean
         // up.
         r.options.beforeExec = NoUnnamedFiles;
         LargeInputWithOldOutput(r);
       },
       .check = [](FailureRun& r) {
         // A whole second run in the same folder, under the same options. This happens once for
         // each delay, so it meets leftovers of different moments, and also the case that the
         // first run was already done.
         EXPECT_EQ(RunKemIn(r.folder.Path(), r.options).exitCode, 0);
         EXPECT_EQ(r.folder.Entries(), kUsualEntries);
         // Compared with == inside EXPECT_TRUE so that a difference does not print two texts of
         // many megabytes into the report.
         EXPECT_TRUE(r.folder.Read("jwc_temp.txt") == LargeOutput());
       },
       .signal = SIGKILL},
      {.situation = kKillOrPowerCut, .variant = "the temporary file of a run killed earlier is removed",
       .setUp = [](FailureRun& r) {
         SmallInputWithOldOutput(r);
         r.folder.Write("left", "the complete output of a killed run");
         // The file is made under a plain name and then turned into what a killed run leaves. The
         // row's list of entries has neither name in it, so the file has to be gone after the run.
         LeaveAsAKilledRun(r.folder.Path() / "left");
       },
       .output = kSmallOutput, .entries = kUsualEntries},
      {.situation = kKillOrPowerCut,
       .variant = "the write-only temporary file of a run killed earlier (an output of mode 0200) is removed",
       .setUp = [](FailureRun& r) {
         // Mode 0200 lets the owner write the file but not read it, and the new output takes its
         // mode from the old one. A leftover of such a run cannot be opened for reading either, so
         // the cleaning up must not depend on that. The run is made without root's rights because
         // root could read it all the same.
         SmallInputWithOldOutput(r, 0200);
         AsNobody(r, true);
         // Files the test writes as root belong to root. The old output and the leftover have to
         // belong to the user kem runs as, or another rule than the one tested here would decide
         // about them.
         GiveToNobody(r.folder.Path() / "jwc_temp.txt");
         r.folder.Write("left", "the complete output of a killed run");
         chmod((r.folder.Path() / "left").c_str(), 0200);
         GiveToNobody(r.folder.Path() / "left");
         LeaveAsAKilledRun(r.folder.Path() / "left");
       },
       .output = kSmallOutput, .entries = std::vector<std::string>{"jwc_temp.txt", "temp.txt"}},

      // A file beside jwc_temp.txt, or beside the file its link leads to, named like a temporary one.
      {.situation = kLookalikeNames, .variant = "a copying program writing its temporary file .jwc_temp.txt.XXXXXX",
       .setUp = [](FailureRun& r) {
         SmallInputWithOldOutput(r);
         // The other program is in the middle of writing: it has its file open before kem starts
         // and writes the second part only when the check calls Finish. Had kem removed the name
         // in between, the check would find no file with both parts.
         r.MakeState<ForeignWriter>(r.folder.Path() / ".jwc_temp.txt.Ab3dE9");
       },
       .output = kSmallOutput,
       .entries = std::vector<std::string>{".config", ".jwc_temp.txt.Ab3dE9", "jwc_temp.txt", "temp.txt"},
       .check = [](FailureRun& r) {
         EXPECT_EQ(r.State<ForeignWriter>().Finish(), 0) << "the copying program lost its file";
         EXPECT_EQ(r.folder.Read(".jwc_temp.txt.Ab3dE9"), "first part second part");
       }},
      {.situation = kLookalikeNames, .variant = "a backup a person named .jwc_temp.txt.backup",
       .setUp = [](FailureRun& r) {
         SmallInputWithOldOutput(r);
         // "backup" has six characters, as many as the random part in names such as
         // .jwc_temp.txt.Ab3dE9. The shape of the name alone therefore does not mark a file as a
         // leftover, and kem must not delete by it.
         r.folder.Write(".jwc_temp.txt.backup", "precious");
       },
       .output = kSmallOutput,
       .entries = std::vector<std::string>{".config", ".jwc_temp.txt.backup", "jwc_temp.txt", "temp.txt"},
       .check = [](FailureRun& r) { EXPECT_EQ(r.folder.Read(".jwc_temp.txt.backup"), "precious"); }},
      {.situation = kLookalikeNames,
       .variant = "through a link to ../shared/report.doc: .report.doc.draft1 beside it stays",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         WriteFile(r.config.Path() / "report.doc", "old report");
         WriteFile(r.config.Path() / ".report.doc.draft1", "a draft");
         // The folder apart lies beside the run's folder, so "../", its name and the file lead
         // there. Temporary files for this output belong beside report.doc, where
         // .report.doc.draft1 again has six characters after its last dot and must survive.
         fs::create_symlink(fs::path("..") / r.config.Path().filename() / "report.doc", r.folder.Path() / "jwc_temp.txt");
       },
       .check = [](FailureRun& r) {
         EXPECT_EQ(ReadWholeFile(r.config.Path() / "report.doc"), kSmallOutput);
         EXPECT_EQ(ReadWholeFile(r.config.Path() / ".report.doc.draft1"), "a draft");
       }},

      // Memory runs out (while reading, ordering or writing).
      {.situation = kOutOfMemory, .variant = "contrast: a small input under the same limit converts",
       .setUp = [](FailureRun& r) {
         // The limit is met while reading and ordering, not while starting.
         if (kAddressSanitizer)
           GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
         r.folder.Write("temp.txt", kSmallInput);
         // 200 shifted by 20 is 200 MiB. With this contrast, a failure in the next row can be put
         // down to the size of its input and not to a program that cannot start under the limit at
         // all.
         r.options.addressSpaceLimit = 200u << 20;
       },
       .output = kSmallOutput},
      {.situation = kOutOfMemory, .variant = "an address-space limit that the records of the groups do not fit under",
       .setUp = [](FailureRun& r) {
         if (kAddressSanitizer)
           GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
         std::string input;
         // Enough groups that their records do not fit under the limit
         // beside the mapped input.
         for (int i = 0; i < 4000000; ++i)
           input += "lg " + std::to_string(i % 977) + "\r\n0 0 10 10 20 20\r\n";
         r.folder.Write("temp.txt", input);
         r.folder.Write("jwc_temp.txt", "old output");
         r.options.addressSpaceLimit = 200u << 20;
       },
       .exitCode = 1, .err = Exactly(kNoMemory), .output = "old output", .entries = kUsualEntries},

      // The folder cannot be written.
      {.situation = kFolderNotWritable, .variant = "no write rights",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", "lg 1\r\nx\r\n");
         r.folder.Write("jwc_temp.txt", "old output");
         // Settings in a folder of their own that stays writable.
         GiveToNobody(r.config.Path());
         r.options.configHome = r.config.Path().string();
         // Reading and entering stay allowed, writing does not, for the owner as well. The files
         // have to be written before this. The input can so still be read, and it is the missing
         // place for a new file that ends the run. Root would not be held back, hence the
         // unprivileged run.
         fs::permissions(r.folder.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
         r.options.unprivileged = true;
       },
       .exitCode = 1, .err = OneLineFrom("jwc_temp.txt: "), .output = "old output",
       .entries = std::vector<std::string>{"jwc_temp.txt", "temp.txt"}},

      // The settings file cannot be read, is no regular file, is larger than
      // 1 MiB, or has a line that is no setting.
      {.situation = kSettingsNotRead, .variant = "bytes of no text at all",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         AsNobody(r, true);
         // A section header that never closes, then bytes of no text at all.
         WriteFile(r.Ini(), std::string("[Recent File List\n\x89\x00\xff=\n", 23) + std::string(3000, '\x9c'));
       },
       .err = Exactly(kNotRead), .output = kSmallOutput,
       .check = [](FailureRun& r) {
         // The bytes must be exactly those from before. A kem that wrote its own list over a file
         // it could not understand would destroy whatever the user had there.
         EXPECT_EQ(ReadWholeFile(r.Ini()),
                   std::string("[Recent File List\n\x89\x00\xff=\n", 23) + std::string(3000, '\x9c'));
       }},
      {.situation = kSettingsNotRead, .variant = "no read rights",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         AsNobody(r, true);
         WriteFile(r.Ini(), "[Settings]\nPreviewPages=2\n");
         chmod(r.Ini().c_str(), 0);
       },
       .err = Exactly(kNotRead), .output = kSmallOutput,
       .check = [](FailureRun& r) {
         // The rights are given back only so that the test can read the file itself when it does
         // not run as root.
         chmod(r.Ini().c_str(), 0600);
         EXPECT_EQ(ReadWholeFile(r.Ini()), "[Settings]\nPreviewPages=2\n");
       }},
      {.situation = kSettingsNotRead, .variant = "a folder in its place",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         AsNobody(r, true);
         fs::create_directory(r.Ini());
       },
       .err = Exactly(kNotRead), .output = kSmallOutput,
       .check = [](FailureRun& r) { EXPECT_TRUE(fs::is_directory(r.Ini())); }},
      {.situation = kSettingsNotRead, .variant = "a FIFO, not opened for waiting",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         // Opening a FIFO for reading normally waits for a writer, and none comes here. The run
         // can end only if kem does not open it in that way, and then treats it like any file it
         // cannot use.
         ASSERT_EQ(mkfifo(r.Ini().c_str(), 0600), 0);
       },
       .err = Exactly(kNotRead), .output = kSmallOutput,
       .check = [](FailureRun& r) { EXPECT_TRUE(fs::is_fifo(r.Ini())); }},
      {.situation = kSettingsNotRead, .variant = "a link to a device",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         // This device delivers zeros without end. Reading "to the end of the file" would not
         // finish, so kem has to decide by the kind of the file before it reads.
         fs::create_symlink("/dev/zero", r.Ini());
       },
       .err = Exactly(kNotRead), .output = kSmallOutput,
       .check = [](FailureRun& r) { EXPECT_EQ(fs::read_symlink(r.Ini()), "/dev/zero"); }},
      {.situation = kSettingsNotRead, .variant = "larger than 1 MiB",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         std::string notes = "[Settings]\nPreviewPages=2\n";
         // A note takes 27 bytes, so the file ends at most that far beyond 1048576, just over the
         // bound. Its first lines are good settings, which shows that the size alone is the reason
         // for leaving it alone.
         while (notes.size() <= (1u << 20))
           notes += "; a note of the user's own\n";
         WriteFile(r.Ini(), notes);
         r.MakeState<std::string>(notes);
       },
       .err = Exactly(kNotRead), .output = kSmallOutput,
       .check = [](FailureRun& r) { ExpectBytes(ReadWholeFile(r.Ini()), r.State<std::string>()); }},
      {.situation = kSettingsNotRead, .variant = "a line that is no setting",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         // "free text" has no equals sign and is no section header. One such line makes the whole
         // file count as not read, the good PreviewPages line included, and so it stays unchanged
         // instead of being rewritten without the user's words.
         WriteFile(r.Ini(), "[Settings]\nPreviewPages=2\n[Notes]\nfree text\n");
       },
       .err = Exactly(kNotRead), .output = kSmallOutput,
       .check = [](FailureRun& r) {
         EXPECT_EQ(ReadWholeFile(r.Ini()), "[Settings]\nPreviewPages=2\n[Notes]\nfree text\n");
       }},
      {.situation = kSettingsNotRead, .variant = "a link to a text file of the user",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         WriteFile(r.config.Path() / "text.txt", "my text\n");
         // The link leads to an ordinary text file whose one line is no setting. Saving through
         // the link would replace the user's text with a settings file.
         fs::create_symlink(r.config.Path() / "text.txt", r.Ini());
       },
       .err = Exactly(kNotRead), .output = kSmallOutput,
       .check = [](FailureRun& r) { EXPECT_EQ(ReadWholeFile(r.config.Path() / "text.txt"), "my text\n"); }},

      // The settings file or its folder cannot be written, or the file (or the
      // file its symbolic link leads to) belongs to another user, or the link
      // leads nowhere.
      {.situation = kSettingsNotSaved, .variant = "a file where the settings folder should be",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         // A plain file is given as the configuration folder, so no folder can be made beneath it,
         // not even by root. This makes the row work whoever runs the tests.
         r.folder.Write("config", "");
         r.options.configHome = (r.folder.Path() / "config").string();
       },
       .err = Exactly(kNotSaved), .output = kSmallOutput},
      {.situation = kSettingsNotSaved, .variant = "a link to another user's settings",
       .setUp = [](FailureRun& r) {
         if (geteuid() != 0)
           GTEST_SKIP() << "needs root to act as another user";
         WithSettingsToSave(r);
         WriteFile(r.config.Path() / "theirs.ini", kMine);
         // The run itself keeps root's rights and could write this file without trouble. The
         // refusal has to come from looking at the owner of the file behind the link, not from a
         // failed attempt to write.
         chown((r.config.Path() / "theirs.ini").c_str(), kNobody, kNobody);
         fs::create_symlink(r.config.Path() / "theirs.ini", r.Ini());
       },
       .err = Exactly(kNotSaved), .output = kSmallOutput,
       .check = [](FailureRun& r) {
         EXPECT_EQ(ReadWholeFile(r.Ini()), kMine);
         struct stat st {};
         // The owner is checked as well as the content, since a file written anew by root would
         // belong to root. If stat fails, the 0 stands in for the owner, differs from kNobody and
         // fails the check.
         EXPECT_EQ(stat(r.Ini().c_str(), &st) == 0 ? st.st_uid : 0u, kNobody);
       }},
      {.situation = kSettingsNotSaved, .variant = "a link that leads nowhere",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         fs::create_symlink("nowhere.ini", r.Ini());
       },
       .err = Exactly(kNotSaved), .output = kSmallOutput,
       .check = [](FailureRun& r) {
         EXPECT_EQ(fs::read_symlink(r.Ini()), "nowhere.ini");
         // A relative link is resolved from the folder it lies in, so this is the place where a
         // careless save would have made the file.
         EXPECT_FALSE(fs::exists(r.Ini().parent_path() / "nowhere.ini"));
       }},
      {.situation = kSettingsNotSaved,
       .variant = "contrast: a link to the user's own settings elsewhere is written through",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         WriteFile(r.config.Path() / "kem.ini", kMine);
         // Mode 0600 is set explicitly so that the check can tell whether a private settings file
         // is still private after it was written through the link.
         fs::permissions(r.config.Path() / "kem.ini", fs::perms(0600));
         fs::create_symlink(r.config.Path() / "kem.ini", r.Ini());
       },
       .output = kSmallOutput,
       .check = [](FailureRun& r) {
         EXPECT_TRUE(fs::is_symlink(r.Ini()));
         // The text from before stays in front unchanged; an empty line, the section and its one
         // entry follow. The entry is the document's full path, so "{dir}" has to be expanded to
         // the folder of this run.
         EXPECT_EQ(ReadWholeFile(r.Ini()), kMine + "\n[Recent File List]\nFile1=" + r.Expand("{dir}") + "/doc.txt\n");
         EXPECT_EQ(fs::status(r.Ini()).permissions(), fs::perms(0600));
       }},

      // The settings lock Kem.ini.lock is held by another run for more than
      // about a second, or something other than a file is in its place.
      {.situation = kSettingsNotLocked, .variant = "a folder named Kem.ini.lock",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         WriteFile(r.Ini(), kMine);
         // The settings file itself could be written here. Without the lock it must not be, since
         // another run might be writing it at the same moment, so the list is given up and the
         // conversion still has to succeed.
         fs::create_directory(r.Ini().string() + ".lock");
       },
       .err = Exactly(kNotLocked), .output = kSmallOutput,
       .check = [](FailureRun& r) {
         EXPECT_EQ(ReadWholeFile(r.Ini()), kMine);
         EXPECT_TRUE(fs::is_directory(r.Ini().string() + ".lock"));
       }},
      {.situation = kSettingsNotLocked, .variant = "the lock held by another process for longer than a second",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         WriteFile(r.Ini(), kMine);
         r.holder = std::make_shared<LockHolder>(r.Ini().string() + ".lock");
       },
       .err = Exactly(kNotLocked), .output = kSmallOutput,
       .check = [](FailureRun& r) { EXPECT_EQ(ReadWholeFile(r.Ini()), kMine); }},
      {.situation = kSettingsNotLocked,
       .variant = "contrast: a lock file naming another host, held by nobody, is taken over",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         WriteFile(r.Ini(), kMine);
         // The text names process 4242 on another host, about which nothing can be found out from
         // here. What counts is that nobody holds a lock on the file: it is taken over, the list
         // is saved, and the lock file is gone afterwards.
         WriteFile(r.Ini().string() + ".lock", "4242\nkem\nanother-host\n");
       },
       .output = kSmallOutput,
       .check = [](FailureRun& r) {
         EXPECT_EQ(ReadWholeFile(r.Ini()), kMine + "\n[Recent File List]\nFile1=" + r.Expand("{dir}") + "/doc.txt\n");
         EXPECT_FALSE(fs::exists(r.Ini().string() + ".lock"));
       }},
      {.situation = kSettingsNotLocked, .variant = "a lock file of another user, left by a run of root",
       .setUp = [](FailureRun& r) {
         if (geteuid() != 0)
           GTEST_SKIP() << "needs root to leave a lock file that the user running kem cannot open";
         WithSettingsToSave(r);
         fs::permissions(r.folder.Path(), fs::perms::all);
         WriteFile(r.Ini(), kMine);
         // The folder apart, the settings folder and the settings file go to the user kem runs as.
         // The lock file is made only after this loop and so stays root's; with mode 0600 it is
         // then the one thing this user cannot open.
         for (const fs::path& path : {r.config.Path(), r.Ini().parent_path(), r.Ini()})
           GiveToNobody(path);
         WriteFile(r.Ini().string() + ".lock", "");
         fs::permissions(r.Ini().string() + ".lock", fs::perms::owner_read | fs::perms::owner_write);
         r.options.unprivileged = true;
       },
       .err = Exactly(kNotLocked), .output = kSmallOutput,
       .check = [](FailureRun& r) {
         EXPECT_EQ(ReadWholeFile(r.Ini()), kMine);
         EXPECT_TRUE(fs::exists(r.Ini().string() + ".lock"));
       }},

      // The settings file's folder cannot be written to disk once the new file is in place.
      {.situation = kSettingsFolderNotFlushed,
       .variant = "a folder that may be written but not read, whose flush fails: the new list is in place",
       .setUp = [](FailureRun& r) {
         // Such a folder cannot be flushed by itself: its file system is
         // flushed instead (syncfs), and that alone is made to fail.
         WithSettingsToSave(r);
         WriteFile(r.Ini(), kMine);
         // Root is not bound by the mode set below, so a test run by root hands the folders over
         // and starts kem without root's rights. For any other user the folders are already the
         // user's own and the mode has its effect.
         if (geteuid() == 0) {
           fs::permissions(r.folder.Path(), fs::perms::all);
           for (const fs::path& path : {r.config.Path(), r.Ini().parent_path(), r.Ini()})
             GiveToNobody(path);
           r.options.unprivileged = true;
         }
         // Writing and entering are enough to make a file and rename it over the old one. To flush
         // a folder it has to be opened first, for which the right to read is missing, and this
         // leads to the other way that is made to fail.
         fs::permissions(r.Ini().parent_path(), fs::perms::owner_write | fs::perms::owner_exec);
         // The right to read is given back so that the folder can be listed again, which is needed
         // to delete it.
         r.undo = [&r] { fs::permissions(r.Ini().parent_path(), fs::perms::owner_all); };
         r.options.beforeExec = [] {
           if (!FailSyscall(SYS_syncfs, EIO))
             _exit(122);
         };
       },
       .err = Exactly(kNotFlushed), .output = kSmallOutput,
       .check = [](FailureRun& r) {
         // The new list is in the file although the run complains: the message is about how
         // lasting the change is, not about whether it was made.
         EXPECT_EQ(ReadWholeFile(r.Ini()), kMine + "\n[Recent File List]\nFile1=" + r.Expand("{dir}") + "/doc.txt\n");
       }},

      // The settings file edited by a person.
      SettingsEdited("a value of another section that ends with a backslash, before the list",
                     "[Other]\npath=/tmp\\\n[Recent File List]\nFile1=/old.txt\n",
                     "[Other]\npath=/tmp\\\n[Recent File List]\nFile1={dir}/doc.txt\nFile2=/old.txt\n"),
      SettingsEdited("keys of the list's section that are not its entries",
                     "[Recent File List]\n; mine\nNote=keep this note\nfile1=another spelling\nFile1=/old.txt\n",
                     "[Recent File List]\n; mine\nNote=keep this note\nfile1=another spelling\n"
                     "File1={dir}/doc.txt\nFile2=/old.txt\n"),

      // -Unregister while another run holds the settings lock.
      {.situation = kUnregisterLocked, .variant = "the settings stay, and that is said",
       .setUp = UnregisterWithSettings({"-Unregister"}, true),
       .err = Exactly(kNotDeletedLocked), .output = kNoOutput,
       .check = [](FailureRun& r) { EXPECT_EQ(ReadWholeFile(r.Ini()), kMine); }},
      {.situation = kUnregisterLocked, .variant = "said with -Embedding as well",
       .setUp = UnregisterWithSettings({"-Unregister", "-Embedding"}, true),
       .err = Exactly(kNotDeletedLocked), .output = kNoOutput,
       .check = [](FailureRun& r) { EXPECT_EQ(ReadWholeFile(r.Ini()), kMine); }},
      {.situation = kUnregisterLocked, .variant = "contrast: a lock file that nobody holds is taken, and the settings go",
       .setUp = UnregisterWithSettings({"-Unregister"}, false),
       .err = Exactly(kDeleted), .output = kNoOutput,
       .check = [](FailureRun& r) { EXPECT_FALSE(fs::exists(r.Ini().parent_path())); }},

      // No home.
      {.situation = kNoHome, .variant = "no HOME and no XDG_CONFIG_HOME, as a user whose home does not exist",
       .setUp = [](FailureRun& r) {
         const passwd* pNobody = getpwuid(kNobody);
         if (geteuid() != 0)
           GTEST_SKIP() << "needs root to act as another user";
         // With an existing home in the password database the run would have a place for its
         // settings, and the situation could not be made.
         if (pNobody && fs::exists(pNobody->pw_dir))
           GTEST_SKIP() << "the home of \"nobody\" exists here";
         WithSettingsToSave(r);
         r.options.withoutHome = true;
         r.options.unprivileged = true;
         // The run's folder has to be open to the user kem runs as, so that the output can be
         // written and only the settings have no place to go.
         fs::permissions(r.folder.Path(), fs::perms::all);
       },
       .err = Exactly(kNoHomeMessage), .output = kSmallOutput,
       .entries = std::vector<std::string>{"doc.txt", "jwc_temp.txt", "temp.txt"},
       .check = [](FailureRun&) {
         // This is the path one gets by putting an empty home in front of "/.config".
         EXPECT_FALSE(fs::exists("/.config"));
         EXPECT_FALSE(fs::exists(getpwuid(kNobody)->pw_dir)) << "no home is made";
       }},
      {.situation = kNoHome, .variant = "no HOME and no XDG_CONFIG_HOME, as a user the password database does not know",
       .setUp = [](FailureRun& r) {
         if (geteuid() != 0)
           GTEST_SKIP() << "needs root to act as another user";
         WithSettingsToSave(r);
         r.options.withoutHome = true;
         // A user number without an entry in the password database. With the environment's names
         // taken away too, neither source gives a home, and asking the database finds no entry at
         // all, unlike in the row before.
         r.options.user = 4242;
         fs::permissions(r.folder.Path(), fs::perms::all);
       },
       .err = Exactly(kNoHomeMessage), .output = kSmallOutput,
       .entries = std::vector<std::string>{"doc.txt", "jwc_temp.txt", "temp.txt"},
       .check = [](FailureRun&) { EXPECT_FALSE(fs::exists("/.config")); }},
      {.situation = kNoHome,
       .variant = "root with another user's HOME: nothing is made there, and that user's own run keeps its settings there",
       .setUp = [](FailureRun& r) {
         // su without "-": HOME is the other user's, XDG_CONFIG_HOME unset.
         if (!WithFolderOfNobody(r, "home"))
           GTEST_SKIP() << "needs root to run with another user's home";
         r.options.withoutHome = true;
         // HOME is put back alone and points to a folder that belongs to another user. Root could
         // write there; the row wants it left empty, because files of root in that home would be
         // in its owner's way later.
         r.SetEnv("HOME=" + (r.config.Path() / "home").string());
       },
       .err = Exactly(kNoHomeMessage), .output = kSmallOutput,
       .entries = std::vector<std::string>{"doc.txt", "jwc_temp.txt", "temp.txt"},
       .check = [](FailureRun& r) {
         const fs::path home = r.config.Path() / "home";
         // This has to be looked at before the second run below, which is expected to make its
         // settings in the same home.
         EXPECT_TRUE(fs::is_empty(home)) << "something was made in the other user's home";
         // The second run gets a folder of its own that anyone may write, so that nothing left by
         // root's run plays a part in it.
         TempFolder own;
         fs::permissions(own.Path(), fs::perms::all);
         own.Write("temp.txt", kSmallInput);
         KemRunOptions options = r.options;
         // The options are copied for the environment they carry, HOME above all. The document of
         // root's run lies in the other folder and is not asked for again.
         options.args = {};
         options.unprivileged = true;
         KemRunResult result = RunKemIn(own.Path(), options);
         EXPECT_EQ(result.exitCode, 0);
         EXPECT_EQ(result.err, "");
         struct stat st {};
         // The same home that was refused to root is used without complaint by the user it belongs
         // to, and what is made there is that user's.
         EXPECT_EQ(stat((home / ".config" / kOrganization / "Kem.ini").c_str(), &st), 0);
         EXPECT_EQ(st.st_uid, kNobody) << "the user's settings are the user's own";
       }},
      {.situation = kNoHome,
       .variant = "-Unregister as root with another user's HOME: only the missing home is said, since nothing was deleted",
       .setUp = [](FailureRun& r) {
         if (!WithFolderOfNobody(r, "home"))
           GTEST_SKIP() << "needs root to run with another user's home";
         const fs::path settings = r.config.Path() / "home" / ".config" / kOrganization / "Kem.ini";
         fs::create_directories(settings.parent_path());
         WriteFile(settings, kMine);
         // create_directories ran as root, so the two folders it made and the file belong to root
         // at first. They are handed over one by one; without that, the row would have root's own
         // settings in another user's home, which is a different case.
         for (const fs::path& path : {settings.parent_path().parent_path(), settings.parent_path(), settings})
           GiveToNobody(path);
         r.options.withoutHome = true;
         r.SetEnv("HOME=" + (r.config.Path() / "home").string());
         r.options.args = {"-Unregister"};
       },
       .err = Exactly(kNoHomeMessage), .output = kNoOutput,
       .check = [](FailureRun& r) {
         // -Unregister usually deletes the settings, and root would be able to. That they are
         // still there shows that the owner of the home decided, and the single message shows that
         // no deletion was claimed.
         EXPECT_EQ(ReadWholeFile(r.config.Path() / "home" / ".config" / kOrganization / "Kem.ini"), kMine)
             << "the other user's settings are theirs";
       }},
      {.situation = kNoHome, .variant = "root with another user's XDG_CONFIG_HOME (sudo keeping it): nothing is made there",
       .setUp = [](FailureRun& r) {
         if (!WithFolderOfNobody(r, ".config"))
           GTEST_SKIP() << "needs root to run with another user's configuration folder";
         // Here the configuration folder is named directly, without a home. The same rule about
         // its owner has to hold on this way as well, and the other user's folder has to stay
         // empty.
         r.options.configHome = (r.config.Path() / ".config").string();
       },
       .err = Exactly(kNoHomeMessage), .output = kSmallOutput,
       .check = [](FailureRun& r) { EXPECT_TRUE(fs::is_empty(r.config.Path() / ".config")); }},
      {.situation = kNoHome,
       .variant = "XDG_CONFIG_HOME a sticky folder everyone may write, the settings folder in it a link another user "
                  "planted: root's settings never go where it leads",
       .setUp = [](FailureRun& r) {
         if (geteuid() != 0)
           GTEST_SKIP() << "giving a link another owner needs root";
         WithSettingsToSave(r);
         const fs::path shared = r.config.Path() / "shared";
         const fs::path chosen = r.config.Path() / "chosen";  // a folder of root's, such as /etc
         fs::create_directories(shared);
         fs::create_directories(chosen);
         // The kind of folder where anyone may make an entry before others do. The settings
         // folder's name in it is already taken by a link that leads to a folder of root's.
         fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
         fs::create_directory_symlink(chosen, shared / kOrganization);
         // lchown gives away the link and not the folder it leads to. This owner is what makes the
         // link untrustworthy; the contrast that follows leaves out just this step and expects the
         // link to be followed.
         ASSERT_EQ(lchown((shared / kOrganization).c_str(), kNobody, kNobody), 0);
         r.options.configHome = shared.string();
       },
       .err = Exactly(kNoHomeMessage), .output = kSmallOutput,
       .check = [](FailureRun& r) {
         EXPECT_TRUE(fs::is_empty(r.config.Path() / "chosen")) << "the settings went where the link leads";
         EXPECT_TRUE(fs::is_symlink(r.config.Path() / "shared" / kOrganization));
       }},
      {.situation = kNoHome,
       .variant = "contrast: the same link, made by root itself, is followed",
       .setUp = [](FailureRun& r) {
         WithSettingsToSave(r);
         const fs::path shared = r.config.Path() / "shared";
         fs::create_directories(shared);
         fs::create_directories(r.config.Path() / "chosen");
         fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
         // Made by the test's own user and left that way. The same folders, the same modes and the
         // same link as before, so only its owner explains why the settings file now appears in
         // "chosen".
         fs::create_directory_symlink(r.config.Path() / "chosen", shared / kOrganization);
         r.options.configHome = shared.string();
       },
       .output = kSmallOutput,
       .check = [](FailureRun& r) { EXPECT_TRUE(fs::exists(r.config.Path() / "chosen" / "Kem.ini")); }},

      // A document name on the command line that cannot be opened.
      {.situation = kDocumentNotOpened, .variant = "missing: the settings are kept, the list gets no entry",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         fs::create_directories(r.Ini().parent_path());
         // The settings exist before the run, so that the check can tell "kept" from "not made".
         WriteFile(r.Ini(), "[Settings]\nPreviewPages=2\n");
         r.options.args = {"missing.txt"};
       },
       .err = Exactly("Kem: {dir}/missing.txt: " + kNoFile + "\n"), .output = kNoOutput,
       .check = [](FailureRun& r) {
         ASSERT_TRUE(fs::exists(r.Ini()));
         std::string text = ReadWholeFile(r.Ini());
         // Two searches instead of a comparison of the whole text: the file may have been written
         // anew, but the user's value must be in it and no entry for a document that could not be
         // opened.
         EXPECT_NE(text.find("PreviewPages=2"), std::string::npos) << text;
         EXPECT_EQ(text.find("File1="), std::string::npos) << text;
       }},
      {.situation = kDocumentNotOpened, .variant = "a name longer than any path",
       .setUp = [kLongName](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         r.options.args = {kLongName};
       },
       .err = Exactly("Kem: {dir}/" + kLongName + ": " + kNoFile + "\n"), .output = kNoOutput},
      {.situation = kDocumentNotOpened, .variant = "a directory",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         // The folder apart serves as a directory that surely exists. It gets a message of its
         // own, not the one for a missing file, so the two cases must be told apart.
         r.options.args = {r.config.Path().string()};
       },
       .err = Exactly("Kem: {config}: アクセスが拒否されました\n"), .output = kNoOutput},
      {.situation = kDocumentNotOpened, .variant = "contrast: a name that is not UTF-8 opens",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         // The bytes 0xff and 0xfe occur in no valid UTF-8. Opening this file works only if the
         // name reaches the system as the bytes it came in; a detour through a text type that
         // replaces invalid characters would look for another name.
         const fs::path foreign = r.config.Path() / "\xff\xfe-\x82\xa0.txt";
         WriteFile(foreign, "");
         r.options.args = {foreign.string()};
       },
       .output = kSmallOutput},
      {.situation = kDocumentNotOpened, .variant = "contrast: a device opens",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         r.options.args = {"/dev/null"};
       },
       .output = kSmallOutput},

      // A FIFO named as the document on the command line.
      {.situation = kDocumentFifo, .variant = "without a writer",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         r.options.args = {(r.folder.Path() / "document").string()};
         // No process opens this FIFO for writing. An ordinary open for reading would wait for
         // one, so the run ends only if naming it does not make kem wait. The conversion of
         // temp.txt has to go on regardless.
         ASSERT_EQ(mkfifo(r.options.args[0].c_str(), 0666), 0);
       },
       .output = kSmallOutput,
       .check = [](FailureRun& r) { EXPECT_TRUE(fs::is_fifo(r.folder.Path() / "document")); }},

      // A file or folder name that code page 932 cannot hold.
      {.situation = kNameNotInCodePage932, .variant = "a folder kem-café-Ω: the full path as it is",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         // The folder is made and the file in it is not, so the message is certain to be about a
         // missing file. The name was given relative to the folder, and the message is expected to
         // show the full path with its characters unchanged.
         fs::create_directory(r.folder.Path() / "kem-café-Ω");
         r.options.args = {"kem-café-Ω/missing.txt"};
       },
       .err = Exactly("Kem: {dir}/kem-café-Ω/missing.txt: " + kNoFile + "\n"), .output = kNoOutput},
      {.situation = kNameNotInCodePage932, .variant = "bytes that are no UTF-8: each as \\xHH",
       .setUp = [](FailureRun& r) {
         r.folder.Write("temp.txt", kSmallInput);
         // Each byte that cannot be shown is written as four plain characters: the two bytes 0xff
         // 0xfe appear in the message as \xFF\xFE, so the user can still tell which name was
         // meant.
         r.options.args = {"kem-\xff\xfe/missing.txt"};
       },
       .err = Exactly("Kem: {dir}/kem-\\xFF\\xFE/missing.txt: " + kNoFile + "\n"), .output = kNoOutput},
      {.situation = kNameNotInCodePage932, .variant = "a Latin-1 name in a Latin-1 locale: read as Latin-1, the line in UTF-8",
       .setUp = [](FailureRun& r) {
         if (!InLatin1Locale(r))
           GTEST_SKIP() << "no Latin-1 locale can be built here (localedef, package locales)";
         r.folder.Write("temp.txt", kSmallInput);
         // In Latin-1 the byte 0xe9 is é and 0xa9 is ©. Both are bytes that would be invalid UTF-8
         // in this place, so the row before would show them as \xE9 and \xA9; here the locale says
         // how to read them, and the message shows the characters, in UTF-8.
         r.options.args = {"caf\xe9-\xa9/missing.txt"};
       },
       .err = Exactly("Kem: {dir}/café-©/missing.txt: " + kNoFile + "\n"), .output = kNoOutput},

      // Hostile input: converted by the same rules as any input.
      HostileInput("a 100 MB line", [] { return "lg 1\r\n" + std::string(100u << 20, 'x') + "\r\nlg 2\r\ny\r\n"; }),
      HostileInput("only CR bytes", [] { return std::string(1u << 20, '\r'); }),
      HostileInput("only 0x1A bytes", [] { return std::string(4096, '\x1a'); }),
      HostileInput("NUL bytes everywhere",
                   [] {
                     std::string text;
                     // The pieces are given with their lengths, 4 and 7, because a NUL would
                     // otherwise end them early. One NUL sits between "lg" and its number, others
                     // around the "x", so the text tests both the recognition of a key and the
                     // copying of a line.
                     for (int i = 0; i < 1000; ++i)
                       text += std::string("lg\0 ", 4) + std::to_string(i % 13) + std::string("\r\n\0x\0\r\n", 7);
                     return text;
                   }),
      HostileInput("invalid Shift_JIS",
                   [] { return std::string("lg 1\r\n\x81\r\n\xff\xfe\x80\xa0\r\n\x82\r\nmsg \x9f\r\n\xe0\r\n"); }),
      HostileInput("10 million identical attribute lines",
                   [] {
                     std::string text = "x 0\r\n";
                     // The ten million lines of six bytes take 60000000 bytes, and the room
                     // reserved is 62914560, so the string does not grow step by step while it is
                     // filled.
                     text.reserve(60u << 20);
                     for (int i = 0; i < 10000000; ++i)
                       text += "ly 3\r\n";
                     return text + "x 1\r\n";
                   }),
      HostileInput("keys that overflow",
                   [] {
                     // The numbers lie at and beyond the limits of whole numbers: -2147483648 is
                     // the smallest that 32 bits hold, 4294967296 is two to the power of 32 and
                     // would become 0 if cut to 32 bits, and the one of twenty nines does not fit
                     // 64 bits either.
                     return std::string(
                         "lg 99999999999\r\nx 1\r\nlg -2147483648\r\nly -1\r\nx 2\r\nlg 21474837\r\nly 48\r\nx 3\r\n"
                         "lg 4294967296\r\nx 4\r\nlg 1\r\nly 99999999999999999999\r\nx 5\r\n");
                   }),
      HostileInput("a million groups with equal keys",
                   [] {
                     // The key alternates between 2 and 1, while the number after "b" is different
                     // in each group: 0 goes to "lt 2", 1 to "lt 1", 2 to "lt 2" again. With half
                     // a million groups for each key, the numbers make visible how groups with
                     // equal keys are ordered.
                     std::string text;
                     text.reserve(20u << 20);
                     for (int i = 0; i < 1000000; ++i)
                       text += (i % 2 ? "lt 1\r\nb " : "lt 2\r\nb ") + std::to_string(i) + "\r\n";
                     return text;
                   }),

      // QT_QPA_PLATFORM inherited from a desktop, and no display it can reach.
      {.situation = kDesktopPlatform, .variant = "wayland without a compositor",
       .setUp = [](FailureRun& r) { r.SetEnv("QT_QPA_PLATFORM=wayland"); },
       .err = Exactly(kNoInput), .output = "hd\r\n", .check = OnlyItsOwnFiles},
      UnreachablePlatform("xcb and a DISPLAY where no server listens", {"QT_QPA_PLATFORM=xcb", "DISPLAY=:4093"}),
      UnreachablePlatform("wayland;xcb, both unreachable",
                          {"QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=wayland-404",
                           "XDG_RUNTIME_DIR=/proc/no-runtime-dir"}),
      UnreachablePlatform("eglfs without a graphics device", {"QT_QPA_PLATFORM=eglfs"}),
      {.situation = kDesktopPlatform,
       .variant = "offscreen asked for on an X display: Qt would show nothing there, so the run is headless",
       .setUp = [](FailureRun& r) {
         // The display is started all the same. Without one, the run would be headless for that
         // reason, and the row would not show that the platform's name was looked at.
         r.SetEnv("QT_QPA_PLATFORM=offscreen");
         if (!OnAVirtualDisplay(r))
           return;
       },
       .err = Exactly(kNoInput), .output = "hd\r\n", .check = OnlyItsOwnFiles},

      // The X server goes away while Kem reads or writes, or while a message box waits for OK.
      {.situation = kDisplayGone, .variant = "while kem reads a slow input",
       .setUp = [](FailureRun& r) {
         r.SetEnv("QT_QPA_PLATFORM=xcb");
         // Display and FIFO are kept together in one state, since the later step needs both. The
         // display is a member of it, which is why StartDisplay is called directly and not through
         // OnAVirtualDisplay.
         DisplayAndInput& d = r.MakeState<DisplayAndInput>();
         if (!StartDisplay(r, d.display))
           GTEST_SKIP() << kNoXvfb;
         // A writer is there before kem opens the input, so that it waits for the rest.
         ASSERT_EQ(mkfifo((r.folder.Path() / "temp.txt").c_str(), 0600), 0);
         // Opened for reading and writing, a FIFO does not make the test wait for a reader on
         // Linux. O_CLOEXEC matters: had kem this descriptor too, it would count as a writer
         // itself and would not see the end of the input when the test closes its own.
         d.fifo = open((r.folder.Path() / "temp.txt").c_str(), O_RDWR | O_CLOEXEC);
         ASSERT_EQ(write(d.fifo, "lg 2\r\nx 1\r\n", 11), 11);
       },
       .output = kSmallOutput, .check = OnlyItsOwnFiles,
       .whileRunning = [](FailureRun& r, const KemProcess& process) {
         // kem reads only once its window has been shown: it is connected.
         DisplayAndInput& d = r.State<DisplayAndInput>();
         // The first eleven bytes have been taken once nothing waits in the FIFO. This loop has no
         // limit of its own in time; it ends with kem's reading, with kem itself or with a failing
         // ioctl.
         int waiting = 1;
         while (waiting > 0 && IsRunning(process) && ioctl(d.fifo, FIONREAD, &waiting) == 0)
           std::this_thread::sleep_for(std::chrono::milliseconds(5));
         EXPECT_TRUE(d.display.Kill()) << "the X server ended before the test ended it";
         // The second group is written only after the display has gone. As the expected output is
         // the conversion of both groups, kem must have gone on reading without its display.
         EXPECT_EQ(write(d.fifo, "lg 1\r\nx 2\r\n", 11), 11);
         // kem sees the end of the input when the last writer closes, so without this the run
         // would not finish. The -1 stays in the state in place of the closed number.
         close(std::exchange(d.fifo, -1));
       }},
      {.situation = kDisplayGone, .variant = "while the message box waits for OK",
       .setUp = [](FailureRun& r) {
         r.SetEnv("QT_QPA_PLATFORM=xcb");
         if (!OnAVirtualDisplay(r))
           return;
         if (access("/usr/bin/xdotool", X_OK) != 0)
           GTEST_SKIP() << "no xdotool to see the box (scripts/setup.sh installs it)";
       },
       .err = Exactly(kNoInput), .output = "hd\r\n", .check = OnlyItsOwnFiles,
       .whileRunning = [](FailureRun& r, const KemProcess& process) {
         // The display that OnAVirtualDisplay put into the state during the set-up. Its window has
         // to appear first, for otherwise the display might go away before there is a box at all
         // and the row would test the start instead.
         VirtualDisplay& display = r.State<VirtualDisplay>();
         EXPECT_TRUE(WaitForWindow(display.Name(), "Kem"));
         // Not while Qt still draws the box: see docs/reference.md on the moments
         // Qt handles the display's events.
         WaitUntilIdle(process.pid);
         EXPECT_TRUE(display.Kill()) << "the X server ended before the test ended it";
       }},

      // A display that answers while the window system's module cannot be loaded.
      {.situation = kWindowSystemModuleMissing,
       .variant = "the program copied without its module: one line that names it, then the run without windows",
       .setUp = [](FailureRun& r) {
         // No temp.txt is written in this row. The message about the input comes after the one
         // about the module and so shows that the run went on to its work after the module could
         // not be loaded.
         RunACopyOfTheProgram(r);
         if (!OnAVirtualDisplay(r))
           return;
       },
       .err = Exactly("Kem: {module}: " + kNoWindowSystemModule + "\n" + kNoInput), .output = "hd\r\n",
       .check = OnlyItsOwnFiles},
      {.situation = kWindowSystemModuleMissing, .variant = "a module beside the program that is no library",
       .setUp = [](FailureRun& r) {
         RunACopyOfTheProgram(r, "not a library");
         if (!OnAVirtualDisplay(r))
           return;
         // Here there is an input, so the line about the module has to be the only one, and the
         // conversion is what shows that the run went on. The file is present this time but cannot
         // be loaded, and the message has to name the path that was tried.
         r.folder.Write("temp.txt", kSmallInput);
       },
       .err = Exactly("Kem: {config}/bin/kem-qt.so: " + kNoWindowSystemModule + "\n"), .output = kSmallOutput,
       .check = OnlyItsOwnFiles},
      {.situation = kWindowSystemModuleMissing, .variant = "a module where the package installs it that is no library",
       .setUp = [](FailureRun& r) {
         // The same useless file in the other place where the module is looked for. The copy
         // beside the program and the installed one get the same message, each with its own path.
         RunACopyOfTheProgram(r, "not a library", true);
         if (!OnAVirtualDisplay(r))
           return;
         r.folder.Write("temp.txt", kSmallInput);
       },
       .err = Exactly("Kem: {module}: " + kNoWindowSystemModule + "\n"), .output = kSmallOutput,
       .check = OnlyItsOwnFiles},
      {.situation = kWindowSystemModuleMissing,
       .variant = "contrast: without a display the module is never looked for, and nothing is said",
       .setUp = [](FailureRun& r) {
         // The module is missing as in the first of these rows, but no display is started. With an
         // empty standard error expected, a message about the module would fail the row.
         RunACopyOfTheProgram(r);
         r.folder.Write("temp.txt", kSmallInput);
       },
       .output = kSmallOutput, .check = OnlyItsOwnFiles},

      // Standard error is a pipe whose reader has gone, or is closed.
      {.situation = kStandardErrorGone, .variant = "a pipe nobody reads: the message is dropped",
       .setUp = [](FailureRun& r) { r.options.standardError = KemStandardError::BrokenPipe; },
       .err = kUnseen, .output = "hd\r\n", .check = OnlyItsOwnFiles},
      {.situation = kStandardErrorGone, .variant = "a pipe nobody reads, with a settings message",
       .setUp = [](FailureRun& r) {
         // Writing to a pipe without a reader raises SIGPIPE, which ends a process that has not
         // provided for it. The test also checks that no signal ended the run, so a message that
         // cannot be delivered must not cost the conversion.
         r.options.standardError = KemStandardError::BrokenPipe;
         r.folder.Write("temp.txt", kSmallInput);
         // A folder in the place of the settings file, as in a row above, is a simple way to make
         // kem have something to say. Without a message to write, the broken pipe would not be
         // noticed.
         EXPECT_TRUE(fs::create_directories(r.Ini()));
       },
       .err = kUnseen, .output = kSmallOutput, .check = OnlyItsOwnFiles},
      {.situation = kStandardErrorGone, .variant = "closed: no message lands in a file",
       .setUp = [](FailureRun& r) { r.options.standardError = KemStandardError::Closed; },
       .err = kUnseen, .output = "hd\r\n", .check = OnlyItsOwnFiles},

      // A Latin-1 (or other) locale that cannot show Japanese.
      {.situation = kLocaleWithoutJapanese, .variant = "Latin-1: the message in UTF-8",
       .setUp = [](FailureRun& r) {
         if (!InLatin1Locale(r))
           GTEST_SKIP() << "no Latin-1 locale can be built here (localedef, package locales)";
       },
       .err = Exactly(kNoInput), .output = "hd\r\n", .check = OnlyItsOwnFiles},
      {.situation = kLocaleWithoutJapanese, .variant = "the plain C locale is taken as UTF-8",
       .setUp = [](FailureRun& r) {
         r.SetEnv("LANG=C");
         // LC_ALL goes before LANG and the other locale variables. Setting both keeps a locale
         // from the environment of whoever runs the tests out of the run.
         r.SetEnv("LC_ALL=C");
       },
       .err = Exactly(kNoInput)},

      // A locale that does not exist: nothing of a library on standard error.
      {.situation = kLocaleMissing, .variant = "LC_ALL=C.ISO-8859-1",
       .setUp = [](FailureRun& r) { r.SetEnv("LC_ALL=C.ISO-8859-1"); },
       .err = Exactly(kNoInput), .output = "hd\r\n", .check = OnlyItsOwnFiles},
      {.situation = kLocaleMissing, .variant = "LANG naming no language",
       .setUp = [](FailureRun& r) { r.SetEnv("LANG=kem-no-such-locale"); },
       .err = Exactly(kNoInput), .output = "hd\r\n", .check = OnlyItsOwnFiles},
      {.situation = kLocaleMissing,
       .variant = "LC_ALL=C.ISO-8859-1 on an X display: the font library under Qt says nothing either",
       .setUp = [](FailureRun& r) {
         r.SetEnv("LC_ALL=C.ISO-8859-1");
         if (!OnAVirtualDisplay(r))
           return;
         r.folder.Write("temp.txt", kSmallInput);
       },
       .output = kSmallOutput, .check = OnlyItsOwnFiles},

      // On a display, too few file descriptors or too little memory for the window system to start.
      {.situation = kWindowSystemCannotStart, .variant = "four file descriptors on an X display: the old output stays",
       .setUp = [](FailureRun& r) { FewDescriptorsOnADisplay(r, 4); },
       .exitCode = 1, .err = Exactly(kNoWindowSystem), .output = "old output", .check = OnlyItsOwnFiles},
      {.situation = kWindowSystemCannotStart,
       .variant = "sixteen file descriptors on an X display, fewer than Qt and the libraries under it need: refused "
                  "before they could hang",
       .setUp = [](FailureRun& r) { FewDescriptorsOnADisplay(r, 16); },
       .exitCode = 1, .err = Exactly(kNoWindowSystem), .output = "old output", .check = OnlyItsOwnFiles},
      {.situation = kWindowSystemCannotStart,
       .variant = "contrast: sixteen file descriptors without a display: nothing of a window system starts, the "
                  "input is converted",
       .setUp = [](FailureRun& r) {
         if (kAddressSanitizer)
           GTEST_SKIP() << "the sanitizers' own run-time needs more descriptors";
         // The same sixteen descriptors as in the row before and no display, so the difference in
         // the result comes from the window system and not from the conversion's own needs.
         r.options.openFileLimit = 16;
         SmallInputWithOldOutput(r);
       },
       .output = kSmallOutput, .check = OnlyItsOwnFiles},

      // Memory runs out inside the window system, where no exception may pass.
      {.situation = kOutOfMemoryInWindowSystem,
       .variant = "contrast: without a display, address-space limits just above the start: each run converts or "
                  "says that memory ran out",
       .runs = SweepTheAddressSpaceJustAboveTheStart},
  };
}

#pragma GCC diagnostic pop

// googletest looks for this function when it prints a parameter. Without it a row would appear in
// the report as the bytes of its memory.
void PrintTo(const FailureRow& row, std::ostream* os) {
  *os << kSituations[row.situation].readme << ": " << row.variant;
}

// A row's name for the test: its situation and its variant, in words run together.
std::string RowName(const testing::TestParamInfo<FailureRow>& info) {
  // The situations are counted from 0 in the code and from 1 in the names. The zero in front keeps
  // names in order when they are sorted as text: situation 0 gives R01, situation 11 gives R12.
  // googletest wants names that are unique and made of letters, digits and underscores, so two
  // variants of one situation must still differ once their words are run together.
  const int nRow = static_cast<int>(info.param.situation) + 1;
  return (nRow < 10 ? "R0" : "R") + std::to_string(nRow) + "_" + kSituations[info.param.situation].id + "_" +
         WordsRunTogether(info.param.variant);
}

void ExpectMessage(const Message& expected, const std::string& err, const FailureRun& r) {
  // The three kinds differ in how much can be known beforehand. Only the second leaves the end of
  // the line open, for the part that comes from the system or depends on the way the step failed.
  switch (expected.kind) {
    case Message::Exactly:
      EXPECT_EQ(err, r.Expand(expected.text));
      break;
    case Message::OneLineFrom:
      // rfind with position 0 looks at the very beginning only, so this asks whether the text
      // starts so. The count of lines is a second condition: a right first line followed by
      // another message fails too.
      EXPECT_EQ(err.rfind("Kem: " + r.Expand(expected.text), 0), 0u) << err;
      EXPECT_EQ(LineCount(err), 1u) << err;
      break;
    // Nobody can read what was written to a broken or closed stream, so there is nothing to
    // compare. The rows of this kind rely on the exit code, the output and the files in the
    // folder.
    case Message::Unseen:
      break;
  }
}

// No temporary file of the settings is left beside them.
void ExpectNoSettingsTemporary(const FailureRun& r) {
  // With an error code the iterator does not throw when the folder does not exist or cannot be
  // listed; the loop then has no turns. That is wanted, since many rows end without a settings
  // folder. Names that begin with ".Kem.ini" are rejected, while Kem.ini and Kem.ini.lock do not
  // begin with the dot and may stay.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(r.Ini().parent_path(), ec))
    EXPECT_NE(entry.path().filename().string().rfind(".Kem.ini", 0), 0u) << "a temporary file is left";
}

// Runs are set up through a method that the test calls, not through googletest's own SetUp,
// because a row with a signal needs a fresh run for each delay within one test.
class KemFailureTest : public testing::TestWithParam<FailureRow> {
protected:
  // Sets up a fresh run of the row; false when the row cannot run here or its set-up failed.
  bool SetUpRun(FailureRun& r) {
    const FailureRow& row = GetParam();
    // The X platform's session bus library leaks a little at exit; that is not kem's to find.
    if (kAddressSanitizer) {
      WriteFile(r.config.Path() / "leaks.supp", "leak:libdbus-1.so\n");
      // The list of suppressions that the leak checker prints by default would go to standard
      // error and spoil the comparison of messages, so it is turned off. This is done before the
      // row's own set-up, and the file lies in the folder apart, so it is not counted among the
      // run's files.
      r.SetEnv("LSAN_OPTIONS=print_suppressions=0:suppressions=" + (r.config.Path() / "leaks.supp").string());
    }
    if (row.setUp)
      row.setUp(r);
    // A skip or a failed ASSERT inside the set-up leaves only that function. Asking here is what
    // stops the test before kem is started on a half-made situation. A failed EXPECT does not stop
    // it.
    return !IsSkipped() && !HasFatalFailure();
  }
};

}  // namespace

TEST_P(KemFailureTest, EndsAsTheReadmeSays) {
  const FailureRow& row = GetParam();
  SCOPED_TRACE(std::string(kSituations[row.situation].readme) + ": " + row.variant);
  // Three ways through the test. A row with its own function does everything there; a row with a
  // signal is repeated for several delays; any other row is one run with its checks. The first two
  // return early, so fields such as output, entries and whileRunning have no effect on them.
  if (row.runs) {
    row.runs();
    return;
  }
  if (row.signal != 0) {
    LargeOutput();  // made before any run changes the current folder
    for (int nDelayMs : kSignalDelaysMs) {
      SCOPED_TRACE("signal after " + std::to_string(nDelayMs) + " ms");
      // A new folder for each delay, since the run before may have replaced the old output or left
      // a file. A set-up that cannot be made ends the whole test, because it would not succeed for
      // the next delay either.
      FailureRun r;
      if (!SetUpRun(r))
        return;
      KemRunResult result = RunAndSignal(r, row.signal, nDelayMs);
      // Ended by the signal, or done before it came.
      EXPECT_TRUE(result.signal == row.signal || (result.exitCode == 0 && result.signal == 0))
          << "exit " << result.exitCode << ", signal " << result.signal;
      // A run ended by a signal has to end without a word, and so does one that was finished
      // before the signal came.
      EXPECT_EQ(result.err, "");
      // A check of the row's own takes the place of the general one and is not added to it. The
      // general one is for rows in which the ended run itself must leave the folder in order.
      if (row.check)
        row.check(r);
      else
        ExpectOldOrCompleteOutput(r);
    }
    return;
  }
  FailureRun r;
  if (!SetUpRun(r))
    return;
  KemProcess process = StartKem(r.folder.Path(), r.options);
  // Runs between the start and the wait, in the test's own thread. A row that stops kem has to let
  // it go on before it returns, since the next step waits for kem's end.
  if (row.whileRunning)
    row.whileRunning(r, process);
  KemRunResult result = WaitForKem(process);
  // After the wait, so that a lock meant to outlast the run really does, and before the checks,
  // which may look at the locked file or start a run of their own.
  r.holder.reset();
  EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
  // Checked apart from the exit code, so that a crash is reported as the signal it was.
  EXPECT_EQ(result.signal, 0);
  ExpectMessage(row.err, result.err, r);
  // A field a row does not set is not checked at all, which is different from expecting no output.
  // Rows that want none say so with kNoOutput.
  if (row.output)
    ExpectBytes(r.Output(), r.Expand(*row.output));
  if (row.entries) {
    EXPECT_EQ(r.folder.Entries(), *row.entries);
  }
  // The row's own check comes after the general ones because it may change things: some give
  // rights back, one starts kem again. The files and the output must have been compared before
  // that.
  if (row.check)
    row.check(r);
  ExpectNoSettingsTemporary(r);
}

// The names follow from RowName, so one situation can be picked with a filter such as *R01_*. The
// table is built once for the whole program, which is why a row must do its work in its set-up and
// not while the table is made.
INSTANTIATE_TEST_SUITE_P(Readme, KemFailureTest, testing::ValuesIn(FailureRows()), RowName);
