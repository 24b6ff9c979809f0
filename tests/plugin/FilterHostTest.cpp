// The round trip as a host meets it: the filter's selectors, its result for every
// outcome of the program, and what reaches the host's buffers (see FilterHost.h).

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "ExchangeFile.h"
#include "FilterHost.h"
#include "HostProcess.h"

extern char** environ;

namespace {

using namespace quill::test;

// The contents of the ELF section Name of the file Path; empty when there is none.
std::string ReadElfSection(const fs::path& path, const std::string& name) {
  const std::string file = ReadTextFile(path);
  if (file.size() < sizeof(Elf64_Ehdr) || file.compare(0, 4, ELFMAG) != 0 || file[EI_CLASS] != ELFCLASS64) return {};
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  auto section = [&](size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, file.data() + header.e_shoff + i * header.e_shentsize, sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr s = section(i);
    if (file.c_str() + names.sh_offset + s.sh_name == name) return file.substr(s.sh_offset, s.sh_size);
  }
  return {};
}


TEST_F(FilterHostTest, ExportsOnlyTheEntryPoint) {
  FILE* pipe = ::popen("nm -D --defined-only '" QUILL_PLUGIN_LIBRARY "'", "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream words(line);
    std::string word, last;
    while (words >> word) last = word;
    if (!last.empty()) symbols.insert(last);
  }
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(symbols, (std::set<std::string>{"ENTRYPOINT"}));
}

TEST_F(FilterHostTest, PropertyResourceHoldsTheFilterDescription) {
  static const char kExpected[] =
      "\x01\x00" "\x00\x00\x00\x00" "\x08\x00\x00\x00"
      "MIB8" "dnik" "\x00\x00\x00\x00" "\x04\x00\x00\x00" "MFB8"
      "MIB8" "eman" "\x00\x00\x00\x00" "\x10\x00\x00\x00" "\x0c" "Quillmere..." "\x00\x00\x00"
      "MIB8" "gtac" "\x00\x00\x00\x00" "\x08\x00\x00\x00" "\x07" "Norvane"
      "MIB8" "srev" "\x00\x00\x00\x00" "\x04\x00\x00\x00" "\x05\x00\x02\x00"
      "MIB8" "68xw" "\x00\x00\x00\x00" "\x0c\x00\x00\x00" "ENTRYPOINT" "\x00\x00"
      "MIB8" "edom" "\x00\x00\x00\x00" "\x04\x00\x00\x00" "\x10\x00\x00\x00"
      "MIB8" "lbne" "\x00\x00\x00\x00" "\x20\x00\x00\x00" "in (PSHOP_ImageMode,RGBMode)" "\x00\x00\x00\x00"
      "MIB8" "icif" "\x00\x00\x00\x00" "\x1c\x00\x00\x00"
      "\x01\x01\x06\x00" "\x01\x01\x06\x00" "\x01\x01\x06\x00" "\x01\x01\x06\x00"
      "\x01\x01\x06\x00" "\x01\x01\x06\x00" "\x01\x01\x06\x00";
  EXPECT_EQ(ReadElfSection(QUILL_PLUGIN_LIBRARY, ".pipl"), std::string(kExpected, sizeof kExpected - 1));
}

TEST_F(FilterHostTest, AboutShowsItsTextAndOtherSelectorsAreRefused) {
  Load();
  int aboutRecord = 0;
  int16_t about = 0, six = 0, minusOne = 0;
  messages_ = CaptureStandardError(folder_.Path / "stderr.txt", [&] {
    about = Call(quill::kSelectorAbout, &aboutRecord);
    six = Call(6, nullptr);
    minusOne = Call(-1, nullptr);
  });
  EXPECT_EQ(about, quill::kResultDone);
  EXPECT_EQ(six, quill::kResultUnhandled);
  EXPECT_EQ(minusOne, quill::kResultUnhandled);
  EXPECT_EQ(messages_, "About Quillmere Plug-in\nQuillmere Plug-in\nVersion: 3.4.0\nMade by Norvane\n");
}

struct TRoundTripCase {
  const char* Name;
  int Width, Height, Planes, Padding;
  quill::HostRect Rect;
  const char* Mode;  // what the stand-in program does
  bool AllPlanesChange;
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) { *os << c.Name; }

class RoundTripTest : public FilterHostTest, public testing::WithParamInterface<TRoundTripCase> {};

// The host receives the program's pixels inside the filter rectangle and nothing else
// changes: not the pixels around the rectangle, not the bytes past a row's pixels, not
// the further planes when the program saved only red, green and blue.
TEST_P(RoundTripTest, HostReceivesTheEditedPixelsOfItsRectangle) {
  const TRoundTripCase& c = GetParam();
  env_.Set("QUILL_STANDIN_MODE", c.Mode);
  Load();
  THostImage image(c.Width, c.Height, c.Planes, c.Padding);
  PrepareRun(image, c.Rect);
  const int changed = c.AllPlanesChange ? c.Planes : 3;
  const std::vector<uint8_t> expected = image.Changed(c.Rect, [&](uint8_t* pixel) {
    for (int i = 0; i < changed; ++i) pixel[i] = static_cast<uint8_t>(~pixel[i]);
  });
  const std::vector<uint8_t> input = image.Input;

  EXPECT_EQ(RunFilter(), quill::kResultDone) << messages_;
  EXPECT_EQ(image.Output, expected);
  EXPECT_EQ(image.Input, input);
  EXPECT_EQ(messages_, "");
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, RoundTripTest,
    testing::Values(
        // Odd width inside a wider image: the program's rows are padded to 24 bytes.
        TRoundTripCase{"RgbOddWidthInsideTheImage", 13, 9, 3, 5, {2, 3, 7, 10}, "invert", false},
        // The program saves three planes: the host's fourth stays. The rectangle ends at
        // the image's last row, so its last row ends before the buffer does.
        TRoundTripCase{"RgbaFromTheProgram", 13, 9, 4, 5, {4, 3, 9, 10}, "invert", false},
        // A file that kept the host's four planes and row bytes: whole pixels come back.
        TRoundTripCase{"RgbaKeptLayout", 13, 9, 4, 5, {2, 3, 7, 10}, "keep-layout", true},
        // The whole image, rows without padding on either side.
        TRoundTripCase{"RgbWholeImage", 12, 5, 3, 0, {0, 0, 5, 12}, "invert", false}),
    [](const testing::TestParamInfo<TRoundTripCase>& test) { return std::string(test.param.Name); });

// The real program, started by the plug-in on the exchange file, inverts the image
// rectangle (1, 1)-(4, 3) through a demo script: on OK the host receives exactly those
// pixels inverted, on Cancel its image stays as it was.
// Without XDG_RUNTIME_DIR Qt would make its runtime folder in the temporary folder and
// leave it there: the plug-in gives the program one that goes with the exchange file.
TEST_F(FilterHostTest, TheProgramsEditReachesTheHostOnOkOnly) {
  env_.Set("XDG_RUNTIME_DIR", {});
  Load(QUILL_SCRIPTED_QUILLMERE);
  for (const char* answer : {"ok", "cancel"}) {
    SCOPED_TRACE(answer);
    env_.Set("QUILL_SCRIPTED_ANSWER", answer);
    THostImage image(13, 9, 4, 5);
    PrepareRun(image, {2, 3, 7, 10});
    const bool ok = std::string(answer) == "ok";
    const std::vector<uint8_t> expected =
        ok ? image.Changed({3, 4, 5, 7}, [](uint8_t* pixel) {
               for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(~pixel[i]);
             })
           : image.Input;
    EXPECT_EQ(RunFilter(), ok ? quill::kResultDone : quill::kResultNotCopied) << messages_;
    EXPECT_EQ(image.Output, expected);
    EXPECT_TRUE(fs::is_empty(Tmp()));
  }
}

// The installation's test (tests/install/check-install.sh) runs this one with a display,
// QUILL_INSTALLED_PREFIX, the prefix it installed into, and QUILL_WINDOW_CLOSER, a
// command that closes the program's window as a user would. The installed plug-in
// finds the installed configuration through XDG_CONFIG_DIRS and starts the installed
// program, which shows in plug-in mode; closed without an edit, it leaves the host's
// image as it was.
TEST_F(FilterHostTest, TheInstalledPlugInStartsTheInstalledProgram) {
  const char* prefix = std::getenv("QUILL_INSTALLED_PREFIX");
  const char* closer = std::getenv("QUILL_WINDOW_CLOSER");
  if (prefix == nullptr || closer == nullptr) GTEST_SKIP() << "run by the installation's test";
  env_.Set("XDG_CONFIG_DIRS", std::string(prefix) + "/etc/xdg");
  env_.Set("QT_QPA_PLATFORM", "xcb");
  env_.Set("XDG_RUNTIME_DIR", {});
  LoadLibrary(std::string(prefix) + "/lib/quillmere/plugin/QuillmerePlugin.so");
  THostImage image(13, 9, 4, 5);
  PrepareRun(image, {2, 3, 7, 10});

  const char* argv[] = {"sh", "-c", closer, nullptr};
  pid_t closing = 0;
  ASSERT_EQ(::posix_spawn(&closing, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  EXPECT_EQ(RunFilter(), quill::kResultNotCopied) << messages_;
  int status = 0;
  ASSERT_EQ(::waitpid(closing, &status, 0), closing);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program's window never showed";
  EXPECT_EQ(image.Output, image.Input);
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

TEST_F(FilterHostTest, StartsTheProgramOnTheExchangeFile) {
  env_.Set("QUILL_STANDIN_KEEP", (folder_.Path / "arrived.pspf").string());
  Load();
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  // A descriptor the host holds open, not to be inherited by the program.
  const int hostFile = ::open(Log().parent_path().c_str(), O_RDONLY);
  ASSERT_EQ(RunFilter(), quill::kResultDone) << messages_;
  ::close(hostFile);

  const auto log = ProgramLog();
  EXPECT_EQ(log.at("argv0"), kStandIn);
  // The file lies in a folder of the run's own, "PSP" and six characters.
  const fs::path file = log.at("argv1");
  EXPECT_EQ(file.parent_path().parent_path(), Tmp());
  EXPECT_EQ(file.parent_path().filename().string().size(), 9u);
  EXPECT_EQ(file.parent_path().filename().string().substr(0, 3), "PSP");
  EXPECT_EQ(file.filename().string().substr(0, 3), "PSP");
  EXPECT_EQ(file.extension(), ".tmp");
  EXPECT_EQ(log.at("cwd"), fs::path(kStandIn).parent_path().string());
  // Descriptor 3: the host's process, for the program to see whether its host is
  // there; 4: where it writes its result; 5: the run's folder, which it keeps.
  EXPECT_EQ(log.at("fds"), "0,1,2,3,4,5");
  EXPECT_EQ(log.at("host"), std::to_string(::getpid()));
  EXPECT_EQ(log.at("result"), "4");
  EXPECT_EQ(log.at("run-folder"), "5");

  // "PSPF", the header {32, mode 3, left 3, top 2, width 7, height 5, row bytes 44,
  // planes 3}, then 5 rows of 44 bytes, each the rectangle's 21 bytes and zeros.
  const std::string arrived = ReadTextFile(folder_.Path / "arrived.pspf");
  ASSERT_EQ(arrived.size(), 36u + 5 * 44);
  const int32_t header[8] = {32, 3, 3, 2, 7, 5, 44, 3};
  EXPECT_EQ(arrived.substr(0, 4), "PSPF");
  EXPECT_EQ(std::memcmp(arrived.data() + 4, header, sizeof header), 0);
  for (int y = 0; y < 5; ++y) {
    const std::string row = arrived.substr(36 + y * 44, 44);
    const auto* pixels = reinterpret_cast<const char*>(image.Input.data() + (2 + y) * 44 + 3 * 3);
    EXPECT_EQ(row.substr(0, 21), std::string(pixels, 21)) << "row " << y;
    EXPECT_EQ(row.substr(21), std::string(23, '\0')) << "row " << y;
  }
}

struct TFailureCase {
  const char* Mode;
  const char* Message;
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Mode; }

class ProgramFailureTest : public FilterHostTest, public testing::WithParamInterface<TFailureCase> {};

// Whatever the program did, the host gets -128, its image stays as it was and the
// exchange file is gone.
TEST_P(ProgramFailureTest, NothingIsCopiedBack) {
  env_.Set("QUILL_STANDIN_MODE", GetParam().Mode);
  Load();
  THostImage image(13, 9, 4, 5);
  PrepareRun(image, {2, 3, 7, 10});
  // Should the read-back wait for a writer of a named pipe, the watchdog ends the test
  // as a failure.
  ::alarm(60);
  EXPECT_EQ(RunFilter(), quill::kResultNotCopied);
  ::alarm(0);
  EXPECT_EQ(messages_, GetParam().Message);
  EXPECT_EQ(image.Output, image.Input);
  EXPECT_TRUE(ProgramRan());
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramFailureTest,
    testing::Values(TFailureCase{"cancel", ""}, TFailureCase{"exit1", ""}, TFailureCase{"signal", ""},
                    TFailureCase{"shorten", "Error: Transfer image data error.\n"},
                    TFailureCase{"wide-rows", "Error: Transfer image data error.\n"},
                    TFailureCase{"header-size", "Error: Transfer image data error.\n"},
                    TFailureCase{"resize", "Error: Transfer image data error.\n"},
                    TFailureCase{"taller", "Error: Transfer image data error.\n"}, TFailureCase{"magic", ""},
                    TFailureCase{"fifo", ""},
                    // Ended with 0 without ever opening the file: its pixels are the host's
                    // own, and no edit of the user's is in them.
                    TFailureCase{"no-result", ""}),
    [](const testing::TestParamInfo<TFailureCase>& test) {
      std::string name = test.param.Mode;
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

// Memory of Size bytes that ends right where an inaccessible page begins: a write past
// its end faults.
class TGuardedBuffer {
 public:
  explicit TGuardedBuffer(size_t size) : FSize(size) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    FMapped = (size + page - 1) / page * page + page;
    FBase = static_cast<uint8_t*>(::mmap(nullptr, FMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (FBase == MAP_FAILED || ::mprotect(FBase + FMapped - page, page, PROT_NONE) != 0) std::abort();
  }
  ~TGuardedBuffer() { ::munmap(FBase, FMapped); }
  TGuardedBuffer(const TGuardedBuffer&) = delete;
  TGuardedBuffer& operator=(const TGuardedBuffer&) = delete;

  uint8_t* Data() const { return FBase + FMapped - ::sysconf(_SC_PAGESIZE) - FSize; }
  std::vector<uint8_t> Contents() const { return {Data(), Data() + FSize}; }

 private:
  size_t FSize;
  size_t FMapped = 0;
  uint8_t* FBase = nullptr;
};

// A file read back one pixel wider or one row taller than the host's buffer is refused
// before a byte of it is copied: here the host's output buffer (the whole image, rows
// without padding) ends right at an inaccessible page, so any write past it would end
// the test. The same buffer takes a file that fits.
TEST_F(FilterHostTest, AResultLargerThanTheHostsBufferIsRefusedWithoutAWritePastIt) {
  Load();
  THostImage image(13, 9, 3, 0);
  const TGuardedBuffer output(image.Output.size());
  const std::vector<uint8_t> inverted = image.Changed({0, 0, 9, 13}, [](uint8_t* pixel) {
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(~pixel[i]);
  });
  for (const std::string mode : {"resize", "taller", "invert"}) {
    SCOPED_TRACE(mode);
    env_.Set("QUILL_STANDIN_MODE", mode);
    std::copy(image.Input.begin(), image.Input.end(), output.Data());
    PrepareRun(image, {0, 0, 9, 13});
    host_.OutputBuffer = output.Data();
    const bool fits = mode == "invert";
    EXPECT_EQ(RunFilter(), fits ? quill::kResultDone : quill::kResultNotCopied);
    EXPECT_EQ(messages_, fits ? "" : "Error: Transfer image data error.\n");
    EXPECT_EQ(output.Contents(), fits ? inverted : image.Input);
  }
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

// A temporary folder whose name is no UTF-8 text (a Linux name is bytes: such folders
// stay from systems that once ran another locale). The program takes its command line
// as UTF-8 text and could name no file in there, so the run goes to /tmp instead, and
// the edit of the real program reaches the host.
TEST_F(FilterHostTest, ATemporaryFolderNamedInAnotherEncodingStillGetsTheEdit) {
  const fs::path otherEncoding = folder_.Path / "tmp\xff";
  fs::create_directory(otherEncoding);
  env_.Set("TMPDIR", otherEncoding.string());
  env_.Set("XDG_RUNTIME_DIR", {});
  env_.Set("QUILL_SCRIPTED_ANSWER", "ok");
  Load(QUILL_SCRIPTED_QUILLMERE);
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  EXPECT_EQ(RunFilter(), quill::kResultDone) << messages_;
  EXPECT_EQ(image.Output, image.Changed({3, 4, 5, 7}, [](uint8_t* pixel) {
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(~pixel[i]);
  }));
  EXPECT_TRUE(fs::is_empty(otherEncoding));
}

TEST_F(FilterHostTest, AProgramThatCannotBeStartedIsReported) {
  THostImage image(13, 9, 3, 5);
  const std::string missing = (folder_.Path / "nowhere" / "Quillmere").string();
  Load(missing);
  PrepareRun(image, {2, 3, 7, 10});
  EXPECT_EQ(RunFilter(), quill::kResultStartFailed);
  EXPECT_EQ(messages_, "Error: Execute application \"" + missing + "\" error: 2\n");

  // Without the installed setting the path is empty.
  Load(std::nullopt);
  PrepareRun(image, {2, 3, 7, 10});
  EXPECT_EQ(RunFilter(), quill::kResultStartFailed);
  EXPECT_EQ(messages_, "Error: Execute application \"\" error: 2\n");

  EXPECT_EQ(image.Output, image.Input);
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

TEST_F(FilterHostTest, AnImageThatIsNotRgbIsRefusedBeforeAnythingStarts) {
  Load();
  THostImage image(13, 9, 1, 0);
  PrepareRun(image, {2, 3, 7, 10});
  host_.Record.imageMode = 1;
  EXPECT_EQ(RunFilter(), quill::kResultStartFailed);
  EXPECT_EQ(messages_, "Error: Quillmere edits RGB images only; convert the image to RGB first.\n");
  EXPECT_EQ(host_.AdvanceCalls, 0);
  EXPECT_FALSE(ProgramRan());
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

TEST_F(FilterHostTest, UnusableInputIsReportedBeforeAnythingStarts) {
  Load();
  THostImage rgb(13, 9, 3, 5);
  THostImage twoPlanes(13, 9, 2, 5);
  for (int failure = 0; failure < 3; ++failure) {
    SCOPED_TRACE(failure);
    PrepareRun(failure == 2 ? twoPlanes : rgb, {2, 3, 7, 10});
    if (failure == 0) host_.FailInput = true;
    if (failure == 1) host_.Record.advanceState = nullptr;
    EXPECT_EQ(RunFilter(), quill::kResultStartFailed);
    EXPECT_EQ(messages_, "Error: Get image data error.\n");
  }
  EXPECT_FALSE(ProgramRan());
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

TEST_F(FilterHostTest, AnExchangeFileThatCannotBeMadeIsReported) {
  env_.Set("TMPDIR", (folder_.Path / "missing").string());
  Load();
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  EXPECT_EQ(RunFilter(), quill::kResultStartFailed);
  EXPECT_EQ(messages_, "Error: Create temp file error.\n");
  EXPECT_FALSE(ProgramRan());
}

// No output buffer, or output rows too short for the rectangle's pixels (they would
// overflow it): nothing is written into the host's memory.
TEST_F(FilterHostTest, UnusableOutputIsReportedAndLeftAlone) {
  Load();
  THostImage image(13, 9, 3, 0);
  for (int failure = 0; failure < 2; ++failure) {
    SCOPED_TRACE(failure);
    PrepareRun(image, {2, 0, 7, 13});
    if (failure == 0) host_.NoOutput = true;
    if (failure == 1) host_.ShortenOutputRows = 1;
    EXPECT_EQ(RunFilter(), quill::kResultNotCopied);
    EXPECT_EQ(messages_, "Error: Get out image data error.\n");
    EXPECT_EQ(image.Output, image.Input);
  }
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

// The host's own handling of its children. A host that reaps every child from its
// SIGCHLD handler, or ignores SIGCHLD, would take the program's exit status; the host
// receives the edit (and a cancel) all the same, and the program is not its child.
class HostChildHandlingTest : public FilterHostTest, public testing::WithParamInterface<const char*> {
 protected:
  static void ReapEveryChild(int) {
    const int saved = errno;
    int status;
    while (::waitpid(-1, &status, WNOHANG) > 0) ++reaped_;
    errno = saved;
  }

  void SetUp() override {
    FilterHostTest::SetUp();
    struct sigaction handling = {};
    handling.sa_flags = SA_RESTART;
    handling.sa_handler = std::string(GetParam()) == "Reaper" ? ReapEveryChild : SIG_IGN;
    reaped_ = 0;
    ::sigaction(SIGCHLD, &handling, &previous_);
  }
  void TearDown() override {
    ::sigaction(SIGCHLD, &previous_, nullptr);
    FilterHostTest::TearDown();
  }

  static inline std::atomic<int> reaped_{0};
  struct sigaction previous_ = {};
};

TEST_P(HostChildHandlingTest, TheProgramsExitReachesThePlugIn) {
  Load();
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  EXPECT_EQ(RunFilter(), quill::kResultDone) << messages_;
  EXPECT_EQ(image.Output, image.Changed({2, 3, 7, 10}, [](uint8_t* pixel) {
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(~pixel[i]);
  }));
  EXPECT_NE(ProgramLog().at("ppid"), std::to_string(::getpid()));
  EXPECT_EQ(reaped_, 0);

  env_.Set("QUILL_STANDIN_MODE", "cancel");
  THostImage untouched(13, 9, 3, 5);
  PrepareRun(untouched, {2, 3, 7, 10});
  EXPECT_EQ(RunFilter(), quill::kResultNotCopied);
  EXPECT_EQ(untouched.Output, untouched.Input);
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostChildHandlingTest, testing::Values("Reaper", "Ignore"));

// The alarm handler's named pipe, and whether it has let the program go.
const char* gAlarmFifo = nullptr;
volatile sig_atomic_t gReleasedByAlarm = 0;

// Lets the program go once it waits at its end of the pipe.
void ReleaseOnAlarm(int) {
  if (gReleasedByAlarm) return;
  const int saved = errno;
  const int pipe = ::open(gAlarmFifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // fails until then
  if (pipe >= 0) {
    gReleasedByAlarm = ::write(pipe, "g", 1) == 1;
    ::close(pipe);
  }
  errno = saved;
}

// The host's signals reach it while the program runs: the alarm of a host with one
// thread goes off mid-edit, and its handler runs then, not once the user has left the
// program. Here the handler is what lets the program finish.
TEST_F(FilterHostTest, AHostsAlarmGoesOffWhileTheProgramRuns) {
  const fs::path fifo = MakeFifo();
  env_.Set("QUILL_STANDIN_FIFO", fifo.string());
  Load();
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  gAlarmFifo = fifo.c_str();
  gReleasedByAlarm = 0;
  struct sigaction handling = {};
  struct sigaction previous = {};
  handling.sa_handler = ReleaseOnAlarm;
  handling.sa_flags = SA_RESTART;
  ::sigaction(SIGALRM, &handling, &previous);
  int16_t result = 0;
  bool watchdogFired = false;
  {
    quill::test::TWatchdog watchdog(fifo, std::chrono::seconds(30));
    // Every 10 ms, until the run ends.
    const itimerval often = {{0, 10'000}, {0, 10'000}};
    ::setitimer(ITIMER_REAL, &often, nullptr);
    result = RunFilter();
    const itimerval off = {};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    watchdogFired = watchdog.Fired();
  }
  ::sigaction(SIGALRM, &previous, nullptr);

  EXPECT_TRUE(gReleasedByAlarm);
  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(result, quill::kResultDone) << messages_;
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

// A host ended mid-edit (SIGTERM, whose default action ends it) ends at once, not once
// the user has left the program. The real program then finds its host gone: OK says
// so, hands nothing back (exit code -1, no write) and removes the exchange file and its
// runtime folder, which no plug-in is left to delete. The host runs in a child process;
// this one becomes the reaper of the orphaned program, to read its exit code.
TEST_F(FilterHostTest, AHostEndedMidEditEndsAtOnceAndLeavesNothingBehind) {
  const fs::path fifo = MakeFifo();
  env_.Set("QUILL_SCRIPTED_FIFO", fifo.string());
  env_.Set("QUILL_SCRIPTED_ANSWER", "ok");
  env_.Set("XDG_RUNTIME_DIR", {});
  IgnoreTheFontLibrarysLeaks();
  Load(QUILL_SCRIPTED_QUILLMERE);
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  gHost = &host_;
  const fs::path errors = folder_.Path / "errors.txt";
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t host = ::fork();
  if (host == 0) {
    const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    Call(quill::kSelectorStart, &host_.Record);
    ::_exit(0);
  }
  gHost = nullptr;
  ASSERT_GT(host, 0);
  const int hostProcess = static_cast<int>(quill::OpenProcessDescriptor(host));
  int hostStatus = 0;
  bool hostEndedInTime = false;
  bool watchdogFired = false;
  {
    quill::test::TWatchdog watchdog(fifo, std::chrono::seconds(60));
    // Opens once the program waits for its answer: the edit is done, the user away.
    const int pipe = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ::kill(host, SIGTERM);
    pollfd ended = {hostProcess, POLLIN, 0};
    hostEndedInTime = ::poll(&ended, 1, 20'000) == 1;
    ::waitpid(host, &hostStatus, 0);
    // The plug-in's helper, the program's parent, is killed as the host ends and comes
    // to this process; once it is gone, the program is this process's child. Were the
    // program to end first, the dying helper could take its exit status.
    int helperStatus = 0;
    pid_t helper;
    while ((helper = ::waitpid(-1, &helperStatus, __WALL)) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(helper > 0 && WIFSIGNALED(helperStatus) && WTERMSIG(helperStatus) == SIGKILL) << helperStatus;
    EXPECT_EQ(::write(pipe, "g", 1), 1);  // the user presses OK
    ::close(pipe);
    watchdogFired = watchdog.Fired();
  }
  const std::multiset<int> exits = ReapEveryChild();
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ::close(hostProcess);

  EXPECT_FALSE(watchdogFired);
  EXPECT_TRUE(hostEndedInTime) << "the host stayed until the program ended";
  EXPECT_TRUE(WIFSIGNALED(hostStatus) && WTERMSIG(hostStatus) == SIGTERM) << hostStatus;
  EXPECT_EQ(exits, std::multiset<int>{255});
  EXPECT_NE(ReadTextFile(errors).find("Message: The host program has ended, so the edited image cannot be "
                                      "handed back to it. Quillmere closes without saving it."),
            std::string::npos)
      << ReadTextFile(errors);
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

// Where the kernel refuses the helper (see RefuseTheHelper), the program is started as
// the host's own child and the round trip still works; the program gets the host's
// process descriptor all the same. Run in a child process of the
// test, which the filter stays confined to.
class HelperRefusedDeathTest : public FilterHostTest, public testing::WithParamInterface<int> {};

TEST_P(HelperRefusedDeathTest, TheProgramIsAPlainChild) {
  Load();
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  const std::vector<uint8_t> expected = image.Changed({2, 3, 7, 10}, [](uint8_t* pixel) {
    for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(~pixel[i]);
  });
  const auto run = [&] {
    if (!quill::test::RefuseTheHelper(GetParam())) return 2;
    if (RunFilter() != quill::kResultDone || image.Output != expected) return 3;
    const auto log = ProgramLog();
    if (log.at("ppid") != std::to_string(::getpid())) return 4;
    return log.at("fds") == "0,1,2,3,4,5" && log.at("host") == std::to_string(::getpid()) ? 0 : 5;
  };
  EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Kernels, HelperRefusedDeathTest, testing::Values(EINVAL, ENOSYS, EPERM),
                         [](const testing::TestParamInfo<int>& test) {
                           return std::string(test.param == EINVAL ? "EINVAL" : test.param == ENOSYS ? "ENOSYS" : "EPERM");
                         });

// The program starts in its own folder: a relative program path and a relative
// temporary folder (the exchange file's and the runtime folder's) count from the host's
// working folder, where the host means them.
TEST_F(FilterHostTest, RelativePathsCountFromTheHostsWorkingFolder) {
  const fs::path hostFolder = fs::current_path();
  fs::current_path(folder_.Path);
  env_.Set("TMPDIR", "tmp");
  env_.Set("XDG_RUNTIME_DIR", {});
  Load(fs::relative(kStandIn, folder_.Path).string());
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  const int16_t result = RunFilter();
  fs::current_path(hostFolder);

  EXPECT_EQ(result, quill::kResultDone) << messages_;
  const auto log = ProgramLog();
  EXPECT_TRUE(fs::equivalent(log.at("argv0"), kStandIn));
  EXPECT_TRUE(fs::equivalent(log.at("cwd"), fs::path(kStandIn).parent_path()));
  const fs::path file = log.at("argv1");
  EXPECT_TRUE(file.is_absolute());
  EXPECT_TRUE(fs::equivalent(file.parent_path().parent_path(), Tmp()));
  const fs::path runtime = log.at("runtime");
  EXPECT_TRUE(runtime.is_absolute());
  EXPECT_EQ(runtime, file.parent_path());
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

// A runtime folder of the host's is passed on untouched; without one (unset or empty),
// or with one whose name is no UTF-8 text, which the program could not name, the
// program gets the run's folder in the temporary folder, open to the user only,
// removed with everything in it when the run ends.
TEST_F(FilterHostTest, TheProgramGetsARuntimeFolderOnlyWhenTheHostHasNone) {
  env_.Set("QUILL_STANDIN_RUNTIME_FILE", "socket");
  const fs::path session = folder_.Path / "session";
  fs::create_directory(session);
  env_.Set("XDG_RUNTIME_DIR", session.string());
  Load();
  THostImage image(13, 9, 3, 5);
  PrepareRun(image, {2, 3, 7, 10});
  EXPECT_EQ(RunFilter(), quill::kResultDone) << messages_;
  EXPECT_EQ(ProgramLog().at("runtime"), session.string());
  EXPECT_TRUE(fs::exists(session / "socket"));

  const fs::path otherEncoding = folder_.Path / "session\xff";
  fs::create_directory(otherEncoding);
  for (const std::optional<std::string>& none :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(otherEncoding)}) {
    env_.Set("XDG_RUNTIME_DIR", none);
    PrepareRun(image, {2, 3, 7, 10});
    EXPECT_EQ(RunFilter(), quill::kResultDone) << messages_;
    const auto log = ProgramLog();
    EXPECT_EQ(fs::path(log.at("runtime")).parent_path(), Tmp());
    EXPECT_EQ(log.at("runtime-mode"), "700");
    EXPECT_TRUE(fs::is_empty(Tmp()));
    EXPECT_TRUE(fs::is_empty(otherEncoding));
  }
}

// An image the program would refuse is refused before a byte of it is read and before
// anything is written or started.
TEST_F(FilterHostTest, AnImageLargerThanTheProgramTakesIsRefusedBeforeAnythingStarts) {
  Load();
  THostImage image(1, 1, 3, 0);
  PrepareRun(image, {0, 0, 14000, 20000});
  host_.AnyInput = true;
  EXPECT_EQ(RunFilter(), quill::kResultStartFailed);
  EXPECT_EQ(messages_,
            "Error: The image is too large for Quillmere: 20000 x 14000 pixels; it takes at most 268435456 pixels.\n");
  EXPECT_FALSE(ProgramRan());
  EXPECT_TRUE(fs::is_empty(Tmp()));
}

// What the program said when it ended: its wait status and what it wrote to its
// result descriptor.
struct TProgramEnd {
  int Status = -1;
  std::string Result;
};

// Runs Program on File with standard error into Errors and a pipe as its result
// descriptor (3, named by the environment), as the plug-in starts it.
TProgramEnd RunProgram(const std::string& program, const fs::path& file, const fs::path& errors) {
  TProgramEnd end;
  int result[2];
  if (::pipe2(result, O_CLOEXEC) != 0) return end;
  ::setenv(quill::kResultVariable, "3", 1);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::posix_spawn_file_actions_adddup2(&actions, result[1], 3);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 4);
  char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
  pid_t process = -1;
  const bool started = ::posix_spawn(&process, program.c_str(), &actions, nullptr, arguments, environ) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  ::unsetenv(quill::kResultVariable);
  ::close(result[1]);
  char buffer[64];
  for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);) {
    if (n > 0) end.Result.append(buffer, static_cast<size_t>(n));
  }
  ::close(result[0]);
  if (started) ::waitpid(process, &end.Status, 0);
  return end;
}

// Writes an exchange file of Width x Height pixels in Mode whose file holds Rows rows
// (sparse).
void WriteExchangeHeader(const fs::path& file, int32_t width, int32_t height, int32_t mode, int64_t rows) {
  const int32_t header[8] = {32, mode, 0, 0, width, height, width * 3, 3};
  WriteTextFile(file, "PSPF" + std::string(reinterpret_cast<const char*>(header), sizeof header));
  fs::resize_file(file, quill::kExchangePixelOffset + rows * width * 3);
}

// The real program reports "OK" as it ends only when it handed the image back: not
// after Cancel, not for an exchange file that does not load (above the pixel limit, cut
// short: it says so and ends with -1), and not when it never entered plug-in mode, as
// on a "PSPF" file of another mode, even when the window is then closed with exit code
// 0 (the scripted program ends with 3 in normal mode unless told to close).
TEST_F(FilterHostTest, TheProgramReportsOkOnlyWhenItHandedTheImageBack) {
  env_.Set("QT_QPA_PLATFORM", "offscreen");
  IgnoreTheFontLibrarysLeaks();
  const fs::path runtime = folder_.Path / "runtime";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  env_.Set("XDG_RUNTIME_DIR", runtime.string());
  struct TCase {
    const char* Name;
    int32_t Width, Height, Mode;
    int64_t Rows;
    const char* Answer;
    int Exit;
    const char* Result;
    bool OpenError;
  };
  for (const TCase& c : {TCase{"ok", 40, 30, 3, 30, "ok", 0, "OK", false},
                         TCase{"cancel", 40, 30, 3, 30, "cancel", 255, "", false},
                         TCase{"oversized", 20000, 14000, 3, 14000, "ok", 255, "", true},
                         TCase{"cut-short", 40, 30, 3, 29, "ok", 255, "", true},
                         TCase{"mode-1", 40, 30, 1, 30, "ok", 3, "", true},
                         TCase{"mode-1-closed", 40, 30, 1, 30, "close", 0, "", true}}) {
    SCOPED_TRACE(c.Name);
    env_.Set("QUILL_SCRIPTED_ANSWER", c.Answer);
    const fs::path file = folder_.Path / (std::string(c.Name) + ".tmp");
    WriteExchangeHeader(file, c.Width, c.Height, c.Mode, c.Rows);
    const fs::path errors = folder_.Path / "errors.txt";
    const TProgramEnd end = RunProgram(QUILL_SCRIPTED_QUILLMERE, file, errors);
    ASSERT_TRUE(WIFEXITED(end.Status)) << end.Status;
    EXPECT_EQ(WEXITSTATUS(end.Status), c.Exit) << ReadTextFile(errors);
    EXPECT_EQ(end.Result, c.Result);
    const bool openError =
        ReadTextFile(errors).find("Message: The file " + file.string() + " cannot be opened.") != std::string::npos;
    EXPECT_EQ(openError, c.OpenError) << ReadTextFile(errors);
  }
}

}  // namespace
