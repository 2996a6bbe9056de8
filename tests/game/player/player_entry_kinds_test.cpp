// The entries by route-point kind: the states each goes through to its
// first ground state, seat or flight, player 2's delays, the walk-ins'
// ends, the set pieces' entry points and the kept vehicle.
#include <gtest/gtest.h>

#include <set>

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "tests/game/player/entry_fixture.h"

namespace {

using namespace player;
using player_test::EntryFixture;

// A vehicle stand-in that does nothing, and the seated state's.
void vehicleStub(TASK*) {}
void rideStub(TASK*) {}
void seizedStub(TASK*) {}
void hopStub(TASK*) {}

class EntryKinds : public EntryFixture {
 protected:
  // Runs player n's entry until its first ground state, seat or flight: the
  // distinct steps in order, each with the frame it began in ("step@frame").
  static std::string run(int n, uint16_t kind, int16_t y = 60, uint16_t input = 0, int limit = 240) {
    enter(n, kind, 100, y);
    std::string path;
    std::string last;
    static const std::set<std::string> kEnds = {"Player_stand", "Player_pose", "Player_crouch_idle"};
    for (int f = 0;; ++f) {
      const std::string s = (w(n)->flags_a & kSeated) ? "seat" : step(n);
      if (s != last) {
        path += (path.empty() ? "" : " ") + s + "@" + std::to_string(f);
        last = s;
      }
      const bool flying = s.rfind("Player_fly_", 0) == 0 && s != "Player_fly_in";
      if (kEnds.count(s) || flying || s == "seat" || f == limit) return path;
      frame(n, input);
    }
  }
};

TEST_F(EntryKinds, EachKindReachesItsFirstGroundStateSeatOrFlight) {
  struct Case {
    uint16_t kind;
    int player;
    uint8_t kept;  // the kept vehicle kind
    uint16_t flags;
    int16_t y;
    const char* steps;
  } cases[] = {
      {1, 0, 0, 0, 60, "Player_parachute@0 Player_pose@58"},
      {1, 0, 0, 0x40, 60, "Player_fly_level@0"},
      {3, 0, 0, 0, 8, "Player_entry_row@0 Player_pose@4"},
      // The sky's condition has no entry row: the fly-in from 32 px left of the
      // screen at 5 px a frame, to x 100 over the floor, where it touches down.
      {3, 0, 0, 0x40, 8, "Player_fly_in@0 Player_fly_touch@26"},
      {7, 0, 0, 0, 60, "Player_stand@0"},
      {7, 1, 0, 0, 60, "Player_entry_delay@0 Player_stand@15"},
      {8, 1, 0, 0, 60, "Player_entry_delay@0 Player_stand@15"},
      {14, 1, 0, 0, 60, "Player_entry_delay@0 Player_stand@15"},
      {15, 1, 0, 0, 60, "Player_entry_delay@0 Player_stand@15"},
      {9, 0, 0, 0, 60, "Player_stand@0"},
      {11, 0, 0, 0, 8, "Player_entry_row@0 Player_pose@4"},
      {12, 0, 0, 0, 60, "Player_fall@0 Player_pose@13"},
      {13, 0, 0, 0, 60, "Player_stand@0"},
      {16, 0, 0, 0, 60, "Player_stand@0"},
      {18, 0, 0, 0, 60, "Player_fall@0 Player_pose@39"},
      {18, 0, 9, 0, 60, "Player_entry_delay@0 Player_fall@6 Player_pose@45"},
      {18, 1, 9, 0, 60, "Player_entry_delay@0 Player_fall@10 Player_pose@49"},
      {19, 0, 0, 0, 60, "Player_stand@0"},
      {25, 0, 0, 0, 60, "Player_fall@0 Player_pose@13"},
      {29, 0, 0, 0, 60, "Player_stand@0"},
      {30, 0, 0, 0, 60, "Player_drop_in@0 Player_drop_steer@9 Player_pose@12"},
      {31, 0, 0, 0, 8, "Player_entry_row@0 Player_pose@4"},
      {32, 0, 0, 0, 60, "Player_fall@0 Player_pose@13"},
      {32, 0, 0, 0x40, 60, "Player_fly_level@0"},
      {33, 0, 0, 0, 60, "Player_fall@0 Player_stand@32"},
      {36, 0, 0, 0, 8, "Player_entry_row@0 Player_stand@3"},
      {37, 0, 0, 0, 60, "Player_stand@0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " player " << c.player + 1 << " kept " << int{c.kept});
    Scroll_state.scrollFlags = c.flags;
    Ride_status_save_kind(c.player, c.kept);
    Pad_override_clear(0);
    Pad_override_clear(1);
    const std::string path = run(c.player, c.kind, c.y);
    EXPECT_EQ(path, c.steps);
    Ride_status_save_kind(c.player, 0);
  }
}

}  // namespace
