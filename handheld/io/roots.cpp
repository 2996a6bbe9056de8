// The host folders behind the devices, and how a device name finds its file:
// case-insensitively, part by part, never outside the root.
#include "handheld/io/roots.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "handheld/io/faults.h"
#include "handheld/io/internal.h"
#include "handheld/io/io.h"
#include "handheld/io/umd.h"

namespace fs = std::filesystem;

namespace hh::io {
namespace {

// Turns a device path such as ms0:/a/b into a host path, and holds the settings around it: device
// roots, disc type, faults to inject and the cost of async work. resolve splits the path and picks
// the root by device name, then either looks up a sector-address name in the block table or
// matches the parts against directory entries. discBlockOf fills the block table, as does a walk
// of the disc folder when a lookup fails. Separate mutexes guard the roots, the faults with the
// timing, and the block table; no function here holds two at once.
std::mutex gRootMutex;
std::string gDiscRoot;
std::string gStickRoot;
// Tells "never set" from "set to an empty folder"; only the former gets the default.
bool gStickRootSet = false;
int gDiscType = PSP_UMD_TYPE_GAME;

std::mutex gFaultMutex;
std::vector<Fault> gFaults;
int gFaultsApplied = 0;
uint64_t gLatency = 100;
uint64_t gPerSector = 8;

// An empty variable counts as unset. With neither variable usable the folder is relative to the
// working directory.
std::string defaultStickRoot() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return std::string(data) + "/kz6/ms0";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/kz6/ms0";
  return "kz6/ms0";
}

bool containsNoCase(const std::string& text, const std::string& part) {
  if (part.empty()) return true;
  return detail::lower(text).find(detail::lower(part)) != std::string::npos;
}

// The root's real location; symlinks inside the root may point anywhere inside.
bool insideRoot(const fs::path& root, const fs::path& candidate) {
  std::error_code ec;
  // weakly_canonical resolves symlinks but tolerates a tail that does not exist, so a file about
  // to be created can be checked too. The comparison goes component by component: /a/disc2 is not
  // inside /a/disc, though the text starts the same.
  fs::path realRoot = fs::weakly_canonical(root, ec);
  if (ec) return false;
  fs::path real = fs::weakly_canonical(candidate, ec);
  if (ec) return false;
  auto r = realRoot.begin();
  auto c = real.begin();
  for (; r != realRoot.end(); ++r, ++c) {
    if (r->empty()) continue;  // trailing separator of the root
    if (c == real.end() || *r != *c) return false;
  }
  return true;
}

// "sce_lbn0x%x_size0x%x", letters in either case.
bool parseSectorName(const std::string& name, uint32_t& block, uint32_t& size) {
  std::string low = detail::lower(name);
  unsigned b = 0, s = 0;
  int used = 0;
  // %n is not counted in the result, so a full match gives 2. The length check then rejects
  // trailing text: SCE_LBN0x105_SIZE0x800 gives block 261 and size 2048, but the same name with
  // .bin added fails and leaves the outputs untouched.
  if (std::sscanf(low.c_str(), "sce_lbn0x%x_size0x%x%n", &b, &s, &used) != 2) return false;
  if (used != static_cast<int>(low.size())) return false;
  block = b;
  size = s;
  return true;
}

// Block numbers met so far, for the sector-address names.
std::mutex gBlockMutex;
std::unordered_map<uint32_t, std::vector<std::string>> gBlocks;

// A made-up but repeatable block number: a hash of the name's bytes, so spelling and letter case
// matter. The result lies in 0x100 to 0x7FFFFFFF; a masked hash of 5 becomes 0x105. Two names can
// share a number, which is why gBlocks keeps a list for each.
uint32_t blockOf(const std::string& stored) {
  uint32_t h = 2166136261u;
  for (unsigned char c : stored) {
    h ^= c;
    h *= 16777619u;
  }
  h &= 0x7FFFFFFFu;
  if (h < 0x100) h += 0x100;
  return h;
}

void remember(uint32_t block, const std::string& stored) {
  std::lock_guard<std::mutex> lock(gBlockMutex);
  auto& list = gBlocks[block];
  if (std::find(list.begin(), list.end(), stored) == list.end()) list.push_back(stored);
}

void rememberTree(const fs::path& root) {
  std::error_code ec;
  // Directories that are symlinks are not descended into. An error in the walk itself ends it,
  // while an error on one file (e2) skips just that file.
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    std::string stored = fs::relative(it->path(), root, e2).generic_string();
    if (!e2) remember(blockOf(stored), stored);
  }
}

}  // namespace

