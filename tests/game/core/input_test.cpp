// Tests of the game input, the demo streams and the pad scripts.
#include "game/core/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/boot.h"
#include "game/core/shared.h"
#include "game/data/demo_data.h"
#include "glue/kit_input.h"
#include "tests/game/core/core_fixture.h"
#include "tests/support/files.h"
#include "tools/mkdisc/lib/demo_pad.h"
#include "tools/mkdisc/lib/progdata.h"

namespace {

using core_test::CoreTest;

// The frames (1-based) in which the bit repeats while held from frame 1.
std::vector<int> repeatFrames(int frames, uint16_t word = 0x1002) {
  Pad_reset();
  Pad_repeat_set(word);
  std::vector<int> out;
  for (int f = 1; f <= frames; ++f) {
    Pad_repeat(0x10, 0);
    if (Port_input[0].repeat & 0x10) out.push_back(f);
  }
  return out;
}

TEST(GameInput, HeldButtonsRepeatAfterTheDelayThenByTheInterval) {
  EXPECT_EQ(repeatFrames(23), (std::vector<int>{2, 17, 19, 20, 21, 22, 23}));
  // An interval of 4 repeats every third frame after the 19th... from D + I.
  EXPECT_EQ(repeatFrames(30, 0x1004), (std::vector<int>{2, 17, 21, 24, 27, 30}));

  Pad_reset();
  Pad_repeat(0x10, 0);
  EXPECT_EQ(Port_input[0].pressed, 0x10u);
  Pad_repeat(0x10, 0);
  EXPECT_EQ(Port_input[0].pressed, 0u);
  EXPECT_EQ(Port_input[0].held, 0x10u);
  // Let go and pressed again: a fresh press, its count starting over.
  Pad_repeat(0, 0);
  Pad_repeat(0x10, 0);
  EXPECT_EQ(Port_input[0].pressed, 0x10u);
  EXPECT_EQ(Port_input[0].repeat, 0u);
  Pad_repeat(0x10, 0);
  EXPECT_EQ(Port_input[0].repeat, 0x10u);
}

// The bytes, then full waits (FF) up to the stream's length, closed by its
// last byte.
std::string stream(const std::string& bytes, size_t length) {
  const size_t have = (bytes.size() + 1) / 3;  // "AA BB " pairs
  return "{" + bytes + " FF*" + std::to_string(length - have - 1) + " 00}";
}

void installTables(const std::string& text) {
  std::string error;
  // The demo input alone of the program's tables.
  static const TableDef* const kDemoOnly[] = {&kDemoDataTable};
  ASSERT_TRUE(Prog_data().load(mkdisc::writeProgData(mkdisc::parseProgData(text, "demo.txt")), error, kDemoOnly))
      << error;
}

void installDemos(const std::string& demo0, const std::string& demo1 = "07") {
  installTables("[Demo_Data_Table]\n" + stream(demo0, kDemoStreamBytes) + "\n" + stream(demo1, kDemoStreamBytes) +
                "\n");
}

// Runs the demo for frames frames with the area started; the demo word of
// each frame.
std::vector<uint32_t> demoFrames(int frames) {
  std::vector<uint32_t> words;
  for (int f = 0; f < frames; ++f) {
    Demo_step();
    words.push_back(Demo_word);
  }
  return words;
}

TEST_F(CoreTest, DemoStreamsToggleBitsAfterTheirWaits) {
  Task_restart(&Stage_Task, core_test::noStep);
  Area_started = 1;
  // Bit 19 after 2 frames and bit 20 right after it; bit 20 again after a
  // wait of 7 that goes on for 3 more; bit 19 one frame after that.
  installDemos("9A A0 A7 03 99");
  Demo_start(0);
  EXPECT_EQ(Demo_running(), 255);
  const std::vector<uint32_t> words = demoFrames(16);
  const uint32_t both = 1u << 19 | 1u << 20;
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], both);  // two toggles in one frame
  EXPECT_EQ(words[11], both);
  EXPECT_EQ(words[12], 1u << 19);
  EXPECT_EQ(words[13], 0u);

  // Restarting gives the stream from its first byte, the word cleared; port
  // 0 plays the word's high half.
  Demo_start(0);
  EXPECT_EQ(Demo_word, 0u);
  EXPECT_EQ(demoFrames(3)[2], both);
  EXPECT_EQ(Port_input[0].held, 0x18u);

  // Without a started area the stream waits.
  Demo_start(1);
  Area_started = 0;
  demoFrames(20);
  EXPECT_EQ(Demo_running(), 255);
  Demo_start(0xFFFF);
  EXPECT_EQ(Demo_state, 0);
}

