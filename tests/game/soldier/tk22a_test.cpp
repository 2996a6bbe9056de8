// The missile cart: set-up by id and spawn side, the stop point's reversal
// against a ready countdown, braking, the parked cart, salvos and the
// missile's homing, the wrecks, the driver's bail-out and fling, the plate
// shot away, carts made without a driver or plate, and an out-of-range
// driver kind.
#include "game/soldier/tk22a.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/soldier/soldier_trace.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/map_cell.h"
#include "game/world/ride.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

// Puts carts with their drivers, plates and missiles on a floor at y 8 and checks them frame by
// frame. A test spawns a cart with cart() and usually runs its set-up frame through started(),
// which also writes the fire countdown, so the test decides when the cannon rises. Drivers,
// missiles and items are tasks of their own, found by name and cleared between cases. Damage is
// mostly written straight into a cart's fields; only the strike test and the long seeded run call
// Hit_frame(). That last run also checks that task records, ride slots and terrain slots are all
// given back.
constexpr int16_t kGround = 8;

class CartTest : public Tk01Test {
 protected:
  // The banks, hit rows and scripts are filled in here because the constructor runs before
  // SetUp(), where the base fixture is set up.
  CartTest() {
    extraBanks_[kCartBank] = cartBank82();
    extraHitRows_ = {cartHitRow()};
    // The cart's row follows the soldier rows, so its index is their count: after rows 0 to 9 it
    // would be row 10. A row put in front of it in extraHitRows_ would shift that index.
    extraHitSets_[kCartBank] = {static_cast<int>(soldierHitRows().size())};
    auto driver = cartDriverScripts();
    // Bank 25's scripts go into the fixture's main set, replacing entries with the same number,
    // while bank 24's go into the map kept per bank.
    for (const auto& [n, text] : driver[25]) scripts_[n] = text;
    for (const auto& [n, text] : driver[24]) otherScripts_[24][n] = text;
  }
  void SetUp() override {
    Tk01Test::SetUp();
    Hit_reset();
    Tk22a_reset_notes();
  }
  // Word 0 parks the cart, word 1 picks palette B, word 2 is the driver kind and word 3 the item
  // it drops, with 0 for none. It spawns 40 px above the floor and is on it after the set-up
  // frame.
  static TASK* cart(TaskFn fn, uint16_t id, int16_t x, std::initializer_list<int16_t> words = {0, 0, 0, 0, 0}) {
    TASK* t = spawn(fn, x, kGround + 40, words);
    t->objectId = static_cast<int16_t>(id);
    return t;
  }
  static TK22A_WORK* cw(TASK* t) { return Task_work<TK22A_WORK>(t); }
  static std::vector<TASK*> live(const char* name) {
    std::vector<TASK*> out;
    for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next)
      if (e->step != Task_idle && e->name && std::string(e->name) == name) out.push_back(e);
    return out;
  }
  static int16_t sx(const TASK* t) { return Int16of(t->posLink->absX); }
  static int logCount(const std::string& text) {
    int n = 0;
    for (const std::string& l : kz6test::logLines()) n += l.find(text) != std::string::npos;
    return n;
  }
  // Runs the set-up frame with the countdown held off.
  static void started(TASK* t, int16_t countdown = 1000) {
    frame();
    // Written after the set-up frame, so that set-up cannot replace it. The default of 1000
    // outlasts the tests that use it; 1 makes the cannon ready in the next frame.
    cw(t)->fireCount = countdown;
  }
  // Gives null both for a link whose task has ended and for one whose record is idle, so callers
  // need one check only.
  static TASK* linkedTask(TaskRef r) {
    TASK* t = Task_from(r);
    return t && t->step != Task_idle ? t : nullptr;
  }
};

