// Sampling the pad once a flip into the engine's numbered buttons, their presses and repeats.
#include "engine/psp/controls.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/platform/runtime.h"
#include "handheld/ctrl/ctrl.h"

// The port layer's game shell defines these; the stand-ins let the engine link
// without it (its own tests).
__attribute__((weak)) int32_t gFrameTimeTicks = 0;
__attribute__((weak)) float gFrameTime = 0.0f;

SInputDevice gInputDevices[kInputDeviceCount];

namespace {

// One slot stays free so that read equal to write can only mean empty; 19 keys fit.
constexpr int kQueueSize = 20;
constexpr int kPadButtons[] = {kButtonSelect,   kButtonStart,  kButtonUp,       kButtonRight,
                               kButtonDown,     kButtonLeft,   kButtonLTrigger, kButtonRTrigger,
                               kButtonTriangle, kButtonCircle, kButtonCross,    kButtonSquare};

// The direction last written to the key table, and the seconds left until a held direction is
// written again.
struct Emulation {
  int32_t lastX = 0, lastY = 0;
  float countdown = 0;
};

struct State {
  float clock = 0;
  uint8_t analogSampling = 1;
  int32_t keyEmulation = 0;
  Emulation emulation[kInputDeviceCount];
  int32_t lastKeyRecord = -1;
  uint8_t keys[kKeyTableSize] = {};
  uint8_t queue[kQueueSize] = {};
  int read = 0, write = 0;
  bool abort = false;
  int32_t keyCodeLimit = 127;
  void* pointerRecord[4] = {};
  // The debug camera measures its own step time.
  uint32_t cameraReading = 0;
  int32_t cameraTicks = 0;
};

State gState;

void resetHistories(SInputDevice& d) {
  for (auto& h : d.history) h = SButtonHistory{{0, 0, 0, 0}, {0, 0, 0, 0}, 3};
}

bool validButton(int n) { return n >= 0 && n < 32; }
bool validKey(int code) { return code >= 0 && code < kKeyTableSize; }

void setKey(int code, bool on) {
  if (validKey(code)) gState.keys[code] = on ? 1 : 0;
}

// Gives the histories their start index before initControls has run. It must stand below
// gInputDevices, as globals of one file are built in order.
struct StaticInit {
  StaticInit() {
    for (auto& d : gInputDevices) resetHistories(d);
  }
} gStaticInit;

// Turns one device's changes into key flags and tells whether a key went down. A held direction is
// written at once, again after about 0.75 seconds and then about every 0.1, which raises the flag
// anew after takeKeyDown cleared it.
bool emulateRecord(int r) {
  SInputDevice& d = gInputDevices[r];
  Emulation& e = gState.emulation[r];
  if (d.type == 0 || d.type == 4) return false;
  if (d.dpadX != 0 || d.dpadY != 0) {
    e.countdown -= gFrameTime;
    if (e.countdown <= 0) {
      e.countdown = 0.1f;
      // Forgetting the last direction makes the comparisons below see a change, and that is the
      // repeat.
      e.lastX = e.lastY = 0;
    }
  } else {
    e.countdown = 0.75f;
  }
  bool produced = false;
  // On release both tests are false, so both keys are cleared and nothing counts as produced.
  if (d.dpadX != e.lastX) {
    setKey(kKeyRight, d.dpadX > 0);
    setKey(kKeyLeft, d.dpadX < 0);
    e.lastX = d.dpadX;
    produced |= d.dpadX != 0;
  }
  if (d.dpadY != e.lastY) {
    setKey(kKeyDown, d.dpadY > 0);
    setKey(kKeyUp, d.dpadY < 0);
    e.lastY = d.dpadY;
    produced |= d.dpadY != 0;
  }
  const struct {
    int button, key;
  } kKeys[] = {{kButtonStart, kKeyStart}, {kButtonCross, kKeyEnter}, {kButtonCircle, kKeyEscape}};
  for (const auto& k : kKeys) {
    // Buttons are written on a change only and do not repeat.
    if (d.down[k.button] != d.wasDown[k.button]) {
      setKey(k.key, d.down[k.button] != 0);
      produced |= d.down[k.button] != 0;
    }
  }
  return produced;
}

}  // namespace