void setDiscRoot(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gRootMutex);
  gDiscRoot = folder;
}
const std::string& discRoot() {
  std::lock_guard<std::mutex> lock(gRootMutex);
  return gDiscRoot;
}
void setMemoryStickRoot(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gRootMutex);
  gStickRoot = folder;
  gStickRootSet = true;
}
const std::string& memoryStickRoot() {
  std::lock_guard<std::mutex> lock(gRootMutex);
  if (!gStickRootSet) {
    gStickRoot = defaultStickRoot();
    gStickRootSet = true;
  }
  return gStickRoot;
}
void setDiscType(int type) {
  std::lock_guard<std::mutex> lock(gRootMutex);
  gDiscType = type;
}
int discType() {
  std::lock_guard<std::mutex> lock(gRootMutex);
  return gDiscType;
}

// Recording the name here lets resolve find the file from its block number later without walking
// the disc.
uint32_t discBlockOf(const std::string& storedRelativePath) {
  uint32_t block = blockOf(storedRelativePath);
  remember(block, storedRelativePath);
  return block;
}

void injectFault(const Fault& fault) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  gFaults.push_back(fault);
}
// Leaves the applied count and the timing as they are; resetFaults restores those as well.
void clearFaults() {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  gFaults.clear();
}
int faultsApplied() {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  return gFaultsApplied;
}
void setAsyncTiming(uint64_t latencyMicros, uint64_t perSectorMicros) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  gLatency = latencyMicros;
  gPerSector = perSectorMicros;
}

void resetIoState() {
  detail::resetHandles();
  detail::resetDrive();
  detail::resetFaults();
}

namespace detail {

// ASCII only and independent of the locale, so the bytes of UTF-8 names pass through unchanged.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void resetFaults() {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  gFaults.clear();
  gFaultsApplied = 0;
  gLatency = 100;
  gPerSector = 8;
}

// The first match in injection order wins, tested against both the asked and the stored name; an
// empty pathContains matches any path. A positive times is used up and the entry erased at zero,
// while a negative one never runs out. out is copied before the countdown, so with times 2 the
// caller sees 2 and the list keeps 1.
bool takeFault(FaultOp op, const std::string& asked, const std::string& stored, Fault& out) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  for (auto it = gFaults.begin(); it != gFaults.end(); ++it) {
    if (it->op != op || it->times == 0) continue;
    if (!containsNoCase(asked, it->pathContains) && !containsNoCase(stored, it->pathContains)) continue;
    out = *it;
    ++gFaultsApplied;
    if (it->times > 0 && --it->times == 0) gFaults.erase(it);
    return true;
  }
  return false;
}

uint64_t asyncCost(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(gFaultMutex);
  // Part sectors are charged whole. With the defaults, 0 bytes cost 100, 1 byte costs 108 and 2049
  // bytes cost 116.
  return gLatency + gPerSector * ((bytes + 2047) / 2048);
}

bool ensureStickRoot() {
  std::error_code ec;
  fs::path root = memoryStickRoot();
  if (root.empty()) return false;
  fs::create_directories(root, ec);
  // The result rests on the folder being there, not on create_directories, so an existing folder
  // counts as success.
  return fs::is_directory(root, ec);
}