TEST_F(CartTest, EachIdSetsItsWreckAndPlateAndTheSpawnSideSetsFacingAndStopPoint) {
  struct Case {
    TaskFn fn;
    uint16_t id;
    uint8_t flags;
  };
  const Case cases[] = {
      {Tk22A_Task, 0x4b, kCartWreckStays},
      {Tk22B_Task, 0x4c, kCartWreckStays | kCartWreckHigh},
      {Tk22C_Task, 0x4d, 0},
      {Tk22D_Task, 0x4e, kCartWreckStays | kCartNoShield},
      {Tk22E_Task, 0x4f, kCartWreckStays | kCartWreckHigh | kCartNoShield},
      {Tk22F_Task, 0x50, kCartNoShield},
  };
  for (const Case& c : cases) {
    // The two sides meet between these values: 120 faces and drives toward larger x, 121 toward
    // smaller x.
    for (const int16_t x : {120, 121}) {
      SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(x));
      TASK* t = cart(c.fn, c.id, x, {1, 1, 1, 0, 0});
      frame();
      const TK22A_WORK* w = cw(t);
      // The mask keeps the three flags that the id decides apart from those that come from the
      // spawn words, which are checked next.
      EXPECT_EQ(w->flags & 0x07, c.flags);
      EXPECT_TRUE(w->flags & kCartParked);
      EXPECT_TRUE(w->flags & kCartPaletteB);
      EXPECT_EQ(w->driverKind, 1);
      EXPECT_EQ(Int16of(t->posLink->absY), kGround) << "dropped onto the floor";
      const bool right = x == 120;
      EXPECT_EQ(static_cast<bool>(t->drawFlags & kMirrored), right);
      EXPECT_EQ(static_cast<bool>(w->flags & kCartDriveRight), right);
      EXPECT_EQ(w->stopX, right ? 96 : 224);
      EXPECT_EQ(t->hitPoints, 100);
      EXPECT_NE(t->rideSlot, kRideNone);
      EXPECT_NE(linkedTask(w->driver), nullptr);
      EXPECT_EQ(linkedTask(w->shield) != nullptr, !(c.flags & kCartNoShield));
      Task_kill(t);
      // Drivers are cleared by name as well, so none is left over for the next case.
      for (TASK* d : live("Tk22a_Hei_Task")) Task_kill(d);
    }
  }
}

TEST_F(CartTest, AtTheStopPointItReversesUnlessTheCountdownIsReadyInTheSameFrame) {
  struct Case {
    int16_t countdown;
    bool reversed;
  };
  for (const Case c : {Case{1000, true}, Case{1, false}}) {
    SCOPED_TRACE(c.countdown);
    TASK* t = cart(Tk22A_Task, 0x4b, 121);
    started(t, c.countdown);
    EXPECT_FALSE(cw(t)->flags & kCartDriveRight);
    // The cart drives toward smaller x from 121 and its stop point is 224, so it is already past
    // it in its first drive frame. With a countdown of 1 the cannon gets ready in that same frame,
    // and the direction stays as it was.
    frame();  // at most 224 at once: the stop point's exit
    EXPECT_EQ(static_cast<bool>(cw(t)->flags & kCartDriveRight), c.reversed);
    EXPECT_NE(cw(t)->brakeStep, 0) << "it brakes either way";
    Task_kill(t);
  }
}

TEST_F(CartTest, ItBrakesToAStopInSixteenFramesAtHalfWheelSpeed) {
  TASK* t = cart(Tk22A_Task, 0x4b, 121);
  started(t);
  frame();
  // 3 px is 0x30000 and a sixteenth of it is 0x3000. The step is positive because the cart moves
  // toward smaller x.
  ASSERT_EQ(cw(t)->brakeStep, 0x3000) << "a sixteenth of the 3 px speed toward smaller x, against it";
  // Starts at 1 for the drive frame above, which already set the brake; sixteen more make the 17
  // expected below.
  int frames = 1;
  while (t->groundSpeed != 0 && frames < 40) {
    // 256 is the normal animation speed, so 128 is half.
    EXPECT_EQ(t->anime.speed, 128);
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, 17) << "sixteen braking frames after the drive frame";
  EXPECT_EQ(t->anime.number, 17u) << "the stop animation";
  EXPECT_EQ(cw(t)->brakeStep, 0);
}

