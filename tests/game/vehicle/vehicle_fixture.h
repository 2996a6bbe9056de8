// The tank's and the jet's test world: the seat tests' world (players, the
// floor with its top at y 8, the vehicles' hooks) with the program data the
// vehicles read: banks 71 (the tank), 72 (the jet), 4 (the gun), 7 and 8
// (the bullets), 18 and 21-24 (grenades, signs, shells and effects), 1 (the
// hand), 27-32 (the riders) and 39-44 (the pilots), every animation holding
// but those the tests script (below), the riders' climbing in (4 frames),
// the mount and anchor records, and the call table filled; other machines'
// banks come with their scripts (install's extra rows). A frame is the
// terrain's services, the hit pages and one pass of the ring.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/core/anim_call.h"
#include "game/core/frame.h"
#include "game/core/objbank.h"
#include "game/core/shared.h"
#include "game/data/objdata.h"
#include "game/vehicle/hary.h"
#include "game/vehicle/ptank.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/hits.h"
#include "tests/game/vehicle/seat_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace vehicle_test {

using world_test::px;

inline constexpr int kBanks[] = {1,  4,  7,  8,  18, 21, 22, 23, 24, 27, 28, 29,
                                 30, 31, 32, 39, 40, 41, 42, 43, 44, 71, 72};

// The tank's scripted animations: the hatch and the exit take 4 frames, the
// stand-up and the crouch set the crouch level (variable 1), the jump takes
// off after 2 frames (rows 17, 18), the recoil clears its flag (variable 0)
// after 4, the hits and landings end after 4; the idle and driving poses
// store mount record 0, the crouched one record 1.
inline std::map<int, std::string> tankScripts() {
  std::map<int, std::string> s = {
      {4, "wait 8 end"},
      {5, "wait 8 end"},
      {10, "set8 1 0 wait 6 end"},
      {42, "set8 1 7 call 19 0 1 wait 6 end"},
      {75, "call 19 0 0 hold"},
      {80, "call 19 0 1 hold"},
      {110, "wait 4 call 17 call 18 wait 40 end"},
      {112, "wait 8 end"},
      {118, "set8 0 255 wait 8 set8 0 0 wait 4 end"},
  };
  for (int a = 86; a <= 97; ++a) s[a] = "call 20 0 0 hold";
  for (int a : {102, 103, 104, 105, 133, 134, 136, 139, 142, 144, 146}) s[a] = "wait 8 end";
  return s;
}

// The jet's: the hatch opens over 4 frames (the hatch variable, 1, counts
// down) and every pose stores anchor record 0 plus the sprite index.
inline std::map<int, std::string> jetScripts() {
  std::map<int, std::string> s = {
      {2, "set8 1 0 wait 8 end"},
  };
  for (int a : {9, 10, 17, 18, 19, 20}) s[a] = "call 31 0 0 hold";
  return s;
}

class VehicleTest : public seat_test::SeatTest {
 protected:
  void SetUp() override {
    SeatTest::SetUp();
    Anim_call_table_init();
    Hit_reset();
    vehicle::Vehicle_trace_reset();
    install();
  }
  void TearDown() override {
    for (int b : kBanks) Obj_bank_row_clear(b);
    for (int b : extraBanks_) Obj_bank_row_clear(b);
    extraBanks_.clear();
    Prog_data().clear();
    // The seat records as a fresh process has them: the own-bombs flag and
    // the exit's parameter outlive a ride.
    for (int n = 0; n < 2; ++n) *vehicle::Pchr_ride_record(n) = vehicle::PCHR_RIDE{};
    Debug_flags = 0;
    SeatTest::TearDown();
  }
  void install(const std::map<int, std::map<int, std::string>>& extra = {}) {
    kz6test::ProgDataFixture f;
    std::map<int, std::map<int, std::string>> scripts = {{71, tankScripts()}, {72, jetScripts()}};
    // The riders climb in over 4 frames.
    for (int bank = 27; bank <= 32; ++bank)
      for (int a : {173, 174, 175}) scripts[bank][a] = "wait 8 end";
    std::vector<int> banks(std::begin(kBanks), std::end(kBanks));
    // Banks of other machines come with their scripts.
    for (const auto& [bank, rows] : extra) {
      if (std::find(banks.begin(), banks.end(), bank) == banks.end()) {
        banks.push_back(bank);
        extraBanks_.push_back(bank);
      }
      for (const auto& [n, text] : rows) scripts[bank][n] = text;
    }
    for (int bank : banks) {
      std::vector<std::string> s(200, "hold");
      for (const auto& [n, text] : scripts[bank]) s[n] = text;
      f.scripts[bank] = s;
    }
    // Record 0 standing, 1 crouched; the jet's 25 anchors at (6, 26).
    f.mounts = "2 30 10 26 28 20\n2 22 10 18 28 12\n";
    for (int i = 0; i < 25; ++i) f.anchors += "6 26\n";
    ASSERT_EQ(f.install(), "");
    banksLoaded(banks);
  }
  // One frame of the game with the player's pad held: the directions as
  // held, the buttons pressed in the frame they go down.
  static void frame(uint16_t pad = 0) {
    static uint16_t before = 0;
    if (Frame_counter == 0) before = 0;
    const uint16_t pressed = static_cast<uint16_t>((pad & 0xF) | (pad & ~before & 0xFFF0));
    before = pad;
    Player_pad[0] = PLAYER_PAD{pressed, pad, 0xFFFF};
    world_test::WorldTest::frameStart();
    Hit_frame();
    runPass();
  }
  // Frames with the pad; the steps the task went through, each once.
  std::vector<std::string> run(TASK* t, uint16_t pad, int frames) {
    std::vector<std::string> seen;
    for (int f = 0; f < frames; ++f) {
      frame(pad);
      const std::string s = stepOf(t);
      if (seen.empty() || seen.back() != s) seen.push_back(s);
    }
    return seen;
  }
  // The live tasks of that name.
  static int alive(const char* name) {
    int n = 0;
    for (TASK* c = Object_Parent.next; c && c != &Player_Tasks[0]; c = c->next)
      if (c->step != Task_idle && c->name && std::string(c->name) == name) ++n;
    return n;
  }
  static std::string stepOf(const TASK* t) {
    const char* s = vehicle::Vehicle_step_of(t);
    return s ? s : "-";
  }
  // An empty tank standing on the floor at x (the spawn word 1: where placed).
  static TASK* tankAt(int16_t x, TaskFn fn = vehicle::Ptank_Task) {
    TASK* t = Task_make(&Object_Parent, fn, 0, "Ptank_Task");
    Pos_init(t->posLink, &Map_frame, x, 8);
    Pos_update(t);
    t->work[0] = 1;
    t->drawFlags |= 0x80;
    return t;
  }
  // A machine standing on the floor at x as the spawner places it: its
  // enemy id set.
  static TASK* placed(TaskFn fn, int16_t x, const char* name, int16_t id) {
    TASK* t = Task_make(&Object_Parent, fn, 0, name);
    t->objectId = id;
    Pos_init(t->posLink, &Map_frame, x, 8);
    Pos_update(t);
    t->drawFlags |= 0x80;
    return t;
  }
  static bool live(const TASK* t) { return t->step != Task_idle; }
  static vehicle::PTANK_WORK* tw(TASK* t) { return Task_work<vehicle::PTANK_WORK>(t); }

 private:
  std::vector<int> extraBanks_;
};

}  // namespace vehicle_test
