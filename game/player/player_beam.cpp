// The beam of weapons 6 and 11: the beam records the scripts renew and the LASER_TASK that draws it.
#include "game/player/player_beam.h"

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/core/sound.h"
#include "game/data/anim_calls.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace player {

namespace {

constexpr uint16_t kBeamSound = 106;
constexpr uint8_t kLayerBit = 0x08;
constexpr uint8_t kFlipY = 0x02;
constexpr int16_t kSparkBox[4] = {-8, 0, 16, 32};

LASER_WORK* laser(TASK* t) { return Task_work<LASER_WORK>(t); }
// The mask keeps the index within the two records.
LASER_AIM& aimOf(const LASER_WORK* w) { return Laser_aims[w->player & 1]; }
bool mirrored(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }
bool vertical(uint8_t direction) { return direction == 64 || direction == 192; }

void setPriority(TASK* t, uint16_t priority) {
  t->basePriority = priority;
  t->drawPriority = static_cast<int16_t>(priority);
}

// Three palettes held, drawing with the first.
void beamPalettes(TASK* t, bool form1) {
  if (form1) {
    Pal_set(t, 2165, 0);
    return;
  }
  Pal_set(t, 152, 0);
  Pal_set(t, 153, 0);
  Pal_set(t, 154, 0);
  // The last Pal_set need not leave the first slot selected, so it is chosen here, and only when a
  // slot is held.
  if (t->slotsHeld) t->palSlot = t->slotList[0];
}

TASK* ownerOf(const LASER_WORK* w) { return Player_task_get(w->player & 1); }

// Keeps the variant in step with the owner's weapon and form: weapon 11 in form 1 gives 3. With
// another weapon in hand the last variant stays, so a fading beam keeps its look.
void variantUpdate(TASK* t) {
  LASER_WORK* w = laser(t);
  const uint8_t weapon = Player_weapon_of(w->player);
  if (weapon != 6 && weapon != 11) return;
  const uint8_t v = static_cast<uint8_t>((weapon == 11 ? 1 : 0) + (Player_form_get(w->player) == 1 ? 2 : 0));
  // Only the form bit changes the palettes; a change between weapons 6 and 11 leaves them held.
  if ((v ^ w->variant) & 2) {
    Pal_release(t);
    beamPalettes(t, v & 2);
  }
  w->variant = v;
}

// Once per frame, however many steps hand over to each other in it.
void follow(TASK* t) {
  LASER_WORK* w = laser(t);
  // A step that hands over to another calls stepBegin twice in one frame, and without this test
  // keep would be counted down twice. The followed flag covers the first frame, when the stamp
  // could match by chance.
  if (w->followed && w->stamp == Frame_counter) return;
  const bool first = !w->followed;
  w->followed = 1;
  w->stamp = Frame_counter;
  LASER_AIM& r = aimOf(w);
  // Codes 1 and -1 stand for the vertical directions; others are taken as a byte angle, so 32
  // stays 32 and -32 becomes 224.
  w->direction = r.code == -1 ? 192 : r.code == 1 ? 64 : static_cast<uint8_t>(r.code);
  // The countdown runs on the shared record, where Laser_keep sets it anew; the task works from
  // its copy.
  if (r.keep > 0) --r.keep;
  w->keep = r.keep;
  TASK* player = ownerOf(w);
  const uint8_t before = t->drawFlags & kMirrored;
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~kMirrored) | (player->drawFlags & kMirrored));
  // The first follow takes over the player's facing for the first time, so a difference there is
  // not a turn.
  w->turned = !first && before != (t->drawFlags & kMirrored);
  w->x = mirrored(t) ? static_cast<int16_t>(-r.x) : r.x;
  w->y = r.y;
  w->blocked = Map_probe_move(player, t, 0, w->x, w->y) ? 255 : 0;
  Obj_at_parent(t, w->x, w->y);
  Obj_to_map(t);
  Pos_update(t);
  // Cleared on each follow, so the flip lasts only for frames in which a sloped step sets it again
  // for direction 192.
  t->drawFlags &= static_cast<uint8_t>(~kFlipY);
}

void stepBegin(TASK* t) {
  variantUpdate(t);
  follow(t);
}