void initControls() {
  std::memset(gInputDevices, 0, sizeof gInputDevices);
  sceCtrlSetSamplingMode(PSP_CTRL_MODE_ANALOG);
  sceCtrlSetSamplingCycle(0);
  sceCtrlSetIdleCancelThreshold(128, 128);
  // The type has to be set before the first poll, since updateInputTimers passes over records of
  // type 0.
  gInputDevices[0].type = 1;
  resetInputDevice(&gInputDevices[0]);
  gInputDevices[0].present = 1;
  pollControls();
}

// The order matters. Timers run first, so the past frame counts for the states that held during
// it; down is saved to wasDown before setButtonState compares the two; padToKeyboard comes last
// because it reads the new states.
void pollControls() {
  updateInputTimers();
  SceCtrlData pad{};
  // Without a sample the pad counts as untouched: no buttons, stick at the centre. Held buttons
  // are then seen as released.
  if (sceCtrlPeekBufferPositive(&pad, 1) < 1) pad = SceCtrlData{0, 0, 128, 128, {}};
  SInputDevice& d = gInputDevices[0];
  std::memcpy(d.wasDown, d.down, sizeof d.down);
  d.dpadXBefore = d.dpadXNow;
  d.dpadYBefore = d.dpadYNow;
  if (gState.analogSampling) {
    d.analog[0] = d.analog[1] = 0;
    d.analog[2] = stickAxis(pad.Lx);
    d.analog[3] = stickAxis(pad.Ly);
    stretchStickToSquare(&d.analog[2], &d.analog[3]);
  } else {
    d.analog[0] = d.analog[1] = d.analog[2] = d.analog[3] = 0;
  }
  // A button's number is both its bit in the pad word and its index in the device's arrays.
  auto bit = [&](int button) { return (pad.Buttons >> button) & 1 ? 1 : 0; };
  d.dpadX = d.dpadY = 0;
  if (bit(kButtonUp)) d.dpadY = -1;
  // Tested after up, so down wins when both bits are set, as right wins over left.
  if (bit(kButtonDown)) d.dpadY = 1;
  if (bit(kButtonLeft)) d.dpadX = -1;
  if (bit(kButtonRight)) d.dpadX = 1;
  d.dpadYNow = d.dpadY;
  d.dpadXNow = d.dpadX;
  for (int button : kPadButtons) setButtonState(&d, button, bit(button));
  padToKeyboard();
}

// The flag follows the request whatever the call returns. While it is off, pollControls keeps all
// four axes at 0.
int setAnalogSampling(int on) {
  gState.analogSampling = on ? 1 : 0;
  return sceCtrlSetSamplingMode(on ? PSP_CTRL_MODE_ANALOG : PSP_CTRL_MODE_DIGITAL);
}

void resetInputDevice(SInputDevice* d) {
  for (float& a : d->analog) a = 0;
  for (int n = 0; n < 32; ++n) d->pressed[n] = d->down[n] = d->wasDown[n] = 0;
  resetHistories(*d);
  d->idleTime = 0;
  d->dpadX = d->dpadY = 0;
  d->dpadXNow = d->dpadXBefore = d->dpadYNow = d->dpadYBefore = 0;
}

void resetInputTimers() {
  gState.clock = 0;
  for (auto& d : gInputDevices) d.idleTime = 0;
}

void updateInputTimers() {
  gState.clock += gFrameTime;
  for (auto& d : gInputDevices) {
    if (d.type == 0) continue;
    if (d.type == 4)
      d.idleTime = gState.clock;
    else
      d.idleTime += gFrameTime;
    // Only the newest entry grows, so the older ones keep the final length of their state.
    for (auto& h : d.history) h.duration[h.index & 3] += gFrameTime;
  }
}

// Starts from the running clock, which is therefore the answer when no device has a shorter idle
// time.
float shortestIdleTime() {
  float shortest = gState.clock;
  for (const auto& d : gInputDevices)
    if (d.type != 0 && d.idleTime < shortest) shortest = d.idleTime;
  return shortest;
}

int countInputDevices() {
  int n = 0;
  for (const auto& d : gInputDevices)
    if (d.type != 0 && d.type != 4) ++n;
  return n;
}

int isDeviceIdle(const SInputDevice* d) {
  if (d->type == 0 || d->type == 4) return 1;
  if (d->dpadXNow != 0 || d->dpadYNow != 0) return 0;
  for (int n = 0; n < 32; ++n)
    if (d->down[n]) return 0;
  for (float a : d->analog)
    if (std::fabs(a) > 0.5f) return 0;
  return 1;
}

