#include "ExternalPhotoshopFilter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "ExchangeTransfer.h"
#include "HostProcess.h"
#include "ImageLimits.h"
#include "RunFolder.h"

namespace {

// The run's folder and the exchange file in it, removed when a run of Start ends,
// whichever way it ends; the folder's lock goes with its descriptor.
struct TRunFiles {
  std::string Folder;
  int FolderFd = -1;
  std::string ExchangeFile;
  ~TRunFiles() {
    if (FolderFd < 0) return;
    quill::RemoveRunFolder(Folder, FolderFd);
    ::close(FolderFd);
  }
};

// The pipe through which the program tells its result: the read end stays with the
// plug-in, the write end goes to the program and is closed here once it has started.
struct TResultPipe {
  int ReadEnd = -1;
  int WriteEnd = -1;
  int Error = 0;  // the error number when the pipe could not be made
  TResultPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      Error = errno;
      return;
    }
    ReadEnd = ends[0];
    WriteEnd = ends[1];
  }
  ~TResultPipe() {
    CloseWriteEnd();
    if (ReadEnd >= 0) ::close(ReadEnd);
  }
  void CloseWriteEnd() {
    if (WriteEnd >= 0) ::close(WriteEnd);
    WriteEnd = -1;
  }
};

// The host's own process descriptor, which the program receives, closed when the
// start is done.
struct THostProcess {
  int Descriptor = quill::OpenProcessDescriptor(::getpid());  // -1 on a kernel without
  ~THostProcess() {
    if (Descriptor >= 0) ::close(Descriptor);
  }
};

// The descriptors the program receives and the environment that names them: the
// host's, with the number of each passed descriptor (HostProcess.h), and the run's
// folder as its runtime folder when the host has none, or one whose name the program
// could not read. Without a runtime folder, the toolkit would make "runtime-<user>" in
// the temporary folder and leave it there; a runtime folder the host has holds the
// session's sockets and is never replaced.
struct TProgramEnvironment {
  std::vector<std::string> Environment = quill::CurrentEnvironment();
  std::vector<int> Passed;

  TProgramEnvironment(const THostProcess& host, const TResultPipe& result, const TRunFiles& run) {
    Pass(quill::kHostProcessVariable, host.Descriptor);
    Pass(quill::kResultVariable, result.WriteEnd);
    Pass(quill::kRunFolderVariable, run.FolderFd);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0' || !quill::IsUtf8Text(runtime)) {
      quill::SetEnvironmentValue(Environment, "XDG_RUNTIME_DIR", run.Folder);
    }
  }

  // Passes Descriptor (none: -1) as the next descriptor, named by Variable; without
  // one the variable is removed, whatever the host's environment held.
  void Pass(const char* variable, int descriptor) {
    if (descriptor < 0) {
      quill::RemoveEnvironmentValue(Environment, variable);
      return;
    }
    quill::SetEnvironmentValue(Environment, variable,
                               std::to_string(quill::kFirstPassedDescriptor + static_cast<int>(Passed.size())));
    Passed.push_back(descriptor);
  }
};

// Writes the input into a new exchange file in Folder (the run's, which takes whatever
// is left with it); false when the file cannot be made or written in full.
bool MakeExchangeFile(const TPhotoshopDataInfo& input, const uint8_t* inData, const std::string& folder,
                      std::string& name) {
  const int file = MakeTempFileName(folder, "PSPF", name);
  if (file < 0) return false;
  const bool written = quill::WriteExchangeInput(file, input, inData);
  // A failed close can report a write that never reached the file.
  return ::close(file) == 0 && written;
}

}  // namespace

TExternalPhotoshopFilter::TExternalPhotoshopFilter(const std::string& applicationPath,
                                                   const std::string& aboutCaption,
                                                   const std::string& aboutText) {
  SetApplicationPath(applicationPath);
  AboutCaption = aboutCaption;
  AboutText = aboutText;
}

void TExternalPhotoshopFilter::SetApplicationPath(const std::string& path) {
  ApplicationPath = path;
  const size_t slash = path.rfind('/');
  if (WorkingDirectory.empty() && slash != std::string::npos) {
    WorkingDirectory = slash == 0 ? "/" : path.substr(0, slash);
  }
}

int16_t TExternalPhotoshopFilter::Start(FilterRecord* record) {
  if (record == nullptr) {
    ShowErrorMessage("Get image data error.");
    return quill::kResultStartFailed;
  }
  if (record->imageMode != quill::kImageModeRGB) {
    ShowErrorMessage("Quillmere edits RGB images only; convert the image to RGB first.");
    ClearRects(*record);
    return quill::kResultStartFailed;
  }
  TPhotoshopDataInfo input;
  const uint8_t* inData = nullptr;
  if (!RequestInput(record->filterRect, *record, input, inData) || !quill::ValidHostImage(input, inData)) {
    ShowErrorMessage("Get image data error.");
    ClearRects(*record);
    return quill::kResultStartFailed;
  }
  if (!quill::ImageSizeAllowed(input.Width, input.Height)) {
    ShowErrorMessage("The image is too large for Quillmere: " + std::to_string(input.Width) + " x " +
                     std::to_string(input.Height) + " pixels; it takes at most " +
                     std::to_string(quill::kMaxImagePixels) + " pixels.");
    ClearRects(*record);
    return quill::kResultStartFailed;
  }

  const int16_t result = RoundTrip(*record, input, inData);
  ClearRects(*record);
  return result;
}

int16_t TExternalPhotoshopFilter::RoundTrip(FilterRecord& record, const TPhotoshopDataInfo& input,
                                            const uint8_t* inData) {
  const std::string temporary = GetTempDirectory();
  quill::RemoveStaleRunFolders(temporary);
  TRunFiles run;
  run.FolderFd = quill::MakeRunFolder(temporary, run.Folder);
  if (run.FolderFd < 0 || !MakeExchangeFile(input, inData, run.Folder + "/", run.ExchangeFile)) {
    ShowErrorMessage("Create temp file error.");
    return quill::kResultStartFailed;
  }
  TResultPipe result;
  quill::TStartedProgram program;
  {
    const THostProcess host;
    const TProgramEnvironment environment(host, result, run);
    const int error = result.Error != 0
                          ? result.Error
                          : quill::StartProgram(ApplicationPath, run.ExchangeFile, WorkingDirectory,
                                                environment.Environment, environment.Passed, program);
    if (error != 0) {
      ShowErrorMessage("Execute application \"" + ApplicationPath + "\" error: " + std::to_string(error));
      return quill::kResultStartFailed;
    }
  }
  result.CloseWriteEnd();
  if (!quill::WaitForResult(program, result.ReadEnd, WaitIdle)) return quill::kResultNotCopied;

  TPhotoshopDataInfo output;
  uint8_t* outData = nullptr;
  if (!RequestOutput(record.filterRect, record, output, outData) || !quill::ValidHostImage(output, outData)) {
    ShowErrorMessage("Get out image data error.");
    return quill::kResultNotCopied;
  }
  switch (quill::ReadExchangeOutput(run.ExchangeFile, output, outData)) {
    case quill::TReadBack::Copied:
      return quill::kResultDone;
    case quill::TReadBack::NotExchangeFile:
      return quill::kResultNotCopied;
    case quill::TReadBack::Unusable:
      break;
  }
  ShowErrorMessage("Transfer image data error.");
  return quill::kResultNotCopied;
}
