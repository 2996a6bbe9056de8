// The engine's input device records, fed by the scripted pad: one poll per flip.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/psp/controls.h"
#include "handheld/ctrl/ctrl.h"
#include "handheld/display/capture.h"
#include "handheld/display/display.h"
#include "handheld/memory/memory.h"

namespace {

// Bits of a script event's button word. They are ORed for chords, so kUp | kDown holds both
// directions at once.
constexpr uint32_t kCross = 0x4000, kRight = 0x20, kUp = 0x10, kDown = 0x40, kStart = 0x8;

// Each test scripts the pad, then alternates step() with checks on the device record. A script
// event for flip n is therefore what the n-th step() polls.
class InputRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // Device records, keys and timers are globals, so each test has to start from cleared ones.
    resetControlsForTests();
    // A quarter second is exact in binary, so button times add up without rounding: two polls make
    // exactly 0.5.
    gFrameTime = 0.25f;
  }
  // The script is shared by the whole process; left in place, it would keep overriding the host
  // pad in later tests.
  void TearDown() override { hh::ctrl::clearScript(); }

  // The script, its flips counted from now (the display's count goes on
  // from earlier tests), then initControls before the first flip.
  void start(std::vector<hh::ctrl::ScriptEvent> script) {
    // With 7 flips already made, an event for frame 1 becomes frame 8, which is the flip the first
    // step() makes.
    for (hh::ctrl::ScriptEvent& e : script) e.frame += hh::display::flipCount();
    hh::ctrl::setScript(std::move(script));
    initControls();
  }
  // A flip, then the poll the flip makes.
  void step() {
    // The flip has to come first: the script's state follows the flip count, so polling before it
    // would read the previous flip's buttons.
    sceDisplaySetFrameBuf(hh::mem::ptr(hh::mem::kVramBase), 512, PSP_DISPLAY_PIXEL_FORMAT_565, 0);
    pollControls();
  }
  SInputDevice& pad() { return gInputDevices[0]; }
};

// The script presses cross at flip 1, while initControls still runs at flip 0. The press must
// therefore show up only after the first step.
TEST_F(InputRecords, InitialisationSeesNoButtonsAndCountsOneDevice) {
  start({{1, kCross}});
  EXPECT_EQ(pad().type, 1);
  EXPECT_EQ(pad().present, 1);
  EXPECT_EQ(pad().down[kButtonCross], 0);
  EXPECT_EQ(countInputDevices(), 1);
  EXPECT_EQ(isDeviceIdle(&pad()), 1);
  step();
  EXPECT_EQ(pad().down[kButtonCross], 1);
  EXPECT_EQ(isDeviceIdle(&pad()), 0);
}

// Cross goes down at flip 2, up at 5 and down again at 6. At 0.25 a poll, the time is 0 on the
// poll that sees the press and 0.5 two polls later.
TEST_F(InputRecords, EdgesDurationsAndTakes) {
  start({{2, kCross}, {5, 0}, {6, kCross}, {7, 0}});
  step();  // flip 1: up
  EXPECT_EQ(pad().pressed[kButtonCross], 0);
  step();  // flip 2: down
  EXPECT_EQ(pad().pressed[kButtonCross], 1);
  EXPECT_FLOAT_EQ(getButtonTime(&pad(), kButtonCross), 0.0f);
  step();  // flip 3: held
  step();  // flip 4: held
  EXPECT_FLOAT_EQ(getButtonTime(&pad(), kButtonCross), 0.5f);
  EXPECT_EQ(pad().pressed[kButtonCross], 1) << "the flag stays until taken";
  // Taking a press clears the flag once and leaves the down state alone, so a second take gets 0
  // while the button is still held.
  EXPECT_EQ(takeButtonPress(kButtonCross), 1);
  EXPECT_EQ(takeButtonPress(kButtonCross), 0);
  EXPECT_EQ(pad().down[kButtonCross], 1);
  step();  // flip 5: up
  EXPECT_EQ(pad().down[kButtonCross], 0);
  // wasDown keeps the state of the poll before, which is what makes the release at flip 5 visible
  // as an edge.
  EXPECT_EQ(pad().wasDown[kButtonCross], 1);
  step();  // flip 6: down again, 0.25 after going up
  // The new press has lasted 0, the gap 0.25 and the first press 0.5. The sum of 0.75 fits a
  // window of 1.0 but not one of 0.7.
  EXPECT_EQ(isDoublePress(&pad(), kButtonCross, 1.0f), 1);
  EXPECT_EQ(isDoublePress(&pad(), kButtonCross, 0.7f), 0);  // 0 + 0.25 + 0.5 is outside the window
  step();
  EXPECT_EQ(isDoublePress(&pad(), kButtonCross, 1.0f), 0);  // not down
}