// A press stays in pressed until takeButtonPress or clearButtonPresses removes it or the release
// writes 0 over it. The caller must have saved down to wasDown first.
void setButtonState(SInputDevice* d, int n, int state) {
  if (!validButton(n)) return;
  d->down[n] = state;
  if (state == d->wasDown[n]) return;
  d->pressed[n] = state;
  SButtonHistory& h = d->history[n];
  // The ring runs backwards, 3, 2, 1, 0, 3, so index is the newest state and index + 1 the one
  // before.
  h.index = h.index - 1 < 0 ? 3 : h.index - 1;
  h.state[h.index] = state;
  h.duration[h.index] = 0;
}

float getButtonTime(const SInputDevice* d, int n) {
  if (!validButton(n)) return 0;
  const SButtonHistory& h = d->history[n];
  return h.duration[h.index & 3];
}

// Needs the button down now, a gap before that and an earlier press. The window covers all three:
// 0.1 pressed, 0.1 released and 0.05 held make 0.25, which passes a window of 0.3 but not 0.2.
int isDoublePress(const SInputDevice* d, int n, float window) {
  if (!validButton(n) || !d->down[n]) return 0;
  const SButtonHistory& h = d->history[n];
  int i = h.index & 3;
  float span = h.duration[i] + h.duration[(i + 1) % 4] + h.duration[(i + 2) % 4];
  return h.state[(i + 2) % 4] && window >= span ? 1 : 0;
}

// Stops at the first device with a press, so the same button on a later device is left for the
// next call.
int takeButtonPress(int n) {
  if (!validButton(n)) return 0;
  for (auto& d : gInputDevices) {
    if (d.type == 0) continue;
    int was = d.pressed[n];
    d.pressed[n] = 0;
    if (was) return 1;
  }
  return 0;
}

void clearButtonPresses() {
  for (auto& d : gInputDevices) std::memset(d.pressed, 0, sizeof d.pressed);
}

// Values within 0.2 of the centre give 0, and the rest is stretched to reach the full range. Raw
// 200 gives about 0.575, then (0.575 - 0.2) * 1.25, about 0.47; raw 0 gives -1.
float stickAxis(int raw) {
  float v = static_cast<float>(raw - 127) * 0.007874016f;
  if (v < -0.2f) return std::fmax((v + 0.2f) * 1.25f, -1.0f);
  if (v > 0.2f) return std::fmin((v - 0.2f) * 1.25f, 1.0f);
  return 0.0f;
}

void stretchStickToSquare(float* x, float* y) {
  float len = std::sqrt(*x * *x + *y * *y);
  if (len < 1e-4f) return;
  // Stretches along the stick's direction so that diagonals reach the corner: (0.707, 0.707) has
  // length 1 and k 1.414, giving (1, 1). On an axis k is 1. The return above keeps the centre from
  // dividing by zero.
  float k = len / std::fmax(std::fabs(*x), std::fabs(*y));
  *x = std::fmin(std::fmax(*x * k, -1.0f), 1.0f);
  *y = std::fmin(std::fmax(*y * k, -1.0f), 1.0f);
}

// Rescales what lies beyond d so that the output starts at 0 there and still reaches 1: v 0.6 with
// d 0.2 gives 0.5. The first test also rules out a division by zero.
float applyDeadZone(float v, float d) {
  if (d >= 1.0f) return 0.0f;
  if (d <= 0.0f) return v;
  if (std::fabs(v) <= d) return 0.0f;
  return v > 0 ? (v - d) / (1 - d) : (v + d) / (1 - d);
}

float inputClock() { return gState.clock; }

// ---- keyboard ----

void setKeyEmulation(int on) {
  // Setting the same value again must not disturb a running repeat; only a change clears the
  // countdowns.
  if (on == gState.keyEmulation) return;
  gState.keyEmulation = on;
  for (auto& e : gState.emulation) e = Emulation{};
}

int isKeyEmulationOn() { return gState.keyEmulation; }

int setKeyCodeLimit(int extended) {
  gState.keyCodeLimit = extended ? 511 : 127;
  return gState.keyCodeLimit;
}