// Each piece restarts its script, so what must last from frame to frame lives in the work and
// passes through the shared variables 0 to 2. The script may change them, and the changes are kept
// for the next piece.
void drawPiece(TASK* t, uint32_t animation, uint8_t rotation) {
  LASER_WORK* w = laser(t);
  Anime_set(t, animation, 256);
  t->animeLink->rotation = rotation;
  int32_t* v = Game_Work.animeVars;
  v[0] = w->variant, v[1] = w->var1, v[2] = w->var2;
  Anime_exec(t);
  w->variant = static_cast<uint8_t>(v[0]), w->var1 = static_cast<uint8_t>(v[1]), w->var2 = static_cast<uint8_t>(v[2]);
}

// A level beam moves only in x, so only the left and right edges can end it. The vertical limits
// show that y grows upwards. A point exactly on an edge still counts as on screen.
bool offScreen(const TASK* t, bool level) {
  const int32_t sx = Int16of(t->posLink->absX) - Camera_ix();
  const int32_t sy = Int16of(t->posLink->absY) - Camera_iy();
  const bool outX = sx < View.visibleLeft || sx > View.visibleRight;
  const bool outY = sy < View.visibleBottom || sy > View.visibleTop;
  return level ? outX : outX || outY;
}

// Steps of 16 px from the muzzle to a wall, a body or the screen edge, a body
// piece drawn at each; leaves the end flag.
void trace(TASK* t, bool level, uint32_t body, uint8_t rotation) {
  LASER_WORK* w = laser(t);
  // These index the attack tables. A beam with no keep left takes the fading row, which deals 0
  // damage. Only variant 1, weapon 11 outside form 1, takes column 0; variant 3 takes column 1
  // like the rest.
  const int fading = w->keep > 0 ? 0 : 1, plain = w->variant == 1 ? 0 : 1;
  const ATTACK_DEF* def = level ? &Laser_Level_Def[fading][plain] : &Laser_Sloped_Def[fading][plain];
  // With its muzzle inside the map a level beam draws no body pieces and strikes only with the
  // small blocked box.
  if (level && w->blocked) {
    Hit_attack(t, &Laser_Blocked_Def);
    return;
  }
  if (Hit_attack(t, def)) return;
  w->endFlag = 0;
  TASK_POS& p = *t->posLink;
  if (level) {
    p.vx = mirrored(t) ? Px(-16) : Px(16);
    p.vy = 0;
  } else {
    // The velocity is worked out as if facing right, then its x is negated for a mirrored player.
    Polar_vel(Px(16), w->direction, &p.vx, &p.vy);
    if (mirrored(t)) p.vx = Neg32(p.vx);
  }
  // Each step moves 16 px the same way: the screen edge ends it.
  while (!Map_try_move(t, Int16of(p.vx), Int16of(p.vy))) {
    Pos_move(t);
    drawPiece(t, body, rotation);
    // The attack is tested after every step, so the boxes follow one another along the whole beam.
    // A body ends it with the flag set, while the screen edge below leaves the flag 0 and so draws
    // no end piece.
    if (Hit_attack(t, def)) {
      w->endFlag = 1;
      return;
    }
    if (offScreen(t, level)) return;
  }
  w->endFlag = 1;
}

// Called where the trace stopped, so the sparks appear at the beam's end. Obj_stop drops the speed
// the trace left behind. Sparks come on every fourth frame only.
void sparks(TASK* t) {
  LASER_WORK* w = laser(t);
  Obj_stop(t);
  if (Frame_counter % 4 != 0) return;
  TaskFn fn = SPARK_TASK;
  const char* name = "SPARK_TASK";
  int16_t dx = 24, dy = 0;
  // Directions 1 to 127 point up and 128 to 255 down. The spark is set 24 px off in x for a level
  // beam, in y for a sloped one.
  if (w->direction != 0) {
    fn = w->direction < 128 ? SPARKu_TASK : SPARKd_TASK;
    name = w->direction < 128 ? "SPARKu_TASK" : "SPARKd_TASK";
    dx = 0, dy = 24;
  }
  TASK* s = Task_make(t, fn, 48, name);
  // Task_make hands back DummyTask when it has no task to give, and that one must not be placed.
  if (s != &DummyTask) Obj_set_child(t, s, dx, dy);
}

void laserEnd(TASK* t) {
  // A beam left running after Laser_off leaves its successor's record alone.
  LASER_AIM& r = aimOf(laser(t));
  if (Task_from(r.task) == t) r.task = kNoTask;
  Task_exit(t);
}

void fireLevel(TASK* t);
void fireSloped(TASK* t);
void fadeLevel(TASK* t);
void fadeSloped(TASK* t);

