// A stand-in xdg-open for the help and About tests: a real program, first on PATH while
// the object lives, that notes the argument it was given and ends as the test chose
// (an exit code, or killed by a signal). With it the desktop's help viewer runs as it
// does for the user, down to the opener's exit status. A held opener ends only when the
// test releases it, so that a test can look at the viewer while its opener still runs,
// however slowly or quickly the machine runs the opener.

#ifndef QUILL_TESTS_FRAMEWORK_SUPPORT_STANDINOPENER_H_
#define QUILL_TESTS_FRAMEWORK_SUPPORT_STANDINOPENER_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EventWaiting.h"
#include "HelpViewer.h"

namespace quill {

class StandInOpener {
 public:
  StandInOpener() : savedPath_(qgetenv("PATH")) {
    QFile script(folder_.filePath(QStringLiteral("xdg-open")));
    if (script.open(QIODevice::WriteOnly)) {
      // A held opener reads one line from the release pipe, which the test writes.
      script.write(
          "#!/bin/sh\n"
          "here=$(dirname \"$0\")\n"
          "printf '%s\\n' \"$1\" >> \"$here/arguments\"\n"
          "[ -e \"$here/hold\" ] && read -r _ < \"$here/release\"\n"
          "end=$(cat \"$here/end\")\n"
          "[ \"$end\" = killed ] && kill -KILL $$\n"
          "exit \"$end\"\n");
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Open for reading and writing, the pipe neither blocks this side nor loses a
    // release written before the opener reads it.
    const QByteArray release = QFile::encodeName(folder_.filePath(QStringLiteral("release")));
    if (::mkfifo(release.constData(), 0600) == 0) release_ = ::open(release.constData(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(release_, 0) << "no release pipe";
    EndWith("0");
    qputenv("PATH", QFile::encodeName(folder_.path()) + ':' + savedPath_);
  }
  ~StandInOpener() {
    qputenv("PATH", savedPath_);
    if (release_ >= 0) ::close(release_);
  }
  StandInOpener(const StandInOpener&) = delete;
  StandInOpener& operator=(const StandInOpener&) = delete;

  // How the next openers end: an exit code in decimal, or "killed"; when Held, each
  // only after a Release.
  void EndWith(const QByteArray& end, bool held = false) {
    QFile file(folder_.filePath(QStringLiteral("end")));
    if (file.open(QIODevice::WriteOnly)) file.write(end);
    QFile hold(folder_.filePath(QStringLiteral("hold")));
    if (held) {
      hold.open(QIODevice::WriteOnly);
    } else {
      hold.remove();
    }
  }
  // Lets one held opener end, now or when it comes to wait.
  void Release() { EXPECT_EQ(::write(release_, "\n", 1), 1); }
  // The arguments the openers were given, in order.
  QStringList Arguments() const {
    QFile file(folder_.filePath(QStringLiteral("arguments")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

 private:
  QTemporaryDir folder_;
  QByteArray savedPath_;
  int release_ = -1;
};

// Runs the event loop until every opener Viewer started has ended; the openers' ends
// are events, so this waits for nothing else.
inline void WaitForOpeners(const DesktopHelpViewer& viewer) {
  EXPECT_TRUE(test::ProcessEventsUntil([&viewer] { return viewer.GetRunningCount() == 0; }))
      << "an opener did not end";
}

}  // namespace quill

#endif  // QUILL_TESTS_FRAMEWORK_SUPPORT_STANDINOPENER_H_