// When several devices produce a key in one poll, the highest record number is kept. It is -1 when
// none did or emulation is off.
void padToKeyboard() {
  gState.lastKeyRecord = -1;
  if (!gState.keyEmulation) return;
  for (int r = 0; r < kInputDeviceCount; ++r)
    if (emulateRecord(r)) gState.lastKeyRecord = r;
}

int lastKeyRecord() { return gState.lastKeyRecord; }

int isKeyDown(int code) { return validKey(code) ? gState.keys[code] : 0; }

int takeKeyDown(int code) {
  int was = isKeyDown(code);
  setKey(code, false);
  return was;
}

void setKeyDown(int code) { setKey(code, true); }
void clearKeyDown(int code) { setKey(code, false); }

int isCtrlDown() { return isKeyDown(kKeyControl) || isKeyDown(kKeyControlRight) ? 1 : 0; }
int isShiftDown() { return isKeyDown(kKeyShiftLeft) || isKeyDown(kKeyShiftRight) ? 1 : 0; }
int isAltDown() { return isKeyDown(kKeyAlt) || isKeyDown(kKeyAltRight) ? 1 : 0; }

void resetKeyboard() {
  std::memset(gState.keys, 0, sizeof gState.keys);
  gState.read = gState.write = 0;
  for (auto& p : gState.pointerRecord) p = nullptr;
}

void pushKey(uint8_t code) {
  gState.queue[gState.write] = code;
  gState.write = (gState.write + 1) % kQueueSize;
  // A full queue drops its oldest key: when write catches up with read, read moves on by one.
  if (gState.write == gState.read) gState.read = (gState.read + 1) % kQueueSize;
}

// Blocks, polling the platform, until a key arrives or abort is set. Keys already queued are still
// returned after an abort; 0 means the queue was empty.
int8_t readKey() {
  while (!isKeyAvailable() && !gState.abort) pollPlatform();
  if (!isKeyAvailable()) return 0;
  auto code = static_cast<int8_t>(gState.queue[gState.read]);
  gState.read = (gState.read + 1) % kQueueSize;
  return code;
}

int8_t readKeyUpper() {
  int8_t c = readKey();
  // toupper is undefined for negative values other than EOF, hence the cast for codes above 127.
  return static_cast<int8_t>(std::toupper(static_cast<unsigned char>(c)));
}

int isKeyAvailable() { return gState.read != gState.write ? 1 : 0; }

void clearKeyQueue() { gState.read = gState.write = 0; }

// ---- debug camera ----

int stepDebugCamera(float point[3], float angles[2]) {
  SInputDevice& d = gInputDevices[0];
  // Steps are per call, not per second. A pressed flag stays set while its button is held, so
  // holding keeps moving the point.
  point[0] += d.analog[2];
  point[1] += d.analog[3];
  if (d.pressed[kButtonLTrigger])
    point[2] += 0.5f;
  else if (d.pressed[kButtonRTrigger])
    point[2] -= 0.5f;
  if (d.pressed[kButtonTriangle]) {
    angles[0] = std::fmin(angles[0] + 0.5f, 89.0f);
  } else if (d.pressed[kButtonCross]) {
    angles[0] = std::fmax(angles[0] - 0.5f, -89.0f);
  }
  if (d.pressed[kButtonSquare]) {
    angles[1] += 0.5f;
    // 359.5 steps to 360 and becomes 0; going below 0 continues at 359.
    if (angles[1] >= 360.0f) angles[1] = 0.0f;
  } else if (d.pressed[kButtonCircle]) {
    angles[1] -= 0.5f;
    if (angles[1] < 0.0f) angles[1] = 359.0f;
  }
  // Its own reading: the port layer's frame time is not touched.
  uint32_t reading = readTimer();
  // The unsigned difference stays right when the timer wraps. 20 ms are 23600 timer ticks and give
  // 1311.
  gState.cameraTicks = static_cast<int32_t>(reading - gState.cameraReading) / 18;
  gState.cameraReading = reading;
  if (d.pressed[kButtonStart]) {
    // Taken here, so that a held start button does not report again on the next call.
    d.pressed[kButtonStart] = 0;
    return 1;
  }
  return 0;
}

int32_t debugCameraTicks() { return gState.cameraTicks; }

void resetControlsForTests() {
  gState = State{};
  std::memset(gInputDevices, 0, sizeof gInputDevices);
  // Zeroing leaves the history index at 0, so the start index is put back.
  for (auto& d : gInputDevices) resetHistories(d);
}
