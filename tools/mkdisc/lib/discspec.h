// A disc folder in the making, and the text description that mkdisc builds one
// from (the format is in tools/mkdisc/README.md).
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkdisc/lib/ini.h"
#include "tools/mkdisc/lib/msglist.h"
#include "tools/mkdisc/lib/pod.h"

namespace mkdisc {

// A file's place under PSP_GAME/USRDIR as the engine maps a name for reading:
// backslashes become '/', letters upper case. Throws std::invalid_argument for
// an empty path, a leading '/', an empty, "." or ".." component, a ':' or a
// control character, so that nothing lands outside the disc folder.
std::string discPath(const std::string& path);

class Disc {
 public:
  // Each adds one file under PSP_GAME/USRDIR at discPath(path); a second file at
  // the same place throws std::invalid_argument.
  void addFile(const std::string& path, std::vector<uint8_t> bytes);
  void addText(const std::string& path, const std::string& text);
  void addPod(const std::string& path, const PodArchive& archive);
  void addMessageList(const std::string& path, const MessageList& list);
  void addIni(const std::string& path, const std::vector<IniSection>& sections);

  // Disc path -> contents.
  const std::map<std::string, std::vector<uint8_t>>& files() const { return files_; }

  // Writes root/PSP_GAME/USRDIR/... and an empty root/PSP_GAME/SYSDIR; files
  // already there are replaced, others are left alone. Throws std::runtime_error
  // when a file cannot be written.
  void write(const std::string& root) const;

 private:
  std::map<std::string, std::vector<uint8_t>> files_;
};

// A bad description; the message starts "source:line: ".
struct DiscSpecError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Adds what the description says to the disc. Host files named in it are read
// relative to baseDir (unless absolute). sourceName labels error messages.
void readDiscSpec(const std::string& text, const std::string& sourceName, const std::string& baseDir, Disc& disc);
// The same for a description file; host files are relative to its folder.
void readDiscSpecFile(const std::string& path, Disc& disc);

}  // namespace mkdisc
