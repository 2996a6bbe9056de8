// The control mapping from the game's logical buttons to the pad's buttons, and its text form.
#include "frontend/qx_control.h"

#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/base/stream/scan.h"
#include "engine/platform/debug.h"
#include "engine/psp/controls.h"
#include "frontend/gamemodeblock.h"
#include "frontend/profile_text.h"

namespace {

constexpr const char* kSite = "qx_control";
// saveMap writes this number and loadMap refuses any other, so a change to the order or count of
// the lines needs a new number here.
constexpr int kMapVersion = 3;
constexpr int kExtraPressButton = 3;
// The lambdas capture nothing, which lets them convert to the plain function pointers PadSource
// holds.
constexpr PadSource enginePad() {
  PadSource pad;
  pad.buttonDown = [](int n) { return gInputDevices[0].down[n] != 0; };
  pad.stickX = [] { return gInputDevices[0].analog[2]; };
  pad.stickY = [] { return gInputDevices[0].analog[3]; };
  pad.releaseButton = [](int n) { gInputDevices[0].down[n] = 0; };
  return pad;
}

constinit PadSource gPadSource = enginePad();

bool validPhysical(int32_t physical) { return physical >= 0 && physical < kPhysicalButtons; }

// The range test comes before the call because the engine's entry indexes its button array with
// the number directly. A map entry outside 0 to 31 therefore reads as not pressed.
bool padDown(int physical) {
  return validPhysical(physical) && gPadSource.buttonDown && gPadSource.buttonDown(physical);
}

}  // namespace

// The index is the logical button and the value the physical one: entry 1 (kLogicalStart) holds 3
// (kPadStart), and entry 9 (kLogicalPause) holds 0 (kPadSelect).
const int32_t kDefaultButtonMap[kLogicalButtons] = {8, 3, 14, 15, 13, 4, 6, 7, 5, 0, 12, 9};

CPlayerInput gPlayer1Input(true);
CPlayerInput gPlayer2Input(false);

void setPadSource(const PadSource& source) { gPadSource = source; }
void useEnginePad() { gPadSource = enginePad(); }
const PadSource& padSource() { return gPadSource; }

CPlayerInput::CPlayerInput() : CPlayerInput(true) {}

CPlayerInput::CPlayerInput(bool isLocal)
    : local(0),
      map{},
      savedMap{},
      autofire(0),
      savedAutofire(0),
      buttons{},
      inputRecord(0),
      extraPressCount(0),
      extraPressArmed(0) {
  init(isLocal);
}

// The defaults are also stored as the backup, so isMapChanged is false right after this.
void CPlayerInput::init(bool isLocal) {
  local = isLocal ? 1 : 0;
  // The record number is the opposite of the flag: 0 for the local player, 1 for the peer.
  inputRecord = 1 - local;
  extraPressCount = 0;
  extraPressArmed = 0;
  setDefaultMap(true);
  clearButtons();
}

int CPlayerInput::setLocal(bool isLocal) {
  local = isLocal ? 1 : 0;
  inputRecord = 1 - local;
  return local;
}

// The button states are rebuilt from nothing on each call. A player who is not local gets only the
// peer's buttons, so the map, the stick and the extra presses affect the local player alone.
void CPlayerInput::update() {
  clearButtons();
  if (!local) {
    for (int i = 0; i < kLogicalButtons; ++i) buttons[i] = peerStepButtons[i] ? 1 : 0;
    return;
  }
  // With a count of 2, cross adds nothing until an update sees START, and that update only arms.
  // The next two updates with cross held each press logical button 3 and bring the count to 0.
  // Held time counts per update, so one long press can use up several.
  if (extraPressCount != 0) {
    if (extraPressArmed) {
      if (padDown(kPadCross)) {
        --extraPressCount;
        buttons[kExtraPressButton] = 1;
      }
    } else if (padDown(kPadStart)) {
      extraPressArmed = 1;
    }
  }
  // From here on states are only set, never cleared, so the map, the extra press and the stick add
  // up. Several logical buttons may share one physical button.
  for (int i = 0; i < kLogicalButtons; ++i)
    if (padDown(map[i])) buttons[i] = 1;
  // The stick adds to the d-pad; it cannot be switched off.
  float x = gPadSource.stickX ? gPadSource.stickX() : 0.0f;
  float y = gPadSource.stickY ? gPadSource.stickY() : 0.0f;
  // The limits are strict: a reading of exactly 0.5 presses nothing, while 0.6 presses right. A
  // diagonal can press two directions at once.
  if (x < -0.5f) buttons[kLogicalLeft] = 1;
  if (x > 0.5f) buttons[kLogicalRight] = 1;
  if (y < -0.5f) buttons[kLogicalUp] = 1;
  if (y > 0.5f) buttons[kLogicalDown] = 1;
}

