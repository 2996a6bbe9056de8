// Pad sampling and the engine's input device records: once per flip the pad
// is read without waiting and turned into 32 numbered button states with press
// flags and timed histories, a direction pair and a shaped analog stick. A
// small keyboard layer rides on top (key-down table, key queue, and an
// optional emulation of arrow, Enter and Escape keys by the pad).
#pragma once
#include <cstdint>

// The port layer's frame time of the last end of frame (glue/gamemain.h):
// about 1/65,536 s units, and the engine's float form of it.
extern int32_t gFrameTimeTicks;
extern float gFrameTime;

// Button numbers of the pad (record 0): the handheld's button bits.
enum : int {
  kButtonSelect = 0,
  kButtonStart = 3,
  kButtonUp = 4,
  kButtonRight = 5,
  kButtonDown = 6,
  kButtonLeft = 7,
  kButtonLTrigger = 8,
  kButtonRTrigger = 9,
  kButtonTriangle = 12,
  kButtonCircle = 13,
  kButtonCross = 14,
  kButtonSquare = 15,
};

// Key codes of the key-down table.
enum : int {
  kKeyEscape = 1,
  kKeyEnter = 28,
  kKeyControl = 29,
  kKeyShiftLeft = 42,
  kKeyShiftRight = 54,
  kKeyAlt = 56,
  kKeyUp = 72,
  kKeyLeft = 75,
  kKeyRight = 77,
  kKeyDown = 80,
  kKeyControlRight = 285,
  kKeyAltRight = 312,
  kKeyStart = 524,
  kKeyTableSize = 600,
};

// The last four state changes of a button: the newest at `index`, older ones
// at index + 1, + 2, + 3 (modulo 4); index counts down.
struct SButtonHistory {
  int32_t state[4];
  float duration[4];
  int32_t index;
};

struct SInputDevice {
  int32_t type;     // 0 none, 1 the pad, 4 never counts as input
  int32_t present;  // 1 for the record the pad fills
  int32_t unused[9];
  float analog[7];       // [2] stick x, [3] stick y in -1..1 (right and down positive)
  int32_t dpadX, dpadY;  // -1 left/up, 1 right/down
  int32_t pressed[32];
  int32_t dpadXNow, dpadXBefore, dpadYNow, dpadYBefore;
  int32_t down[32];
  int32_t wasDown[32];
  SButtonHistory history[32];
  float idleTime;
};

constexpr int kInputDeviceCount = 4;
extern SInputDevice gInputDevices[kInputDeviceCount];

void initControls();
void pollControls();
int setAnalogSampling(int on);
void resetInputDevice(SInputDevice* device);
void resetInputTimers();
void updateInputTimers();
float shortestIdleTime();
int countInputDevices();
int isDeviceIdle(const SInputDevice* device);
void setButtonState(SInputDevice* device, int button, int state);
float getButtonTime(const SInputDevice* device, int button);
int isDoublePress(const SInputDevice* device, int button, float window);
int takeButtonPress(int button);
void clearButtonPresses();
float stickAxis(int raw);
void stretchStickToSquare(float* x, float* y);
float applyDeadZone(float value, float deadZone);
float inputClock();

void setKeyEmulation(int on);
int isKeyEmulationOn();
int setKeyCodeLimit(int extended);
void padToKeyboard();
int lastKeyRecord();
int isKeyDown(int code);
int takeKeyDown(int code);
void setKeyDown(int code);
void clearKeyDown(int code);
int isCtrlDown();
int isShiftDown();
int isAltDown();
void resetKeyboard();
void pushKey(uint8_t code);
int8_t readKey();
int8_t readKeyUpper();
int isKeyAvailable();
void clearKeyQueue();

// Moves a point with the stick and triggers and two angles (degrees) with the
// face buttons; 1 when start was pressed.
int stepDebugCamera(float point[3], float angles[2]);
// The debug camera's own tick difference of its last step.
int32_t debugCameraTicks();

// Back to the state at program start (tests).
void resetControlsForTests();
