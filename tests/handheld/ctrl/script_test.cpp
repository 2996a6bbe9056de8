// The controller calls and the scripted pad of --input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "handheld/ctrl/ctrl.h"
#include "handheld/display/capture.h"
#include "handheld/display/display.h"
#include "handheld/host/host.h"
#include "handheld/memory/memory.h"

namespace {

using hh::ctrl::ScriptEvent;

// A host pad that always holds the same state.
class FixedPad final : public hh::host::Backend {
 public:
  // The state is fixed at construction, so a reading that differs from it must come from the
  // script or from the sampling mode.
  explicit FixedPad(hh::host::PadState s) : state_(s) {}
  void present(const uint32_t*, int, int) override {}
  void queueAudio(const int16_t*, size_t) override {}
  hh::host::PadState readPad() override { return state_; }
  bool pumpEvents() override { return true; }
  bool realtime() const override { return false; }

 private:
  hh::host::PadState state_;
};

// An accepted sceDisplaySetFrameBuf call is what advances the flip count; the picture in the
// buffer does not matter here.
void flip() { sceDisplaySetFrameBuf(hh::mem::ptr(hh::mem::kVramBase), 512, PSP_DISPLAY_PIXEL_FORMAT_565, 0); }

SceCtrlData peek() {
  SceCtrlData d{};
  // The call returns the number of records it filled, hence 1 for one record.
  EXPECT_EQ(sceCtrlPeekBufferPositive(&d, 1), 1);
  return d;
}

TEST(PadScript, ParsesEventsWithDefaultsAndComments) {
  std::vector<ScriptEvent> events;
  std::string error;
  const std::string text =
      "# a replay\n"
      "\n"
      "1 -\n"
      "  3 cross+up   # jump\n"
      "10 start 0 255\r\n"
      "11 select+start+up+right+down+left+ltrigger+rtrigger+triangle+circle+cross+square\n";
  ASSERT_TRUE(hh::ctrl::parseScript(text, "demo.pad", events, error)) << error;
  // The comment line and the blank line produce no event. Leading spaces, a trailing comment and a
  // CRLF ending must not spoil the lines that have them.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].frame, 1u);
  EXPECT_EQ(events[0].buttons, 0u);
  EXPECT_EQ(events[1].frame, 3u);
  // Names joined by + are ORed: cross 0x4000 and up 0x10 give 0x4010.
  EXPECT_EQ(events[1].buttons, 0x4010u);
  // A line without stick values means a centred stick, 128 on both axes.
  EXPECT_EQ(events[1].stickX, 128);
  EXPECT_EQ(events[1].stickY, 128);
  EXPECT_EQ(events[2].buttons, 0x8u);
  EXPECT_EQ(events[2].stickX, 0);
  EXPECT_EQ(events[2].stickY, 255);
  // All twelve names together: 0x9 for select and start, 0xF0 for the directions, 0x300 for the
  // triggers and 0xF000 for the four face buttons.
  EXPECT_EQ(events[3].buttons, 0xF3F9u);
}

TEST(PadScript, BadLinesNameTheFileAndLine) {
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"1 jump\n", "p.pad:1: unknown button 'jump'"},
      {"1 cross+\n", "p.pad:1: unknown button ''"},
      {"1 Cross\n", "p.pad:1: unknown button 'Cross'"},
      {"# x\n0 cross\n", "p.pad:2: bad frame number '0'"},
      {"-1 cross\n", "p.pad:1: bad frame number '-1'"},
      {"1x cross\n", "p.pad:1: bad frame number '1x'"},
      {"99999999999999 cross\n", "p.pad:1: bad frame number '99999999999999'"},
      {"5 cross\n5 -\n", "p.pad:2: frame 5 does not come after frame 5"},
      {"5 cross\n4 -\n", "p.pad:2: frame 4 does not come after frame 5"},
      {"1\n", "p.pad:1: expected FRAME BUTTONS [STICKX STICKY]"},
      {"1 - 128\n", "p.pad:1: expected FRAME BUTTONS [STICKX STICKY]"},
      {"1 - 1 2 3\n", "p.pad:1: expected FRAME BUTTONS [STICKX STICKY]"},
      {"1 - 256 0\n", "p.pad:1: bad stick value '256' (0 to 255)"},
      {"1 - 0 -4\n", "p.pad:1: bad stick value '-4' (0 to 255)"},
  };
  for (const auto& c : kCases) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(hh::ctrl::parseScript(c.text, "p.pad", events, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    // A failed parse hands back nothing, even when an earlier line was good, as in "5 cross"
    // followed by "5 -".
    EXPECT_TRUE(events.empty());
  }
}