TEST_F(CartTest, ItsNextDriveRunsTheNewWayAndBrakesAtTheFarStopPoint) {
  TASK* t = cart(Tk22A_Task, 0x4b, 121);
  started(t);
  const std::vector<uint32_t> seen = anims(t, 60);
  EXPECT_TRUE(has(seen, 17) && has(seen, 3) && has(seen, 21));
  EXPECT_EQ(t->anime.number, 13u) << "reversing: driving toward larger x while facing smaller x";
  EXPECT_TRUE(cw(t)->flags & kCartDriveRight);
  int16_t x = sx(t);
  // A brake step of 0 means the cart is still driving, so the loop ends in the frame that reaches
  // the stop point.
  for (int f = 0; f < 60 && cw(t)->brakeStep == 0; ++f) {
    frame();
    EXPECT_GE(sx(t), x);
    x = sx(t);
  }
  EXPECT_GE(x, 224);
  // At 3 px a frame the cart can pass the stop point by no more than part of one step, so it is
  // caught at 224 to 226.
  EXPECT_LT(x, 224 + 4);
  EXPECT_FALSE(cw(t)->flags & kCartDriveRight) << "reversed again at 224";
}

TEST_F(CartTest, AParkedCartNeverDrivesButFiresWhenReadyInsideTheView) {
  struct Case {
    int16_t x;
    bool fires;
  };
  // The countdown of 5 runs out well within the 40 frames in both cases; at x 300 the position
  // alone keeps the cannon down.
  for (const Case c : {Case{160, true}, Case{300, false}}) {
    SCOPED_TRACE(c.x);
    TASK* t = cart(Tk22A_Task, 0x4b, c.x, {1, 0, 0, 0, 0});
    started(t, 5);
    const std::vector<uint32_t> seen = anims(t, 40);
    EXPECT_EQ(sx(t), c.x);
    EXPECT_FALSE(has(seen, 8) || has(seen, 13)) << "no drive";
    EXPECT_EQ(has(seen, 34), c.fires) << "the cannon rises";
    Task_kill(t);
  }
}

TEST_F(CartTest, ASalvoFiresTheColumnsShotsThenLowersTheCannon) {
  struct Case {
    uint8_t column;
    size_t missiles;
  };
  playerAt(0, 40, kGround);
  for (const Case c : {Case{0, 1}, Case{1, 3}}) {
    SCOPED_TRACE(static_cast<int>(c.column));
    for (TASK* m : live("Missile_Task")) Task_kill(m);
    TASK* t = cart(Tk22A_Task, 0x4b, 200, {1, 0, 0, 0, 0});
    // Set before the set-up frame, so the cart has its column from its first step on.
    t->levelColumn = c.column;
    started(t, 1);
    // References are collected over the whole salvo, so a missile seen in many frames counts once
    // and one that has already ended still counts.
    std::set<TaskRef> made;
    std::vector<uint32_t> seen;
    for (int f = 0; f < 200 && !has(seen, 41); ++f) {
      frame();
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
      for (TASK* m : live("Missile_Task")) {
        made.insert(Task_ref(m));
        EXPECT_EQ(m->objectId, kMissileEnemyId);
        EXPECT_EQ(m->levelColumn, c.column) << "the maker's column";
      }
    }
    EXPECT_EQ(made.size(), c.missiles);
    EXPECT_EQ(seen, (std::vector<uint32_t>{34, 44, 41})) << "raised, fired, lowered";
    EXPECT_EQ(cw(t)->shotsLeft, 0);
    Task_kill(t);
  }
}

