// The controller calls and the scripted pad of --input.
#include "handheld/ctrl/ctrl.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <utility>

#include "handheld/display/capture.h"
#include "handheld/host/host.h"
#include "handheld/kernel/session.h"

namespace hh::ctrl {
namespace {

// Answers the controller calls from either the host's pad or a script indexed by display flip. A
// script is read and parsed in full before it is installed, and from then on it replaces the host
// pad until it is cleared. Peek and read share one path that fetches the pad, applies the sampling
// mode and copies the record out; read first waits for the vertical blank when on a handheld
// thread. The settings and the choice of pad are guarded by gLock.
constexpr size_t kMaxScriptBytes = 64u << 20;
constexpr uint64_t kMaxFrame = 1'000'000'000'000ull;

struct Settings {
  int cycle = 0;
  int mode = PSP_CTRL_MODE_DIGITAL;
  int idleReset = -1;
  int idleBack = -1;
};

std::mutex gLock;
Settings gSettings;
// Kept apart from gScript being empty: an installed script without events still replaces the host
// pad and holds it neutral.
bool gScripted = false;
std::vector<ScriptEvent> gScript;

struct ButtonName {
  const char* name;
  uint32_t bit;
};
constexpr ButtonName kButtons[] = {
    {"select", 0x1},      {"start", 0x8},     {"up", 0x10},        {"right", 0x20},
    {"down", 0x40},       {"left", 0x80},     {"ltrigger", 0x100}, {"rtrigger", 0x200},
    {"triangle", 0x1000}, {"circle", 0x2000}, {"cross", 0x4000},   {"square", 0x8000},
};

// Takes plain decimal digits only, with no sign or spaces, and leaves out untouched on failure.
bool parseNumber(const std::string& s, uint64_t limit, uint64_t* out) {
  // Thirteen digits cannot overflow 64 bits and are just enough to write kMaxFrame; leading zeros
  // count towards them.
  if (s.empty() || s.size() > 13) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > limit) return false;
  *out = v;
  return true;
}

// Combines the named bits, so "up+cross" gives 0x10 | 0x4000 = 0x4010, and a repeated name changes
// nothing. An empty name, as in "up++cross", is an unknown button.
bool parseButtons(const std::string& s, uint32_t* out, std::string& bad) {
  if (s == "-") {
    *out = 0;
    return true;
  }
  uint32_t bits = 0;
  size_t start = 0;
  while (true) {
    size_t plus = s.find('+', start);
    std::string name = s.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    auto known =
        std::find_if(std::begin(kButtons), std::end(kButtons), [&](const ButtonName& b) { return name == b.name; });
    if (known == std::end(kButtons)) {
      bad = name;
      return false;
    }
    bits |= known->bit;
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  *out = bits;
  return true;
}

hh::host::PadState currentPad() {
  {
    std::lock_guard lock(gLock);
    if (gScripted) {
      // scriptStateAt takes no lock itself, which matters here because gLock is already held and
      // std::mutex is not recursive.
      ScriptEvent e = scriptStateAt(hh::display::flipCount());
      return {e.buttons, e.stickX, e.stickY};
    }
  }
  // The host is asked only after gLock has been released.
  return hh::host::backend().readPad();
}

int fill(SceCtrlData* data, int count) {
  if (!data || count < 1) return kErrorArgument;
  hh::host::PadState pad = currentPad();
  bool analog;
  {
    std::lock_guard lock(gLock);
    analog = gSettings.mode == PSP_CTRL_MODE_ANALOG;
  }
  SceCtrlData d{};
  // The low 32 bits of the microsecond clock wrap after about 71.6 minutes.
  d.TimeStamp = static_cast<uint32_t>(hh::kernel::inSession() ? hh::kernel::now() : 0);
  // The mask is the union of the bits in kButtons, so any other bit the host reports is dropped.
  d.Buttons = pad.buttons & 0xF3F9;
  d.Lx = analog ? pad.stickX : 128;
  d.Ly = analog ? pad.stickY : 128;
  for (int i = 0; i < count; ++i) data[i] = d;
  return count;
}

}  // namespace

// Stops at the first bad line and clears events, so a caller never gets part of a script.
bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>& events,
                 std::string& error) {
  events.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    error = name + ":" + std::to_string(number) + ": " + what;
    events.clear();
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // Cutting at '#' before the split lets a comment follow an event, and a line with only a
    // comment counts as blank.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    if (w.size() != 2 && w.size() != 4) return fail("expected FRAME BUTTONS [STICKX STICKY]");
    // A new event starts neutral and inherits nothing from the line before: without stick values
    // the stick returns to 128, 128.
    ScriptEvent e;
    if (!parseNumber(w[0], kMaxFrame, &e.frame) || e.frame < 1) return fail("bad frame number '" + w[0] + "'");
    // Strictly rising frames are what the binary search in scriptStateAt relies on, so an equal
    // frame is refused too.
    if (!events.empty() && e.frame <= events.back().frame)
      return fail("frame " + w[0] + " does not come after frame " + std::to_string(events.back().frame));
    std::string bad;
    if (!parseButtons(w[1], &e.buttons, bad)) return fail("unknown button '" + bad + "'");
    if (w.size() == 4) {
      uint64_t x, y;
      if (!parseNumber(w[2], 255, &x)) return fail("bad stick value '" + w[2] + "' (0 to 255)");
      if (!parseNumber(w[3], 255, &y)) return fail("bad stick value '" + w[3] + "' (0 to 255)");
      e.stickX = static_cast<uint8_t>(x);
      e.stickY = static_cast<uint8_t>(y);
    }
    events.push_back(e);
  }
  return true;
}