uint8_t CPlayerInput::getButton(int logical) const {
  return logical >= 0 && logical < kLogicalButtons ? buttons[logical] : 0;
}

// Only the live map changes. The backup keeps the old button, so isMapChanged can report the
// difference and restoreMap can undo it.
int CPlayerInput::setPhysicalButton(int physical, int logical) {
  if (logical < 0 || logical >= kLogicalButtons || !validPhysical(physical)) {
    debugPrintf("Tried to map physical button %d to %d, which is invalid\n", physical, logical);
    return -1;
  }
  map[logical] = physical;
  return 0;
}

int CPlayerInput::getPhysicalButton(int logical) const {
  if (logical < 0 || logical >= kLogicalButtons) {
    debugPrintf("Tried to get physical button for %d, which is an invalid value\n", logical);
    return -1;
  }
  return map[logical];
}

// The value is kept as given; saveMap writes any non-zero value as 1.
int CPlayerInput::setAutofire(uint8_t value) {
  autofire = value;
  return autofire;
}

// With save false the backup is left alone, so restoreMap can still bring back the mapping from
// before the reset.
void CPlayerInput::setDefaultMap(bool save) {
  std::memcpy(map, kDefaultButtonMap, sizeof map);
  autofire = 0;
  if (save) backupMap();
}

void CPlayerInput::backupMap() {
  std::memcpy(savedMap, map, sizeof map);
  savedAutofire = autofire;
}

void CPlayerInput::restoreMap() {
  std::memcpy(map, savedMap, sizeof map);
  autofire = savedAutofire;
}

// The contents are compared with the last backup, so a button changed and then set back counts as
// unchanged.
bool CPlayerInput::isMapChanged() const {
  return std::memcmp(map, savedMap, sizeof map) != 0 || autofire != savedAutofire;
}

void CPlayerInput::clearButtons() { std::memset(buttons, 0, sizeof buttons); }

int CPlayerInput::saveMap(COutStream* out) const {
  int32_t written = 0;
  return saveMap(out, written);
}

// The sixteen lines must stay in the order loadMap reads them. After the first line that fails, ok
// stops all further writing, but written still includes the characters of a line that went out in
// part.
int CPlayerInput::saveMap(COutStream* out, int32_t& written) const {
  if (!out) FATAL_ERROR(kSite, "Tried to save mapping, but COutStream was NULL!!!");
  bool ok = writeProfileText(*out, written, "// CPlayerInput control map\n");
  ok = ok && writeProfileText(*out, written, "%d\n", kMapVersion);
  for (int i = 0; ok && i < kLogicalButtons; ++i) ok = writeProfileText(*out, written, "%d\n", map[i]);
  ok = ok && writeProfileText(*out, written, "// Autofire setting\n");
  ok = ok && writeProfileText(*out, written, "%d\n", autofire ? 1 : 0);
  return ok ? 0 : -1;
}

int CPlayerInput::loadMap(CInStream* in, bool apply) {
  if (!in) FATAL_ERROR(kSite, "Tried to load mapping, but CInStream was NULL!!!!!");
  // The two comment lines are skipped by position and their words are not checked, so each must
  // remain exactly one line.
  streamSkipLines(*in, 1);
  int version = -1;
  if (!readProfileInt(*in, version)) version = -1;
  if (version != kMapVersion) {
    debugPrintf("Failed on reading version; expected %d, got %d\n", kMapVersion, version);
    return -1;
  }
  // The numbers wait here until the autofire line has been read too, so a text that breaks off
  // halfway leaves the current map untouched.
  int32_t numbers[kLogicalButtons];
  for (int i = 0; i < kLogicalButtons; ++i) {
    if (!readProfileInt(*in, numbers[i])) {
      debugPrintf("Failed on reading button number %d\n", i);
      return -2;
    }
  }
  streamSkipLines(*in, 1);
  int fire = 0;
  if (!readProfileInt(*in, fire)) {
    debugPrintf("Failed on reading autofire setting\n");
    return -2;
  }
  // With apply clear the text is only checked, though the stream still moves past it. Applying
  // does not touch the backup, so isMapChanged compares the loaded map with the earlier one until
  // backupMap is called.
  if (apply) {
    for (int i = 0; i < kLogicalButtons; ++i) {
      // The number indexes the pad's button states: one the pad does not have
      // falls back to the default button rather than reach past them.
      if (validPhysical(numbers[i])) {
        map[i] = numbers[i];
      } else {
        debugPrintf("Physical button %d for logical button %d is out of range; using %d\n", numbers[i], i,
                    kDefaultButtonMap[i]);
        // For example, a 32 read for logical button 2 is replaced by 14, and the load still
        // returns 0.
        map[i] = kDefaultButtonMap[i];
      }
    }
    autofire = fire != 0 ? 1 : 0;
  }
  return 0;
}
