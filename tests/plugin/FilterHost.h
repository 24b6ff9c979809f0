// The host that the plug-in tests play: it loads the built plug-in library with dlopen
// and runs the filter as a host does, over an image of its own, with the stand-in
// program (or the real program with a script) in place of the main program.

#ifndef QUILL_TESTS_PLUGIN_FILTERHOST_H_
#define QUILL_TESTS_PLUGIN_FILTERHOST_H_

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "PluginHost.h"
#include "PluginTesting.h"

namespace quill::test {

namespace fs = std::filesystem;

inline bool Empty(const quill::HostRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The host's image: Width x Height pixels of Planes bytes, rows RowBytes apart (Padding
// bytes more than the pixels need). The input and the output buffer start equal.
struct THostImage {
  THostImage(int width, int height, int planes, int padding)
      : Width(width), Height(height), Planes(planes), RowBytes(width * planes + padding) {
    Input.resize(static_cast<size_t>(RowBytes) * height);
    for (size_t i = 0; i < Input.size(); ++i) Input[i] = static_cast<uint8_t>(i * 7 + 13);
    Output = Input;
  }

  // The input with Change applied to the pixels of Rect.
  std::vector<uint8_t> Changed(const quill::HostRect& rect, const std::function<void(uint8_t*)>& change) const {
    std::vector<uint8_t> result = Input;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) change(result.data() + y * RowBytes + x * Planes);
    }
    return result;
  }

  int Width, Height, Planes, RowBytes;
  std::vector<uint8_t> Input;
  std::vector<uint8_t> Output;
};

// The host's state while the filter runs; advanceState reaches it through gHost.
struct THost {
  THostImage* Image = nullptr;
  FilterRecord Record{};
  bool FailInput = false;
  bool NoOutput = false;
  int32_t ShortenOutputRows = 0;  // output rows this many bytes shorter than the image's
  // Grants any input rectangle with the image's first pixel and row bytes, as a host
  // whose image is larger than the test's would; the plug-in must not read them.
  bool AnyInput = false;
  // The output buffer in place of the image's Output (same layout); null: Output.
  uint8_t* OutputBuffer = nullptr;
  int AdvanceCalls = 0;
};

inline THost* gHost = nullptr;

// Points inData and outData at the requested rectangles, as a host does; refuses a
// request outside the image or for other planes.
inline int16_t AdvanceState() {
  THost& host = *gHost;
  FilterRecord& r = host.Record;
  const THostImage& image = *host.Image;
  ++host.AdvanceCalls;
  auto inside = [&](const quill::HostRect& rect) {
    return rect.left >= 0 && rect.top >= 0 && rect.right <= image.Width && rect.bottom <= image.Height;
  };
  auto offset = [&](const quill::HostRect& rect) { return rect.top * image.RowBytes + rect.left * image.Planes; };
  r.inData = nullptr;
  r.outData = nullptr;
  if (!Empty(r.inRect)) {
    if (host.AnyInput) {
      r.inData = host.Image->Input.data();
      r.inRowBytes = (r.inRect.right - r.inRect.left) * r.planes;
      return 0;
    }
    if (host.FailInput || !inside(r.inRect) || r.inLoPlane != 0 || r.inHiPlane != r.planes - 1) return -1;
    r.inData = host.Image->Input.data() + offset(r.inRect);
    r.inRowBytes = image.RowBytes;
  }
  if (!Empty(r.outRect)) {
    if (!inside(r.outRect) || r.outLoPlane != 0 || r.outHiPlane != r.planes - 1) return -1;
    uint8_t* const output = host.OutputBuffer != nullptr ? host.OutputBuffer : host.Image->Output.data();
    r.outData = host.NoOutput ? nullptr : output + offset(r.outRect);
    r.outRowBytes = image.RowBytes - host.ShortenOutputRows;
  }
  return 0;
}

// Sends sanitizer reports to the descriptor File.
inline void SetSanitizerReportFile([[maybe_unused]] int file) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(file)));
#endif
}

// Runs Run with standard error going into File; returns what was written there.
// Sanitizer reports still reach the real standard error.
inline std::string CaptureStandardError(const fs::path& file, const std::function<void()>& run) {
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int capture = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(capture, STDERR_FILENO);
  ::close(capture);
  SetSanitizerReportFile(saved);
  run();
  SetSanitizerReportFile(STDERR_FILENO);
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  return ReadTextFile(file);
}

class FilterHostTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Tmp());
    env_.Set("XDG_CONFIG_HOME", (folder_.Path / "config").string());
    env_.Set("XDG_CONFIG_DIRS", (folder_.Path / "system").string());
    env_.Set("TMPDIR", Tmp().string());
    env_.Set("QUILL_STANDIN_LOG", Log().string());
    for (const char* name :
         {"QUILL_STANDIN_MODE", "QUILL_STANDIN_KEEP", "QUILL_STANDIN_FIFO", "QUILL_STANDIN_RUNTIME_FILE"}) {
      env_.Set(name, {});
    }
  }
  void TearDown() override {
    if (library_ != nullptr) ::dlclose(library_);
  }

  fs::path Tmp() const { return folder_.Path / "tmp"; }
  fs::path Log() const { return folder_.Path / "standin.log"; }

  // Installs Program as the main program (none: no setting at all) and loads the
  // library, which reads the setting when it starts.
  void Load(const std::optional<std::string>& program = kStandIn) {
    const fs::path setting = folder_.Path / "config" / "Norvane" / "Pictoria" / "Quillmere.conf";
    fs::remove(setting);
    if (program) WriteTextFile(setting, "# installed\nPath=" + *program + "\n");
    LoadLibrary(QUILL_PLUGIN_LIBRARY);
  }

  // Loads the plug-in library Path.
  void LoadLibrary(const std::string& path) {
    if (library_ != nullptr) ::dlclose(library_);
    library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
    entry_ = reinterpret_cast<quill::EntryPointProc>(::dlsym(library_, "ENTRYPOINT"));
    ASSERT_NE(entry_, nullptr);
  }

  int16_t Call(int16_t selector, void* record) {
    int16_t result = 12345;
    entry_(selector, record, nullptr, &result);
    return result;
  }

  // A run over Rect of Image is next: an RGB image with Image's planes.
  void PrepareRun(THostImage& image, const quill::HostRect& rect) {
    host_ = THost{};
    host_.Image = &image;
    host_.Record.planes = static_cast<int16_t>(image.Planes);
    host_.Record.imageMode = quill::kImageModeRGB;
    host_.Record.filterRect = rect;
    host_.Record.advanceState = AdvanceState;
  }

  // Runs the filter as a host does: Parameters, Prepare, Start, Continue, Finish.
  // Returns Start's result; what the plug-in wrote to standard error is in messages_.
  int16_t RunFilter() {
    gHost = &host_;
    FilterRecord& r = host_.Record;
    int16_t result = 0;
    messages_ = CaptureStandardError(folder_.Path / "stderr.txt", [&] {
      EXPECT_EQ(Call(quill::kSelectorParameters, &r), quill::kResultDone);
      EXPECT_EQ(Call(quill::kSelectorPrepare, &r), quill::kResultDone);
      result = Call(quill::kSelectorStart, &r);
      EXPECT_TRUE(Empty(r.inRect) && Empty(r.outRect) && Empty(r.maskRect)) << "the host would ask for more";
      EXPECT_EQ(Call(quill::kSelectorContinue, &r), quill::kResultDone);
      EXPECT_EQ(Call(quill::kSelectorFinish, &r), quill::kResultDone);
    });
    gHost = nullptr;
    return result;
  }

  // Whether the stand-in program was started.
  bool ProgramRan() const { return fs::exists(Log()); }

  // In the sanitizer build: the font library's configuration parser leaks two of its
  // rules when the real program is started from here (not when started from a shell);
  // that leak is the library's, and must not count as the program's exit code.
  void IgnoreTheFontLibrarysLeaks() {
    const fs::path suppressions = folder_.Path / "leaks.supp";
    WriteTextFile(suppressions, "leak:libfontconfig.so\n");
    env_.Set("LSAN_OPTIONS", "suppressions=" + suppressions.string());
  }

  // A named pipe through which the test lets a waiting program go on.
  fs::path MakeFifo() const {
    const fs::path fifo = folder_.Path / "go";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    return fifo;
  }

  std::map<std::string, std::string> ProgramLog() const { return quill::test::ReadProgramLog(Log()); }

  quill::test::TTestFolder folder_;
  quill::test::TScopedEnvironment env_;
  void* library_ = nullptr;
  quill::EntryPointProc entry_ = nullptr;
  THost host_;
  std::string messages_;
};

// The exit statuses of the children that exited (not those a signal ended), once every
// child of this process has ended.
inline std::multiset<int> ReapEveryChild() {
  std::multiset<int> exits;
  int status = 0;
  for (pid_t child; (child = ::waitpid(-1, &status, __WALL)) > 0 || errno == EINTR;) {
    if (child > 0 && WIFEXITED(status)) exits.insert(WEXITSTATUS(status));
  }
  return exits;
}

}  // namespace quill::test

#endif  // QUILL_TESTS_PLUGIN_FILTERHOST_H_