TEST_F(CartTest, AMissileTurnsOneStepPerIntervalWithoutWrapping) {
  struct Case {
    uint8_t direction, target, next;
  };
  // Directions are 0 to 31 and are compared as plain numbers: 31 toward 0 goes down to 30 instead
  // of stepping across the end, and 0 toward 31 goes up to 1. An equal target leaves the direction
  // alone.
  for (const Case c : {Case{31, 0, 30}, Case{0, 31, 1}, Case{4, 1, 3}, Case{12, 12, 12}})
    EXPECT_EQ(Missile_turn(c.direction, c.target), c.next) << int{c.direction} << " toward " << int{c.target};

  // Facing right it sets off up and right at 2 px a frame (key 0, column 0:
  // 200 of 256ths percent), and after 26 frames homes on the player level to
  // its right, whose target number is 1, one step each third frame.
  playerAt(0, 900, 120);
  TASK* m = Task_make(&Object_Parent, Missile_Task, 0, "Missile_Task");
  Pos_init(m->posLink, &Map_frame, 40, 60);
  m->drawFlags |= kMirrored;
  frame();
  const MISSILE_WORK* mw = Task_work<MISSILE_WORK>(m);
  EXPECT_EQ(mw->direction, 4);
  EXPECT_FALSE(m->drawFlags & kMirrored);
  // 2 px a frame at 45 degrees is about 1.414 on each axis, or 0x16A09, just above this limit.
  EXPECT_GT(m->posLink->vx, 0x16000);
  EXPECT_EQ(m->posLink->vx, m->posLink->vy);
  std::vector<int> turnedAt;
  uint8_t d = mw->direction;
  for (int f = 1; f <= 45; ++f) {
    frame();
    if (mw->direction != d) turnedAt.push_back(f);
    d = mw->direction;
  }
  // Three turns take it from 4 through 3 and 2 to 1. The loop runs on to 45, which shows that it
  // stops turning once the target number is reached.
  EXPECT_EQ(turnedAt, (std::vector<int>{28, 31, 34}));
  EXPECT_EQ(mw->direction, 1);
  // The target leaves play below it: the missile flies on as it was.
  Pos_init(Player_Tasks[0].posLink, &Map_frame, 300, -200);
  Players_in_play_mask = 0;
  // Six frames would be enough for two turns if the missile were still homing.
  for (int f = 0; f < 6; ++f) frame();
  EXPECT_EQ(mw->direction, 1);
  Players_in_play_mask = 1;
  // At one step each third frame, six frames give two steps: from 1 to 2 and then to 3.
  for (int f = 0; f < 6; ++f) frame();
  // Back in play below and to the right (target number 27), it turns the
  // long way, up through 2.
  EXPECT_EQ(mw->direction, 3);
}

TEST_F(CartTest, AHitRecoilsAnIdleCartButNotOneRaisingItsCannon) {
  struct Case {
    int16_t countdown;  // 1: the cannon rises at once
    uint8_t strength;   // the last hit's kind
    uint32_t shown;     // the animation the next frame shows
  };
  // The kind of hit picks the recoil: strength 1 shows 51 and strength 12 shows 55. With the
  // countdown at 1 the cannon is already rising when the hit comes, so 34 stays.
  for (const Case c : {Case{1000, 1, 51}, Case{1000, 12, 55}, Case{1, 1, 34}}) {
    SCOPED_TRACE(std::to_string(c.countdown) + " " + std::to_string(c.strength));
    TASK* t = cart(Tk22A_Task, 0x4b, 160, {1, 0, 0, 0, 0});
    started(t, c.countdown);
    // This frame lets the cart settle into idle, or begin raising its cannon, before the hit is
    // written.
    frame();
    t->hitStrength = c.strength;
    frame();
    EXPECT_EQ(t->anime.number, c.shown);
    if (c.shown != 34) {
      const std::vector<uint32_t> seen = anims(t, 14);
      EXPECT_EQ(seen.back(), 3u) << "after the recoil a parked cart's pause goes back to idle";
    }
    Task_kill(t);
  }
}