TEST_F(InputRecords, ForcingAHeldButtonUpGivesAFreshPress) {
  start({{1, kCross}});
  step();
  step();
  EXPECT_FLOAT_EQ(getButtonTime(&pad(), kButtonCross), 0.25f);
  // The flag from the first press stays set until taken. Without this take, the check for a fresh
  // press below would pass on the old one.
  takeButtonPress(kButtonCross);
  // The script still holds cross, so the next poll finds it down after a recorded up and starts a
  // new press with its time at 0.
  setButtonState(&pad(), kButtonCross, 0);
  step();
  EXPECT_EQ(pad().pressed[kButtonCross], 1);
  EXPECT_FLOAT_EQ(getButtonTime(&pad(), kButtonCross), 0.0f);
}

TEST_F(InputRecords, HistoryKeepsTheLastFourChanges) {
  start({});
  SInputDevice& d = pad();
  for (int i = 0; i < 9; ++i) {
    // No poll runs in this loop, so the previous state is carried over by hand before each change.
    d.wasDown[kButtonCircle] = d.down[kButtonCircle];
    setButtonState(&d, kButtonCircle, (i & 1) ? 0 : 1);
  }
  const SButtonHistory& h = d.history[kButtonCircle];
  // Nine changes from index 3: the newest is at (3 - 9) mod 4 = 2.
  EXPECT_EQ(h.index, 2);
  // Change k lands at (3 - k) mod 4, so changes 9, 8, 7 and 6 sit at 2, 3, 0 and 1. Odd changes
  // went down, and the first five have been overwritten.
  EXPECT_EQ(h.state[2], 1);  // change 9 went down
  EXPECT_EQ(h.state[3], 0);
  EXPECT_EQ(h.state[0], 1);
  EXPECT_EQ(h.state[1], 0);
}

TEST_F(InputRecords, DirectionsAndStickShaping) {
  start({{1, kUp | kDown, 255, 128}, {2, kRight, 0, 0}, {3, 0, 160, 127}});
  step();
  EXPECT_EQ(pad().dpadY, 1) << "down wins over up";
  EXPECT_FLOAT_EQ(pad().analog[2], 1.0f);
  EXPECT_FLOAT_EQ(pad().analog[3], 0.0f);
  step();
  EXPECT_EQ(pad().dpadX, 1);
  // The record keeps the previous poll's direction beside the current one, so letting go of down
  // reads as 1 before and 0 now.
  EXPECT_EQ(pad().dpadYBefore, 1);
  EXPECT_EQ(pad().dpadYNow, 0);
  EXPECT_FLOAT_EQ(pad().analog[2], -1.0f);
  EXPECT_FLOAT_EQ(pad().analog[3], -1.0f);
  step();
  // Raw 160 is about a quarter of the way from the centre to the end, yet gives only 0.075: the
  // response near the centre is flatter than a straight line.
  EXPECT_NEAR(pad().analog[2], 0.075f, 0.001f);
  EXPECT_EQ(pad().analog[3], 0.0f);
}