TEST(PadScript, LoadScriptReportsFilesItCannotRead) {
  std::string error;
  EXPECT_FALSE(hh::ctrl::loadScript("/nonexistent/kz6.pad", error));
  EXPECT_EQ(error, "cannot read the input script '/nonexistent/kz6.pad'");
  EXPECT_FALSE(hh::ctrl::scriptActive());

  // The process id keeps test runs going on at the same time from using each other's file.
  auto path = std::filesystem::temp_directory_path() / ("kz6-pad-" + std::to_string(::getpid()));
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before loadScript opens it.
  std::ofstream(path) << "2 circle\nthree cross\n";
  EXPECT_FALSE(hh::ctrl::loadScript(path.string(), error));
  EXPECT_EQ(error, path.string() + ":2: bad frame number 'three'");
  // The first line was valid, but a script with any bad line must not start at all.
  EXPECT_FALSE(hh::ctrl::scriptActive());
  std::filesystem::remove(path);
}

TEST(PadScript, EveryReadReturnsTheStateOfTheCurrentFlip) {
  // The host pad holds square and an off-centre stick, values that no scripted flip uses, so a
  // reading that leaks through is noticed.
  hh::host::setBackend(std::make_unique<FixedPad>(hh::host::PadState{0x8000, 10, 20}));
  sceCtrlSetSamplingMode(PSP_CTRL_MODE_ANALOG);
  // Flips are counted from here: earlier tests of this process flipped too.
  const uint64_t start = hh::display::flipCount();
  // An event holds until the next one: cross covers flips 2 and 3, up only flip 4, and everything
  // is released from flip 5 on.
  hh::ctrl::setScript({{start + 2, 0x4000, 128, 128}, {start + 4, 0x10, 0, 255}, {start + 5, 0, 128, 128}});
  const struct {
    uint32_t buttons;
    uint8_t x, y;
  } kFlips[] = {{0, 128, 128},  {0, 128, 128}, {0x4000, 128, 128}, {0x4000, 128, 128},
                {0x10, 0, 255}, {0, 128, 128}, {0, 128, 128}};
  for (uint64_t n = 0; n < std::size(kFlips); ++n) {
    ASSERT_EQ(hh::display::flipCount(), start + n);
    // The host pad (square) is ignored while a script runs.
    for (int read = 0; read < 2; ++read) {
      // Reading twice within one flip must give the same state, since only a flip moves the script
      // on and a read does not.
      SceCtrlData d = peek();
      EXPECT_EQ(d.Buttons, kFlips[n].buttons) << "flip " << n;
      EXPECT_EQ(d.Lx, kFlips[n].x) << "flip " << n;
      EXPECT_EQ(d.Ly, kFlips[n].y) << "flip " << n;
    }
    // The flip comes after the reads, so row 0 of the table describes the state before any flip.
    flip();
  }
  hh::ctrl::clearScript();
  EXPECT_EQ(peek().Buttons, 0x8000u);
}

TEST(PadScript, HostPadInDigitalAndAnalogMode) {
  // The extra bit 0x10000 lies above the pad's sixteen button bits and has to be masked out of the
  // reading.
  hh::host::setBackend(std::make_unique<FixedPad>(hh::host::PadState{0x4000 | 0x10000, 3, 250}));
  hh::ctrl::reset();  // the sampling mode as at power-on, whatever ran before
  EXPECT_EQ(sceCtrlSetSamplingMode(PSP_CTRL_MODE_DIGITAL), PSP_CTRL_MODE_DIGITAL);
  SceCtrlData d = peek();
  EXPECT_EQ(d.Buttons, 0x4000u);  // only the pad's own buttons
  // Digital mode reports a centred stick whatever the host pad says; the same pad gives 3 and 250
  // once analog mode is on.
  EXPECT_EQ(d.Lx, 128);
  EXPECT_EQ(d.Ly, 128);
  // The call returns the mode that was in force before it, so switching to analog still answers
  // digital.
  EXPECT_EQ(sceCtrlSetSamplingMode(PSP_CTRL_MODE_ANALOG), PSP_CTRL_MODE_DIGITAL);
  d = peek();
  EXPECT_EQ(d.Lx, 3);
  EXPECT_EQ(d.Ly, 250);

  SceCtrlData several[3];
  EXPECT_EQ(sceCtrlPeekBufferPositive(several, 3), 3);
  // The last record is checked to show that all three were filled and not just the first.
  EXPECT_EQ(several[2].Ly, 250);
  EXPECT_EQ(sceCtrlPeekBufferPositive(nullptr, 1), hh::ctrl::kErrorArgument);
  EXPECT_EQ(sceCtrlPeekBufferPositive(several, 0), hh::ctrl::kErrorArgument);
  EXPECT_EQ(sceCtrlSetSamplingMode(7), hh::ctrl::kErrorArgument);
  EXPECT_EQ(sceCtrlSetSamplingCycle(0), 0);
  // 128 is the highest threshold accepted, and 129 is refused even if only one of the two axes has
  // it.
  EXPECT_EQ(sceCtrlSetIdleCancelThreshold(128, 128), 0);
  EXPECT_EQ(sceCtrlSetIdleCancelThreshold(129, 0), hh::ctrl::kErrorArgument);
}

}  // namespace