TEST_F(CartTest, DestroyedCartsExplodeOrLeaveAWreckUntilOffScreen) {
  struct Case {
    TaskFn fn;
    uint16_t id;
    bool wreck;
    uint16_t cellBits;
  };
  const Case cases[] = {
      {Tk22A_Task, 0x4b, true, 0}, {Tk22B_Task, 0x4c, true, 0x8000}, {Tk22C_Task, 0x4d, false, 0},
      {Tk22D_Task, 0x4e, true, 0}, {Tk22E_Task, 0x4f, true, 0x8000}, {Tk22F_Task, 0x50, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TASK* t = cart(c.fn, c.id, 160, {1, 0, 0, 0, 0});
    started(t);
    const TaskRef ref = Task_ref(t);
    t->drawFlags2 |= kKilled;
    frame();
    frame();
    EXPECT_EQ(t->rideSlot, kRideNone) << "out of the ride table as the animation starts";
    EXPECT_EQ(t->hitDef, nullptr);
    for (int f = 0; f < 70 && Task_from(ref); ++f) frame();
    // After 72 frames a cart that explodes must be gone, while one that leaves a wreck still holds
    // its record.
    ASSERT_EQ(Task_from(ref) != nullptr, c.wreck);
    if (!c.wreck) {
      EXPECT_FALSE(live("EFECT_BOMB5X7").empty());
      // The cart's task has ended, so its pointer must not be read by the wreck checks below.
      continue;
    }
    ASSERT_NE(t->geoSlot, 255);
    EXPECT_EQ(Geo_Obj_Table[t->geoSlot].map->highBits, c.cellBits);
    EXPECT_EQ(Geo_Obj_Table[t->geoSlot].map->width, 8);
    // The mound's top: solid over the middle, sloped at its shoulders, open
    // at the ends.
    const GEO_OBJ* g = &Geo_Obj_Table[t->geoSlot];
    // The low byte is compared alone, because the high wrecks also carry 0x8000 in their cells;
    // the same numbers then serve both sorts.
    EXPECT_EQ(Geo_cell_get(g, 0, 20) & 0xFF, 92);
    EXPECT_EQ(Geo_cell_get(g, -12, 20) & 0xFF, 60);
    EXPECT_EQ(Geo_cell_get(g, -28, 20) & 0xFF, 88);
    EXPECT_EQ(Geo_cell_get(g, -28, 4) & 0xFF, 60);
    // Moving the view 400 px leaves the wreck at x 160 far outside it.
    Camera_x = Px(400);
    frame();
    EXPECT_EQ(Task_from(ref), nullptr) << "the wreck ends off screen";
    // The camera is global, and the next case spawns its cart at x 160 again, which has to be in
    // view.
    Camera_x = 0;
  }
}

TEST_F(CartTest, ADestroyedCartDropsItsItemBehindItOnlyWhenItCarriesOne) {
  struct Case {
    int16_t kind, x;
    size_t items;
    int16_t itemX;
  };
  // Behind depends on the facing: the cart at 160 faces smaller x, so its item lies at 176, and
  // the one at 100 faces larger x, so its item lies at 84.
  for (const Case c : {Case{0, 160, 0, 0}, Case{4, 160, 1, 176}, Case{4, 100, 1, 84}}) {
    SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.x));
    for (TASK* i : live("Item_Task")) Task_kill(i);
    TASK* t = cart(Tk22A_Task, 0x4b, c.x, {1, 0, 0, c.kind, 77});
    started(t);
    t->drawFlags2 |= kKilled;
    t->hitStrength = 1;
    std::vector<TASK*> items;
    // The item may take some frames to appear. For kind 0 the loop runs all 20 frames, which shows
    // that none comes late.
    for (int f = 0; f < 20 && items.empty(); ++f) {
      frame();
      items = live("Item_Task");
    }
    ASSERT_EQ(items.size(), c.items);
    if (c.items) {
      EXPECT_EQ(Int16of(items[0]->posLink->absX), c.itemX) << "16 px behind the cart";
      EXPECT_EQ(Int16of(items[0]->posLink->absY), kGround + 32);
      // The item hangs under the root and not under the cart, so it is not one of the cart's
      // children.
      EXPECT_EQ(items[0]->parent, &Object_Parent);
    }
    Task_kill(t);
    for (TASK* d : live("Tk22a_Hei_Task")) Task_kill(d);
  }
}

