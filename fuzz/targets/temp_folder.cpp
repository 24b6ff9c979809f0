// The temporary folder the plug-in runs in, from any text as TMPDIR (cut at its first
// zero byte, as an environment holds none): the folder it chooses must reach the
// program byte for byte, through the program's reading of its command line and
// environment (Qt's file-name decoding, then encoding); and a folder that does reach
// it (absolute, as the plug-in makes a relative one) is the one chosen, not /tmp.

#include <QFile>
#include <QString>

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "PluginSystem.h"

using quill::fuzz::Check;

namespace {

// Whether Text comes back unchanged from the program's decoding of a file name.
bool ReachesTheProgram(const std::string& text) {
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  ::setenv("TMPDIR", text.c_str(), 1);
  const std::string folder = GetTempDirectory();
  Check(!folder.empty() && folder.back() == '/', "the folder does not end in a slash");
  Check(ReachesTheProgram(folder), "the program cannot name the chosen folder");
  Check(quill::IsUtf8Text(text) == ReachesTheProgram(text), "the text check and the program disagree");
  if (!text.empty() && text[0] == '/' && ReachesTheProgram(text)) {
    Check(folder == text || folder == text + "/", "a folder the program can name was replaced");
  }
  return 0;
}