TEST(StickShaping, AxisSquareAndDeadZone) {
  const struct {
    int raw;
    // Both middle codes, 127 and 128, must give 0, and the two ends exactly -1 and 1.
    float value;
  } kAxis[] = {{127, 0}, {128, 0}, {0, -1}, {255, 1}, {160, 0.0748031f}, {100, -0.0157480f}};
  for (const auto& c : kAxis) EXPECT_NEAR(stickAxis(c.raw), c.value, 1e-5f) << c.raw;

  const struct {
    float x, y, sx, sy;
  } kSquare[] = {
      {0.6f, 0.8f, 0.75f, 1.0f}, {0.7071f, 0.7071f, 1.0f, 1.0f}, {0.00001f, 0, 0.00001f, 0}, {-0.5f, 0, -0.5f, 0}};
  for (const auto& c : kSquare) {
    float x = c.x, y = c.y;
    // The expected values match scaling by length over the larger component: (0.6, 0.8) has length
    // 1, so dividing by 0.8 gives (0.75, 1). A vector along one axis keeps its value, and one near
    // zero must not blow up.
    stretchStickToSquare(&x, &y);
    EXPECT_NEAR(x, c.sx, 1e-4f);
    EXPECT_NEAR(y, c.sy, 1e-4f);
  }

  // A zone of 1 leaves no range to rescale and must still give 0.
  EXPECT_EQ(applyDeadZone(0.9f, 1.0f), 0.0f);
  EXPECT_EQ(applyDeadZone(0.3f, 0.0f), 0.3f);
  EXPECT_EQ(applyDeadZone(-0.2f, 0.2f), 0.0f);
  // What lies outside the zone is stretched back to the full range: (0.6 - 0.2) / (1 - 0.2) = 0.5,
  // with the sign kept.
  EXPECT_FLOAT_EQ(applyDeadZone(0.6f, 0.2f), 0.5f);
  EXPECT_FLOAT_EQ(applyDeadZone(-0.6f, 0.2f), -0.5f);
}

TEST_F(InputRecords, KeyEmulationRepeatsAHeldDirection) {
  gFrameTime = 0.0625f;  // exact in binary: 0.75 is 12 polls
  // Idle at flip 1, right held from flip 2 to flip 40, released at 41.
  start({{2, kRight}, {41, 0}});
  setKeyEmulation(1);
  EXPECT_EQ(isKeyEmulationOn(), 1);
  step();
  EXPECT_EQ(isKeyDown(kKeyRight), 0);
  std::vector<int> keyFlips;
  for (int n = 2; n <= 41; ++n) {
    step();
    // Taking the key clears it, so each entry in the list is a newly produced key and not the same
    // one seen again.
    if (takeKeyDown(kKeyRight)) keyFlips.push_back(n);
  }
  // Set at once, again when the 0.75 countdown runs out, then every 0.1
  // (every second poll of 0.0625).
  EXPECT_EQ(keyFlips, (std::vector<int>{2, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39}));
  EXPECT_EQ(isKeyDown(kKeyRight), 0) << "released";
  EXPECT_EQ(lastKeyRecord(), -1);
}

TEST_F(InputRecords, KeyEmulationOfStartCrossAndCircle) {
  start({{1, 0}, {2, kStart | kCross}, {3, 0}});
  setKeyEmulation(1);
  step();
  EXPECT_EQ(isKeyDown(kKeyStart), 0);
  step();
  EXPECT_EQ(isKeyDown(kKeyStart), 1);
  EXPECT_EQ(isKeyDown(kKeyEnter), 1);
  EXPECT_EQ(isKeyDown(kKeyEscape), 0);
  EXPECT_EQ(lastKeyRecord(), 0);
  step();
  EXPECT_EQ(isKeyDown(kKeyStart), 0);
  EXPECT_EQ(isKeyDown(kKeyEnter), 0);
  EXPECT_EQ(lastKeyRecord(), -1) << "a release produces no key";

  setKeyEmulation(0);
  // This bypasses start(), so frame 1 is an absolute flip number already in the past. The event
  // applies at once and cross really is held during the next poll.
  hh::ctrl::setScript({{1, kCross}});
  step();
  EXPECT_EQ(isKeyDown(kKeyEnter), 0) << "emulation off";
}

