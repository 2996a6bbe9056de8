// Tests of the soldiers' deaths.
#include <string>

#include "game/world/obj_service.h"
#include "tests/game/soldier/soldier_fixture.h"

namespace soldier_test {
namespace {

using namespace soldier;

// Gives a soldier task one of three death checks as its step, sets a damage kind on it, runs a
// frame and tells from the resulting step, animation and speed which death it took. Expected
// deaths stand in tables indexed by kind, and a shared helper makes the soldier, runs the frame
// and compares random choices with a number peeked beforehand. Later tests follow the body itself:
// what its set-up writes, when it can be hit again, and how long it stays. Cases that share a test
// clear the object tasks between them, so that a body or striker cannot reach into the next case.
void dies(TASK* t) { Hei_death_check(t); }
void diesPlain(TASK* t) { Hei_death_plain(t); }
void diesForced(TASK* t) { Hei_death_force(t); }

uint32_t animOf(const TASK* t) { return t->animeLink->number; }

// Which death the body took, by the step it runs and its animation, checked
// against what that death gives (the collapse plays 92 one frame later).
std::string deathOf(TASK* t, int32_t vyBefore) {
  const uint32_t a = animOf(t);
  const int32_t vy = t->posLink->vy;
  // Many deaths share this one step, so only the animation and the vertical speed tell them apart.
  const bool body = t->step == Hei_body_step;
  if (t->step == Hei_collapse_step) return "collapse";
  if (t->step == Hei_fling_step && a == 143) return "fling";
  if (t->step == Hei_bleed_step && (a == 93 || a == 99)) return "bleed";
  if (t->step == Hei_launch_step && (a == 142 || a == 123)) return "launch";
  if (body && a == 151) return "air";
  if (body && a == 149) return "down";
  if (body && (a == 146 || a == 112) && vy == 0) return "burn";
  // Animation 136 belongs to both the knock and the stagger. A speed of px(2) makes it a knock;
  // the stagger leaves the speed as it was, 0 in the table tests. This line must therefore stand
  // before the stagger's.
  if (body && (a == 118 || a == 136) && vy == px(2)) return "knock";
  if (body && (a == 139 || (a == 136 && vy == vyBefore))) return "stagger";
  if (body && (a == 154 || a == 152)) return "stagger2";
  if (body && (a == 138 || a == 135) && vy == px(2)) return "hop";
  if (body && a == 91) return "random";
  // An unknown mix matches no table entry, and the failure message then shows the animation
  // number.
  return "step? animation " + std::to_string(a);
}

// The death table: ground with gore shown, hidden; air with gore shown, hidden.
const char* const kDeaths[18][4] = {
    {},
    {"collapse", "fling", "collapse", "air"},  // 1: as every kind without a row
    {"collapse", "bleed", "collapse", "air"},
    {"knock", "knock", "knock", "knock"},
    {"stagger", "stagger", "collapse", "air"},
    {"fling", "fling", "fling", "fling"},
    {"bleed", "bleed", "air", "air"},
    {"burn", "burn", "burn", "burn"},
    {"collapse", "fling", "collapse", "air"},
    {"fling", "fling", "collapse", "air"},
    {"hop", "hop", "hop", "hop"},
    {"launch", "launch", "launch", "launch"},
    {"random", "hop", "collapse", "air"},
    {"random", "hop", "collapse", "air"},
    {"collapse", "fling", "collapse", "air"},
    {"collapse", "bleed", "collapse", "air"},
    {"collapse", "fling", "collapse", "air"},
    {"collapse", "fling", "collapse", "air"},
};
// Indexed by damage kind alone. Entry 0 is blank because the loops start at kind 1.
const char* const kPlain[18] = {"",     "down", "down",   "knock", "stagger2", "down", "down", "burn", "down",
                                "down", "hop",  "launch", "down",  "down",     "down", "down", "down", "down"};

class SoldierDeath : public SoldierTest {
 protected:
  // The death a live soldier takes from a hit of the kind from in front, on
  // the floor or in the air; the random death's and the launch's choices as
  // the next random number makes them.
  std::string deathFrom(TaskFn entry, uint8_t kind, bool ground) {
    TASK* t = soldierAt(100, ground ? kFloorTop : 150, entry);
    // Checks that the height really gave the wanted state; otherwise a ground column could be
    // tested with a soldier in the air.
    EXPECT_EQ((t->drawFlags & kOnGround) != 0, ground);
    t->hitStrength = kind;
    t->hitDirection = 0;
    // Peeked before the frame, because the death uses up this number while it runs.
    const uint16_t next = world_test::peekRand(1)[0];
    frame();
    std::string d = deathOf(t, 0);
    // The random death: animation 91 or the collapse, as the draw says.
    const bool random = (kind == 12 || kind == 13) && ground && !Gore_hidden();
    // The plain death answers kinds 12 and 13 with "down", which passes through here unchecked.
    if (random && (d == "random" || d == "collapse")) {
      // The halves split at 0x8000: a draw of 0x7FFF must give animation 91, and 0x8000 the
      // collapse.
      const std::string drawn = next < 0x8000 ? "random" : "collapse";
      if (d != drawn) d += ", though the draw says " + drawn;
    }
    if (d == "launch" && animOf(t) != (next < 0x8000 ? 142u : 123u)) d = "launch with the other animation";
    // The collapse is known at first by its step alone, so a second frame confirms that it goes on
    // to animation 92 in the body step.
    if (d == "collapse") {
      frame();
      if (animOf(t) != 92 || t->step != Hei_body_step) d = "collapse without animation 92";
    }
    // The table has one name for both outcomes of the draw. A collapse that agreed with it becomes
    // "random" here, while the error texts made above stay as they are and fail the comparison.
    if (random && (d == "random" || d == "collapse")) d = "random";
    // The death must use up the damage, or the body would still carry the same hit.
    EXPECT_EQ(t->hitStrength, 0);
    Task_kill_children(&Object_Parent);
    return d;
  }
};

TEST_F(SoldierDeath, EachKindOnTheGroundOrInTheAirWithGoreShownOrHiddenTakesItsDeath) {
  for (int kind = 1; kind <= 17; ++kind)
    for (int column = 0; column < 4; ++column) {
      const bool ground = column < 2, shown = column % 2 == 0;
      gore(shown);
      EXPECT_EQ(deathFrom(dies, static_cast<uint8_t>(kind), ground), kDeaths[kind][column])
          << "kind " << kind << (ground ? " on the ground" : " in the air") << (shown ? ", gore shown" : ", hidden");
    }
}

TEST_F(SoldierDeath, ThePlainDeathHeedsNeitherGroundNorGore) {
  for (int kind = 1; kind <= 17; ++kind)
    for (int column = 0; column < 4; ++column) {
      gore(column % 2 == 0);
      // All four columns are compared with the same entry, so any influence of ground or gore
      // shows as a mismatch.
      EXPECT_EQ(deathFrom(diesPlain, static_cast<uint8_t>(kind), column < 2), kPlain[kind]) << "kind " << kind;
    }
}

TEST_F(SoldierDeath, TheSideOfTheHitAgainstTheFacingPicksFrontOrBackAnimations) {
  struct Case {
    TaskFn entry;
    uint8_t kind;
    uint32_t front, back;
  };
  const Case cases[] = {
      {dies, 3, 118, 136},       // knock
      {dies, 4, 139, 136},       // stagger
      {diesPlain, 4, 154, 152},  // stagger2
      {dies, 10, 138, 135},      // hop
      {dies, 6, 93, 99},         // bleed
  };
  for (const Case& c : cases)
    for (int flipped = 0; flipped < 2; ++flipped)
      for (uint8_t side : {uint8_t{0x00}, uint8_t{0x84}}) {
        TASK* t = soldierAt(100, kFloorTop, c.entry);
        t->drawFlags |= static_cast<uint8_t>(flipped);
        t->hitStrength = c.kind;
        t->hitDirection = side;
        frame();
        // Unmirrored a soldier faces -x: a hit from the +x side is behind it.
        const bool front = (side & 0x80) == (flipped ? 0x80 : 0);
        EXPECT_EQ(animOf(t), front ? c.front : c.back)
            << "kind " << int(c.kind) << " flipped " << flipped << " side " << int(side);
        Task_kill_children(&Object_Parent);
      }
}

TEST_F(SoldierDeath, TheSetUpMakesACommonSoldierBodyThatLeavesItsGroup) {
  for (bool shown : {true, false}) {
    gore(shown);
    TASK* t = soldierAt(100, kFloorTop, dies);
    static const HIT_DEF kLiving{0, 2, nullptr, 0, 0, {-8, 0, 16, 16}, nullptr};
    // The hit box, id and work byte are given values that differ from the expected ones, so the
    // checks below pass only if the death's set-up wrote over them. The group starts at 3 from the
    // fixture for the same effect.
    t->hitDef = &kLiving;
    t->objectId = 0x2A;
    t->work[0] = 7;  // the living soldier's byte under the spray flag
    t->hitStrength = 2;
    frame();
    HEI_DEATH_WORK* w = Hei_work(t);
    EXPECT_EQ(t->objectId, 0x0C);
    EXPECT_EQ(t->bankNumber, 25);
    EXPECT_TRUE(t->drawFlags2 & 0x40);
    EXPECT_EQ(t->hitDef, nullptr);
    EXPECT_EQ(paletteOf(t), shown ? 526 : 559);
    EXPECT_EQ(t->spawnGroup, 255);
    EXPECT_EQ(w->hittable, 255);
    EXPECT_EQ(w->sprayDone, 0);
    EXPECT_EQ(w->grounded, 255);
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(SoldierDeath, AForcedDeathKeepsTheSprayByteAndIsNeverHittable) {
  TASK* t = soldierAt(100, kFloorTop, diesForced);
  // The same 7 that an ordinary death resets to 0 must survive here.
  t->work[0] = 7;
  t->hitStrength = 6;
  frame();
  EXPECT_EQ(t->step, Hei_bleed_step);
  EXPECT_EQ(Hei_work(t)->hittable, 0);
  EXPECT_EQ(Hei_work(t)->sprayDone, 7);
  EXPECT_EQ(childrenNamed(t, "CHISIBUKI_Task"), 0);  // the living byte said: sprayed already
}

TEST_F(SoldierDeath, ADamageKindOfZeroLeavesTheSoldierAlive) {
  for (TaskFn entry : {dies, diesPlain, diesForced}) {
    TASK* t = soldierAt(100, kFloorTop, entry);
    frame();
    // The step is still the entry itself, so the soldier goes on checking for damage in later
    // frames.
    EXPECT_EQ(t->step, entry);
    EXPECT_EQ(t->bankNumber, kOtherBank);
    EXPECT_FALSE(t->drawFlags2 & 0x40);
    Task_kill_children(&Object_Parent);
  }
}

// An attacker of damage kind 3 that strikes the point every frame.
TASK* gTarget;
void striker(TASK* t) {
  static const ATTACK_DEF kStrike{{-8, 0, 16, 16}, 3, 3, 2, 1, nullptr};
  // Once the target has ended there is nothing left to strike, and the attack is no longer made.
  if (Task_alive(gTarget)) Hit_attack(t, &kStrike);
}

TEST_F(SoldierDeath, ABleedingBodyDiesAgainWhenHitUnlessItsDeathWasForced) {
  static const HIT_DEF kBox{0, 2, nullptr, 0, 0, {-8, 0, 16, 16}, nullptr};
  for (TaskFn entry : {dies, diesForced}) {
    TASK* t = soldierAt(100, kFloorTop, entry);
    t->hitStrength = 6;
    frame();
    ASSERT_EQ(t->step, Hei_bleed_step);
    EXPECT_EQ(childrenNamed(t, "CHISIBUKI_Task"), 1);
    t->hitDef = &kBox;  // as a script's hit box gives it
    gTarget = t;
    TASK* s = Task_make(&Object_Parent, striker, 0, "striker");
    Pos_init(s->posLink, &Map_frame, 100, kFloorTop);
    // Several frames give the strike time to land and the body time to act on it.
    for (int f = 0; f < 4; ++f) frame();
    if (entry == dies) {
      // The strike's kind 3 picks the knock, just as it would for a living soldier, and the new
      // body can be hit once more.
      EXPECT_EQ(t->step, Hei_body_step);  // knocked
      EXPECT_EQ(animOf(t), 118u);
      EXPECT_EQ(Hei_work(t)->hittable, 255);
    } else {
      EXPECT_EQ(t->step, Hei_bleed_step);
      EXPECT_EQ(animOf(t), 93u);
    }
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(SoldierDeath, AFlungBodyIsHittableOnlyWhileFallingWithGoreShown) {
  for (bool shown : {true, false}) {
    gore(shown);
    TASK* t = soldierAt(100, kFloorTop, dies);
    t->hitStrength = 5;
    // The four draws are peeked in the order the fling uses them, before the frame consumes them.
    const std::vector<uint16_t> r = world_test::peekRand(4);
    frame();
    ASSERT_EQ(t->step, Hei_fling_step);
    // Speeds of the four draws: x, y, the turn, the animation's pace.
    EXPECT_EQ(t->posLink->vx, int32_t{r[0]} * 4 - px(1));
    EXPECT_EQ(Hei_work(t)->targetSpeed, t->posLink->vx);
    EXPECT_EQ(t->posLink->vy, int32_t{r[1]} * 8 + px(4));
    EXPECT_EQ(t->drawFlags & 1, r[2] >= 0x8000 ? 1 : 0);
    // The pace starts between 128 and 191: a draw of 200 keeps 8 after the mask and gives 136.
    EXPECT_EQ(t->animeLink->speed, 128 + (r[3] & 63));
    gTarget = t;
    TASK* s = Task_make(&Object_Parent, striker, 0, "striker");
    bool fell = false;
    // Ends when a hit changes the step or the body is gone; a body that is never hit runs the full
    // 200 frames.
    for (int f = 0; f < 200 && Task_alive(t) && t->step == Hei_fling_step; ++f) {
      // The striker stays on the body.
      Pos_init_fixed(s->posLink, &Map_frame, t->posLink->absX, t->posLink->absY);
      frame();
      if (t->posLink->vy < 0) fell = true;
      // Until the speed turns negative the body is rising and has no hit box, so the striker on
      // top of it must have no effect.
      if (!fell) {
        EXPECT_EQ(t->hitDef, nullptr) << "frame " << f;
        EXPECT_NE(t->step, Hei_collapse_step) << "frame " << f;
      }
      if (t->animeLink->speed < 32) ADD_FAILURE() << "the pace fell below 32";
    }
    // Without this, a body that never came down would pass the checks in the loop without the
    // falling part being tested.
    EXPECT_TRUE(fell);
    if (shown) {
      // A flung body answers the hit with the collapse, although the same strike knocks a bleeding
      // one.
      EXPECT_EQ(t->step, Hei_collapse_step);
    } else {
      EXPECT_EQ(t->step, Hei_fling_step);  // on the ground, never hit
      EXPECT_TRUE(t->drawFlags & kOnGround);
      EXPECT_EQ(t->animeLink->speed, 256);
    }
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(SoldierDeath, AScriptsLingerKeepsTheBodyThatManyFramesThenBlinksItThirty) {
  for (int n : {1, 5, 40}) {
    // The script writes the linger into byte 3 as animation 92 starts, then holds, so the
    // animation's end cannot remove the body.
    install({{25, {{92, "set8 3 " + std::to_string(n) + " wait 1 hold"}}}});
    TASK* t = soldierAt(100, kFloorTop, dies);
    const TaskRef ref = Task_ref(t);
    t->hitStrength = 2;  // the collapse
    frame();
    frame();  // animation 92 starts and sets the linger
    // Starts at 1 for the frame just run, as the loop looks at the flag before each further frame.
    // With a linger of 5 it adds four more still frames, then counts 30 blinking ones.
    int still = 1, blinking = 0;
    for (int f = 0; f < 200 && alive(t, ref); ++f) {
      ((t->drawFlags2 & 0x08) ? blinking : still)++;
      frame();
    }
    EXPECT_EQ(still, n) << "linger " << n;
    EXPECT_EQ(blinking, 30) << "linger " << n;
    EXPECT_FALSE(alive(t, ref));
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(SoldierDeath, WithoutALingerTheBodyStaysUntilItsAnimationEndsOrItLeavesTheView) {
  install({{25, {{92, "wait 20 end"}, {151, "hold"}}}});
  TASK* t = soldierAt(100, kFloorTop, dies);
  const TaskRef ref = Task_ref(t);
  t->hitStrength = 2;
  // This frame only enters the collapse. Animation 92 starts in the first counted frame.
  frame();
  int frames = 0;
  while (alive(t, ref) && frames < 100) {
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, 10);  // 20 units, two a frame
  // In the air (animation 151 holds) it falls out of the bottom of the view.
  TASK* a = soldierAt(100, 200, dies);
  const TaskRef aref = Task_ref(a);
  a->hitStrength = 6;
  // Without the floor nothing stops the fall, so the body can leave the view.
  world_test::clearLayer(0);
  int fell = 0;
  while (alive(a, aref) && fell < 300) {
    frame();
    ++fell;
  }
  EXPECT_FALSE(alive(a, aref));
  // Rules out a body that ended at once instead of falling first.
  EXPECT_GT(fell, 10);
}

}  // namespace
}  // namespace soldier_test
