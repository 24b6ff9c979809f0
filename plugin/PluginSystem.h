// What the plug-in needs of the system: its one installed setting, the temporary folder
// and files, starting the main program and waiting for its result, and standard error.
// POSIX and Linux only, so the library loads into any host without pulling in a
// toolkit.
//
// The installed setting is a small key-value file: lines "name=value", blank lines and
// lines beginning with "#" skipped. It is looked for under $XDG_CONFIG_HOME (default
// ~/.config), then under each folder of $XDG_CONFIG_DIRS (default /etc/xdg); the first
// file that opens is the one read. Folders given as relative paths are skipped.

#ifndef QUILL_PLUGIN_PLUGINSYSTEM_H_
#define QUILL_PLUGIN_PLUGINSYSTEM_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Value := Default; then, when the key-value file Key (a path relative to the
// configuration folders) is found, readable and at most 64 KiB, and holds ValueName
// with a value of at most 1023 bytes, Value := that value. The first line naming
// ValueName counts.
std::string ReadRegistryString(std::string_view valueName, std::string_view defaultValue,
                               std::string_view key);

// The temporary folder with its trailing slash: $TMPDIR (made absolute when relative,
// quill::FromWorkingFolder), or /tmp when it is unset or empty, or when its path is no
// UTF-8 text (IsUtf8Text): the program takes its command line and environment as
// UTF-8 text and could name no file in such a folder.
std::string GetTempDirectory();

// Creates a new empty file Folder + the first three characters of Prefix + six unique
// characters + ".tmp", readable and writable by the user only whatever the umask, and
// opens it for reading and writing (closed on exec). Returns the descriptor and sets
// Name; -1 on failure, with Name empty and no file left.
int MakeTempFileName(const std::string& folder, std::string_view prefix, std::string& name);

namespace quill {

// Name as the caller means it: a relative name counts from the caller's working
// folder. An empty or absolute name, or any name when the working folder cannot be
// told, stays as it is.
std::string FromWorkingFolder(const std::string& name);

// Whether Text is well-formed UTF-8 (no overlong form, no surrogate, nothing above
// U+10FFFF), which a program that reads it as UTF-8 gets back byte for byte.
bool IsUtf8Text(std::string_view text);

// A program that StartProgram started, until WaitForResult has seen it end.
struct TStartedProgram {
  pid_t Process = -1;
  // A process descriptor of Process (the helper's, or the plain child's); -1 where the
  // kernel gives none.
  int ProcessFd = -1;
  // The helper's stacks, unmapped once it has ended; null for a plain child.
  void* Stacks = nullptr;
};

// Starts Program with the arguments {Program, Argument} and the environment
// Environment ("name=value" entries), in the folder WorkingDirectory (unchanged when
// empty), with no descriptor but standard input, output and error and the descriptors
// Passed (each close-on-exec in the caller), which become the program's descriptors
// kFirstPassedDescriptor (3), 4 and on, in their order; default signal handling and
// no blocked signals. A relative Program is first made absolute (FromWorkingFolder),
// as the caller means it: the program starts in another folder. Argument goes as it
// is, so it had better not be relative. Returns 0 and sets Started once the program
// has been started (its exec done), or the error number of the failure (a program that
// cannot be run gives the error of its exec).
//
// The program is not the host's child: a helper process is, with an exit signal of 0,
// which neither a SIGCHLD handler that waits for any child nor ignoring SIGCHLD
// touches (a wait with __WALL still may: WaitForResult needs no exit status). The
// helper sets every signal to its default, starts the program, lets its own copies of
// Passed go, waits for the program and ends with it. The helper shares the host's
// memory, as posix_spawn's child does until its exec, so a start costs the same
// whatever memory the host holds, and nothing of the host is copied while the program
// runs. It runs beside the calling thread, which goes on at once and takes its signals
// as ever; so the helper makes raw system calls only, and never touches the calling
// thread's errno. When the calling thread ends, with the host, the helper is killed and
// so lets the host's memory go; the program lives on. The helper needs x86-64.
// Elsewhere, and where the kernel refuses the helper (EINVAL before Linux 5.2, ENOSYS
// or EPERM from a system-call filter), the program is started as a plain child
// instead.
int StartProgram(const std::string& program, const std::string& argument,
                 const std::string& workingDirectory, const std::vector<std::string>& environment,
                 const std::vector<int>& passed, TStartedProgram& started);

// Waits for the program's result through Result, the read end of the pipe whose write
// end the program received, and forgets the program. It waits for the program's end
// (where a process descriptor tells it), then reads what the program wrote until the
// pipe's end of file (once the program and whatever inherited the write end have
// closed it: a helper killed early does not end the wait), then reaps the program
// when the host has not. True only when the program wrote exactly kResultOk
// (exchange/HostProcess.h). The exit status is never read: a host that reaps children
// may have taken it, and the wait ends all the same. Before each poll of up to 10 ms
// Idle runs (the host's events may be pumped there); the pipe or the program's end cuts
// the pause short, and the calling thread takes its signals as they come. A plain child
// without a process descriptor is waited for by its process id.
bool WaitForResult(TStartedProgram& started, int result, const std::function<void()>& idle);

// The caller's environment, one "name=value" entry each.
std::vector<std::string> CurrentEnvironment();

// Removes every entry named Name from Environment.
void RemoveEnvironmentValue(std::vector<std::string>& environment, std::string_view name);

// Sets Name to Value in Environment, replacing every entry of that name.
void SetEnvironmentValue(std::vector<std::string>& environment, std::string_view name,
                         std::string_view value);

// Writes Text to standard error in full (a failure to write is ignored).
void WriteToStandardError(std::string_view text);

}  // namespace quill

#endif  // QUILL_PLUGIN_PLUGINSYSTEM_H_
