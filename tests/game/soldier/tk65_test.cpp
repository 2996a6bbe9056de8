// The shield soldier on fixture terrain: set-up by kind and spawn words, the
// two state machines as scenario rows, the behind check, the shield soaking
// shots and the ram opening it, losing the shield and fleeing, the deaths with
// and without an item, the cover states with a player on the raised shield,
// the gun shots, and the level tables.
#include "game/soldier/tk65.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/boot.h"
#include "game/core/input.h"
#include "game/core/random.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_trace.h"
#include "game/world/debug_spawn.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/map_cell.h"
#include "game/world/obj_move.h"
#include "game/world/ride.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

// Floor height used throughout. Soldiers are spawned 4 px above it, at y 12, so their first frame
// has to drop them onto it.
constexpr int16_t kGround = 8;

// A test attacker: every `period` frames it strikes enemies with the box
// placed on itself.
ATTACK_DEF gAttack{{0, 0, 0, 0}, 1, 28, 2, 10, nullptr};
// Frames between strikes, used as a divisor, so it must not be 0. It is shared by all running
// attackers: 1 strikes every frame, 8 on each frame whose counter is a multiple of 8.
int gPeriod = 1;
// The strike is timed by the global frame counter, not by the attacker's age, so the first hit can
// come up to one period less a frame after the task is made.
void attacker(TASK* t) {
  if (Frame_counter % gPeriod == 0) Hit_attack(t, &gAttack);
}

// Fixture that swaps in the shield soldier's animation scripts and gives the tests their tools:
// soldierOf spawns a soldier, strike sets up an attacker that hits on its own, shows records the
// animations passed through, and live and traced look at the tasks and the state log. The usual
// order in a test is spawn, one frame for the set-up, then overwriting work fields such as
// attack_timer, since the set-up would otherwise fill them again.
class ShieldTest : public Tk01Test {
 protected:
  ShieldTest() {
    extraBanks_[kShieldBank] = shieldBank77();
    // The items' banks, for the carried items.
    extraBanks_[2] = extraBanks_[3] = std::vector<std::string>(200, "hold");
    // Scripts of kBank go into the fixture's main table and the rest into the table of their own
    // bank. Assignment replaces whatever script already stood under the same number.
    for (const auto& [bank, scripts] : shieldScripts())
      for (const auto& [n, text] : scripts) (bank == kBank ? scripts_[n] : otherScripts_[bank][n]) = text;
  }
  // The base set-up comes first so that the values written here are the ones the tests start with.
  // gPeriod is a global that some tests change to 8, so it goes back to 1 each time.
  void SetUp() override {
    Tk01Test::SetUp();
    Hit_reset();
    Main_data[12] = 1;  // gore shown
    gPeriod = 1;
  }
  // The water hook is a global that the gun shot test fills with a function of this file; clearing
  // it keeps later tests out of the water.
  void TearDown() override {
    gSoldierWater.Water_blast_0 = nullptr;
    Tk01Test::TearDown();
  }
  // Sets the two globals the level tables' rows are picked by. It has to be called before the
  // frame in which a soldier is set up, as the shield's hit points are read there.
  static void difficulty(int d) {
    Play_phase = 2;
    Main_data[10] = static_cast<uint8_t>(d);
  }
  // The words land in the task's work, where the set-up of the first frame reads them. They must
  // therefore be complete before the first call of frame.
  static TASK* soldierOf(TaskFn fn, uint16_t id, int16_t x, std::initializer_list<int16_t> words = {0, 0, 0, 0}) {
    TASK* t = spawn(fn, x, kGround + 4, words);
    t->objectId = static_cast<int16_t>(id);
    return t;
  }
  static TK65_WORK* sw(TASK* t) { return Tk65_work(t); }
  // Gives null both when the reference no longer leads to a task and when the record it leads to
  // is idle, so callers can test one pointer.
  static TASK* shieldOf(TASK* t) {
    TASK* s = Task_from(sw(t)->shield_task);
    return s && s->step != Task_idle ? s : nullptr;
  }
  // Walks the task list from behind Object_Parent up to the first player's record, which ends the
  // walk, so player tasks are not found. Tasks without a name are passed over before the
  // comparison, as building a string from a null pointer is undefined.
  static std::vector<TASK*> live(const char* name) {
    std::vector<TASK*> out;
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next)
      if (e->step != Task_idle && e->name && std::string(e->name) == name) out.push_back(e);
    return out;
  }
  static int16_t xOf(const TASK* t) { return Int16of(t->posLink->absX); }
  static int16_t yOf(const TASK* t) { return Int16of(t->posLink->absY); }
  // Looks for the text anywhere in the trace. Give a state's name with its surrounding spaces: "
  // Tk65_walk " does not match a line of Tk65_walk_in, while the bare name would.
  static bool traced(const std::string& text) { return Soldier_trace_lines().find(text) != std::string::npos; }
  // Writes the one shared gAttack, so a second strike also changes the box and damage of an
  // attacker already running. The box is relative to the position given, and the task goes on
  // striking until it is killed.
  static TASK* strike(int16_t x, int16_t y, HIT_BOX box, uint16_t damage, uint16_t type = 1) {
    gAttack = ATTACK_DEF{box, type, 28, 2, damage, nullptr};
    TASK* a = Task_make(&Object_Parent, attacker, 0, "attacker");
    Pos_init(a->posLink, &Map_frame, x, y);
    return a;
  }
  // Runs up to n frames; the animations the soldier shows, each once per
  // change, stopping early at `until`.
  static std::vector<uint32_t> shows(TASK* t, int n, uint32_t until = 0) {
    // The animation shown on entry is not recorded, only those seen after a frame has run. At
    // least one frame runs even if `until` is already showing, and `until` 0 turns the early stop
    // off.
    std::vector<uint32_t> seen;
    const TaskRef ref = Task_ref(t);
    for (int f = 0; f < n && Task_from(ref); ++f) {
      hitFrames(1);
      // The soldier may have ended during the frame just run, and his record must not be read
      // after that.
      if (!Task_from(ref)) break;
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
      if (until && t->anime.number == until) break;
    }
    return seen;
  }
};

