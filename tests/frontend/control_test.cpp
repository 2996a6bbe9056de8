// Tests of the control mapping.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/psp/controls.h"
#include "tests/frontend/fixture.h"

namespace fe {
namespace {

using Control = FrontEndTest;

// Saves into a memory stream and copies the bytes out by length, so the result does not depend on
// a terminator and outlives the stream.
std::string mapText(const CPlayerInput& input) {
  COutStreamMemory out;
  EXPECT_EQ(input.saveMap(&out), 0);
  return std::string(reinterpret_cast<const char*>(out.buffer()), static_cast<size_t>(out.length()));
}

// Hands back the loader's status unchecked, since several tests expect a failure code. With apply
// false the text is parsed but the map stays as it was.
int loadMapText(CPlayerInput& input, const std::string& text, bool apply = true) {
  CInStreamMemory in(text.data(), static_cast<int32_t>(text.size()));
  return input.loadMap(&in, apply);
}

// Builds the saved form by hand, independently of saveMap: a heading, the version, one physical
// button per line in logical order, then the autofire heading and value. The defaults give a valid
// text, and another version or a short list gives one to be refused.
std::string mapWith(std::initializer_list<int> numbers, int autofire = 0, int version = 3) {
  std::string text = "// CPlayerInput control map\n" + std::to_string(version) + "\n";
  for (int n : numbers) text += std::to_string(n) + "\n";
  return text + "// Autofire setting\n" + std::to_string(autofire) + "\n";
}

// The position is the logical button and the value the physical one: logical 0 is on physical 8,
// and logical 11 on physical 9.
const std::string kDefaultMapText = mapWith({8, 3, 14, 15, 13, 4, 6, 7, 5, 0, 12, 9});

// The logical buttons set, as a bit mask, for a pad state.
unsigned pressedMask(CPlayerInput& input) {
  // The logical buttons are recomputed only here, so a change to the pad shows in getButton after
  // an update and not before. Each call therefore counts as one frame, which matters to tests of
  // state that builds up over updates.
  input.update();
  unsigned mask = 0;
  for (int i = 0; i < kLogicalButtons; ++i)
    if (input.getButton(i)) mask |= 1u << i;
  return mask;
}

TEST_F(Control, DefaultMapSavesAsItsText) { EXPECT_EQ(mapText(gPlayer1Input), kDefaultMapText); }

TEST_F(Control, PadStatesBecomeLogicalButtons) {
  struct Case {
    const char* what;
    std::initializer_list<int> down;
    float x, y;
    unsigned logical;
  } cases[] = {
      {"nothing", {}, 0, 0, 0},
      {"L", {8}, 0, 0, 1u << 0},
      {"START", {3}, 0, 0, 1u << 1},
      {"cross", {14}, 0, 0, 1u << 2},
      {"square", {15}, 0, 0, 1u << 3},
      {"circle", {13}, 0, 0, 1u << 4},
      {"up", {4}, 0, 0, 1u << 5},
      {"down", {6}, 0, 0, 1u << 6},
      {"left", {7}, 0, 0, 1u << 7},
      {"right", {5}, 0, 0, 1u << 8},
      {"SELECT pauses", {0}, 0, 0, 1u << 9},
      {"triangle", {12}, 0, 0, 1u << 10},
      {"R", {9}, 0, 0, 1u << 11},
      {"unmapped buttons", {1, 2, 10, 11, 16, 31}, 0, 0, 0},
      {"everything", {0, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15}, 0, 0, 0xFFF},
      {"stick left", {}, -0.6f, 0, 1u << 7},
      {"stick right", {}, 0.6f, 0, 1u << 8},
      {"stick up", {}, 0, -0.6f, 1u << 5},
      {"stick down", {}, 0, 0.6f, 1u << 6},
      {"stick inside the dead half", {}, 0.5f, -0.5f, 0},
      {"stick diagonal", {}, -0.9f, 0.9f, (1u << 7) | (1u << 6)},
      {"stick left with d-pad right", {5}, -0.6f, 0, (1u << 7) | (1u << 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh pad for each case, or buttons held by the case before would leak into this mask.
    installFakePad();
    for (int n : c.down) gPad.down[static_cast<size_t>(n)] = true;
    // The stick adds to the buttons instead of replacing them, so left on the stick and right on
    // the d-pad set both bits. A deflection of exactly 0.5 still counts as centred, while 0.6
    // registers; negative x is left and negative y is up.
    gPad.x = c.x;
    gPad.y = c.y;
    EXPECT_EQ(pressedMask(gPlayer1Input), c.logical);
  }
}

TEST_F(Control, TheEnginePadRecordFeedsTheMapping) {
  // Swaps the scripted pad for the engine's own record, so from here on gPad has no effect and the
  // test writes to gInputDevices[0].
  useEnginePad();
  resetControlsForTests();
  SInputDevice& pad = gInputDevices[0];
  pad.down[14] = 1;
  // No logical button uses physical 20 in the default map, so it must not show in the mask, either
  // here or in the last check, where it is still held.
  pad.down[20] = 1;
  // Entries 2 and 3 of the record are the stick's x and y: -0.7 gives left (bit 7) and 0.7 gives
  // down (bit 6).
  pad.analog[2] = -0.7f;
  pad.analog[3] = 0.7f;
  EXPECT_EQ(pressedMask(gPlayer1Input), (1u << 2) | (1u << 7) | (1u << 6));
  // The release has to write through to the engine's record, not just to a copy held by the
  // mapping.
  padSource().releaseButton(14);
  EXPECT_EQ(pad.down[14], 0);
  pad.analog[2] = pad.analog[3] = 0.0f;
  EXPECT_EQ(pressedMask(gPlayer1Input), 0u);
}

TEST_F(Control, EditedMapsFollowThePad) {
  // Two logical buttons on one physical button: one press sets both.
  ASSERT_EQ(gPlayer1Input.setPhysicalButton(14, 4), 0);
  gPad.down[14] = true;
  EXPECT_EQ(pressedMask(gPlayer1Input), (1u << 2) | (1u << 4));
  gPad.down[14] = false;
  // Physical 13 was the default for logical 4. After the edit nothing maps to it, so pressing it
  // does nothing.
  gPad.down[13] = true;
  EXPECT_EQ(pressedMask(gPlayer1Input), 0u);

  // Buttons are cleared at each update.
  gPad.down[13] = false;
  EXPECT_EQ(pressedMask(gPlayer1Input), 0u);
}

TEST_F(Control, ARecordFedByThePeerPlaysThePeerButtons) {
  // Held throughout to show that the pad is ignored while the record is fed by the peer; it only
  // counts after setLocal(true), when the same button yields bit 2.
  gPad.down[14] = true;
  for (int i = 0; i < kLogicalButtons; ++i) peerStepButtons[i] = 0;
  peerStepButtons[3] = 1;
  peerStepButtons[11] = 0xFF;
  EXPECT_EQ(pressedMask(gPlayer2Input), (1u << 3) | (1u << 11));
  // The peer's byte was 0xFF, but a button reads as exactly 1.
  EXPECT_EQ(gPlayer2Input.getButton(11), 1);
  EXPECT_EQ(gPlayer2Input.inputRecord, 1);
  gPlayer2Input.setLocal(true);
  EXPECT_EQ(gPlayer2Input.inputRecord, 0);
  EXPECT_EQ(pressedMask(gPlayer2Input), 1u << 2);
}

TEST_F(Control, ExtraPressesFollowTheFirstStart) {
  // The count is the number of extra presses left. They are handed out only once START has been
  // seen, and each one adds logical 3 to a cross press.
  gPlayer1Input.extraPressCount = 2;
  gPlayer1Input.extraPressArmed = 0;
  const unsigned extra = 1u << 3, cross = 1u << 2, start = 1u << 1;
  struct Step {
    bool startDown, crossDown;
    unsigned logical;
  } steps[] = {
      {false, true, cross},  // not armed yet: cross is only cross
      {true, false, start},  // START arms
      {false, false, 0},
      {false, true, cross | extra},  // first extra press
      {false, true, cross | extra},  // second
      {false, true, cross},          // spent
  };
  // The steps are consecutive updates of one record, so their order matters. Cross stays down over
  // the last three without a release, which shows that an extra press is spent per update and not
  // per new press: the count goes 2, 1, 0, and the third update gets none.
  for (const Step& s : steps) {
    gPad.down[3] = s.startDown;
    gPad.down[14] = s.crossDown;
    EXPECT_EQ(pressedMask(gPlayer1Input), s.logical);
  }
  EXPECT_EQ(gPlayer1Input.extraPressCount, 0);
}

TEST_F(Control, AccessorsRefuseNumbersOutOfRange) {
  struct Case {
    int physical, logical;
  } bad[] = {{3, 12}, {3, -1}, {32, 0}, {-1, 0}, {1000000, 5}};
  for (const Case& c : bad) {
    // Cleared for each pair, so the message found belongs to this call.
    gLog.clear();
    EXPECT_EQ(gPlayer1Input.setPhysicalButton(c.physical, c.logical), -1);
    EXPECT_TRUE(logged("Tried to map physical button " + std::to_string(c.physical) + " to " +
                       std::to_string(c.logical) + ", which is invalid"));
  }
  // Checked before the valid edit below, to prove that none of the refused calls wrote to the map.
  // Valid numbers are 0 to 31 for physical and 0 to 11 for logical buttons.
  EXPECT_EQ(mapText(gPlayer1Input), kDefaultMapText);
  EXPECT_EQ(gPlayer1Input.setPhysicalButton(31, 0), 0);
  EXPECT_EQ(gPlayer1Input.getPhysicalButton(0), 31);

  EXPECT_EQ(gPlayer1Input.getButton(12), 0);
  EXPECT_EQ(gPlayer1Input.getButton(-1), 0);
  gLog.clear();
  // A bad logical number gives -1 here, because 0 is a real physical button; getButton can answer
  // 0, which simply means not pressed.
  EXPECT_EQ(gPlayer1Input.getPhysicalButton(12), -1);
  EXPECT_TRUE(logged("Tried to get physical button for 12, which is an invalid value"));
}

TEST_F(Control, MapTextRoundTrip) {
  CPlayerInput edited(true);
  edited.setPhysicalButton(31, 0);
  // Physical 12 already serves logical 10, so the text holds 12 twice and the round trip must keep
  // the duplicate.
  edited.setPhysicalButton(12, 9);
  edited.setAutofire(1);
  std::string text = mapText(edited);
  EXPECT_EQ(text, mapWith({31, 3, 14, 15, 13, 4, 6, 7, 5, 12, 12, 9}, 1));

  CPlayerInput read(true);
  EXPECT_EQ(loadMapText(read, text), 0);
  // Saving what was loaded must reproduce the text exactly, which also covers the autofire line.
  EXPECT_EQ(mapText(read), text);
  // Any non-zero autofire reads as on.
  EXPECT_EQ(loadMapText(read, mapWith({8, 3, 14, 15, 13, 4, 6, 7, 5, 0, 12, 9}, 7)), 0);
  EXPECT_EQ(read.getAutofire(), 1);
}

TEST_F(Control, BadMapTextsChangeNothing) {
  struct Case {
    std::string text;
    int result;
    const char* log;
  } cases[] = {
      {mapWith({8, 3, 14, 15, 13, 4, 6, 7, 5, 0, 12, 9}, 0, 2), -1, "Failed on reading version; expected 3, got 2"},
      {"// CPlayerInput control map\nthree\n", -1, "Failed on reading version; expected 3, got -1"},
      {"", -1, "Failed on reading version; expected 3, got -1"},
      {"// CPlayerInput control map\n3\n8\n3\n14\nx\n", -2, "Failed on reading button number 3"},
      // Numbers past 32 bits are refused, not wrapped (to 3, and to button 2).
      {"// CPlayerInput control map\n4294967299\n", -1, "Failed on reading version; expected 3, got -1"},
      {"// CPlayerInput control map\n3\n8\n3\n14\n4294967298\n", -2, "Failed on reading button number 3"},
      {"// CPlayerInput control map\n3\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n// Autofire setting\n", -2,
       "Failed on reading autofire setting"},
  };
  // The result tells how far the reader got: -1 for the version line, -2 for anything after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    gLog.clear();
    CPlayerInput input(true);
    EXPECT_EQ(loadMapText(input, c.text), c.result);
    EXPECT_TRUE(logged(c.log));
    // Some of these texts fail only after valid numbers have been read, the last one after all
    // twelve. The map must still be the default, so values may not be stored until the whole text
    // has parsed.
    EXPECT_EQ(mapText(input), kDefaultMapText);
  }
  CPlayerInput input(true);
  // A valid text with apply false reports success and still leaves the map alone.
  EXPECT_EQ(loadMapText(input, mapWith({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1), false), 0);
  EXPECT_EQ(mapText(input), kDefaultMapText);
}

TEST_F(Control, LoadedButtonsOutsideThePadFallBackToTheirDefaults) {
  CPlayerInput input(true);
  // Unlike unreadable text, a number that parses but names no pad button does not fail the load.
  // Only that entry is replaced: logical 9 goes back to physical 0 and logical 11 to physical 9.
  EXPECT_EQ(loadMapText(input, mapWith({8, 3, 14, 15, 13, 4, 6, 7, 5, -7, 12, 2147483647}, 0)), 0);
  EXPECT_EQ(input.getPhysicalButton(9), 0);
  EXPECT_EQ(input.getPhysicalButton(11), 9);
  EXPECT_TRUE(logged("Physical button -7 for logical button 9 is out of range; using 0"));
  EXPECT_TRUE(logged("Physical button 2147483647 for logical button 11 is out of range; using 9"));
  // The pad is only asked about its own 32 buttons.
  for (bool& b : gPad.down) b = true;
  // The scripted pad looks buttons up with at(), so a stray -7 reaching it would throw instead of
  // passing unnoticed.
  EXPECT_EQ(pressedMask(input), 0xFFFu);
}

TEST_F(Control, BackupAndRestore) {
  CPlayerInput input(true);
  EXPECT_FALSE(input.isMapChanged());
  // The backup is taken while the map is still the default. That is why going back to the defaults
  // at the end, autofire included, reads as unchanged again.
  input.backupMap();
  input.setPhysicalButton(15, 2);
  EXPECT_TRUE(input.isMapChanged());
  input.restoreMap();
  EXPECT_FALSE(input.isMapChanged());
  EXPECT_EQ(input.getPhysicalButton(2), 14);
  input.setAutofire(1);
  EXPECT_TRUE(input.isMapChanged());
  input.setDefaultMap(false);
  EXPECT_FALSE(input.isMapChanged());
}

TEST_F(Control, MissingStreamsAreFatal) {
  // The fixture installs a fatal handler that throws, which lets a fatal error be checked here
  // without ending the test program.
  EXPECT_THROW(gPlayer1Input.saveMap(nullptr), FatalError);
  EXPECT_THROW(gPlayer1Input.loadMap(nullptr, true), FatalError);
}

}  // namespace
}  // namespace fe