// Installs the script only once it has parsed in full; on failure the pad source stays as it was.
bool loadScript(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the input script '" + path + "'";
    return false;
  }
  std::string text;
  char buffer[65536];
  // The last, short block makes read fail although it delivered bytes; the gcount test keeps them.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
      error = "the input script '" + path + "' is too large";
      return false;
    }
  }
  // The loop also ends on a read error, and bad() tells that apart from the normal end of file.
  if (in.bad()) {
    error = "cannot read the input script '" + path + "'";
    return false;
  }
  std::vector<ScriptEvent> events;
  if (!parseScript(text, path, events, error)) return false;
  setScript(std::move(events));
  return true;
}

void setScript(std::vector<ScriptEvent> events) {
  std::lock_guard lock(gLock);
  gScript = std::move(events);
  gScripted = true;
}

void clearScript() {
  std::lock_guard lock(gLock);
  gScript.clear();
  gScripted = false;
}

bool scriptActive() {
  std::lock_guard lock(gLock);
  return gScripted;
}

// Finds the last event at or before flip. With events at 10 and 20, flip 15 gives the first, flip
// 20 the second, and flip 5 the neutral pad.
ScriptEvent scriptStateAt(uint64_t flip) {
  // Callers hold no lock or gLock; gScript changes only before a session.
  auto after = std::upper_bound(gScript.begin(), gScript.end(), flip,
                                [](uint64_t f, const ScriptEvent& e) { return f < e.frame; });
  if (after == gScript.begin()) return ScriptEvent{};
  return *(after - 1);
}

void reset() {
  std::lock_guard lock(gLock);
  gSettings = Settings{};
}

}  // namespace hh::ctrl

using hh::ctrl::gLock;
using hh::ctrl::gSettings;

int sceCtrlSetSamplingCycle(int cycle) {
  // 0 is allowed besides the range 5555 to 20000, and a refused value leaves the old one in place.
  if (cycle != 0 && (cycle < 5555 || cycle > 20000)) return hh::ctrl::kErrorArgument;
  std::lock_guard lock(gLock);
  return std::exchange(gSettings.cycle, cycle);
}

int sceCtrlGetSamplingCycle(int* cycle) {
  std::lock_guard lock(gLock);
  if (cycle) *cycle = gSettings.cycle;
  return 0;
}

int sceCtrlSetSamplingMode(int mode) {
  if (mode != PSP_CTRL_MODE_DIGITAL && mode != PSP_CTRL_MODE_ANALOG) return hh::ctrl::kErrorArgument;
  std::lock_guard lock(gLock);
  return std::exchange(gSettings.mode, mode);
}

int sceCtrlGetSamplingMode(int* mode) {
  std::lock_guard lock(gLock);
  if (mode) *mode = gSettings.mode;
  return 0;
}

int sceCtrlSetIdleCancelThreshold(int idleReset, int idleBack) {
  // Both values are checked before either is stored, so a refused call changes neither.
  if (idleReset < -1 || idleReset > 128 || idleBack < -1 || idleBack > 128) return hh::ctrl::kErrorArgument;
  std::lock_guard lock(gLock);
  gSettings.idleReset = idleReset;
  gSettings.idleBack = idleBack;
  return 0;
}

int sceCtrlPeekBufferPositive(SceCtrlData* data, int count) { return hh::ctrl::fill(data, count); }

int sceCtrlReadBufferPositive(SceCtrlData* data, int count) {
  // Checked here as well as in fill, so that a bad call returns at once instead of after a
  // vertical blank.
  if (!data || count < 1) return hh::ctrl::kErrorArgument;
  if (hh::kernel::onHandheldThread()) hh::kernel::waitVblankStart(false);
  return hh::ctrl::fill(data, count);
}