TEST_F(CartTest, TheDriverIsFlungByExplosivesAndBailsOutAsASoldierOtherwise) {
  struct Case {
    int16_t kind;
    uint8_t strength;  // the last hit's kind
    const char* becomes;
  };
  const Case cases[] = {
      {0, 12, "Hei_chg_hongkong"}, {0, 1, "Tk01_flee_run"}, {1, 1, "Tk01_fall"},  // a rider start in the air
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.becomes);
    // A driver keeps this task name after he has become a soldier, so those who left earlier carts
    // are found and killed here too.
    for (TASK* d : live("Tk22a_Hei_Task")) Task_kill(d);
    TASK* t = cart(Tk22A_Task, 0x4b, 160, {1, 0, c.kind, 0, 0});
    started(t);
    frame();
    std::vector<TASK*> drivers = live("Tk22a_Hei_Task");
    ASSERT_EQ(drivers.size(), 1u);
    TASK* d = drivers[0];
    EXPECT_EQ(Int16of(d->posLink->absY), kGround + 24);
    t->drawFlags2 |= kKilled;
    t->hitStrength = c.strength;
    frame();
    frame();
    const bool flung = c.strength == 12;
    if (!flung) {
      // The driver carries the cart's enemy id while he rides and the soldier's id once he is off,
      // so the id shows when the change happens.
      EXPECT_EQ(d->objectId, 0x4b) << "still on the cart during its animation";
      // A flung driver has changed by the second frame; one who bails out gets up to 12 more.
      for (int f = 0; f < 12 && d->objectId != kSoldierEnemyId; ++f) frame();
    }
    ASSERT_EQ(d->objectId, kSoldierEnemyId);
    EXPECT_EQ(d->kindClass, 1);
    EXPECT_EQ(d->bankNumber, kSoldierBank);
    EXPECT_NE(Soldier_trace_lines().find(std::string(" C ") + c.becomes), std::string::npos) << Soldier_trace_lines();
    if (!flung && c.kind == 0) {
      // The cart at x 160 faces smaller x, so mirrored, toward larger x, is the opposite way.
      EXPECT_TRUE(d->drawFlags & kMirrored) << "turned away from the cart's facing";
    }
    Task_kill(t);
  }
}

