// The folder of a filter run: made open to the user whatever the umask, locked and
// marked; removed with all it holds, never through a link; and swept when its run is
// over, and only then.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RunFolder.h"

namespace {

namespace fs = std::filesystem;

class RunFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    parent_ = fs::temp_directory_path() / ("quill-run-folder-" + std::to_string(::getpid()));
    fs::remove_all(parent_);
    fs::create_directories(parent_);
  }
  void TearDown() override {
    for (const int folder : open_) ::close(folder);
    fs::remove_all(parent_);
  }

  std::string Parent() const { return parent_.string() + "/"; }

  // A run folder made as a run makes it, with a file, a folder holding a file, and a link
  // to Target (when given) in it; its lock is held until Release.
  fs::path MakeRun(const fs::path& target = {}) {
    std::string path;
    const int folder = quill::MakeRunFolder(Parent(), path);
    EXPECT_GE(folder, 0);
    open_.push_back(folder);
    std::ofstream(fs::path(path) / "PSPa1b2c3.tmp") << "PSPF";
    fs::create_directories(fs::path(path) / "nested");
    std::ofstream(fs::path(path) / "nested" / "socket") << "socket";
    if (!target.empty()) fs::create_directory_symlink(target, fs::path(path) / "link");
    return path;
  }

  // Lets the lock of every run made so far go, as when both sides of the runs are gone.
  void Release() {
    for (const int folder : open_) ::close(folder);
    open_.clear();
  }

  // A folder Name in the parent that looks like a run's: the marker, and a file.
  fs::path MakeLookalike(const std::string& name, bool marker = true) const {
    const fs::path folder = parent_ / name;
    fs::create_directories(folder);
    if (marker) std::ofstream(folder / quill::kRunMarker) << "";
    std::ofstream(folder / "file") << "kept";
    return folder;
  }

  fs::path parent_;
  std::vector<int> open_;
};

// Under a umask that takes the user's own rights the folder is still 0700; the lock is
// taken (no one else can take it) and the marker is there.
TEST_F(RunFolderTest, ARunsFolderIsTheUsersLockedAndMarked) {
  const mode_t previous = ::umask(0277);
  std::string path;
  const int folder = quill::MakeRunFolder(Parent(), path);
  ::umask(previous);
  ASSERT_GE(folder, 0);
  open_.push_back(folder);
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  EXPECT_EQ(fs::path(path).parent_path(), parent_);
  EXPECT_EQ(fs::path(path).filename().string().substr(0, 3), "PSP");
  EXPECT_EQ(fs::path(path).filename().string().size(), 9u);
  EXPECT_TRUE(fs::is_regular_file(fs::path(path) / quill::kRunMarker));
  EXPECT_NE((::fcntl(folder, F_GETFD) & FD_CLOEXEC), 0);
  const int other = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1) << "the run's lock is free";
  ::close(other);

  std::string failed = "unchanged";
  EXPECT_EQ(quill::MakeRunFolder((parent_ / "missing").string() + "/", failed), -1);
  EXPECT_EQ(failed, "");
}

// The folder goes with all it holds; a link in it goes, but not what it points to.
TEST_F(RunFolderTest, RemovingAFolderRemovesAllItHoldsButNoLinksTarget) {
  const fs::path target = MakeLookalike("target", false);
  const fs::path run = MakeRun(target);
  quill::RemoveRunFolder(run.string(), open_.back());
  EXPECT_FALSE(fs::exists(run));
  EXPECT_TRUE(fs::exists(target / "file"));
}

// Stale: a run's folder whose lock is free goes, another's (its lock held) stays. Never
// anything a run did not make: a link named as a run's folder (to a folder with the
// marker), a folder without the marker, a marker that is a link, names of another
// length or with other characters, a file of such a name, another user's folder.
TEST_F(RunFolderTest, TheSweepRemovesOnlyFoldersOfRunsThatAreOver) {
  const fs::path target = MakeLookalike("target");
  const fs::path over = MakeRun(target);
  Release();
  const fs::path live = MakeRun();
  fs::create_directory_symlink(target, parent_ / "PSPlink00");
  const fs::path noMarker = MakeLookalike("PSPnomark", false);
  const fs::path linkedMarker = MakeLookalike("PSPlinked", false);
  fs::create_symlink(target / quill::kRunMarker, linkedMarker / quill::kRunMarker);
  const fs::path longer = MakeLookalike("PSPabcdefg");
  const fs::path shorter = MakeLookalike("PSPabcde");
  const fs::path punctuation = MakeLookalike("PSPabc.de");
  std::ofstream(parent_ / "PSPfile00") << "file";
  const fs::path others = MakeLookalike("PSPothers");
  const bool superUser = ::geteuid() == 0;
  if (superUser) {
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
  }

  quill::RemoveStaleRunFolders(Parent());

  EXPECT_FALSE(fs::exists(over));
  EXPECT_TRUE(fs::exists(target / "file"));
  EXPECT_TRUE(fs::exists(live / "PSPa1b2c3.tmp"));
  EXPECT_TRUE(fs::is_symlink(parent_ / "PSPlink00"));
  for (const fs::path& kept : {noMarker, linkedMarker, longer, shorter, punctuation}) {
    EXPECT_TRUE(fs::exists(kept / "file")) << kept;
  }
  EXPECT_TRUE(fs::exists(parent_ / "PSPfile00"));
  if (superUser) {
    EXPECT_TRUE(fs::exists(others / "file"));
  }

  // Once its run is over, the live run's folder goes too.
  Release();
  quill::RemoveStaleRunFolders(Parent());
  EXPECT_FALSE(fs::exists(live));
}

// A folder in a removed folder that the umask left without the user's write right is
// emptied all the same.
TEST_F(RunFolderTest, AFolderWithoutTheUsersWriteRightIsRemovedToo) {
  const fs::path run = MakeRun();
  fs::permissions(run / "nested", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  Release();
  quill::RemoveStaleRunFolders(Parent());
  EXPECT_FALSE(fs::exists(run));
}

}  // namespace
