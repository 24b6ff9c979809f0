// TPluginHost: the host program of a plug-in run, the image editor that waits for this
// program to hand the edited image back through the exchange file, as the program sees
// it through the descriptors the filter plug-in passes down (exchange/HostProcess.h):
// the host's process descriptor (a pidfd), the result pipe and the run's folder.
//
// The program reports its result once, as it ends (ReportResult): "OK" when it handed
// the image back, nothing otherwise; the plug-in copies the file back on "OK" alone.
// A host that has ended reads nothing back and deletes nothing: the program must not
// then stand for a write-back, and removes itself what the run left in the temporary
// folder (RemoveRunFiles).
//
// Main thread only.

#ifndef QUILL_PLATFORM_PLUGINHOST_H_
#define QUILL_PLATFORM_PLUGINHOST_H_

#include <string>

namespace quill {

class TPluginHost {
 public:
  // No host: nothing is watched, nothing reported.
  TPluginHost() = default;
  // The host whose process ProcessFd (a process descriptor, or -1) refers to, the
  // result pipe's write end Result and the run's folder RunFolder (-1: none); the
  // descriptors become the host's, closed with it.
  explicit TPluginHost(int processFd, int result = -1, int runFolder = -1)
      : FProcess(processFd), FResult(result), FRunFolder(runFolder) {}
  ~TPluginHost();
  TPluginHost(TPluginHost&& other) noexcept;
  TPluginHost& operator=(TPluginHost&& other) noexcept;
  TPluginHost(const TPluginHost&) = delete;
  TPluginHost& operator=(const TPluginHost&) = delete;

  // The host that the environment names. Each variable that holds the decimal number
  // (digits only) of an open descriptor of the right kind gives that descriptor, made
  // close-on-exec so that the program's own children do not inherit it: the host's
  // process (one whose descriptor information has a "Pid" line), the result (a pipe
  // open for writing), the run's folder (a folder). A variable that names anything
  // else gives none, and the named descriptor, whatever it is, stays as it was. The
  // variables are removed either way, so that no program this one starts takes the
  // numbers for its own. Call it before anything that could start another program.
  static TPluginHost FromEnvironment();

  bool Watched() const { return FProcess >= 0; }
  // True once the host process has ended; false while it runs, and without a host.
  bool Ended() const;

  // Reports the run's result, once: writes "OK" to the result pipe when HandedBack,
  // then closes it (so the plug-in sees its end); a later call does nothing. A
  // plug-in that is gone (no reader left) is not an error, nor the end of the program
  // that SIGPIPE would be.
  void ReportResult(bool handedBack);

  // Removes what the run left in the temporary folder, for a host that has ended: with
  // the run's folder, that folder with all it holds, while the folder of ExchangeFile
  // is still the one passed down (RemoveRunFolder); without it, ExchangeFile alone.
  // Failures are ignored: there is no one left to tell.
  void RemoveRunFiles(const std::string& exchangeFile) const;

 private:
  void Close();

  int FProcess = -1;
  int FResult = -1;
  int FRunFolder = -1;
};

}  // namespace quill

#endif  // QUILL_PLATFORM_PLUGINHOST_H_
