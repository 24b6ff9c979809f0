// The host of a plug-in run as the program sees it: the descriptors the environment
// names, whether the host's process has ended, the result the program reports, and the
// files of a run whose host is gone.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "HostProcess.h"
#include "PluginHost.h"
#include "RunFolder.h"
#include "ProcessTesting.h"

namespace {

namespace fs = std::filesystem;
using quill::TPluginHost;

// The host taken from the environment variable set to Text.
TPluginHost HostNamed(const std::string& text) {
  ::setenv(quill::kHostProcessVariable, text.c_str(), 1);
  return TPluginHost::FromEnvironment();
}

bool CloseOnExec(int descriptor) { return (::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(PluginHostTest, TheEnvironmentNamesTheHostsProcessDescriptor) {
  // Its own process stands for a host that runs.
  const int running = quill::OpenProcessDescriptor(::getpid());
  ASSERT_GE(running, 0);
  ::fcntl(running, F_SETFD, 0);  // as the program receives it
  TPluginHost host = HostNamed(std::to_string(running));
  EXPECT_TRUE(host.Watched());
  EXPECT_FALSE(host.Ended());
  EXPECT_TRUE(CloseOnExec(running)) << "the program's own children would inherit the host";
  EXPECT_EQ(std::getenv(quill::kHostProcessVariable), nullptr);

  const int ended = quill::test::EndedProcessDescriptor();
  ASSERT_GE(ended, 0);
  host = HostNamed(std::to_string(ended));
  EXPECT_TRUE(host.Watched());
  EXPECT_TRUE(host.Ended());
  EXPECT_EQ(::fcntl(running, F_GETFD), -1) << "the host before was not closed";
}

// A program started otherwise, or a variable that names anything but an open process
// descriptor, watches nothing, so nothing counts as the host's end; a descriptor that
// is no process descriptor is not the program's to close.
TEST(PluginHostTest, AnythingButAProcessDescriptorIsNoHost) {
  ::unsetenv(quill::kHostProcessVariable);
  EXPECT_FALSE(TPluginHost::FromEnvironment().Watched());

  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const int folder = ::open("/proc/self", O_RDONLY | O_DIRECTORY);  // a process, but no descriptor of one
  ASSERT_GE(folder, 0);
  for (const std::string& text : {std::string(), std::string("x"), std::string("-1"), std::string("+3"),
                                  std::to_string(pipe[0]) + " ", std::string("99999999999999999999"),
                                  std::to_string(pipe[0]), std::to_string(folder), std::string("1000000")}) {
    SCOPED_TRACE(text);
    const TPluginHost host = HostNamed(text);
    EXPECT_FALSE(host.Watched());
    EXPECT_FALSE(host.Ended());
    EXPECT_EQ(std::getenv(quill::kHostProcessVariable), nullptr);
  }
  EXPECT_FALSE(CloseOnExec(pipe[0]));
  EXPECT_EQ(::write(pipe[1], "x", 1), 1) << "the pipe was closed";
  ::close(pipe[0]);
  ::close(pipe[1]);
  ::close(folder);
}

// The result pipe and the run's folder, named by their variables: taken when they are
// of their kind (a pipe's write end, a folder), made close-on-exec and the variables
// removed; anything else is left alone.
TEST(PluginHostTest, TheResultPipeAndTheRunFolderComeFromTheEnvironment) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const int folder = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  ::setenv(quill::kResultVariable, std::to_string(pipe[1]).c_str(), 1);
  ::setenv(quill::kRunFolderVariable, std::to_string(folder).c_str(), 1);
  {
    const TPluginHost host = TPluginHost::FromEnvironment();
    EXPECT_FALSE(host.Watched());
    EXPECT_TRUE(CloseOnExec(pipe[1]));
    EXPECT_TRUE(CloseOnExec(folder));
    EXPECT_EQ(std::getenv(quill::kResultVariable), nullptr);
    EXPECT_EQ(std::getenv(quill::kRunFolderVariable), nullptr);
  }
  EXPECT_EQ(::fcntl(pipe[1], F_GETFD), -1) << "the result pipe was not closed with the host";
  EXPECT_EQ(::fcntl(folder, F_GETFD), -1) << "the run's folder was not closed with the host";

  // Swapped: a folder is no result pipe, a pipe's end no folder; a pipe's read end is
  // no result pipe either.
  ASSERT_EQ(::pipe(pipe), 0);
  const int other = ::open("/", O_RDONLY | O_DIRECTORY);
  for (const auto& [result, runFolder] : {std::pair{other, pipe[1]}, std::pair{pipe[0], pipe[0]}}) {
    ::setenv(quill::kResultVariable, std::to_string(result).c_str(), 1);
    ::setenv(quill::kRunFolderVariable, std::to_string(runFolder).c_str(), 1);
    { const TPluginHost host = TPluginHost::FromEnvironment(); }
    EXPECT_EQ(std::getenv(quill::kResultVariable), nullptr);
    EXPECT_FALSE(CloseOnExec(result));
    EXPECT_FALSE(CloseOnExec(runFolder));
  }
  EXPECT_EQ(::write(pipe[1], "x", 1), 1) << "the pipe was closed";
  ::close(pipe[0]);
  ::close(pipe[1]);
  ::close(other);
}

// What the plug-in reads from the result pipe, to its end of file.
std::string ReadToEnd(int readEnd) {
  std::string text;
  char buffer[16];
  for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

// "OK" only for an image handed back; either way the pipe ends there (the plug-in
// sees the end of file at once), and a second report tells nothing more.
TEST(PluginHostTest, TheResultIsReportedOnceAndEndsThePipe) {
  for (const bool handedBack : {true, false}) {
    SCOPED_TRACE(handedBack);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    TPluginHost host(-1, pipe[1], -1);
    host.ReportResult(handedBack);
    host.ReportResult(true);
    EXPECT_EQ(ReadToEnd(pipe[0]), handedBack ? "OK" : "");
    ::close(pipe[0]);
  }
}

// A plug-in that is gone (the pipe's read end closed, as when the host was replaced by
// another program) costs the program nothing: no SIGPIPE ends it, and SIGPIPE's
// handling is as it was afterwards. In a child process of the test, which SIGPIPE
// would end.
TEST(PluginHostDeathTest, AResultNobodyReadsDoesNotEndTheProgram) {
  const auto report = [] {
    int pipe[2];
    if (::pipe(pipe) != 0) return 2;
    ::close(pipe[0]);
    TPluginHost host(-1, pipe[1], -1);
    host.ReportResult(true);
    struct sigaction handling = {};
    ::sigaction(SIGPIPE, nullptr, &handling);
    return handling.sa_handler == SIG_DFL ? 0 : 3;
  };
  EXPECT_EXIT(std::_Exit(report()), testing::ExitedWithCode(0), "");
}

class PluginRunFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    temporary_ = fs::temp_directory_path() / ("quill-run-files-" + std::to_string(::getpid()));
    fs::create_directories(temporary_);
  }
  void TearDown() override { fs::remove_all(temporary_); }

  // A run's folder, as the plug-in makes it, with the exchange file and a socket of
  // the program's in it; its descriptor goes to Folder.
  fs::path MakeRun(int& folder) const {
    std::string path;
    folder = quill::MakeRunFolder(temporary_.string() + "/", path);
    std::ofstream(fs::path(path) / "PSPa1b2c3.tmp") << "PSPF";
    std::ofstream(fs::path(path) / "socket") << "socket";
    return fs::path(path) / "PSPa1b2c3.tmp";
  }

  fs::path temporary_;
};

// With the run's folder passed down, the folder goes with all it holds.
TEST_F(PluginRunFilesTest, TheRunsFolderGoesWithAllItHolds) {
  int folder = -1;
  const fs::path exchange = MakeRun(folder);
  const TPluginHost host(-1, -1, folder);
  host.RemoveRunFiles(exchange.string());
  EXPECT_TRUE(fs::is_empty(temporary_));
}

// Another folder in the run's folder's place (the run's moved away) is not the run's:
// it stays, and so does the run's folder where it went. Without a run's folder the
// exchange file alone goes.
TEST_F(PluginRunFilesTest, OnlyTheFolderPassedDownGoes) {
  int folder = -1;
  const fs::path exchange = MakeRun(folder);
  const fs::path moved = temporary_ / "moved";
  fs::rename(exchange.parent_path(), moved);
  fs::create_directory(exchange.parent_path());
  std::ofstream(exchange) << "someone else's";
  {
    const TPluginHost host(-1, -1, folder);
    host.RemoveRunFiles(exchange.string());
  }
  EXPECT_TRUE(fs::exists(exchange));
  EXPECT_TRUE(fs::exists(moved / "socket"));

  const TPluginHost noFolder;
  noFolder.RemoveRunFiles(exchange.string());
  EXPECT_FALSE(fs::exists(exchange));
  EXPECT_TRUE(fs::exists(exchange.parent_path()));
}

}  // namespace
