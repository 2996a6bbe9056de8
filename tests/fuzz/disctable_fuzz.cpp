// The disc file table: the input's lines name the disc's files (paths below
// the disc's root; a file holds its own line). The table is scanned as the
// start-up scans the disc, and each file is found again by its path and its
// hash and opened by its sector address, as the engine's reads open known
// files.
#include <string>
#include <vector>

#include "engine/platform/disctable.h"
#include "handheld/io/io.h"
#include "tests/fuzz/support/fuzz.h"

namespace {

// A path the host can hold below the disc's root, or "" for one it cannot.
std::string hostPath(std::string_view line) {
  std::string out;
  size_t components = 0;
  while (!line.empty()) {
    size_t slash = line.find('/');
    std::string_view part = line.substr(0, slash);
    line.remove_prefix(slash == std::string_view::npos ? line.size() : slash + 1);
    if (part.empty() || part == "." || part == ".." || part.size() > 200 || part.find('\0') != part.npos) return "";
    if (++components > 8) return "";
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  std::vector<std::string> paths;
  std::string_view text = kz6fuzz::asText(data, size);
  while (!text.empty() && paths.size() < 256) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string path = hostPath(line);
    if (path.empty()) continue;
    std::error_code ec;
    const auto file = kz6fuzz::discRoot() / path;
    // A name already taken by a folder (or a file where a folder is wanted) is skipped.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec || std::filesystem::is_directory(file, ec)) continue;
    kz6fuzz::putFile(file, line);
    paths.push_back("disc0:/" + path);
  }
  kz6fuzz::onHandheld([&] {
    kz6fuzz::atSessionEnd([] { freeDiscTable(nullptr); });
    scanDiscFiles("disc0:/", nullptr, true);
    discTableMemory();
    countDuplicateHashes();
    char sector[48];
    char bytes[64];
    for (const std::string& path : paths) {
      findDiscFile(path.c_str());
      findDiscFileByHash(hashDiscPath(path.c_str()));
      getSectorPath(path.c_str(), sector);
      const int fd = openDiscFileFast(path.c_str(), PSP_O_RDONLY, 0);
      if (fd >= 0) {
        sceIoRead(fd, bytes, sizeof bytes);
        sceIoClose(fd);
      }
    }
  });
  return 0;
}
