// The round trip under hosts that act on processes and files around the filter: hosts
// that reap children themselves, a host that keeps its files private, and runs cut
// short by a host that is killed or replaced by another program mid-edit, whose files
// the next run removes (see FilterHost.h).

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "FilterHost.h"
#include "HostProcess.h"

namespace {

using namespace quill::test;

// The host's image with red, green and blue of every pixel of Rect inverted, as the
// stand-in program hands it back.
std::vector<uint8_t> Inverted(const THostImage& image, const quill::HostRect& rect) {
  return image.Changed(rect, [](uint8_t* pixel) {
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(~pixel[i]);
  });
}

// ---- Hosts that reap children ----

std::atomic<bool> gStopReaping{false};
std::atomic<int> gReapedByHost{0};

// A host thread that waits for any child of any kind (__WALL: the plug-in's helper,
// which tells its end by no signal, among them) until told to stop.
void ReapWithAThread() {
  while (!gStopReaping) {
    int status = 0;
    if (::waitpid(-1, &status, __WALL) > 0) {
      ++gReapedByHost;
    } else {
      sched_yield();  // no child just now
    }
  }
}

// A host's SIGCHLD handler that reaps every child that has ended.
void ReapInTheHandler(int) {
  const int saved = errno;
  int status = 0;
  while (::waitpid(-1, &status, WNOHANG) > 0) ++gReapedByHost;
  errno = saved;
}

// A host that reaps children takes the exit status before the plug-in can look: a
// thread waiting for every child, or, where the kernel refuses the plug-in's helper
// (the program then is the host's own child), a SIGCHLD handler that reaps. Every one
// of 200 runs hands the edit to the host all the same, enough to meet the race
// whichever side wins it, and a cancelled run leaves the host's image as it was. In a
// child process of the test, which the reaping and the system-call filter stay
// confined to.
class ReapingHostDeathTest : public FilterHostTest, public testing::WithParamInterface<const char*> {};

TEST_P(ReapingHostDeathTest, EveryEditReachesTheHost) {
  constexpr int kRuns = 200;
  env_.Set("QUILL_STANDIN_LOG", {});  // a quick program
  Load();
  const bool thread = std::string(GetParam()) == "Thread";
  const auto run = [&] {
    gStopReaping = false;
    gReapedByHost = 0;
    std::thread reaper;
    if (thread) {
      reaper = std::thread(ReapWithAThread);
    } else {
      if (!RefuseTheHelper(EPERM)) return 2;
      struct sigaction handling = {};
      handling.sa_handler = ReapInTheHandler;
      handling.sa_flags = SA_RESTART;
      ::sigaction(SIGCHLD, &handling, nullptr);
    }
    int applied = 0;
    for (int i = 0; i < kRuns; ++i) {
      THostImage image(13, 9, 3, 5);
      PrepareRun(image, {2, 3, 7, 10});
      if (RunFilter() == quill::kResultDone && image.Output == Inverted(image, {2, 3, 7, 10})) ++applied;
    }
    env_.Set("QUILL_STANDIN_MODE", "cancel");
    THostImage cancelled(13, 9, 3, 5);
    PrepareRun(cancelled, {2, 3, 7, 10});
    const bool cancelKept = RunFilter() == quill::kResultNotCopied && cancelled.Output == cancelled.Input;
    gStopReaping = true;
    if (reaper.joinable()) reaper.join();
    std::fprintf(stderr, "%d of %d edits applied, the cancel %s, %d children reaped by the host\n", applied, kRuns,
                 cancelKept ? "kept the image" : "did not keep the image", gReapedByHost.load());
    return applied == kRuns && cancelKept && gReapedByHost > 0 && fs::is_empty(Tmp()) ? 0 : 1;
  };
  EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Hosts, ReapingHostDeathTest, testing::Values("Thread", "HandlerWithoutTheHelper"));

// ---- A host that keeps its files private ----

// A host whose umask takes the owner's own rights (0277, 0200), run by an ordinary
// user: the exchange file and the run's folder are made the user's to write all the
// same, so the program writes the edit back and makes its files in the run's folder,
// its runtime folder. The super-user ignores file modes, so the host drops to another
// user first, in a child process of the test.
class PrivateHostDeathTest : public FilterHostTest, public testing::WithParamInterface<mode_t> {};

TEST_P(PrivateHostDeathTest, TheProgramWritesTheEditBack) {
  constexpr uid_t kUser = 65534;
  env_.Set("QUILL_STANDIN_LOG", {});
  env_.Set("QUILL_STANDIN_RUNTIME_FILE", "socket");
  env_.Set("XDG_RUNTIME_DIR", {});
  Load();
  const bool superUser = ::geteuid() == 0;
  if (superUser) {
    ASSERT_EQ(::chown(folder_.Path.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chown(Tmp().c_str(), kUser, kUser), 0);
  }
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  const auto run = [&] {
    ::umask(GetParam());
    if (superUser) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
          ::setresuid(kUser, kUser, kUser) != 0) {
        return 2;
      }
      ::prctl(PR_SET_DUMPABLE, 1);  // as any process of that user, for the sanitizer
    }
    const int16_t result = RunFilter();
    std::fprintf(stderr, "result %d: %s\n", result, messages_.c_str());
    if (result != quill::kResultDone) return 3;
    if (image.Output != Inverted(image, {2, 3, 7, 10})) return 4;
    return fs::is_empty(Tmp()) ? 0 : 5;
  };
  EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Umasks, PrivateHostDeathTest, testing::Values(0277, 0200),
                         [](const testing::TestParamInfo<mode_t>& test) {
                           return "Umask0" + std::to_string(test.param >> 6) + std::to_string((test.param >> 3) & 7) +
                                  std::to_string(test.param & 7);
                         });

