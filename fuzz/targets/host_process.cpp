// The descriptors of the plug-in's host as the program takes them from its environment:
// any input is up to three texts, split at zero bytes (an environment holds none), for
// the host's process, the result pipe and the run's folder, in that order; a missing
// text leaves its variable unset. The process holds, made again for every input, a
// process descriptor at 100, a pipe's write end at 101 and a folder at 102. A
// descriptor is taken (made close-on-exec, and closed with the host) exactly when the
// variable of its kind names its number in decimal digits; nothing else may be closed
// (the standard streams stand for the rest), and the variables are gone afterwards.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "HostProcess.h"
#include "PluginHost.h"

using quill::fuzz::Check;

namespace {

constexpr int kHost = 100;
constexpr int kResult = 101;
constexpr int kFolder = 102;
constexpr const char* kVariables[] = {quill::kHostProcessVariable, quill::kResultVariable, quill::kRunFolderVariable};

bool Open(int descriptor) { return ::fcntl(descriptor, F_GETFD) >= 0; }

// Whether Text is Number in decimal digits alone (leading zeros allowed).
bool Names(std::string_view text, int number) {
  if (text.empty()) return false;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > number) return false;
  }
  return value == number;
}

void Place(int made, int at) {
  Check(made >= 0 && ::dup2(made, at) == at && ::close(made) == 0, "a descriptor could not be made");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Place(quill::OpenProcessDescriptor(::getpid()), kHost);
  int pipe[2];
  Check(::pipe(pipe) == 0, "no pipe");
  Place(pipe[1], kResult);
  Place(::open("/", O_RDONLY | O_DIRECTORY), kFolder);

  std::vector<std::string> texts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (texts.size() < 3 && (!rest.empty() || texts.empty())) {
    const size_t zero = rest.find('\0');
    texts.emplace_back(rest.substr(0, zero));
    rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
  }
  for (size_t i = 0; i < 3; ++i) {
    if (i < texts.size()) {
      ::setenv(kVariables[i], texts[i].c_str(), 1);
    } else {
      ::unsetenv(kVariables[i]);
    }
  }
  const int descriptors[] = {kHost, kResult, kFolder};
  {
    const quill::TPluginHost host = quill::TPluginHost::FromEnvironment();
    for (const char* variable : kVariables) Check(std::getenv(variable) == nullptr, "a variable stayed");
    Check(host.Watched() == (!texts.empty() && Names(texts[0], kHost)), "the host was taken wrongly");
    if (host.Watched()) Check(!host.Ended(), "a running host counts as ended");
    for (size_t i = 0; i < 3; ++i) {
      const bool named = i < texts.size() && Names(texts[i], descriptors[i]);
      if (named) Check((::fcntl(descriptors[i], F_GETFD) & FD_CLOEXEC) != 0, "a descriptor stays open across an exec");
    }
  }
  for (size_t i = 0; i < 3; ++i) {
    const bool named = i < texts.size() && Names(texts[i], descriptors[i]);
    Check(Open(descriptors[i]) != named, named ? "a taken descriptor was not closed" : "a descriptor not taken was closed");
    if (Open(descriptors[i])) ::close(descriptors[i]);
  }
  ::close(pipe[0]);
  Check(Open(STDIN_FILENO) && Open(STDOUT_FILENO) && Open(STDERR_FILENO), "a standard stream was closed");
  return 0;
}