// Fading counts from 0 in both counters, so they are cleared before the first fade step, which
// runs in the same frame.
void fadeStart(TASK* t) {
  LASER_WORK* w = laser(t);
  w->var1 = w->var2 = 0;
  t->step = w->direction == 0 ? fadeLevel : fadeSloped;
  t->step(t);
}

// While the beam is lit var1 cycles through 0 to 5 and var2 through 0 to 3. Once keep is 0 the
// next frame begins the fade.
void fireCounters(TASK* t) {
  LASER_WORK* w = laser(t);
  w->var1 = static_cast<uint8_t>(w->var1 >= 5 ? 0 : w->var1 + 1);
  w->var2 = static_cast<uint8_t>((w->var2 + 1) & 3);
  if (w->keep == 0) t->step = fadeStart;
}

void fadeCounters(TASK* t) {
  LASER_WORK* w = laser(t);
  // The old value is tested below: from 0 in fadeStart, form 1 ends on the fourth fade frame, when
  // it was 3. Other variants end on the twelfth, when var1 reaches 12, unless the scripts alter
  // the counters.
  const uint8_t was = w->var2;
  ++w->var1;
  ++w->var2;
  // A renewal lights it again before it could end.
  if (w->keep != 0) {
    w->var1 = w->var2 = 0;
    t->step = w->direction == 0 ? fireLevel : fireSloped;
    return;
  }
  if ((w->variant & 2) ? was == 3 : w->var1 >= 12) laserEnd(t);
}

// Changes to the sloped step within the same frame, so no frame goes undrawn. The two cannot
// bounce back and forth, since follow reads the direction only once per frame.
void fireLevel(TASK* t) {
  stepBegin(t);
  LASER_WORK* w = laser(t);
  if (w->direction != 0) {
    t->step = fireSloped;
    return fireSloped(t);
  }
  // The order matters: the muzzle piece is drawn at the start, the trace then carries the task
  // along the beam, and the end piece is drawn where it stopped. The next follow brings the task
  // back to the muzzle.
  drawPiece(t, 2, 0);
  trace(t, true, 9, 0);
  if (w->endFlag) {
    drawPiece(t, 16, 0);
    sparks(t);
  }
  fireCounters(t);
}

void fireSloped(TASK* t) {
  stepBegin(t);
  LASER_WORK* w = laser(t);
  const uint8_t d = w->direction;
  if (d == 0) {
    t->step = fireLevel;
    return fireLevel(t);
  }
  if (d == 192) t->drawFlags |= kFlipY;
  // The vertical beams have animations of their own and are not rotated; other angles rotate the
  // level beam's pieces.
  if (vertical(d)) {
    drawPiece(t, 38, 0);
    trace(t, false, 46, 0);
  } else {
    drawPiece(t, 2, d);
    // Set after the muzzle piece, so only the body and end pieces are stretched, by an eighth (288
    // against 256). It is reset below before the next frame's muzzle piece.
    t->zoomX = 288;
    trace(t, false, 9, d);
  }
  if (w->endFlag) {
    if (vertical(d))
      drawPiece(t, 54, 0);
    else
      drawPiece(t, 16, d);
    sparks(t);
  }
  t->zoomX = 256;
  fireCounters(t);
}

void fadeLevel(TASK* t) {
  stepBegin(t);
  LASER_WORK* w = laser(t);
  if (w->direction != 0) {
    t->step = fadeSloped;
    return fadeSloped(t);
  }
  // laserEnd does not return, so a level beam vanishes at once when the player turns round,
  // instead of fading out on the other side.
  if (w->turned) laserEnd(t);
  drawPiece(t, 23, 0);
  trace(t, true, 30, 0);
  if (w->endFlag) drawPiece(t, 37, 0);
  fadeCounters(t);
}

void fadeSloped(TASK* t) {
  stepBegin(t);
  LASER_WORK* w = laser(t);
  const uint8_t d = w->direction;
  if (d == 0) {
    t->step = fadeLevel;
    return fadeLevel(t);
  }
  if (d == 192) t->drawFlags |= kFlipY;
  const bool v = vertical(d);
  drawPiece(t, v ? 62 : 23, v ? 0 : d);
  trace(t, false, v ? 69 : 30, v ? 0 : d);
  // This end piece is rotated a quarter turn less than the beam, wrapping in the byte: 32 gives
  // 224.
  if (w->endFlag) drawPiece(t, v ? 76 : 37, v ? 0 : static_cast<uint8_t>(d - 64));
  fadeCounters(t);
}

// A beam counts from its start, when it takes one of these steps.
bool beamStep(TaskFn step) {
  return step == fireLevel || step == fireSloped || step == fadeStart || step == fadeLevel || step == fadeSloped;
}