// Runs one frame for each row and compares the work the set-up leaves with the row's words: the
// flags, the stop point, the item, the facing, the shield task and the first state named in the
// trace.
TEST_F(ShieldTest, EachKindSetsItsFlagsMachineAndFirstStateFromTheSpawnWords) {
  struct Case {
    TaskFn fn;
    uint16_t id;
    std::vector<int16_t> words;
    int16_t x;
    uint8_t flags;  // -1 in word 0 leaves the ram bit to the random pick
    bool posted;
    const char* state;
  };
  const Case cases[] = {
      {Tk65_Task, 0x2a, {0, 0, 0, 0}, 100, 0, false, "Tk65_stand"},
      {Tk65_Task, 0x2a, {1, 200, 0, 0}, 200, kT65Walks | kT65Ram, false, "Tk65_walk"},
      {Tk65_Crouch_Task, 0x2b, {0, 0, 5, 9}, 200, kT65Crouch | kT65Item, false, "Tk65_stand"},
      {Tk65_Post_Task, 0x2c, {0, 150, 0, 0}, 250, kT65Walks, true, "Tk65_walk_in"},
      {Tk65_Post_High_Task, 0x2d, {0, 0, 0, 0}, 250, kT65Crouch | kT65High, true, "Tk65_post_stand"},
      {Tk65_Post_Crouch_Task, 0x2e, {-1, 0, 0, 0}, 250, kT65Crouch, true, "Tk65_post_stand"},
      {Tk65_Post_Crouch_Task, 0x2e, {2, 0, 0, 0}, 250, kT65Crouch, true, "Tk65_post_stand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " word 0 " + std::to_string(c.words[0]));
    // The rows keep their words in vectors, which cannot be passed as an initializer list. The
    // soldier is spawned with zeros and the words are copied over his work before his first frame
    // reads them.
    TASK* t = soldierOf(c.fn, c.id, c.x);
    std::copy(c.words.begin(), c.words.end(), reinterpret_cast<int16_t*>(t->work));
    // The cast turns -1 into 65535, so -1 and 2 both count as "2 or more" and take the random
    // pick; 0 and 1 set the ram bit directly.
    const bool randomRam = static_cast<uint16_t>(c.words[0]) >= 2;
    // The next random value has to be peeked before the frame consumes it. This also ties the
    // set-up to making the ram pick with the frame's first draw; another draw ahead of it would
    // break the expectation.
    const bool ram = randomRam ? world_test::peekRand(1)[0] & 1 : c.words[0] == 1;
    frame();
    const TK65_WORK* w = sw(t);
    // The ram bit is masked out on both sides because the random rows cannot state it; it is
    // compared on its own below.
    EXPECT_EQ(w->t65_flags & ~kT65Ram, c.flags & ~kT65Ram);
    EXPECT_EQ(static_cast<bool>(w->t65_flags & kT65Ram), ram);
    EXPECT_EQ(w->posted, c.posted);
    EXPECT_EQ(w->attack_mode | w->param1 | w->param2 | w->param3, 0) << "the spawn words are cleared";
    EXPECT_EQ(w->stop_x, c.words[1]);
    EXPECT_EQ(w->item_kind, c.words[2]);
    EXPECT_EQ(w->item_arg, c.words[3]);
    // The fixed range of 52 belongs to ramming soldiers who are not posted; the others are not
    // checked for a range here.
    if (!c.posted && ram) {
      EXPECT_EQ(w->keep_range, 52);
    }
    // Soldiers left of x 160 start mirrored: the row at x 100 does, those at 200 and 250 do not.
    EXPECT_EQ(static_cast<bool>(t->drawFlags & kMirrored), c.x < 160);
    EXPECT_EQ(Int16of(t->posLink->absY), kGround) << "dropped onto the floor";
    EXPECT_EQ(t->hitPoints, 1);
    EXPECT_EQ(t->bankNumber, kShieldBank);
    TASK* s = shieldOf(t);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->parent, t);
    // The shield carries id 0x2a even when its soldier has one of the other four ids, and its hit
    // points come from the level table as read for the shield's own task.
    EXPECT_EQ(s->objectId, 0x2a);
    EXPECT_EQ(s->hitPoints, static_cast<int16_t>(Level_value(s, kTk65ShieldHpLevel)));
    EXPECT_TRUE(traced(std::string(" ") + c.state + " ")) << Soldier_trace_lines();
    Task_kill_children(&Object_Parent);
  }
}

// Both soldiers are set up at difficulty 2 in column 0, so only the number of players differs: 250
// hit points with two, 150 with one.
TEST_F(ShieldTest, TheShieldsHitPointsTakeTheLevelRowAndThePlayerColumns) {
  difficulty(2);
  TASK* two = soldierOf(Tk65_Post_Task, 0x2c, 250);
  frame();
  EXPECT_EQ(shieldOf(two)->hitPoints, 250);
  // Ending player 2's task is what moves the level tables to their one-player values. The first
  // soldier keeps what he was given, so a second one has to be spawned.
  Task_static_kill(&Player_Tasks[1]);
  TASK* one = soldierOf(Tk65_Post_Task, 0x2c, 250);
  frame();
  EXPECT_EQ(shieldOf(one)->hitPoints, 150);
  EXPECT_TRUE(traced(" hp 150\n")) << Soldier_trace_lines();
}

