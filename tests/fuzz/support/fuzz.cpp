// The harnesses' shared session, disc, stick and input parts.
#include "tests/fuzz/support/fuzz.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/base/archive/pod.h"
#include "engine/base/stream/instream.h"
#include "engine/base/text/trstring.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/console/console.h"
#include "handheld/kernel/session.h"
#include "handheld/memory/memory.h"

namespace kz6fuzz {

namespace {

void silent(const char*) {}

}  // namespace

bool showLog() {
  // The environment is read once, on the first call, so later changes to the variable have no
  // effect. Only the first character counts: unset, empty, "0" and "01" all leave the log off.
  static const bool show = [] {
    const char* v = std::getenv("KZ6_FUZZ_LOG");
    return v && *v && *v != '0';
  }();
  return show;
}

namespace {

void printLine(const char* line) { std::fputs(line, stderr); }

std::filesystem::path& baseFolder() {
  static std::filesystem::path base;
  return base;
}

void removeBase() {
  std::error_code ignored;
  if (!baseFolder().empty()) std::filesystem::remove_all(baseFolder(), ignored);
}

// Memory-backed when the host has it: every input writes its files anew.
const std::filesystem::path& base() {
  std::filesystem::path& b = baseFolder();
  if (b.empty()) {
    std::error_code ec;
    std::filesystem::path tmp = "/dev/shm";
    if (!std::filesystem::is_directory(tmp, ec) || ::access(tmp.c_str(), W_OK) != 0)
      tmp = std::filesystem::temp_directory_path();
    // The process id keeps fuzzers running side by side out of each other's files. Ids get reused,
    // so whatever an earlier process left under the same name is removed next.
    b = tmp / ("kz6-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(b, ec);
    // Registered after the static path in baseFolder() was built, so at exit it runs before that
    // path is destroyed.
    std::atexit(removeBase);
  }
  return b;
}

std::vector<std::function<void()>>& endings() {
  static std::vector<std::function<void()>> list;
  return list;
}

void runEndings() {
  for (auto& cleanup = endings(); !cleanup.empty();) {
    // Taken off the list before it is called: an ending that throws is not run a second time when
    // onHandheld() calls runEndings() again, and an ending may itself register another.
    std::function<void()> fn = std::move(cleanup.back());
    cleanup.pop_back();
    fn();
  }
  // The stream buffers and the string heap's records live in the session's
  // heap, which the next input makes anew.
  shutdownStreams();
  FastString::shutdownHeapForTests();
}

}  // namespace

void atSessionEnd(std::function<void()> fn) { endings().push_back(std::move(fn)); }

std::filesystem::path discRoot() { return base() / "disc"; }
std::filesystem::path usrdir() { return discRoot() / "PSP_GAME" / "USRDIR"; }
std::filesystem::path stickRoot() { return base() / "ms0"; }

// Call it before the input's files are put: it wipes both trees. The disc's folders are made
// again, while the stick's root is only removed.
void freshDisc() {
  std::error_code ignored;
  std::filesystem::remove_all(discRoot(), ignored);
  std::filesystem::remove_all(stickRoot(), ignored);
  std::filesystem::create_directories(usrdir());
  std::filesystem::create_directories(discRoot() / "PSP_GAME" / "SYSDIR");
  hh::io::setDiscRoot(discRoot().string());
  hh::io::setMemoryStickRoot(stickRoot().string());
  hh::io::resetIoState();
}

void putFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fault("cannot write " + file.string());
}

void useEngineFiles() {
  initStreams();
  resetFileLookup();
  addGetFileInfoHook(podFileInfoHook);
  addGetFileInfoHook(getDiscFileInfo);
}

void putDiscFile(const std::string& path, std::string_view bytes) { putFile(usrdir() / path, bytes); }

// The body's outcome travels by exception: the fatal handler throws FatalError, and whichever
// catch sees it marks the input refused. Deadlocks and exceeded limits come back as the status of
// the last session run instead, and end in fault().
bool onHandheld(const std::function<void()>& body, const SessionLimits& limits) {
  hh::console::setSink(showLog() ? printLine : silent);
  setDebugTap(showLog() ? printLine : nullptr);
  resetDebugOutput();
  setFatalHandler(throwingFatalHandler);
  hh::kernel::Config config;
  config.maxVirtualMicros = limits.virtualMicros;
  config.maxSwitches = limits.switches;
  // A fresh heap, watched by the sanitizer like the host's own.
  hh::mem::setHeapPoisoning(true);
  config.heapSize = hh::mem::kDefaultHeapSize;
  int status = 0;
  bool refused = false;
  // Endings belong to one input; body registers its own while the session runs.
  endings().clear();
  try {
    status = hh::kernel::run(config, [&] {
      // Caught inside the session, so the stack has unwound before the endings run, still on the
      // handheld thread where they may make kernel calls. A refusal thus takes the same way out as
      // a normal return.
      try {
        body();
      } catch (const FatalError&) {
        refused = true;
      }
      runEndings();
      hh::kernel::exitProcess(0);
    });
  } catch (const FatalError&) {
    // Another of the session's threads refused the input and the session
    // ended there: the endings still run, in a session of their own over the
    // same heap.
    refused = true;
    // Unlike config, this one sets no heapSize, as the endings need the heap the first session
    // left. Endings that already ran are off the list, so only the rest run here.
    hh::kernel::Config again;
    again.maxVirtualMicros = limits.virtualMicros;
    again.maxSwitches = limits.switches;
    try {
      status = hh::kernel::run(again, [] {
        runEndings();
        hh::kernel::exitProcess(0);
      });
    } catch (const FatalError&) {
      fault("a fatal error while the session was taken down");
    }
  }
  if (status == hh::kernel::kLimitStatus) fault("the reader ran past the session's limits (a hang)");
  if (status == hh::kernel::kDeadlockStatus) fault("the reader's threads deadlocked");
  return !refused;
}

// The parts are views into input, so its bytes must outlive them. With maxParts 3 there are at
// most two cuts, and a third separator stays inside the last part. A maxParts of 0 or 1 returns
// the input whole, and an empty input gives one empty part.
std::vector<std::string_view> splitParts(std::string_view input, size_t maxParts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < maxParts) {
    size_t at = input.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(input);
  return parts;
}

// Undoes splitParts() as long as no part holds the separator itself and maxParts is at least the
// number of parts.
std::string joinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += kPartSeparator;
    out += parts[i];
  }
  return out;
}

std::string saveInfoFor(const std::string& fileName, std::string_view data) {
  // magic, version, title (128), save title (128), detail (1,024), parental
  // level, file name (16), data size, CRC-32 of the data.
  std::string info(1316, '\0');
  // Little-endian whatever the host: put32(4, 1) stores the bytes 01 00 00 00.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) info[at + i] = static_cast<char>(v >> (8 * i));
  };
  info.replace(0, 4, "KZSI");
  put32(4, 1);
  info.replace(8, 3, "KZ6");
  info.replace(1296, std::min<size_t>(fileName.size(), 15), fileName.substr(0, 15));
  put32(1308, static_cast<uint32_t>(data.size()));
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    // One bit per turn of the reflected CRC-32: 0u - (crc & 1u) is all ones when the low bit is
    // set and zero otherwise, so the polynomial is mixed in without a branch. Empty data skips the
    // loop and the final inversion gives 0.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put32(1312, ~crc);
  return info;
}

// Aborts rather than throws, so no catch in onHandheld() can mistake it for a refusal. The atexit
// handlers are skipped too, which leaves the input's files on disk.
void fault(const std::string& what) {
  std::fprintf(stderr, "kz6 fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace kz6fuzz