TEST_F(CoreTest, DemoEndsAtItsStreamsEndAndFeedsNothingMore) {
  Task_restart(&Stage_Task, core_test::noStep);
  Area_started = 1;
  // 1,535 toggles of bits 20 and 19 in turn, then a full wait in the last
  // byte: the byte after the stream reads 0, which closes the wait and
  // toggles bit 20 once more (demo 1's first byte, 07, would have gone on).
  // The disc writer refuses such a stream: its rows are written as they stand.
  std::string marks;
  for (int i = 0; i < 1535; ++i) marks += i % 2 ? "98 " : "A0 ";
  installTables("[Demo_Data_Table]\n@blob {" + marks + "A7}\n@blob {07 00*1535}\n@raw {00 00 00 00 00 06 00 00}\n" +
                "@raw {00 06 00 00 00 06 00 00}\n");
  Demo_start(0);
  demoFrames(12);
  EXPECT_EQ(Demo_state, 2);
  EXPECT_EQ(Demo_word, 1u << 19 | 1u << 20);
  Demo_step();
  EXPECT_EQ(Port_input[0].held, 0u);
  EXPECT_EQ(Port_input[1].held, 0u);
}

// A pad script written as a stream plays back as written through the
// demo input: both ports' held bits from each line's frame on, through
// waits of every form (under 7, 7 closed at once, 7 and a remainder, past
// 255), a line that changes nothing and several changes in one frame; the
// stream runs out in its last change's frame.
TEST_F(CoreTest, PadScriptsPlayBackAsWritten) {
  Task_restart(&Stage_Task, core_test::noStep);
  Area_started = 1;
  struct Line {
    int frame;
    uint32_t port0, port1;
    const char* text;
  };
  const Line lines[] = {
      {0, 0x8, 0, "0 right"},          {3, 0x18, 0, "3 right+a"},    {10, 0x8, 0x4, "10 right left"},
      {20, 0x8, 0x4, "20 right left"}, {21, 0, 0x24, "21 - left+b"}, {290, 0x21, 0, "290 b+up -"},
      {558, 0x100, 0, "558 e"},        {559, 0, 0, "559 -"},
  };
  std::string script;
  for (const Line& l : lines) script += std::string(l.text) + "\n";
  const mkdisc::DemoPad pad = mkdisc::demoStreamFromPad(script, "pad.txt");
  ASSERT_EQ(pad.stream.size(), kDemoStreamBytes);
  ASSERT_NO_FATAL_FAILURE(installTables("[Demo_Data_Table]\n" + mkdisc::demoStreamText(pad.stream) + "\n" +
                                        mkdisc::demoStreamText(pad.stream) + "\n"));
  Demo_start(0);
  size_t next = 0;
  uint32_t expected = 0;
  int frame = 0;
  for (; Demo_state == 1 && frame < 2000; ++frame) {
    Demo_step();
    while (next < std::size(lines) && lines[next].frame == frame) {
      expected = lines[next].port0 << 16 | lines[next].port1;
      ++next;
    }
    ASSERT_EQ(Demo_word & ~0x200u, expected) << "frame " << frame;
  }
  EXPECT_EQ(next, std::size(lines));
  EXPECT_EQ(Demo_state, 2);
  EXPECT_EQ(frame - 1, pad.lastFrame) << "the stream ends in its last change's frame";
  EXPECT_GE(pad.lastFrame, 559);
}