// ---- Runs cut short ----

// A host run in a child process of the test: Start runs the filter there (on the
// stand-in program, which waits at the named pipe Fifo before it works), and the host
// ends with exit code 0 when the filter gave 0. The host's second thread replaces the
// host with /bin/true (exec) once Replace is called. Made while this process has no
// other thread: a child inherits the locks that other threads hold at the fork, and a
// thread it starts may wait for one of them for ever.
class TForkedHost {
 public:
  TForkedHost(THost& host, const std::function<int16_t()>& start, const fs::path& fifo) : FFifo(fifo) {
    if (::pipe2(FExecRequest, O_CLOEXEC) != 0) std::abort();
    gHost = &host;
    FProcess = ::fork();
    if (FProcess == 0) {
      std::thread([this] {
        char byte;
        if (::read(FExecRequest[0], &byte, 1) == 1) ::execl("/bin/true", "true", nullptr);
        ::_exit(9);
      }).detach();
      const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      ::dup2(quiet, STDERR_FILENO);
      ::_exit(start() == quill::kResultDone ? 0 : 1);
    }
    gHost = nullptr;
    ::close(FExecRequest[0]);
  }
  ~TForkedHost() { ::close(FExecRequest[1]); }

  pid_t Process() const { return FProcess; }

  // Waits until the program waits at the pipe; the watchdog lets a program that never
  // comes go on, so the wait ends either way. Returns the program's end of the pipe
  // (written to release it).
  int WaitForTheProgram() { return ::open(FFifo.c_str(), O_WRONLY | O_CLOEXEC); }

  void Replace() { EXPECT_EQ(::write(FExecRequest[1], "x", 1), 1); }

  // The host's wait status once it has ended.
  int Wait() {
    int status = -1;
    ::waitpid(FProcess, &status, 0);
    return status;
  }

 private:
  fs::path FFifo;
  int FExecRequest[2] = {-1, -1};
  pid_t FProcess = -1;
};

// Whether the process that ProcessFd refers to ends within a minute.
bool EndsInTime(int processFd) {
  pollfd process = {processFd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&process, 1, 60'000);
  } while (ready < 0 && errno == EINTR);
  return ready == 1;
}

// A run cut short leaves its folder behind (its exchange file and the program's
// runtime files with it): a host killed mid-edit (SIGKILL: nothing of it cleans up)
// and its program killed after it, or a host replaced by another program mid-edit
// (exec), whose program then ends with no plug-in left to read its result. The next
// run of the filter removes that folder and leaves the temporary folder empty. This
// process is the reaper of the orphaned programs.
class CutShortRunTest : public FilterHostTest, public testing::WithParamInterface<const char*> {};

