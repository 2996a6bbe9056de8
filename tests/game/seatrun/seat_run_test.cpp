// The seat and the grab in the running game: the game main boots on a stage
// disc (flat ground) and, in the system task's place, a driver sets up the
// area, spawns the stub vehicle or holder by its enemy id and starts player 1
// beside it. Each run has a fixed length; the player's trace lines are golden
// and the same in a second run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/background.h"
#include "game/core/boot.h"
#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/scroll.h"
#include "game/core/scroll_script.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/data/objdata.h"
#include "game/player/player_body.h"
#include "game/player/player_hooks.h"
#include "game/player/player_states.h"
#include "game/player/player_trace.h"
#include "game/player/player_work.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/vehicle_hooks.h"
#include "game/world/hits.h"
#include "game/world/spawn.h"
#include "game/world/world_hooks.h"
#include "glue/kit_sound.h"
#include "tests/game/deaths/deaths_run.h"
#include "tests/game/vehicle/seat_stubs.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"

namespace {

namespace fs = std::filesystem;

using deaths_run::kGroundTop;
constexpr int kStartFrame = 2;
// The effects' banks, every character's and every ejection bank.
const std::initializer_list<int> kBanks = {24, 25, 27, 28, 29, 30, 31, 32, 39, 40, 41, 42, 43, 44};

std::string tables() {
  stage_disc::StageTables s = deaths_run::stageOver(deaths_run::flatGround());
  for (int bank : kBanks) s.scripts[bank] = std::vector<std::string>(240, "hold");
  return stage_disc::tables(s);
}

// What a run does: the stub it spawns (its id, place and spawn words) and
// where player 1 starts, falling or standing.
struct Scenario {
  uint16_t id;
  int16_t x, y;
  std::vector<int16_t> words;
  int16_t playerX, playerY;
  bool standing;
  int frames;
};
Scenario gScenario;
int gFrame = 0;

void spawn(const Scenario& s) {
  std::vector<uint8_t> record = {8, static_cast<uint8_t>(10 + 2 * s.words.size()), 255, 0};
  for (int16_t v : {s.x, s.y, static_cast<int16_t>(s.id)}) {
    record.push_back(static_cast<uint8_t>(v));
    record.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  for (int16_t v : s.words) {
    record.push_back(static_cast<uint8_t>(v));
    record.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  Spawn_by_eid(&Object_Parent, record.data());
}

void startPlayer(const Scenario& s) {
  TASK* t = &Player_Tasks[0];
  Task_restart(t, player::Player_fall);
  player::PLAYER_WORK* w = player::Player_work(t);
  w->port = 0;
  w->character = 0;
  player::Player_reset(t);  // which restarts the task: its step is set below
  player::Player_objset_select(t, 0);
  t->drawFlags = 0;
  t->drawFlags2 = 0;
  t->step = s.standing ? player::Player_stand : player::Player_fall;
  Pos_init(t->posLink, &Map_frame, s.playerX, s.playerY);
  Pos_update(t);
}

void driver(TASK*) {
  const int frame = gFrame++;
  if (deaths_run::driverFrame(frame, kBanks)) {
    Play_start();
    // As a stage start does, on records as fresh as in a process of their own.
    for (int n = 0; n < 2; ++n) *vehicle::Pchr_ride_record(n) = vehicle::PCHR_RIDE{};
    player::Player_grab_reset();
    vehicle::Pchr_ride_reset_all();
  }
  // The boot's first passes restart the players: the run starts after them.
  if (frame == kStartFrame) {
    spawn(gScenario);
    startPlayer(gScenario);
  }
  if (frame == kStartFrame + gScenario.frames) throw stage_disc::DriverDone{};
}

class SeatRunTest : public world_test::DiscWorldTest {
 protected:
  void SetUp() override {
    DiscWorldTest::SetUp();
    World_hooks_install();
    player::Player_hooks_install();
    vehicle::Vehicle_hooks_install();
    Enemy_task_register(seat_test::kStubVehicleId, seat_test::Stub_vehicle);
    Enemy_task_register(seat_test::kStubHolderId, seat_test::Stub_holder);
    resetKitSound();
    dir = kz6test::freshTestDir("seat-run");
    fs::create_directories(dir);
  }
  void TearDown() override {
    player::Player_trace_close();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    Prog_data().clear();
    DiscWorldTest::TearDown();
  }
  // Player 1's trace lines of the run.
  std::string play(const Scenario& s) {
    gScenario = s;
    gFrame = 0;
    for (uint16_t& cell : Fix_cells) cell = 0xFF;
    Fix_dirty = 1;
    disc = mkdisc::Disc{};
    stage_disc::writeDisc(dir, tables(), disc);
    std::string error;
    const std::string path = (dir / "trace.txt").string();
    EXPECT_TRUE(player::Player_trace_open(path, error)) << error;
    world([] { stage_disc::playGameMain(driver); });
    player::Player_trace_close();
    std::istringstream in(kz6test::readFile(path));
    std::string out;
    for (std::string line; std::getline(in, line);)
      if (line.find(" P 1 ") != std::string::npos && std::stoi(line) >= kStartFrame) out += line + "\n";
    return out;
  }
  // The holder's identity is left out: the pool's generations run on from
  // whatever ran before in the process.
  void golden(const Scenario& s, const char* name) {
    const std::string first = withoutHolder(play(s));
    kz6test::expectGoldenText("tests/game/seatrun", name, first);
    TearDown();
    SetUp();
    EXPECT_EQ(withoutHolder(play(s)), first) << "a second run";
  }
  static std::string withoutHolder(const std::string& lines) {
    std::istringstream in(lines);
    std::string out;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::vector<std::string> f;
      for (std::string w; fields >> w;) f.push_back(w);
      if (f.size() == 20) f[17] = "-";
      for (size_t i = 0; i < f.size(); ++i) out += (i ? " " : "") + f[i];
      out += "\n";
    }
    return out;
  }
  fs::path dir;
};

// Vehicle words: entry box, seat offset, exit pose | parameter << 8, the
// frame it stops offering, the frame it ejects, its kind.
TEST_F(SeatRunTest, APlayerBoardsRidesAndHopsOutWhenTheOffersStop) {
  golden({seat_test::kStubVehicleId, 120, kGroundTop, {-16, 0, 32, 48, 0, 20, 1, 40, 0, 1}, 120, 230, false, 90},
         "boarding.txt");
}

TEST_F(SeatRunTest, AVehicleDestroyedWithItsRiderKillsIt) {
  golden({seat_test::kStubVehicleId, 120, kGroundTop, {-16, 0, 32, 48, 0, 20, 0, 31, 30, 1}, 120, 230, false, 70},
         "exit_pose_0.txt");
}

TEST_F(SeatRunTest, AnEjectedRiderRisesOnTheEjectBankAndComesDown) {
  golden({seat_test::kStubVehicleId, 120, kGroundTop, {-16, 0, 32, 48, 0, 20, 4, 31, 30, 1}, 120, 230, false, 120},
         "ejection.txt");
}

// Holder words: priority | kind << 8, parameter | target << 8, offset, the
// frame it lets go.
TEST_F(SeatRunTest, AHoldOfKindThreeDropsThePlayer) {
  golden({seat_test::kStubHolderId, 100, kGroundTop, {1 | 3 << 8, 0, 0, 30, 30}, 60, kGroundTop, true, 90},
         "hold_kind_3.txt");
}

TEST_F(SeatRunTest, AHoldOfKindFiveRestartsThePlayerAsAnotherCharacter) {
  golden({seat_test::kStubHolderId, 100, kGroundTop, {1 | 5 << 8, 0, 0, 30, 30}, 60, kGroundTop, true, 60},
         "hold_kind_5.txt");
}

}  // namespace
