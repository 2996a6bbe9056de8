// What every fuzz harness shares: a bounded handheld session per input, a
// disc and a memory stick of its own in a temporary folder, and the input cut
// into the several files or packets some readers take.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Each harness defines it; libFuzzer or the replay main calls it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kz6fuzz {

struct SessionLimits {
  // Virtual time and scheduler switches a reader may take for one input; a
  // session that runs past them hangs on the input.
  uint64_t virtualMicros = 120'000'000;
  uint64_t switches = 2'000'000;
};

// Runs body on a handheld thread of a fresh session with a fresh heap, the
// engine's log and the kernel console silent (KZ6_FUZZ_LOG=1 shows them).
// An engine fatal error is the reader refusing the input: the session ends
// and false comes back. A session that deadlocks or passes its limits aborts
// the process, so the fuzzer keeps the input.
bool onHandheld(const std::function<void()>& body, const SessionLimits& limits = {});

// KZ6_FUZZ_LOG is set (and not 0): the engine's log and a harness's own lines
// are shown.
bool showLog();

// The process's own folders, made on first use and removed at exit: "disc"
// (with PSP_GAME/USRDIR) as disc0: and "ms0" as the memory stick. Both are
// emptied and made disc0: and ms0: again by freshDisc().
std::filesystem::path discRoot();
std::filesystem::path usrdir();
std::filesystem::path stickRoot();
void freshDisc();
// Writes bytes under PSP_GAME/USRDIR (folders made), or anywhere.
void putDiscFile(const std::string& path, std::string_view bytes);
void putFile(const std::filesystem::path& file, std::string_view bytes);

inline std::string_view asText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Readers of several files or packets take one input cut at each line that
// holds only kPartSeparator; at most maxParts parts (the last keeps the rest).
constexpr std::string_view kPartSeparator = "\n=== kz6 fuzz part ===\n";
std::vector<std::string_view> splitParts(std::string_view input, size_t maxParts);
std::string joinParts(const std::vector<std::string>& parts);

// Runs fn when the input's session body is over, returned or refused, last
// registered first, still on the handheld thread: engine state that points
// into the session's heap must not outlive the session. (While a fatal
// error unwinds, the kernel takes no calls; these run after it.)
void atSessionEnd(std::function<void()> fn);

// The engine's file lookup as the game main sets it up: the stream pool, then
// the mounted volumes' members before the disc's files.
void useEngineFiles();

// The save utility's "SAVEINFO.BIN" for a save whose data file is `fileName`
// holding `data`: what makes the utility take the data as whole.
std::string saveInfoFor(const std::string& fileName, std::string_view data);

// Aborts with a line on stderr: the input made the reader break a promise
// that no input may break (a fault the fuzzer keeps the input for).
[[noreturn]] void fault(const std::string& what);

}  // namespace kz6fuzz
