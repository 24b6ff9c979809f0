// The folder of one filter run: "PSP" and six characters in the temporary folder, open
// to the user only, holding the exchange file (and, for a host without a runtime
// folder, the program's runtime files). Both deliverables use it: the plug-in makes it
// and removes it when the run ends; the program removes it when the host has gone.
//
// A run holds the folder's lock (flock on a descriptor of the folder) from the moment
// the folder is made until both sides of the run are gone: the plug-in keeps the
// descriptor, and the program inherits it and keeps it until it ends. The kernel lets
// the lock go with the last of them, however they end (killed, or replaced by another
// program through exec). Once the lock is taken the run leaves its marker file in the
// folder. A folder whose lock is free and which holds the marker therefore belongs to
// a run that is over, and the next run of the filter removes it
// (RemoveStaleRunFolders): so a run cut short leaves nothing behind for longer than
// the next run.
//
// Removal goes through descriptors and never follows a link (a link is removed, not
// its target), never leaves the folder's file system (a mount point inside stays
// with what is mounted there), and stops at a depth of 16 folders.

#ifndef QUILL_EXCHANGE_RUNFOLDER_H_
#define QUILL_EXCHANGE_RUNFOLDER_H_

#include <string>

namespace quill {

// The marker file a run leaves in its folder once it holds the lock.
constexpr char kRunMarker[] = ".quillmere-run";

// Makes a new run folder in Parent (a folder's path ending in "/"), mode 0700 whatever
// the umask, takes its lock and leaves the marker. Returns the descriptor that holds
// the lock (close-on-exec) and sets Path; -1 on failure, with Path empty and nothing
// left behind. Where the file system takes no lock, the folder is made all the same,
// without the marker: no later run then ever takes it for one that is over.
int MakeRunFolder(const std::string& parent, std::string& path);

// Removes the run folder Path with all it holds, the marker last, while Path still
// names the folder that Folder (an open descriptor of it) refers to; anything else at
// Path stays. Failures are ignored: what stays is not the user's.
void RemoveRunFolder(const std::string& path, int folder);

// Removes every run folder in Parent whose run is over: named "PSP" and six letters or
// digits, a folder of its own (not a link), owned by this process's user, holding the
// marker (a file of that user), and whose lock is free. A folder a run still holds,
// another user's, and anything no run made stay.
void RemoveStaleRunFolders(const std::string& parent);

}  // namespace quill

#endif  // QUILL_EXCHANGE_RUNFOLDER_H_