TEST_F(CartTest, APlateShotAwayClearsTheLinkAndTheCartRecoils) {
  TASK* t = cart(Tk22A_Task, 0x4b, 160, {1, 0, 0, 0, 0});
  started(t);
  frame();
  TASK* shield = linkedTask(cw(t)->shield);
  ASSERT_NE(shield, nullptr);
  EXPECT_EQ(shield->spare, 1) << "the low strike mode";
  const std::string trace = Soldier_trace_lines();
  EXPECT_NE(trace.find("Tk22a_Shield_Task"), std::string::npos);
  EXPECT_NE(trace.find(" hp " + std::to_string(shield->hitPoints) + "\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find(" hp 100\n"), std::string::npos) << "the cart's";
  const TaskRef ref = Task_ref(shield);
  // Emptying the plate's hit points is enough: in the next frame the cart drops its link and shows
  // 55, the same recoil as for an explosive hit.
  shield->hitPoints = 0;
  frame();
  EXPECT_EQ(cw(t)->shield, kNoTask);
  EXPECT_EQ(t->anime.number, 55u);
  EXPECT_EQ(shield->anime.number, 65u);
  // The plate stays for its own animation after the cart has let go of it, so it is followed by
  // its reference and not through the cart.
  for (int f = 0; f < 15 && Task_from(ref); ++f) frame();
  EXPECT_EQ(Task_from(ref), nullptr) << "the plate ends when its animation has";
  EXPECT_NE(Task_from(Task_ref(t)), nullptr);
}

// A player-side body that counts the frames it was hit in.
int gVictimHits;
// Offers itself for hits each frame and counts the frames in which one landed. The body is static
// because the task keeps a pointer to it after the call, and the hit points are refilled so that
// the victim never runs out.
void victimStep(TASK* t) {
  static const HIT_DEF kBody{0, 1, nullptr, 0, 0, {-4, 0, 8, 8}, nullptr};
  t->hitDef = &kBody;
  t->hitPoints = 1000;
  if (Hit_regist(t)) ++gVictimHits;
  // Cleared so that a strike already counted is not carried into the next frame.
  t->hitStrength = 0;
}

TEST_F(CartTest, ThePlateStrikesWhoeverTouchesItAndTheRamOnlyWhileDriving) {
  struct Case {
    TaskFn fn;
    uint16_t id;
    int16_t parked;
    int16_t cartX, victimX, victimY;  // y above the floor
    bool hit;
  };
  const Case cases[] = {
      {Tk22A_Task, 0x4b, 1, 200, 170, 22, true},   // the plate's low strike
      {Tk22D_Task, 0x4e, 1, 200, 170, 22, false},  // no plate
      {Tk22D_Task, 0x4e, 1, 300, 275, 0, false},   // parked: no ram
      {Tk22D_Task, 0x4e, 0, 300, 275, 0, true},    // the ram ahead of a cart driving in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.cartX));
    // The counter is global and would otherwise still hold the hits of the case before.
    gVictimHits = 0;
    TASK* t = cart(c.fn, c.id, c.cartX, {c.parked, 0, 0, 0, 0});
    TASK* v = Task_make(&Object_Parent, victimStep, 0, "victim");
    Pos_init(v->posLink, &Map_frame, c.victimX, static_cast<int16_t>(kGround + c.victimY));
    started(t);
    for (int f = 0; f < 4; ++f) {
      frame();
      // The victim counts in its own step, so a hit found by this pass shows only in the next
      // frame(); four rounds leave room for that.
      Hit_frame();
    }
    EXPECT_EQ(gVictimHits > 0, c.hit);
    Task_kill(v);
    Task_kill(t);
    for (TASK* d : live("Tk22a_Hei_Task")) Task_kill(d);
  }
}

TEST_F(CartTest, ACartWithoutDriverOrPlateStillDrivesAndDies) {
  // Too few free records for the parts: the make calls give the dummy.
  std::vector<TASK*> filler;
  // The cart is made before the fillers use up the records, so only the parts it makes in its
  // set-up frame go short.
  TASK* t = cart(Tk22A_Task, 0x4b, 160, {0, 0, 0, 0, 0});
  while (Task_free_count > 12) filler.push_back(Task_make(&Object_Parent, world_test::noStep, 0, "filler"));
  frame();
  // The fillers go right after the set-up frame, so that what the cart makes later, such as its
  // explosion, finds free records.
  for (TASK* f : filler) Task_kill(f);
  EXPECT_EQ(cw(t)->driver, kNoTask);
  EXPECT_EQ(cw(t)->shield, kNoTask);
  // started() is not used, because its frame would have to run while the fillers are still there.
  cw(t)->fireCount = 1000;
  const std::vector<uint32_t> seen = anims(t, 30);
  EXPECT_TRUE(has(seen, 17)) << "drove and braked";
  t->drawFlags2 |= kKilled;
  bool alive = false;
  anims(t, 70, &alive);
  EXPECT_TRUE(alive) << "a wreck";
}

TEST_F(CartTest, ADriverKindAboveTwoTakesTheRandomPickAndIsLoggedOnce) {
  for (const int16_t kind : {3, -1}) {
    TASK* t = cart(Tk22A_Task, 0x4b, 160, {1, 0, kind, 0, 0});
    started(t);
    // Both 3 and -1 become 2, the random pick, so either way of leaving the cart may follow; the
    // test asks only that the driver becomes a soldier.
    EXPECT_EQ(cw(t)->driverKind, 2);
    frame();
    TASK* d = live("Tk22a_Hei_Task").at(0);
    t->drawFlags2 |= kKilled;
    t->hitStrength = 1;
    for (int f = 0; f < 16; ++f) frame();
    EXPECT_EQ(d->objectId, kSoldierEnemyId) << "the driver leaves the cart";
    Task_kill(t);
    for (TASK* e : live("Tk22a_Hei_Task")) Task_kill(e);
  }
  EXPECT_EQ(logCount("enemy 0x4b: word 2 = 3 out of range"), 1);
  EXPECT_EQ(logCount("out of range"), 1);
}

// Strikes the enemies in its box every eighth frame, by turns with plain and
// explosive damage.
void striker(TASK* t) {
  static const ATTACK_DEF kPlain{{-48, 0, 96, 80}, 1, 28, 2, 40, nullptr};
  static const ATTACK_DEF kExplosive{{-48, 0, 96, 80}, 9, 28, 2, 60, nullptr};
  // The strikes take turns: at counter 8 the remainder by 16 is 8, which gives the plain attack,
  // and at 16 it is 0, which gives the explosive one.
  if (Frame_counter % 8 == 0) Hit_attack(t, Frame_counter % 16 ? &kPlain : &kExplosive);
}

TEST_F(CartTest, ThreeThousandSeededFramesOfCartsUnderFireEndWithNothingLeft) {
  // A fixed seed makes the random choices, and with them the lower limits checked at the end, the
  // same in each run.
  Rand_init(7);
  // Taken before the striker is made, so the striker has to be killed before the counts are
  // compared.
  const uint16_t before = Task_free_count;
  TASK* s = Task_make(&Object_Parent, striker, 0, "striker");
  const TaskFn kinds[6] = {Tk22A_Task, Tk22B_Task, Tk22C_Task, Tk22D_Task, Tk22E_Task, Tk22F_Task};
  int spawned = 0;
  size_t missiles = 0;
  std::set<TaskRef> killed, left;  // carts destroyed, drivers off their carts
  for (int f = 0; f < 3000; ++f) {
    // The targets keep moving: player 0 sweeps x 60 to 259, player 1 goes from 260 down to 141,
    // and the striker jumps 7 px a frame within 40 to 279.
    playerAt(0, static_cast<int16_t>(60 + f % 200), kGround);
    playerAt(1, static_cast<int16_t>(260 - f % 120), kGround);
    Pos_init(s->posLink, &Map_frame, static_cast<int16_t>(40 + (f * 7) % 240), kGround);
    // Frames 0, 150 and so on up to 2250 give 16 carts, and the last has about 750 frames left to
    // play out.
    if (f < 2400 && f % 150 == 0) {
      // k runs through the mixes: the six ids in turn, odd carts from x 8 and even ones from 312,
      // each fifth parked, and driver kinds 0 to 3, where 3 is out of range.
      const int k = f / 150;
      TASK* t =
          cart(kinds[k % 6], static_cast<uint16_t>(0x4b + k % 6), static_cast<int16_t>(k % 2 ? 8 : 312),
               {static_cast<int16_t>(k % 5 == 0), static_cast<int16_t>(k % 2), static_cast<int16_t>(k % 4), 0, 0});
      t->levelColumn = static_cast<uint8_t>(k % 8);
      ++spawned;
    }
    Hit_frame();
    frame();
    missiles = std::max(missiles, live("Missile_Task").size());
    // References are stored rather than pointers, because a record can be used again for a later
    // cart during the run.
    for (TASK* e : live("soldier"))
      if (e->drawFlags2 & kKilled) killed.insert(Task_ref(e));
    for (TASK* d : live("Tk22a_Hei_Task"))
      if (d->objectId == kSoldierEnemyId) left.insert(Task_ref(d));
  }
  Task_kill(s);
  // Wrecks stay until they are off screen, so the view has to move away before the counts can
  // match.
  viewLeaves(200);
  EXPECT_EQ(spawned, 16);
  EXPECT_GE(missiles, 2u);
  EXPECT_GE(killed.size(), 8u);
  EXPECT_GE(left.size(), 4u);
  EXPECT_EQ(Task_free_count, before);
  // Equal task counts would not show a ride slot or a piece of wreck terrain that was kept, so
  // both tables are checked too.
  for (const RIDE_SLOT& r : Ride_Table) EXPECT_EQ(Task_from(r.owner), nullptr);
  for (const GEO_OBJ& g : Geo_Obj_Table) EXPECT_EQ(g.map, nullptr);
}

}  // namespace
}  // namespace tk01_test
