#include "RunFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace quill {

namespace {

constexpr char kPrefix[] = "PSP";
constexpr size_t kNameLength = 9;  // "PSP" and the six characters mkdtemp puts in
constexpr int kDeepest = 16;
constexpr mode_t kUserOnly = 0700;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A name mkdtemp may have made of "PSPXXXXXX".
bool RunFolderName(std::string_view name) {
  if (name.size() != kNameLength || !name.starts_with(kPrefix)) return false;
  for (const char c : name.substr(sizeof kPrefix - 1)) {
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

// The names in the open folder Folder, "." and ".." left out; none when it cannot be
// read.
std::vector<std::string> FolderEntries(int folder) {
  std::vector<std::string> names;
  const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* const entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (entries == nullptr) {
    if (listed >= 0) ::close(listed);
    return names;
  }
  ::rewinddir(entries);  // the duplicate shares its position with Folder
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(entries);
  return names;
}

// Removes everything in the open folder Folder (of the file system Device), but the
// marker at the top, where Depth is 0. A folder of the user's that the umask left
// without the user's write right gets it back first; a folder of another file system
// is not entered.
void EmptyFolder(int folder, dev_t device, int depth) {
  for (const std::string& name : FolderEntries(folder)) {
    if (depth == 0 && name == kRunMarker) continue;
    if (::unlinkat(folder, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) continue;
    const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) continue;
    struct stat status;
    if (::fstat(inner, &status) == 0 && status.st_dev == device && depth < kDeepest) {
      if (status.st_uid == ::geteuid() && (status.st_mode & kUserOnly) != kUserOnly) ::fchmod(inner, kUserOnly);
      EmptyFolder(inner, device, depth + 1);
    }
    ::close(inner);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

// Whether Name in the open folder Parent is, itself and not through a link, the folder
// Folder refers to.
bool NamesFolder(int parent, const char* name, int folder) {
  struct stat named;
  struct stat opened;
  return ::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(named.st_mode) &&
         ::fstat(folder, &opened) == 0 && SameFile(named, opened);
}

// Removes the run folder Name in the open folder Parent, which Folder refers to, with
// all it holds and its marker last.
void RemoveFolderAt(int parent, const char* name, int folder) {
  struct stat status;
  if (!NamesFolder(parent, name, folder) || ::fstat(folder, &status) != 0) return;
  EmptyFolder(folder, status.st_dev, 0);
  ::unlinkat(folder, kRunMarker, 0);
  if (NamesFolder(parent, name, folder)) ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Whether the open folder Folder is a run folder whose run is over: the user's, with
// the user's marker in it, and its lock free (taken here, and kept with Folder).
bool RunIsOver(int folder) {
  struct stat status;
  struct stat marker;
  return ::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() && ::flock(folder, LOCK_EX | LOCK_NB) == 0 &&
         ::fstatat(folder, kRunMarker, &marker, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(marker.st_mode) &&
         marker.st_uid == ::geteuid();
}

}  // namespace

int MakeRunFolder(const std::string& parent, std::string& path) {
  path.clear();
  std::string made = parent + kPrefix + "XXXXXX";
  if (::mkdtemp(made.data()) == nullptr) return -1;
  // The host's umask may have taken the user's own rights.
  const int folder = ::chmod(made.c_str(), kUserOnly) == 0
                         ? ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                         : -1;
  if (folder < 0) {
    ::rmdir(made.c_str());
    return -1;
  }
  // Another run's sweep may hold the lock for a moment, while it finds no marker.
  int locked;
  do {
    locked = ::flock(folder, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) {
    const int marker = ::openat(folder, kRunMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (marker >= 0) ::close(marker);
  }
  path = made;
  return folder;
}

void RemoveRunFolder(const std::string& path, int folder) {
  const size_t slash = path.rfind('/');
  if (folder < 0 || slash == std::string::npos || slash + 1 == path.size()) return;
  const std::string parentPath = slash == 0 ? "/" : path.substr(0, slash);
  const int parent = ::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  RemoveFolderAt(parent, path.c_str() + slash + 1, folder);
  ::close(parent);
}

void RemoveStaleRunFolders(const std::string& parent) {
  const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  for (const std::string& name : FolderEntries(folder)) {
    struct stat status;
    if (!RunFolderName(name) || ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
      continue;
    }
    const int run = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (run < 0) continue;
    if (NamesFolder(folder, name.c_str(), run) && RunIsOver(run)) RemoveFolderAt(folder, name.c_str(), run);
    ::close(run);
  }
  ::close(folder);
}

}  // namespace quill