// The attract demos of the demo disc and of the fixture base press buttons
// on player 1's port, and each stream runs out, which ends its demo, within
// 1,200 frames of the area start.
TEST_F(CoreTest, TheDemoDiscsStreamsEndWithin1200Frames) {
  Task_restart(&Stage_Task, core_test::noStep);
  Area_started = 1;
  for (const char* disc : {"/demodisc-src", "/basedisc-src"}) {
    SCOPED_TRACE(disc);
    const std::string text = kz6test::readFile(std::string(KZ6_BINARY_DIR) + disc + "/progdata.txt");
    const size_t from = text.find("[Demo_Data_Table]");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NO_FATAL_FAILURE(installTables(text.substr(from, text.find("\n[", from) + 1 - from)));
    for (uint16_t demo = 0; demo < kDemoStreams; ++demo) {
      SCOPED_TRACE(demo);
      Demo_start(demo);
      int frames = 0, pressed = 0;
      while (Demo_state == 1 && frames < 5000) {
        Demo_step();
        ++frames;
        if (Port_input[0].pressed) ++pressed;
      }
      EXPECT_EQ(Demo_state, 2);
      EXPECT_LE(frames, 1200);
      EXPECT_GE(frames, 600);  // long enough to show the stage
      EXPECT_GE(pressed, 6);
    }
  }
}

TEST_F(CoreTest, StartRequestsGrantJoinableAllowedPlayers) {
  SxaPadData start{};
  start.buttons = start.copy = kSxaStart;
  SxaPadData idle{};
  Current_game_mode = kModeGame;
  Players_allowed = 3;
  Player_mode[0] = 0;
  Player_mode[1] = 1;  // playing: not joinable
  Play_phase = 2;
  Start_requests_close();
  EXPECT_EQ(Joinable_mask, 0x0D);
  Port_input[0].raw = &start;
  Port_input[1].raw = &start;
  const int32_t credits = kitCreditCount();
  Start_poll();
  EXPECT_EQ(Granted_mask, 1);
  EXPECT_EQ(kitCreditCount(), credits - 1);  // player 2's START spent nothing
  Start_requests_close();
  EXPECT_EQ(Player_mode[0], 1);
  EXPECT_EQ(Player_mode[1], 1);
  EXPECT_EQ(Joinable_mask, 0x0C);
  EXPECT_EQ(Frame_play_phase, 2);

  // Before the first start, START counts only while scene 2 runs.
  Player_mode[0] = 0;
  Play_phase = Frame_play_phase = 1;
  Joinable_mask = 255;
  Port_input[1].raw = &idle;
  Scene_step = 5;
  Start_poll();
  EXPECT_EQ(Granted_mask, 0);
  Scene_step = 2;
  Start_poll();
  EXPECT_EQ(Granted_mask, 1);
}

TEST_F(CoreTest, PlayerModesMoveOnlyAsTheTableAllows) {
  struct Case {
    uint8_t from, to, result;
    bool joinable;
  } cases[] = {
      {0, 1, 1, false}, {0, 2, 0, true}, {1, 2, 2, true},  {1, 3, 3, false},
      {2, 3, 3, false}, {3, 0, 0, true}, {3, 1, 3, false}, {2, 1, 1, false},
  };
  for (const Case& c : cases) {
    Granted_mask = 0;
    Player_mode[1] = c.from;
    Player_mode_set(1, c.to);
    EXPECT_EQ(Player_mode[1], c.result) << int(c.from) << " to " << int(c.to);
    EXPECT_EQ((Joinable_mask & 2) != 0, c.joinable) << int(c.from) << " to " << int(c.to);
  }
  Player_mode[0] = 3;
  Player_mode[1] = 0;
  Players_allowed = 3;
  EXPECT_EQ(Players_active_check(), 0);
  EXPECT_EQ(Players_allowed, 0);
  Player_mode[1] = 2;
  Players_allowed = 3;
  EXPECT_EQ(Players_active_check(), 255);
  EXPECT_EQ(Players_allowed, 3);
}

}  // namespace