int resolve(const char* path, Resolved& out) {
  out = Resolved{};
  if (!path) return hh::err::kIoInvalid;
  size_t length = std::strlen(path);
  if (length >= 1024) return hh::err::kIoNameTooLong;
  const char* colon = std::strchr(path, ':');
  if (!colon) return hh::err::kIoNoDevice;
  std::string device = lower(std::string(path, colon));
  fs::path root;
  if (device == "disc0" || device == "umd0") {
    out.device = Device::Disc;
    root = discRoot();
  } else if (device == "fatms0" || device == "ms0") {
    out.device = Device::Stick;
    root = memoryStickRoot();
  } else {
    return hh::err::kIoNoDevice;
  }

  std::vector<std::string> parts;
  std::string part;
  for (const char* p = colon + 1;; ++p) {
    if (*p == '/' || *p == '\\' || *p == '\0') {
      // Refused wherever it appears, even where the path would stay inside the root. Empty parts
      // and "." are dropped, so ms0:/a//./b gives a and b.
      if (part == "..") return hh::err::kIoAccess;
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }

  if (root.empty()) return out.device == Device::Disc ? hh::err::kFileNotFoundDisc : hh::err::kFileNotFound;

  uint32_t block = 0, size = 0;
  if (out.device == Device::Disc && parts.size() == 1 && parseSectorName(parts[0], block, size)) {
    // The first pass uses the names already recorded; if none fits, the disc is walked once and
    // the lookup repeated.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::string> candidates;
      {
        std::lock_guard<std::mutex> lock(gBlockMutex);
        auto it = gBlocks.find(block);
        if (it != gBlocks.end()) candidates = it->second;
      }
      const std::string* chosen = nullptr;
      uint64_t chosenSize = 0;
      for (const std::string& stored : candidates) {
        std::error_code ec;
        fs::path host = root / stored;
        if (!fs::is_regular_file(host, ec) || !insideRoot(root, host)) continue;
        uint64_t actual = fs::file_size(host, ec);
        if (ec) continue;
        // The first usable file is a fallback, and one whose size equals the asked size replaces
        // it. This settles cases where several names share a block number.
        if (!chosen || actual == size) {
          chosen = &stored;
          chosenSize = actual;
        }
        if (actual == size) break;
      }
      if (chosen) {
        out.host = root / *chosen;
        out.stored = *chosen;
        out.exists = true;
        out.sectorName = true;
        // The window never exceeds the file: asking for 0x1000 of a 0x900-byte file gives 0x900.
        out.windowSize = static_cast<int64_t>(std::min<uint64_t>(size, chosenSize));
        return 0;
      }
      if (pass == 0) rememberTree(root);
    }
    return hh::err::kFileNotFound;
  }

  fs::path current = root;
  std::string stored;
  std::error_code ec;
  bool exists = fs::is_directory(root, ec);
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string name = parts[i];
    if (exists) {
      fs::path exact = current / name;
      // An exact spelling wins over other entries that differ only in case. symlink_status looks
      // at the link itself, so a dangling link still counts as a name that is taken.
      if (!fs::exists(fs::symlink_status(exact, ec))) {
        // The first match ignoring case, in byte order, so the choice is stable.
        std::string best;
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
          std::string entry = it->path().filename().string();
          if (strcasecmp(entry.c_str(), name.c_str()) == 0 && (best.empty() || entry < best)) best = entry;
        }
        ec.clear();
        if (!best.empty()) name = best;
      }
      current /= name;
      exists = fs::exists(current, ec);
      if (!exists && !last) return hh::err::kFileNotFoundDisc;
      if (exists && !last && !fs::is_directory(current, ec)) return hh::err::kFileNotFoundDisc;
    } else {
      // Reached only when the root is not a directory yet: a name directly under it can still
      // resolve as not existing, but anything deeper fails.
      if (!last) return hh::err::kFileNotFoundDisc;
      current /= name;
    }
    // Built from the spelling found on the host, so asking for psp_game/a where PSP_GAME/A exists
    // stores PSP_GAME/A.
    stored += (stored.empty() ? "" : "/") + name;
  }
  // Refusing ".." does not cover symlinks that lead out of the root; this check does.
  if (!insideRoot(root, current)) return hh::err::kIoAccess;
  out.host = current;
  out.stored = stored;
  out.exists = exists;
  out.isDirectory = exists && fs::is_directory(current, ec);
  return 0;
}

}  // namespace detail
}  // namespace hh::io