TEST_P(CutShortRunTest, TheNextRunRemovesWhatItLeft) {
  const bool killed = std::string(GetParam()) == "KilledHost";
  const fs::path fifo = MakeFifo();
  env_.Set("QUILL_STANDIN_FIFO", fifo.string());
  env_.Set("QUILL_STANDIN_RUNTIME_FILE", "socket");
  env_.Set("XDG_RUNTIME_DIR", {});
  Load();
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int hostStatus = -1;
  bool programEnded = false;
  bool watchdogFired = false;
  {
    TForkedHost host(host_, [&] { return Call(quill::kSelectorStart, &host_.Record); }, fifo);
    TWatchdog watchdog(fifo, std::chrono::seconds(60));
    const int release = host.WaitForTheProgram();
    const int program = quill::OpenProcessDescriptor(static_cast<pid_t>(std::stol(ProgramLog().at("pid"))));
    if (killed) {
      ::kill(host.Process(), SIGKILL);
      hostStatus = host.Wait();
      ::syscall(SYS_pidfd_send_signal, program, SIGKILL, nullptr, 0);
    } else {
      host.Replace();
      hostStatus = host.Wait();
      EXPECT_EQ(::write(release, "g", 1), 1);  // the user presses OK
    }
    ::close(release);
    programEnded = EndsInTime(program);
    ::close(program);
    watchdogFired = watchdog.Fired();
  }
  ReapEveryChild();
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_FALSE(watchdogFired);
  EXPECT_TRUE(programEnded);
  if (killed) {
    EXPECT_TRUE(WIFSIGNALED(hostStatus) && WTERMSIG(hostStatus) == SIGKILL) << hostStatus;
  } else {
    EXPECT_TRUE(WIFEXITED(hostStatus) && WEXITSTATUS(hostStatus) == 0) << "the host was not replaced: " << hostStatus;
  }
  ASSERT_FALSE(fs::is_empty(Tmp())) << "the run left nothing to remove";

  env_.Set("QUILL_STANDIN_FIFO", {});
  THostImage next(13, 9, 3, 5);
  PrepareRun(next, {2, 3, 7, 10});
  EXPECT_EQ(RunFilter(), quill::kResultDone) << messages_;
  EXPECT_EQ(next.Output, Inverted(next, {2, 3, 7, 10}));
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

INSTANTIATE_TEST_SUITE_P(Hosts, CutShortRunTest, testing::Values("KilledHost", "ReplacedHost"));

// Two hosts at once: a run that starts while another's program is still open leaves
// that run's folder alone, and the other run then ends as ever, with the edit for its
// host and its folder removed.
TEST_F(FilterHostTest, ARunLeavesTheFolderOfARunStillGoingAlone) {
  const fs::path fifo = MakeFifo();
  env_.Set("QUILL_STANDIN_FIFO", fifo.string());
  env_.Set("XDG_RUNTIME_DIR", {});
  Load();
  THostImage first(13, 9, 3, 5);
  PrepareRun(first, {2, 3, 7, 10});
  int firstStatus = -1;
  bool watchdogFired = false;
  bool folderKept = false;
  {
    TForkedHost host(host_, [&] { return Call(quill::kSelectorStart, &host_.Record); }, fifo);
    TWatchdog watchdog(fifo, std::chrono::seconds(60));
    const int release = host.WaitForTheProgram();
    const fs::path firstFolder = fs::path(ProgramLog().at("argv1")).parent_path();

    env_.Set("QUILL_STANDIN_FIFO", {});
    THostImage second(13, 9, 3, 5);
    PrepareRun(second, {2, 3, 7, 10});
    EXPECT_EQ(RunFilter(), quill::kResultDone) << messages_;
    EXPECT_EQ(second.Output, Inverted(second, {2, 3, 7, 10}));
    folderKept = fs::exists(firstFolder) && !fs::is_empty(firstFolder);

    EXPECT_EQ(::write(release, "g", 1), 1);
    ::close(release);
    firstStatus = host.Wait();
    watchdogFired = watchdog.Fired();
  }
  EXPECT_FALSE(watchdogFired);
  EXPECT_TRUE(folderKept) << "the second run removed the first run's folder";
  EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << "the first host got no edit: " << firstStatus;
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

}  // namespace