TEST(KeyQueue, KeepsTheLastNineteenCodes) {
  resetControlsForTests();
  // Twenty codes, 'a' to 't', go into a queue that keeps nineteen, so the oldest, 'a', is the one
  // lost.
  for (int i = 0; i < 20; ++i) pushKey(static_cast<uint8_t>('a' + i));
  std::string got;
  while (isKeyAvailable()) got.push_back(static_cast<char>(readKey()));
  EXPECT_EQ(got, "bcdefghijklmnopqrst");
  pushKey('q');
  EXPECT_EQ(readKeyUpper(), 'Q');
  // One right-hand and one left-hand key are set, to show that the modifier queries accept a key
  // from either side.
  setKeyDown(kKeyControlRight);
  setKeyDown(kKeyShiftLeft);
  EXPECT_EQ(isCtrlDown(), 1);
  EXPECT_EQ(isShiftDown(), 1);
  EXPECT_EQ(isAltDown(), 0);
  // A code far beyond the key table must read as not down.
  EXPECT_EQ(isKeyDown(9999), 0);
  resetKeyboard();
  EXPECT_EQ(isCtrlDown(), 0);
}

TEST_F(InputRecords, TimersAndIdleTimes) {
  start({});
  gInputDevices[1].type = 4;
  gInputDevices[2].type = 2;
  // Three records have a type by now but the count is 2, so having a type is not enough to be
  // counted.
  EXPECT_EQ(countInputDevices(), 2);
  resetInputTimers();
  updateInputTimers();
  updateInputTimers();
  EXPECT_FLOAT_EQ(inputClock(), 0.5f);
  EXPECT_FLOAT_EQ(gInputDevices[1].idleTime, 0.5f);  // type 4 follows the clock
  gInputDevices[2].idleTime = 0.1f;
  EXPECT_FLOAT_EQ(shortestIdleTime(), 0.1f);
  EXPECT_EQ(isDeviceIdle(&gInputDevices[1]), 1);
  // A negative deflection has to count as activity too, so the idle test must look at the size of
  // the value and not its sign.
  gInputDevices[2].analog[5] = -0.6f;
  EXPECT_EQ(isDeviceIdle(&gInputDevices[2]), 0);
}

TEST_F(InputRecords, DebugCameraMovesWithThePadAndKeepsTheFrameTime) {
  start({{1, kStart | 0x100 /*ltrigger*/ | 0x1000 /*triangle*/ | 0x2000 /*circle*/, 255, 0}});
  step();
  // An arbitrary marker that would show if the camera step wrote to this variable.
  gFrameTimeTicks = 1234;
  // Both angles start beside their limits: the first stops at 89, and the second comes round from
  // 0.2 to 359.
  float point[3] = {0, 0, 0}, angles[2] = {88.8f, 0.2f};
  EXPECT_EQ(stepDebugCamera(point, angles), 1);
  EXPECT_FLOAT_EQ(point[0], 1.0f);
  EXPECT_FLOAT_EQ(point[1], -1.0f);
  EXPECT_FLOAT_EQ(point[2], 0.5f);
  EXPECT_FLOAT_EQ(angles[0], 89.0f);
  EXPECT_FLOAT_EQ(angles[1], 359.0f);
  // Start is still held here; only its press was used up by the first call, so the camera step
  // does nothing.
  EXPECT_EQ(stepDebugCamera(point, angles), 0) << "start's press was taken";
  EXPECT_EQ(gFrameTimeTicks, 1234) << "the port layer's frame time is its own";
}

}  // namespace
