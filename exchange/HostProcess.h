// What the filter plug-in hands the program besides the exchange file: open
// descriptors, numbered from kFirstPassedDescriptor up, each named by an environment
// variable that holds its decimal number. The program makes each close-on-exec as it
// starts, so that nothing it starts in turn (a browser for the help) holds them.
// - kHostProcessVariable: a process descriptor (pidfd) of the host, through which the
//   program learns whether the host that waits for the edited image is still there;
//   the process's own descriptor, not its parent's, since the program's parent is the
//   plug-in's helper, and not a parent-death signal, which follows the thread that
//   started the program rather than the host process. Missing on a kernel without
//   process descriptors.
// - kResultVariable: the write end of a pipe whose read end the plug-in holds. As it
//   ends, the program writes kResultOk there when, and only when, it opened the
//   exchange file in plug-in mode and wrote the image back into it. The plug-in copies
//   the file back on that text alone, never on an exit status, which a host that reaps
//   its own children may take first.
// - kRunFolderVariable: the run's folder (RunFolder.h), which holds the exchange file,
//   with its lock; the program keeps it open until it ends, so that the folder counts
//   as in use for as long as either side of the run is there.

#ifndef QUILL_EXCHANGE_HOSTPROCESS_H_
#define QUILL_EXCHANGE_HOSTPROCESS_H_

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace quill {

constexpr char kHostProcessVariable[] = "QUILLMERE_HOST_PROCESS_FD";
constexpr char kResultVariable[] = "QUILLMERE_RESULT_FD";
constexpr char kRunFolderVariable[] = "QUILLMERE_RUN_FOLDER_FD";
constexpr int kFirstPassedDescriptor = 3;
constexpr char kResultOk[] = "OK";

// A process descriptor of Process, close-on-exec; -1 with errno set on failure (a
// kernel before 5.3 has none). The C library's own declaration is not usable from C++.
inline int OpenProcessDescriptor(pid_t process) {
  return static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
}

}  // namespace quill

#endif  // QUILL_EXCHANGE_HOSTPROCESS_H_