// Plays each row for a fixed number of frames and compares the sequence of animations and the
// number of shots. An animation started again directly after itself shows up once, so the length
// of a burst is read from the shot count and not from the sequence.
TEST_F(ShieldTest, ScenarioRowsRunTheStatesOfBothMachines) {
  struct Case {
    const char* name;
    TaskFn fn;
    uint16_t id;
    std::vector<int16_t> words;
    int16_t x;
    int16_t playerX;  // 0: no player in play
    int16_t timer;    // attack_timer after the set-up
    int frames;
    std::vector<uint32_t> want;
    size_t shots;
  };
  const Case cases[] = {
      {"posted gun soldier fires a burst", Tk65_Post_Task, 0x2c, {0, 0, 0, 0}, 250, 150, 0, 90, {1, 8, 10, 11, 1}, 3},
      {"posted ram soldier rams", Tk65_Post_Task, 0x2c, {1, 0, 0, 0}, 250, 210, 0, 60, {1, 33, 35, 37, 1}, 0},
      {"a gun soldier still waiting walks up to his range and stands",
       Tk65_Task,
       0x2a,
       {0, 1, 0, 0},
       290,
       40,
       1000,
       80,
       {2, 3, 1},
       0},
      {"a ram soldier closes in and rams",
       Tk65_Task,
       0x2a,
       {1, 1, 0, 0},
       250,
       120,
       0,
       90,
       {2, 3, 1, 33, 35, 37, 1, 2},
       0},
      {"a posted soldier walks in to its stop point",
       Tk65_Post_Task,
       0x2c,
       {0, 100, 0, 0},
       300,
       0,
       1000,
       150,
       {2, 3, 1},
       0},
      {"with no player a posted soldier only stands", Tk65_Post_Task, 0x2c, {0, 0, 0, 0}, 250, 0, 0, 60, {1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Players placed for the previous row would still count as in play, so the mask is emptied
    // before a row places its own.
    Players_in_play_mask = 0;
    if (c.playerX) playerAt(0, c.playerX, kGround);
    TASK* t = soldierOf(c.fn, c.id, c.x);
    std::copy(c.words.begin(), c.words.end(), reinterpret_cast<int16_t*>(t->work));
    frame();
    // Replaces the wait chosen by the set-up. With 0 the attack can start at once; 1000 outlasts
    // even the longest row, whose 150 frames are 300 animation units.
    sw(t)->attack_timer = c.timer;
    // References are collected in a set so that a shot alive for many frames counts once.
    std::set<TaskRef> shots;
    std::vector<uint32_t> seen{t->anime.number};
    for (int f = 0; f < c.frames; ++f) {
      hitFrames(1);
      if (seen.back() != t->anime.number) seen.push_back(t->anime.number);
      for (TASK* g : live("Gun_Task")) shots.insert(Task_ref(g));
    }
    EXPECT_EQ(seen, c.want);
    EXPECT_EQ(shots.size(), c.shots);
    // Picks out the row of the waiting gun soldier. His range is drawn at random in the set-up, so
    // the check is relative to it: with a range of 80 he must stand 77 to 80 px from the player.
    if (c.fn == Tk65_Task && c.timer == 1000) {
      const int dx = std::abs(xOf(t) - c.playerX);
      EXPECT_LE(dx, sw(t)->keep_range);
      EXPECT_GT(dx, sw(t)->keep_range - 4) << "stopped at his range";
    }
    // The word 100 is the stop point of the soldier walking in from x 300. He may overshoot or
    // fall short by part of a step, hence the 3 px.
    if (c.words[1] == 100) {
      EXPECT_NEAR(xOf(t), 100, 3);
    }
    Task_kill_children(&Object_Parent);
  }
}

// Cells are 8 px wide, so columns 18 and 19 make the wall from x 144 to 160. The soldier walks
// toward smaller x from 220 and meets it before he can come within range of the player at 40.
TEST_F(ShieldTest, ASoldierThatWalksIntoAWallStopsTurnsAndWaits29FramesBeforeWalking) {
  // A wall from x 144 to 160, two cells high.
  setLayer(0, art({row(18, 19).c_str(), row(18, 19).c_str(), kFloor}), 0, 0);
  playerAt(0, 40, kGround);
  TASK* t = soldierOf(Tk65_Task, 0x2a, 220, {0, 1, 0, 0});
  frame();
  sw(t)->attack_timer = 1000;
  // The player is 120 px from the wall's near side. A range of 40 keeps the soldier from stopping
  // of his own accord before he reaches it, and the long timer keeps him from attacking on the
  // way.
  sw(t)->keep_range = 40;
  std::vector<uint32_t> seen = shows(t, 120, 5);
  ASSERT_EQ(seen, (std::vector<uint32_t>{2, 3, 5}));
  EXPECT_EQ(sw(t)->stand_hold, 29);
  playerAt(0, 300, kGround);  // ahead once he has turned
  seen = shows(t, 60, 1);
  // Starts at 1 because shows returned on a frame in which he already stood. The 30 frames are the
  // 29 of stand_hold plus the one in which the walking checks start him off again.
  int standing = 1;
  while (standing < 60) {
    hitFrames(1);
    if (t->anime.number != 1) break;
    ++standing;
  }
  EXPECT_EQ(t->anime.number, 2u);
  EXPECT_EQ(standing, 30) << "29 frames of the hold, then the walking checks";
}

// Each row puts the players around a standing soldier and sees whether he turns, which is
// animation 5, or stays in animation 1.
TEST_F(ShieldTest, TheBehindCheckWeighsBothPlayersByReachAndDistance) {
  // The soldier at x 200 faces smaller x: a player at larger x is behind.
  struct Case {
    const char* name;
    uint8_t mask;
    int16_t x1, y1, x2, y2;
    bool turns;
  };
  // The rows pin down the rule. Players too far above or below do not count. A player 1 within 32
  // px decides alone; otherwise the nearer player does: with player 1 100 px in front and player 2
  // 40 px behind, he turns. At equal distance player 1 decides, as with x 300 and 100, both 100 px
  // away.
  const Case cases[] = {
      {"the one player behind", 1, 260, 8, 0, 0, true},
      {"the one player in front", 1, 140, 8, 0, 0, false},
      {"player 2 alone, behind", 2, 0, 0, 260, 8, true},
      {"both behind", 3, 260, 8, 300, 8, true},
      {"neither behind", 3, 140, 8, 100, 8, false},
      {"both within 32 px", 3, 180, 8, 225, 8, false},
      {"player 1 within 32 px in front, player 2 far behind", 3, 180, 8, 300, 8, false},
      {"player 1 within 32 px behind, player 2 far in front", 3, 220, 8, 100, 8, true},
      {"player 1 far in front, player 2 nearer behind", 3, 100, 8, 240, 8, true},
      {"player 1 far behind, player 2 nearer in front", 3, 300, 8, 150, 8, false},
      {"player 1 far behind, player 2 as near in front", 3, 300, 8, 100, 8, true},
      {"player 1 out of reach behind, player 2 in front", 3, 260, 100, 150, 8, false},
      {"player 1 in front, player 2 out of reach behind", 3, 150, 8, 260, -60, false},
      {"only player 2 in reach, behind", 3, 150, 100, 260, 8, true},
      {"neither in reach", 3, 150, 100, 260, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Players_in_play_mask = 0;
    if (c.mask & 1) playerAt(0, c.x1, c.y1);
    if (c.mask & 2) playerAt(1, c.x2, c.y2);
    TASK* t = soldierOf(Tk65_Post_Task, 0x2c, 200);
    frame();
    sw(t)->attack_timer = 1000;
    // Moves the count close to its limit so that two frames pass without a check and the third one
    // makes it, instead of running through the whole interval for each row.
    sw(t)->look_count = 13;
    frame();
    frame();
    EXPECT_EQ(t->anime.number, 1u) << "the check waits for the 15th frame";
    frame();
    EXPECT_EQ(t->anime.number, c.turns ? 5u : 1u);
    // With both in play the soldier goes on watching player 1, even in the rows where player 2 was
    // the one who made him turn.
    if (c.mask == 3) {
      EXPECT_EQ(Task_from(sw(t)->watch_task), &Player_Tasks[0]);
    }
    Task_kill_children(&Object_Parent);
  }
}

// The same shots are fired at a guarding soldier and at one with guard_down set. The shield loses
// hit points in both cases; the flinch and the flash belong to the guarding one alone.
TEST_F(ShieldTest, ShotsOnTheShieldHurtOnlyItAndMakeTheGuardingSoldierFlinch) {
  struct Case {
    uint8_t guardDown;
    bool flinches;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(int{c.guardDown});
    TASK* t = soldierOf(Tk65_Post_Task, 0x2c, 250);
    frame();
    sw(t)->attack_timer = 1000;
    sw(t)->guard_down = c.guardDown;
    TASK* s = shieldOf(t);
    const int16_t hp = s->hitPoints;
    // In front of the soldier: the shield's box, not the body's.
    TASK* a = strike(250, kGround, {-20, 10, 16, 10}, 10);
    // The period and the 17 frames below go together: 17 frames in a row hold two multiples of 8,
    // unless the first is one itself, which makes three. Two strikes of 10 give the 20 points
    // expected.
    gPeriod = 8;
    // Both are collected over the whole run because they pass quickly: the flinch animation lasts
    // 6 units, about three frames, and may be over when the loop ends.
    bool flinched = false, flashed = false;
    for (int f = 0; f < 17; ++f) {
      hitFrames(1);
      flinched |= t->anime.number == 42;
      flashed |= t->flashCount > 0;
    }
    EXPECT_EQ(s->hitPoints, hp - 20) << "two hits";
    EXPECT_EQ(t->hitPoints, 1);
    EXPECT_FALSE(t->drawFlags2 & kKilled);
    EXPECT_EQ(flinched, c.flinches);
    EXPECT_EQ(flashed, c.flinches) << "flashing with the shield";
    Task_kill(a);
    Task_kill_children(&Object_Parent);
  }
}

// Follows the window in which the shield has no damage box during a ram. The shield's script drops
// the box after 4 units and sets it again 44 units later, at 48, so a strike in between has to
// reach the soldier.
TEST_F(ShieldTest, WhileRammingTheShieldOpensAndShotsReachTheSoldier) {
  playerAt(0, 210, kGround);
  TASK* t = soldierOf(Tk65_Post_Task, 0x2c, 250, {1, 0, 0, 0});
  frame();
  sw(t)->attack_timer = 0;
  shows(t, 20, 35);
  ASSERT_EQ(t->anime.number, 35u);
  TASK* s = shieldOf(t);
  const int16_t hp = s->hitPoints;
  strike(250, kGround, {-14, 10, 10, 10}, 5);
  uint32_t diedIn = 0;
  int units = 0;
  for (int f = 0; f < 30 && !diedIn; ++f) {
    hitFrames(1);
    // One frame plays two animation units, so units is the time since the ram began in the measure
    // of the scripts. After the first frame it is 2 and the box must still be there; from 4 on it
    // may be gone.
    units += 2;
    if (t->drawFlags2 & kKilled) diedIn = t->anime.number;
    if (units < 4) {
      EXPECT_NE(s->hitDef, nullptr);
    }
  }
  EXPECT_EQ(diedIn, 35u) << "killed in the ram";
  EXPECT_EQ(s->hitDef, nullptr);
  // The attacker strikes for 5 on every frame, so 10 points allow the shield the two strikes
  // before its box goes.
  EXPECT_LE(hp - s->hitPoints, 10) << "the shield took the hits only before its box went";
  // Before unit 48 the box has not come back, so the death falls into the open window.
  EXPECT_LT(units, 48);
}

// Covers both facings and a carried item. The change takes two frames: in the first the shield
// flies off, in the second the soldier has become a common soldier with the other id and bank.
TEST_F(ShieldTest, LosingTheShieldStartlesTheSoldierIntoAFleeingCommonSoldier) {
  struct Case {
    int16_t x;
    int16_t item;
  };
  for (const Case c : {Case{100, 0}, Case{250, 0}, Case{250, 4}}) {
    SCOPED_TRACE(std::to_string(c.x) + " item " + std::to_string(c.item));
    TASK* t = soldierOf(Tk65_Post_Task, 0x2c, c.x, {0, 0, c.item, 60});
    frame();
    sw(t)->attack_timer = 1000;
    TASK* s = shieldOf(t);
    // Marks the shield as killed directly, without wearing down its hit points, so that the
    // soldier himself is not hit.
    s->drawFlags2 |= kKilled;
    frame();
    EXPECT_GT(s->posLink->vx, 0) << "the shield flies to larger x whatever the facing";
    frame();
    EXPECT_EQ(t->objectId, kSoldierEnemyId);
    EXPECT_EQ(t->bankNumber, kSoldierBank);
    // This is number 26 of the common soldier's bank. In the shield bank the same number is the
    // gun raised in cover, so the bank check above belongs to it.
    EXPECT_EQ(t->anime.number, 26u);
    EXPECT_EQ(t->hitDef, nullptr);
    EXPECT_EQ(t->rideSlot, kRideNone);
    EXPECT_EQ(s->hitDef, nullptr);
    const std::vector<TASK*> items = live("Item_Task");
    ASSERT_EQ(items.size(), c.item ? 1u : 0u);
    if (c.item) {
      EXPECT_EQ(yOf(items[0]), kGround + 16) << "thrown from 16 px up";
    }
    // Starts at 1 since the startled animation already showed in the frame above. At two units a
    // frame, 22 frames make its 44 units.
    int startled = 1;
    for (; startled < 40 && !traced("E C Tk01_flee_run "); ++startled) frame();
    EXPECT_EQ(startled, 22) << "the 44 units of the startled soldier";
    // The three words are combined so that one comparison covers them all.
    EXPECT_EQ(t->work[40] | t->work[41] | t->work[42], 0) << "the work behind TK01_WORK is cleared";
    EXPECT_FALSE(t->drawFlags2 & kKilled);
    if (c.item) {
      // Kills the soldier a second time, now as a common soldier. The count staying at 1 shows
      // that the item left him when he lost the shield.
      t->hitStrength = 1;
      t->drawFlags2 |= kKilled;
      hitFrames(30);
      EXPECT_EQ(live("Item_Task").size(), 1u) << "nothing more is dropped";
    }
    Task_kill_children(&Object_Parent);
  }
}

// The three frames are checked one by one: the shield is knocked off, then the dying state is
// entered, then the soldier is either a common body or, with an item, exploding with the item and
// a bomb beside him.
TEST_F(ShieldTest, ADyingSoldierBecomesABodyOrAnItemCarrierExplodesDroppingItOnce) {
  struct Case {
    int16_t item;
    bool gore;
    uint16_t palette;
  };
  for (const Case c : {Case{0, true, 0}, Case{4, true, 927}, Case{4, false, 931}}) {
    SCOPED_TRACE(std::to_string(c.item) + (c.gore ? " gore" : " no gore"));
    Main_data[12] = c.gore;
    TASK* t = soldierOf(Tk65_Post_Task, 0x2c, 250, {0, 0, c.item, 0});
    frame();
    sw(t)->attack_timer = 1000;
    TASK* s = shieldOf(t);
    t->hitStrength = 1;
    t->drawFlags2 |= kKilled;
    frame();
    EXPECT_GT(s->posLink->vx, 0) << "knocked off to larger x";
    frame();
    EXPECT_TRUE(traced("E 2C Tk65_dying ")) << Soldier_trace_lines();
    EXPECT_EQ(t->rideSlot, kRideNone);
    frame();
    // Without an item the soldier goes over to the common soldier's bank and id, and the checks on
    // items and bombs below do not apply.
    if (!c.item) {
      EXPECT_EQ(t->bankNumber, kSoldierBank);
      EXPECT_EQ(t->objectId, kSoldierEnemyId);
      EXPECT_EQ(t->hitDef, nullptr);
      EXPECT_TRUE(live("Item_Task").empty());
      Task_kill_children(&Object_Parent);
      continue;
    }
    const std::vector<TASK*> items = live("Item_Task");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(yOf(items[0]), kGround + 4);
    EXPECT_EQ(Pal_node(t->palSlot).palette, c.palette);
    const std::vector<TASK*> bombs = live("Item_Bomb_Task");
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_EQ(bombs[0]->parent, t);
    EXPECT_EQ(bombs[0]->bankNumber, 23);
    EXPECT_EQ(yOf(bombs[0]), kGround + 24);
    // The explosion script lasts 24 units, which is 12 frames: he must be alive after 11 more and
    // gone after the twelfth. Without gore only the palette and the single item are checked.
    if (c.gore) {
      EXPECT_EQ(t->anime.number, 92u);
      hitFrames(11);
      EXPECT_TRUE(Task_alive(t));
      hitFrames(1);
      EXPECT_FALSE(Task_alive(t)) << "ends with the 24 units of its explosion (its flying shield holds the record)";
    }
    // Twenty more frames leave time for a second drop, which must not happen.
    hitFrames(20);
    EXPECT_EQ(live("Item_Task").size(), 1u);
    Task_kill_children(&Object_Parent);
  }
}

// The kill flag is set without a hit strength, unlike in the other death tests, so the dying state
// has no type to choose a death by. It must stay in the same step and bank until a type arrives,
// and then leave on the next frame.
TEST_F(ShieldTest, ADeathWithoutADamageTypeWaitsAFrameAtATime) {
  TASK* t = soldierOf(Tk65_Post_Task, 0x2c, 250);
  frame();
  sw(t)->attack_timer = 1000;
  t->drawFlags2 |= kKilled;  // killed, but no hit type to die by
  frame();
  frame();
  const TaskFn dying = t->step;
  for (int f = 0; f < 5; ++f) {
    frame();
    EXPECT_EQ(t->step, dying);
    EXPECT_EQ(t->bankNumber, kShieldBank);
  }
  sw(t)->hit_type = 1;
  frame();
  EXPECT_NE(t->step, dying);
  EXPECT_EQ(t->bankNumber, kSoldierBank) << "a dying body";
}

// A stand-in player that falls and lands on whatever is below it.
void fallingPlayer(TASK* t) {
  // Falls straight down: gravity is added before the move, and the fall speed is cleared on
  // landing so that it does not build up while the player rests.
  t->posLink->vx = 0;
  t->posLink->vy = Sub32(t->posLink->vy, kGravity);
  Obj_move_pl(t);
  if (t->drawFlags & kOnGround) t->posLink->vy = 0;
}

// The raised shield is a solid that other tasks can stand on. The player is dropped onto it from y
// 60, is carried while the soldier stays in cover, and must fall once the soldier lets the solid
// go to fire.
TEST_F(ShieldTest, APlayerOnTheRaisedShieldStandsOnItUntilTheSoldierFires) {
  playerAt(0, 200, 60);
  Player_Tasks[0].step = fallingPlayer;
  TASK* t = soldierOf(Tk65_Crouch_Task, 0x2b, 200);
  frame();
  const std::vector<uint32_t> seen = shows(t, 20, 18);
  EXPECT_EQ(seen, (std::vector<uint32_t>{14, 18})) << "planted high, then cover";
  // This kind is spawned crouching without the high flag; the flag is set here because a player is
  // above him when he plants the shield.
  EXPECT_TRUE(sw(t)->t65_flags & kT65High);
  // 255 means that the soldier holds no slot in the table, so it must be ruled out before the slot
  // is used as an index.
  ASSERT_NE(t->geoSlot, 255);
  const GEO_OBJ& g = Geo_Obj_Table[t->geoSlot];
  ASSERT_NE(g.map, nullptr);
  EXPECT_EQ(g.map->highBits, 0x8000);
  EXPECT_EQ(g.map->cells[0], 72) << "unmirrored: rising to the right";
  sw(t)->attack_timer = 30;
  int onShield = 0, inCover = 0;
  for (int f = 0; f < 28; ++f) {
    hitFrames(1);
    if (t->anime.number != 18) break;
    ++inCover;
    const int h = yOf(&Player_Tasks[0]) - yOf(t);
    // The shield's top is a slope, so the resting height depends on where the player stands; 32 to
    // 40 px above the soldier counts as on it. Requiring 20 of the 28 frames leaves time for the
    // fall.
    onShield += h >= 32 && h <= 40;
  }
  EXPECT_EQ(inCover, 28) << "the player above keeps him in cover";
  EXPECT_GE(onShield, 20) << "the player came to rest on the shield";
  // Allows up to 10 frames for leaving cover, so the test does not rest on the exact frame after
  // the 28.
  for (int f = 0; f < 10 && t->anime.number == 18; ++f) hitFrames(1);
  EXPECT_EQ(t->anime.number, 26u) << "the gun raised in cover";
  EXPECT_EQ(t->geoSlot, 255) << "the solid is let go";
  hitFrames(12);
  EXPECT_LT(yOf(&Player_Tasks[0]) - yOf(t), 32) << "the player has dropped";
  // The player's record is not made anew like a spawned task, so the falling step is taken out
  // again by hand.
  Player_Tasks[0].step = world_test::noStep;
}

// Needs no player above: a posted soldier raises his gun by his own timer. In 260 frames he goes
// into cover, fires, and is back in cover with the gun raised again, which gives at least two
// separate hand tasks.
TEST_F(ShieldTest, APostedHighSoldierFiresUpFromCoverWithANewHandEachReturn) {
  playerAt(0, 40, kGround);  // nowhere near the columns
  TASK* t = soldierOf(Tk65_Post_High_Task, 0x2d, 250);
  frame();
  std::set<TaskRef> hands, shots;
  std::vector<uint32_t> seen;
  for (int f = 0; f < 260; ++f) {
    hitFrames(1);
    if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
    // The hand is looked up every frame, so one that outlived the cover animation by a single
    // frame would fail here.
    for (TASK* h : live("Hand_Task")) {
      hands.insert(Task_ref(h));
      EXPECT_EQ(t->anime.number, 18u) << "a hand only while in cover";
      EXPECT_EQ(h->parent, t);
    }
    for (TASK* g : live("Gun_U_Task")) {
      shots.insert(Task_ref(g));
      EXPECT_EQ(g->posLink->vx, 0);
      EXPECT_GT(g->posLink->vy, 0);
    }
  }
  ASSERT_GE(seen.size(), 7u);
  EXPECT_EQ(std::vector<uint32_t>(seen.begin(), seen.begin() + 7), (std::vector<uint32_t>{14, 18, 26, 28, 30, 18, 26}));
  EXPECT_GE(hands.size(), 2u);
  EXPECT_GE(shots.size(), 3u) << "a burst upwards with no player above";
}

// A light hit is strength 1 and an explosion strength 12. Three of the rows flinch and go back to
// cover, animation 18; the posted soldier hit by the explosion lowers the shield through 22 and
// stands in 1.
TEST_F(ShieldTest, HitsInCoverFlinchThereExceptAPostedSoldiersExplosion) {
  struct Case {
    TaskFn fn;
    uint16_t id;
    uint8_t strength;
    uint32_t shown;  // the animation the hit leads to
    uint32_t after;  // and the one after it
  };
  const Case cases[] = {
      {Tk65_Crouch_Task, 0x2b, 1, 43, 18},
      {Tk65_Crouch_Task, 0x2b, 12, 40, 18},
      {Tk65_Post_High_Task, 0x2d, 1, 43, 18},
      {Tk65_Post_High_Task, 0x2d, 12, 22, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " strength " + std::to_string(c.strength));
    playerAt(0, 200, 120);  // above the roaming soldier
    TASK* t = soldierOf(c.fn, c.id, 200);
    frame();
    shows(t, 20, 18);
    ASSERT_EQ(t->anime.number, 18u);
    sw(t)->attack_timer = 1000;
    // Sets the hit directly in place of an attacker. One frame lets the soldier take it, the next
    // shows the animation it leads to, and by then the shield's solid must be released.
    t->hitStrength = c.strength;
    frame();
    frame();
    EXPECT_EQ(t->anime.number, c.shown);
    EXPECT_EQ(t->geoSlot, 255);
    const std::vector<uint32_t> seen = shows(t, 20, c.after);
    EXPECT_EQ(seen.back(), c.after);
    Task_kill_children(&Object_Parent);
  }
}

// Water hook that reports water for whichever task it is asked about, so a shot in flight meets it
// wherever it is.
uint8_t inWater(TASK*) { return 255; }

// The shot flying left starts 40 px from the wall and the downward one 8 px above the floor. Both
// have to turn into a spark on contact, except in water, where the task ends with no spark.
TEST_F(ShieldTest, GunShotsFlyAtTheLevelSpeedAndSparkOnWallsButVanishInWater) {
  struct Case {
    TaskFn fn;
    const char* name;
    bool water;
    uint32_t spark;  // 0: vanishes
  };
  const Case cases[] = {
      {tk65::Gun_D_Task, "Gun_D_Task", false, 51},
      {tk65::Gun_D_Task, "Gun_D_Task", true, 0},
      {tk65::Gun_Task, "Gun_Task", false, 52},
  };
  // A wall from x 144 to 160.
  setLayer(0, art({row(18, 19).c_str(), row(18, 19).c_str(), kFloor}), 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.water ? " in water" : ""));
    gSoldierWater.Water_blast_0 = c.water ? inWater : nullptr;
    TASK* g = Task_make(&Object_Parent, c.fn, 0, c.name);
    Pos_init(g->posLink, &Map_frame, 200, 16);
    frame();
    // The table holds speeds in 1/256 px per frame: 512 becomes 2 px per frame.
    const int32_t s = Px(Level_value(g, kTk65ShotSpeedLevel)) / 256;
    if (c.fn == tk65::Gun_D_Task) {
      EXPECT_EQ(g->posLink->vy, -s);
    } else {
      EXPECT_EQ(g->posLink->vx, -s) << "unmirrored: toward smaller x";
    }
    const TaskRef ref = Task_ref(g);
    // Bank 22 is the flying shot's, so the loop ends on the change to the spark's bank or when the
    // task is gone. The reference is tested first so that the record of an ended task is not read.
    for (int f = 0; f < 40 && Task_from(ref) && g->bankNumber == 22; ++f) frame();
    if (!c.spark) {
      EXPECT_EQ(Task_from(ref), nullptr);
      continue;
    }
    ASSERT_NE(Task_from(ref), nullptr);
    EXPECT_EQ(g->bankNumber, 24);
    EXPECT_EQ(g->anime.number, c.spark);
    // The sparks' scripts last 12 units, six frames, so ten are enough to see them end.
    hitFrames(10);
    EXPECT_EQ(Task_from(ref), nullptr) << "the spark ends with its animation";
  }
}

// Reads every table at each difficulty from 0 to 7, for each of the eight columns and for two
// players and one, and compares with the rows written out here.
TEST_F(ShieldTest, TheLevelTablesHoldTheSoldiersValues) {
  TASK* t = Task_make(&Object_Parent, world_test::noStep, 0, "probe");
  struct Row {
    uint16_t key;
    std::vector<uint16_t> one, two;
  };
  struct Table {
    uint32_t id;
    std::vector<Row> rows;
  };
  // Makes a row with key 0 whose values are the same for one player and for two.
  auto same = [](std::vector<uint16_t> v) { return Row{0, v, v}; };
  const Table tables[] = {
      {kTk65BurstLevel,
       {same({1, 2, 3, 3, 2, 2, 2, 2}), Row{2, {3, 3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3, 3}},
        Row{6, {3, 2, 3, 3, 2, 2, 2, 2}, {3, 2, 3, 3, 2, 2, 2, 2}}}},
      {kTk65WaitLevel,
       {{0, {85, 45, 45, 85, 45, 45, 45, 45}, {80, 45, 45, 80, 45, 45, 45, 45}},
        {2, {75, 45, 45, 75, 45, 45, 45, 45}, {70, 45, 45, 70, 45, 45, 45, 45}},
        {4, {65, 45, 45, 65, 45, 45, 45, 45}, {60, 45, 45, 60, 45, 45, 45, 45}},
        {6, {60, 35, 45, 60, 35, 45, 45, 45}, {60, 35, 45, 60, 35, 45, 45, 45}}}},
      {kTk65AimLevel, {same({10, 10, 10, 10, 10, 10, 10, 10})}},
      {kTk65RestLevel,
       {{0, {85, 60, 180, 180, 60, 60, 60, 60}, {80, 50, 180, 180, 50, 50, 50, 50}},
        {2, {75, 45, 180, 180, 45, 45, 45, 45}, {70, 40, 180, 180, 40, 40, 40, 40}},
        {4, {65, 40, 180, 180, 40, 40, 40, 40}, {60, 40, 180, 180, 40, 40, 40, 40}},
        {6, {55, 30, 180, 180, 30, 30, 30, 30}, {30, 15, 180, 180, 15, 15, 15, 15}}}},
      {kTk65ShieldHpLevel,
       {{0, {100, 200, 200, 300, 200, 200, 200, 200}, {200, 300, 300, 400, 300, 300, 300, 300}},
        {2, {150, 250, 250, 350, 250, 250, 250, 250}, {250, 350, 350, 450, 350, 350, 350, 350}},
        {4, {200, 300, 300, 400, 300, 300, 300, 300}, {300, 400, 400, 500, 400, 400, 400, 400}},
        {6, {250, 350, 350, 450, 350, 350, 350, 350}, {350, 450, 450, 550, 450, 450, 450, 450}}}},
      {kTk65ShotSpeedLevel,
       {{0, {512, 512, 512, 512, 512, 512, 512, 512}, {640, 640, 640, 640, 640, 640, 640, 640}},
        {2, {768, 768, 768, 768, 768, 768, 768, 768}, {896, 896, 896, 896, 896, 896, 896, 896}},
        {4, {896, 896, 896, 896, 896, 896, 896, 896}, {896, 1408, 896, 896, 896, 896, 896, 896}},
        {6, {1280, 1280, 1280, 1280, 1280, 1280, 1280, 1280}, {1408, 1408, 1408, 1408, 1408, 1408, 1408, 1408}}}},
  };
  // The value groups of the two mode-2 tables, and each row's group numbers.
  const std::vector<std::set<uint16_t>> walkGroups = {{512},      {512},      {544},      {384},
                                                      {512, 576}, {640, 704}, {704, 768}, {1024}};
  const std::vector<std::set<uint16_t>> rangeGroups = {
      {160}, {160}, {160}, {160}, {80, 88, 96, 104}, {120, 128, 136, 144}, {160, 168, 176, 184}, {160, 168, 176, 184}};
  // These rows hold group numbers and not values. The value itself is drawn at random from the
  // group: at difficulty 6 in column 0 the walk speed comes from group 5, 640 or 704, with one
  // player and from group 6, 704 or 768, with two.
  const Table grouped[] = {
      {kTk65WalkSpeedLevel,
       {same({4, 5, 3, 2, 7, 7, 7, 7}), Row{6, {5, 6, 3, 2, 7, 7, 7, 7}, {6, 7, 3, 2, 7, 7, 7, 7}}}},
      {kTk65RangeLevel,
       {same({4, 4, 0, 0, 4, 4, 4, 4}), Row{2, {5, 5, 1, 1, 5, 5, 5, 5}, {5, 5, 1, 1, 5, 5, 5, 5}},
        Row{4, {6, 6, 2, 2, 6, 6, 6, 6}, {6, 6, 2, 2, 6, 6, 6, 6}},
        Row{6, {7, 7, 3, 3, 7, 7, 7, 7}, {7, 7, 3, 3, 7, 7, 7, 7}}}},
  };
  // The row of the highest key not above the difficulty.
  auto rowOf = [](const Table& table, int d) -> const Row& {
    // The rows must be in rising order of key and start with key 0, since the last one that fits
    // wins. Difficulty 5 in a table with keys 0, 2, 4 and 6 gives the row of 4.
    const Row* r = &table.rows[0];
    for (const Row& row : table.rows)
      if (row.key <= d) r = &row;
    return *r;
  };
  // A fixed seed makes the draws below the same on every run.
  Rand_init(5);
  // Two players come first because the second one's task is ended on the way and not brought back.
  for (int players = 2; players >= 1; --players) {
    if (players == 1) Task_static_kill(&Player_Tasks[1]);
    for (int d = 0; d < 8; ++d) {
      difficulty(d);
      for (int c = 0; c < 8; ++c) {
        t->levelColumn = static_cast<uint8_t>(c);
        for (const Table& table : tables) {
          const Row& r = rowOf(table, d);
          EXPECT_EQ(Level_value(t, table.id), (players == 2 ? r.two : r.one)[static_cast<size_t>(c)])
              << "table " << table.id << " difficulty " << d << " column " << c << " players " << players;
        }
        for (const Table& table : grouped) {
          const Row& r = rowOf(table, d);
          const uint16_t group = (players == 2 ? r.two : r.one)[static_cast<size_t>(c)];
          const std::set<uint16_t>& want = (table.id == kTk65WalkSpeedLevel ? walkGroups : rangeGroups)[group];
          std::set<uint16_t> drawn;
          // The largest groups have four values, so 64 draws are ample to meet each of them.
          // Comparing whole sets catches a missing value as well as a foreign one.
          for (int k = 0; k < 64; ++k) drawn.insert(Level_value(t, table.id));
          EXPECT_EQ(drawn, want) << "table " << table.id << " difficulty " << d << " column " << c;
        }
      }
    }
  }
}

// Checks the links by which the rest of the game reaches this soldier: the ids, the debug spawn
// row with its parameters up to the end mark, and the animation routines. Rows 79 to 92 are the
// ones the bank's scripts call, so a new call there needs its row in this range.
TEST_F(ShieldTest, TheFiveIdsTheDebugRowAndTheRoutinesAreRegistered) {
  const std::pair<uint16_t, TaskFn> ids[] = {{0x2a, Tk65_Task},
                                             {0x2b, Tk65_Crouch_Task},
                                             {0x2c, Tk65_Post_Task},
                                             {0x2d, Tk65_Post_High_Task},
                                             {0x2e, Tk65_Post_Crouch_Task}};
  for (const auto& [id, fn] : ids) EXPECT_EQ(Enemy_task_of(id), fn) << id;
  EXPECT_EQ(Debug_enemy_task(31), Tk65_Task);
  const int16_t* p = Debug_Enemy_List[31].params;
  EXPECT_EQ(std::vector<int16_t>(p, p + 5), (std::vector<int16_t>{2, 1, 3, 0, kDebugParamEnd}));
  for (uint32_t row = 79; row <= 92; ++row) EXPECT_TRUE(Anim_call_built(row)) << row;
}

// A long mixed run to find leaks. After the last soldier has left, the free task count must be
// what it was at the start, and the ride and solid tables must be empty.
TEST_F(ShieldTest, ThreeThousandSeededFramesOfShieldSoldiersUnderFireEndWithNothingLeft) {
  Rand_init(11);
  // Taken before the attacker is made, so the attacker has to be killed before the final
  // comparison.
  const uint16_t before = Task_free_count;
  // A narrow strike every eighth frame, by turns plain and explosive.
  TASK* s = strike(0, kGround, {-4, 0, 8, 48}, 40);
  gPeriod = 8;
  const TaskFn kinds[5] = {Tk65_Task, Tk65_Crouch_Task, Tk65_Post_Task, Tk65_Post_High_Task, Tk65_Post_Crouch_Task};
  int spawned = 0;
  std::set<TaskRef> fled, shots;
  for (int f = 0; f < 3000; ++f) {
    // Player 1 sweeps from x 60 to 259 and spends 150 frames on the ground, then 150 at y 70, so
    // that cover states meet players both level and above. Player 2 stays on the ground.
    playerAt(0, static_cast<int16_t>(60 + f % 200), f % 300 < 150 ? kGround : 70);
    playerAt(1, static_cast<int16_t>(260 - f % 120), kGround);
    // The strike moves 3 px a frame from x 40 to just under 280 and then starts over, which takes
    // it across the places the soldiers fight in.
    Pos_init(s->posLink, &Map_frame, static_cast<int16_t>(40 + (f * 3) % 240), kGround);
    gAttack.damageType = f % 16 < 8 ? 1 : 9;
    // Spawns 24 soldiers, at frames 0 to 2300, from alternate sides. The remainders of k mix the
    // kinds, the ram word, the stop point and the item; k 4, for instance, is a
    // Tk65_Post_Crouch_Task from x 290 with the ram bit, stop point 160 and item 4. The last 600
    // frames add none, so those left can play out.
    if (f < 2400 && f % 100 == 0) {
      const int k = f / 100;
      TASK* t = soldierOf(kinds[k % 5], static_cast<uint16_t>(0x2a + k % 5), static_cast<int16_t>(k % 2 ? 30 : 290),
                          {static_cast<int16_t>(k % 3), static_cast<int16_t>(k % 4 ? 0 : 160),
                           static_cast<int16_t>(k % 3 == 1 ? 4 : 0), 60});
      t->levelColumn = static_cast<uint8_t>(k % 8);
      ++spawned;
    }
    hitFrames(1);
    // A soldier is counted as fled or dead by his change to the common id and bank, which the
    // shield loss and the death without an item both make.
    for (TASK* e : live("soldier"))
      if (e->objectId == kSoldierEnemyId && e->bankNumber == kSoldierBank) fled.insert(Task_ref(e));
    for (const char* name : {"Gun_Task", "Gun_U_Task", "Gun_D_Task"})
      for (TASK* g : live(name)) shots.insert(Task_ref(g));
  }
  Task_kill(s);
  // Soldiers and shots may still be alive after the run, so the view is moved away to let them end
  // before anything is counted.
  viewLeaves(200);
  EXPECT_EQ(spawned, 24);
  EXPECT_GE(fled.size(), 6u) << "soldiers that lost their shields or died";
  EXPECT_GE(shots.size(), 100u);
  EXPECT_EQ(Task_free_count, before);
  for (const RIDE_SLOT& r : Ride_Table) EXPECT_EQ(Task_from(r.owner), nullptr);
  for (const GEO_OBJ& g : Geo_Obj_Table) EXPECT_EQ(g.map, nullptr);
}

}  // namespace
}  // namespace tk01_test