// ---- sparks ----

struct SparkRow {
  int32_t vy, accel, vx;
};
// Speeds and acceleration are 16.16 pixels per frame. The second row starts upwards at 3.2 and
// loses 0.32 each frame, so it peaks after about ten. Only the first row starts downwards. There
// must be eight rows, as the index is a random number masked with 7.
constexpr SparkRow kSparkRows[8] = {
    {-0x19999, 0x28F5, 0x19999},  {0x33333, -0x51EB, 0x33333},  {0x4CCCC, -0x7AE1, 0x19999},
    {0x66666, -0xA3D7, 0xCCCC},   {0x33333, -0xA3D7, 0x26666},  {0x66666, -0x147AE, 0x59999},
    {0x99999, -0x1EB85, 0x4CCCC}, {0xCCCCC, -0x28F5C, 0x33333},
};

void sparkStep(TASK* t) {
  SPARK_WORK* w = Task_work<SPARK_WORK>(t);
  // The done flag is acted on one frame late, so the frame that set it is still shown.
  if (w->done) Task_exit(t);
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, w->accel);
  Obj_move(t);
  if (Anime_exec(t) || (t->drawFlags & kGrounded) || Screen_out_dir(t, kSparkBox)) w->done = 1;
}

enum class Spark { kLevel, kUp, kDown };

void sparkStart(TASK* t, Spark kind) {
  SPARK_WORK* w = Task_work<SPARK_WORK>(t);
  TASK_POS& p = *t->posLink;
  p.vx = p.vy = 0;
  const SparkRow& r = kSparkRows[Rand_get() & 7];
  p.vy = r.vy;
  w->accel = r.accel;
  // They fly back towards the shooter.
  p.vx = mirrored(t) ? r.vx : Neg32(r.vx);
  // Sparks of an upward beam start without vertical speed and get it from the row's acceleration
  // alone. Both sloped kinds fly to either side with even chance.
  if (kind == Spark::kUp) p.vy = 0;
  if (kind != Spark::kLevel && Rand_get() >= 0x8000) p.vx = Neg32(p.vx);
  Obj_set(t, 10);
  setPriority(t, 0xE0ED);
  t->drawFlags |= kLayerBit;
  beamPalettes(t, false);
  Anime_set(t, 77, 256);
  t->step = sparkStep;
  sparkStep(t);
}

void callBeam(TASK* task, AnimOperands& ops) {
  // Operands are read in order, so the two unused bytes must still be taken. The low byte of y
  // serves twice, in the offset and as the direction code.
  ops.u8();
  ops.u8();  // the angle byte: the beam takes its direction from the last byte
  const uint8_t xh = ops.u8(), xl = ops.u8(), yh = ops.u8(), yl = ops.u8();
  Player_laser_beam(task, Anim_block_offset(xh, xl), Anim_block_offset(yh, yl), static_cast<int8_t>(yl));
}

// The flight's beam: the aim raises the muzzle 4 px or lowers it 2 px.
void callFlightBeam(TASK* task, AnimOperands& ops) {
  // All three operands are taken before the task is checked, so the script goes on at the right
  // byte whoever runs it.
  const int8_t x = ops.s8(), y = ops.s8();
  const int8_t code = ops.s8();
  if (task != &Player_Tasks[0] && task != &Player_Tasks[1]) return;
  const PLAYER_WORK* pw = Player_work(task);
  const uint8_t aim = pw->anim_vars[1];  // the flight aim's index: 0 down, 1 level, 2 up
  // With y at 10 the muzzle lies at 14 when aiming up, 10 level and 8 down.
  const int16_t dy = aim >= 2 ? 4 : aim == 0 ? -2 : 0;
  Player_laser_beam(task, x, static_cast<int16_t>(y + dy), code);
}

}  // namespace

LASER_AIM Laser_aims[2];
int8_t Laser_sound_flag = 0;

// Damage type 15, side mask 6; a fading beam still stops at bodies.
const ATTACK_DEF Laser_Level_Def[2][2] = {
    {{{-8, -8, 16, 16}, 15, 15, 6, 12, nullptr}, {{-8, -4, 16, 8}, 15, 15, 6, 8, nullptr}},
    {{{-8, -8, 16, 16}, 15, 0, 6, 0, nullptr}, {{-8, -4, 16, 8}, 15, 0, 6, 0, nullptr}},
};
const ATTACK_DEF Laser_Sloped_Def[2][2] = {
    {{{-8, -8, 16, 16}, 15, 15, 6, 12, nullptr}, {{-4, -8, 8, 16}, 15, 15, 6, 8, nullptr}},
    {{{-8, -8, 16, 16}, 15, 0, 6, 0, nullptr}, {{-4, -8, 8, 16}, 15, 0, 6, 0, nullptr}},
};
const ATTACK_DEF Laser_Blocked_Def{{-1, -1, 1, 1}, 15, 15, 6, 8, nullptr};

