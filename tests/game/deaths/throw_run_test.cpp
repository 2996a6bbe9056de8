// A character-5 throw in the running game: the game main boots on a stage
// disc, and in the system task's place a driver sets up the area, starts
// player 1 as character 5 standing beside a soldier and, a second later,
// asks the special move. The player grabs the soldier and throws it for the
// combo's first points; the body flies and dies flung, and the combo runs
// out with its timer. The frames' trace is golden and the same in a second
// run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/pad.h"
#include "game/core/score.h"
#include "game/core/scroll.h"
#include "game/data/objdata.h"
#include "game/player/player_hooks.h"
#include "game/player/player_pad.h"
#include "game/player/player_states.h"
#include "game/player/player_work.h"
#include "game/soldier/soldier_hooks.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/world_hooks.h"
#include "glue/kit_sound.h"
#include "tests/game/core/layers_fixture.h"
#include "tests/game/core/stage_disc.h"
#include "tests/game/deaths/deaths_run.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"

namespace {

constexpr int kFrames = 100;  // the combo runs out with its timer by frame 98
constexpr int kAskFrame = 60;
constexpr uint16_t kPlayerBank = 32, kEnemyBank = 40;
using deaths_run::kGroundTop;
constexpr int16_t kPlayerX = 120;

std::string tables() {
  stage_disc::StageTables s = deaths_run::stageOver(deaths_run::flatGround());
  for (int bank : {21, 24, 25, int{kEnemyBank}}) s.scripts[bank] = std::vector<std::string>(320, "hold");
  // Row r plays animation r + 1 of character 5's bank in conditions 0-2:
  // the grab two frames, the release and follow-through six with their cut
  // point in the third.
  std::vector<std::string> player(113, "hold");
  player[34] = "wait 4 end";
  player[35] = player[36] = "wait 4 set8 0 1 wait 8 end";
  s.scripts[kPlayerBank] = player;
  s.motionRows.clear();
  for (int r = 0; r < 111; ++r) {
    const std::string m = std::to_string(r + 1);
    s.motionRows += m + " " + m + " " + m + " 0 0 0 0 0 0 0\n";
  }
  std::string map = "5 -";
  for (int m = 1; m <= 112; ++m) map.append(" ").append(std::to_string(m));
  s.motionMaps = map + "\n";
  return stage_disc::tables(s);
}

std::string gTrace;
int gFrames = 0, gLastFrame = 0;
const HIT_DEF kSoldierBox{6, 2, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
void soldierStep(TASK* t) { Hit_regist(t); }

void startPlayer(TASK* t) {
  player::PLAYER_WORK* w = player::Player_work(t);
  w->port = 0;
  w->character = 5;
  player::Player_reset(t);
  w->gauge_enabled = 1;
  w->upper_routine = player::UpperRoutine::Player_substate;
  t->bankNumber = kPlayerBank;
  t->animTable = Obj_Bank_Table[kPlayerBank].animTable;
  Pos_init(t->posLink, &Map_frame, kPlayerX, kGroundTop);
  Map_opt_player(t);
  Obj_map_check(t);
  player::Player_stand(t);
}

TASK* thrownBody() {
  for (TASK* t = Player_Tasks[0].next; t != &Head && t->depth > 0; t = t->next)
    if (std::string(t->name) == "Thrown_enemy_task") return t;
  return nullptr;
}

void driver(TASK*) {
  const int frame = gFrames++;
  if (deaths_run::driverFrame(frame, {21, 24, 25, int{kPlayerBank}, int{kEnemyBank}})) {
    for (int n = 0; n < 2; ++n) Score_clear(n);
    Task_restart(&Player_Tasks[0], startPlayer);
    TASK* s = Task_make(&Object_Parent, soldierStep, 0, "soldier");
    Pos_init(s->posLink, &Map_frame, kPlayerX + 16, kGroundTop);
    Obj_set(s, kEnemyBank);
    s->kindClass = 1;
    s->hitDef = &kSoldierBox;
    Obj_map_check(s);
  }
  Player_pad[0].pressed = Player_pad[0].held = frame == kAskFrame ? player::kModifier | player::kUp | player::kFire : 0;
  const TASK* p = &Player_Tasks[0];
  if (frame >= kAskFrame - 1) {
    const player::PLAYER_WORK* w = player::Player_work(p);
    std::ostringstream line;
    line << frame << " body " << p->anime.number << " hold " << int{w->state_b9} << " combo " << int{w->state_b7}
         << " timer " << int{w->state_b8} << " message " << int{p->message[0]} << " score " << std::hex;
    for (int i = kScoreBytes - 1; i >= 0; --i)
      line << int{Game_Work.score[0][i] >> 4} << int{Game_Work.score[0][i] & 15};
    line << std::dec;
    if (const TASK* b = thrownBody())
      line << " thrown " << (b->posLink->absX >> 16) << " " << (b->posLink->absY >> 16) << " " << b->animeLink->number;
    gTrace += line.str() + "\n";
  }
  if (frame == gLastFrame) throw stage_disc::DriverDone{};
}

class ThrowRunTest : public deaths_run::RunTest {
 protected:
  void SetUp() override { startRun("throw-run", true); }
  std::string play(int frames) {
    gTrace.clear();
    gFrames = 0;
    gLastFrame = frames - 1;
    RunTest::play(tables(), driver);
    return gTrace;
  }
};

TEST_F(ThrowRunTest, CharacterFiveGrabsASoldierAndThrowsItForTheCombosFirstPoints) {
  const std::string first = play(kFrames);
  EXPECT_EQ(gFrames, kFrames);
  // The grab, the throw's score and the body on its way.
  EXPECT_NE(first.find("hold 3 combo 1 timer 45"), std::string::npos) << first;
  EXPECT_NE(first.find("score 0000001000"), std::string::npos) << first;
  EXPECT_NE(first.find("thrown"), std::string::npos) << first;
  EXPECT_NE(first.find("98 body 36 hold 0 combo 0 timer 0"), std::string::npos) << first;
  kz6test::expectGoldenText("tests/game/deaths", "throw_run_trace.txt", first);
  TearDown();
  SetUp();
  EXPECT_EQ(play(kFrames), first) << "a second run";
}

}  // namespace
