// The player trace: a line per player after each ring pass with the step
// that ran, then the pass's sound requests; both forgotten for the next pass.
#include "game/player/player_trace.h"

#include <gtest/gtest.h>

#include "game/core/frame.h"
#include "game/player/player_grab.h"
#include "game/player/player_update.h"
#include "game/player/player_weapons.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;

using TraceTest = PlayerTest;

TEST_F(TraceTest, APassWritesEachPlayerAndItsSoundsThenForgetsThem) {
  Frame_counter = 42;
  TASK* t = p(0);
  fresh(0, 1);
  Pos_init_fixed(t->posLink, &Map_frame, 0x00648000, 0x00080000);
  t->posLink->vx = -0x30000;
  t->posLink->vy = 0x5000;
  t->drawFlags = 0x81;
  t->drawFlags2 = 0x40;
  t->hitPoints = 3;
  t->hitStrength = 24;
  t->animeLink->number = 41;
  w(0)->condition = 2;
  Player_step_note(t, "Player_walk");
  Player_sound(57);
  Player_sound(17);
  *player::Player_grab_record(0) = player::PLAYER_GRAB{2, 1, 0, 0, 0x0405};
  const std::string lines = Player_trace_lines();
  const std::string first = lines.substr(0, lines.find('\n'));
  EXPECT_EQ(first, "42 P 1 Player_walk 00648000 00080000 FFFD0000 00005000 81 40 3 24 41 2 0 0 2 0405 0 1");
  EXPECT_EQ(lines.substr(lines.rfind('\n', lines.size() - 2) + 1), "42 S 57 17\n");
  EXPECT_NE(lines.find("\n42 P 2 - "), std::string::npos);  // player 2's step did not run
  Player_trace_pass();
  EXPECT_STREQ(Player_step_ran(0), "-");
  EXPECT_TRUE(Player_sounds_heard().empty());
}

}  // namespace