// Touches only the muzzle and the direction; keep and the task belong to Laser_keep.
void Laser_aim_set(int n, int16_t x, int16_t y, int8_t code) {
  LASER_AIM& r = Laser_aims[n & 1];
  r.x = x;
  r.y = y;
  r.code = code;
}

uint8_t Laser_alive(int n) { return Task_alive(Task_from(Laser_aims[n & 1].task)); }

int8_t Laser_live_count() {
  int8_t n = 0;
  for (const TASK* t = Head.next; t != &Head; t = t->next) n += beamStep(t->step);
  return n;
}

void Laser_keep(TASK* player, int n, int16_t frames) {
  LASER_AIM& r = Laser_aims[n & 1];
  // A renewal makes a task only when none is alive. If that fails the reference stays unresolved
  // and the next renewal tries again. The new task copies the player's attack flags.
  if (!Laser_alive(n)) {
    TASK* t = Task_make(player, LASER_TASK, 16, "LASER_TASK");
    if (t != &DummyTask) {
      laser(t)->player = static_cast<uint8_t>(n & 1);
      t->attackFlags = player->attackFlags;
      r.task = Task_ref(t);
    }
  }
  r.keep = frames;
}

// Forgets the task without ending it: the beam runs on until its keep is used up and it has faded,
// and a renewal meanwhile may start another.
void Laser_off(int n) { Laser_aims[n & 1].task = kNoTask; }

void Laser_reset() {
  Laser_aims[0].task = Laser_aims[1].task = kNoTask;
  Laser_sound_flag = 0;
}

void Laser_sound_step() {
  if (Laser_live_count() != 0) {
    // The players' beams: heard in their trace.
    Player_sound(kBeamSound);
    Laser_sound_flag = 1;
    return;
  }
  // The flag makes the stop happen once, when the last beam has gone, rather than on every silent
  // frame.
  if (Laser_sound_flag) Se_stop(kBeamSound);
  Laser_sound_flag = 0;
}

void LASER_TASK(TASK* t) {
  LASER_WORK* w = laser(t);
  Obj_set(t, 10);
  setPriority(t, 0xE000);
  t->drawFlags |= kLayerBit;
  beamPalettes(t, false);
  w->var1 = w->var2 = 0;
  // The beam starts as level whatever its aim, since fireLevel reads the direction and hands over
  // when it is not 0.
  t->step = fireLevel;
  fireLevel(t);
}

void SPARK_TASK(TASK* t) { sparkStart(t, Spark::kLevel); }
void SPARKu_TASK(TASK* t) { sparkStart(t, Spark::kUp); }
void SPARKd_TASK(TASK* t) { sparkStart(t, Spark::kDown); }

void Player_laser_beam(TASK* task, int16_t x, int16_t y, int8_t code) {
  // Only the two player tasks carry a PLAYER_WORK, so this must come before the work is read.
  if (task != &Player_Tasks[0] && task != &Player_Tasks[1]) return;
  PLAYER_WORK* pw = Player_work(task);
  const uint8_t weapon = pw->weapon;
  if (weapon != 6 && weapon != 11) return;
  // One unit of ammunition every second renewal.
  if (++pw->shot_count & 1) {
    if (!Player_shot_use(pw->port, weapon)) return;
  }
  if (pw->body_class != 0) {
    x = static_cast<int16_t>(x + pw->upper_dx);
    y = static_cast<int16_t>(y + pw->upper_dy);
  }
  Laser_aim_set(pw->port, x, y, code);
  // Four frames bridge the gaps between script renewals. Each follow takes one off, and the fourth
  // without a renewal leads into the fade.
  Laser_keep(task, pw->port, 4);
}

void Player_beam_anim_calls() {
  // The counts 6 and 3 are the operand bytes the two handlers read and must change along with
  // them.
  Anim_call_register(4, kOwnerPlayers, "Player_laser_beam", 6, callBeam);
  Anim_call_register(13, kOwnerPlayers, "Player_laser_aim", 3, callFlightBeam);
}

}  // namespace player
