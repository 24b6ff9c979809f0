#include "PluginHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <utility>

#include "HostProcess.h"
#include "RunFolder.h"

namespace quill {

namespace {

// The descriptor number that Text gives in decimal digits; -1 for anything else.
int DescriptorNumber(std::string_view text) {
  int number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number >= 0 ? number : -1;
}

// Whether the open descriptor Descriptor is a process descriptor: its descriptor
// information names the process ("Pid:"), as that of no other kind of file does.
bool IsProcessDescriptor(int descriptor) {
  std::ifstream information("/proc/self/fdinfo/" + std::to_string(descriptor));
  for (std::string line; std::getline(information, line);) {
    if (line.starts_with("Pid:")) return true;
  }
  return false;
}

bool IsPipeWriteEnd(int descriptor) {
  struct stat status;
  return ::fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode) &&
         (::fcntl(descriptor, F_GETFL) & O_ACCMODE) == O_WRONLY;
}

bool IsFolder(int descriptor) {
  struct stat status;
  return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

// The open descriptor that Variable names when Fits says it is of the right kind, made
// close-on-exec; -1 otherwise. The variable is removed either way.
int TakeDescriptor(const char* variable, bool (*fits)(int)) {
  const char* value = std::getenv(variable);
  const int descriptor = value != nullptr ? DescriptorNumber(value) : -1;
  ::unsetenv(variable);
  if (descriptor < 0 || ::fcntl(descriptor, F_GETFD) < 0 || !fits(descriptor)) return -1;
  ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return descriptor;
}

void CloseDescriptor(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

}  // namespace

TPluginHost::~TPluginHost() { Close(); }

TPluginHost::TPluginHost(TPluginHost&& other) noexcept
    : FProcess(std::exchange(other.FProcess, -1)),
      FResult(std::exchange(other.FResult, -1)),
      FRunFolder(std::exchange(other.FRunFolder, -1)) {}

TPluginHost& TPluginHost::operator=(TPluginHost&& other) noexcept {
  if (this != &other) {
    Close();
    FProcess = std::exchange(other.FProcess, -1);
    FResult = std::exchange(other.FResult, -1);
    FRunFolder = std::exchange(other.FRunFolder, -1);
  }
  return *this;
}

void TPluginHost::Close() {
  CloseDescriptor(FProcess);
  CloseDescriptor(FResult);
  CloseDescriptor(FRunFolder);
}

TPluginHost TPluginHost::FromEnvironment() {
  const int process = TakeDescriptor(kHostProcessVariable, IsProcessDescriptor);
  const int result = TakeDescriptor(kResultVariable, IsPipeWriteEnd);
  const int runFolder = TakeDescriptor(kRunFolderVariable, IsFolder);
  return TPluginHost(process, result, runFolder);
}

bool TPluginHost::Ended() const {
  if (FProcess < 0) return false;
  // A process descriptor turns readable when its process has ended.
  pollfd process = {FProcess, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&process, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready == 1 && (process.revents & POLLIN) != 0;
}

void TPluginHost::ReportResult(bool handedBack) {
  if (FResult < 0) return;
  if (handedBack) {
    struct sigaction ignore = {};
    struct sigaction previous = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    const std::string_view text = kResultOk;
    ssize_t written;
    do {
      written = ::write(FResult, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    ::sigaction(SIGPIPE, &previous, nullptr);
  }
  CloseDescriptor(FResult);
}

void TPluginHost::RemoveRunFiles(const std::string& exchangeFile) const {
  if (FRunFolder < 0) {
    ::unlink(exchangeFile.c_str());
    return;
  }
  const size_t slash = exchangeFile.rfind('/');
  if (slash != std::string::npos && slash > 0) RemoveRunFolder(exchangeFile.substr(0, slash), FRunFolder);
}

}  // namespace quill
