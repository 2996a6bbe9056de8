// The control mapping: each player's table from the twelve logical buttons of
// the arcade game to physical buttons of the handheld's pad, and the control
// map's own small text inside the profile text.
#pragma once
#include <cstdint>

class CInStream;
class COutStream;

constexpr int kLogicalButtons = 12;
// The engine keeps 32 button states per pad record.
constexpr int kPhysicalButtons = 32;
// Logical buttons the port layer gives a meaning (the others are arcade buttons).
constexpr int kLogicalStart = 1;
constexpr int kLogicalUp = 5;
constexpr int kLogicalDown = 6;
constexpr int kLogicalLeft = 7;
constexpr int kLogicalRight = 8;
constexpr int kLogicalPause = 9;
// Physical buttons (the pad's button bits).
constexpr int kPadSelect = 0;
constexpr int kPadStart = 3;
constexpr int kPadCross = 14;

// The default physical button of each logical button.
extern const int32_t kDefaultButtonMap[kLogicalButtons];

// Pad record 0 as the mapping reads it: the engine's first input record unless
// replaced (tests script a pad here). Button numbers passed are 0 to 31. A
// missing entry reads as nothing pressed.
struct PadSource {
  bool (*buttonDown)(int physical) = nullptr;
  float (*stickX)() = nullptr;  // about -1 (left) to 1
  float (*stickY)() = nullptr;  // about -1 (up) to 1
  // Clears the button's current state, so that a held press is not seen again.
  void (*releaseButton)(int physical) = nullptr;
};
void setPadSource(const PadSource& source);
void useEnginePad();
const PadSource& padSource();

class CPlayerInput {
 public:
  CPlayerInput();
  explicit CPlayerInput(bool isLocal);

  void init(bool isLocal);
  int setLocal(bool isLocal);
  void update();
  uint8_t getButton(int logical) const;
  // -1 (with a log line, record unchanged) for a logical number above 11 or
  // a physical number outside 0 to 31.
  int setPhysicalButton(int physical, int logical);
  int getPhysicalButton(int logical) const;
  uint8_t getAutofire() const { return autofire; }
  int setAutofire(uint8_t value);
  void setDefaultMap(bool save);
  void backupMap();
  void restoreMap();
  bool isMapChanged() const;
  void clearButtons();
  // 0, or -1 when a line could not be written whole.
  int saveMap(COutStream* out) const;
  // The same, adding the characters written to written.
  int saveMap(COutStream* out, int32_t& written) const;
  // 0; -1 wrong version; -2 a number missing. Nothing is applied unless the
  // whole text was read.
  int loadMap(CInStream* in, bool apply);

  uint8_t local;
  int32_t map[kLogicalButtons];
  int32_t savedMap[kLogicalButtons];
  uint8_t autofire;
  uint8_t savedAutofire;
  uint8_t buttons[kLogicalButtons];
  int32_t inputRecord;
  // While non-zero, after a START press each update with cross held presses
  // logical button 3 once more (the shell arms it when the game starts).
  int32_t extraPressCount;
  uint8_t extraPressArmed;
};

// Player 1's (local) and player 2's (fed from the peer) records.
extern CPlayerInput gPlayer1Input;
extern CPlayerInput gPlayer2Input;
