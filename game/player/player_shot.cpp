// The players' animation-call routines: shots, throws, the upper offset and the melee hits.
#include "game/player/player_shot.h"

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sprite.h"
#include "game/data/anim_calls.h"
#include "game/player/player_grenade.h"
#include "game/player/player_pad.h"
#include "game/player/player_rocket.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/item.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace player {

namespace {

// Rows of the animation scripts drive this code: the callbacks registered at the end read their
// operands and, for the two player tasks, hand on to the shot, throw and melee routines. A shot or
// throw first pays its cost, then makes a task, sets it up and places it through Pl_child_launch.
// The melee routines test an attack at the upper body's offset, which an earlier script row has
// stored in the player's work, and turn the resulting key into a sound and a spark. Shot tasks are
// looked up in a table that stays empty until Player_shot_task_set fills it, so registration has
// to come before firing.
constexpr uint8_t kBurstWeapon = 19;
constexpr uint32_t kInfiniteBombs = 0x400;
constexpr uint16_t kItemThrown = 4;

// The shot tasks the weapons name, for the log while one is missing.
constexpr const char* kShotTaskNames[kWeaponKinds] = {
    "Pshot_default",      nullptr,         "Pshot_blast",       "Pshot_rocket",        "Pshot_flame",
    "Pshot_rapid",        nullptr,         "Pshot_blast_large", "Pshot_rocket_strong", "Pshot_flame_alt",
    "Pshot_rapid_strong", nullptr,         "Pshot_homing",      "Pshot_runner",        "Pshot_bounder",
    "Pshot_shell",        "Pshot_default", "Pshot_default",     "Pshot_rapid",         "Pshot_burst",
};
// Indexed by weapon number. A null entry makes Player_shot_make give back the slot and make
// nothing.
TaskFn gShotTasks[kWeaponKinds] = {};
bool gShotReported[kWeaponKinds] = {};

bool mirrored(const TASK* task) { return (task->drawFlags & kMirrored) != 0; }
// Reflects the angle about the vertical, with the cast wrapping it to a byte: 0 becomes 128, while
// 64 (up) and 192 (down) stay as they are.
uint8_t mirror(const TASK* task, uint8_t angle) { return mirrored(task) ? static_cast<uint8_t>(128 - angle) : angle; }

// 5 and 10 fan their level and vertical shots out over three directions.
uint8_t spreadOf(uint8_t weapon, uint8_t form) {
  // The angle step to either side of the aimed direction; 0 means the weapon does not fan.
  const uint8_t s = weapon == 5 ? 2 : weapon == 10 ? 3 : 0;
  return s && form == 1 ? static_cast<uint8_t>(s + 1) : s;
}

int32_t floorMoveX(const TASK_POS& p) {
  // How far the frame this position hangs from has moved since its previous position. Without a
  // parent it counts as standing still.
  const TASK_POS* f = Pos_from(p.parent);
  return f ? Sub32(f->absX, f->prevX) : 0;
}
int32_t floorMoveY(const TASK_POS& p) {
  const TASK_POS* f = Pos_from(p.parent);
  return f ? Sub32(f->absY, f->prevY) : 0;
}

// The melee tests run from the upper body: the player's position moved by
// its offset (x by the facing, y downwards) for the test.
uint16_t meleeTest(TASK* task, const ATTACK_DEF* def) {
  // The position is shifted just for the test and put back before returning; without the restore
  // the player itself would jump. With upper_dx 10 the test runs 10 px to the right, or 10 px to
  // the left when mirrored.
  const PLAYER_WORK* pw = Player_work(task);
  TASK_POS& p = *task->posLink;
  const int32_t x = p.absX, y = p.absY;
  p.absX = Add32(x, Px(mirrored(task) ? -pw->upper_dx : pw->upper_dx));
  p.absY = Sub32(y, Px(pw->upper_dy));
  const uint16_t top = Hit_attack(task, def);
  p.absX = x;
  p.absY = y;
  return top;
}

// An effect under the free-object parent at the task plus (dx in front, dy
// up), facing as the task.
TASK* effectAt(TASK* task, TaskFn fn, const char* name, int16_t dx, int16_t dy) {
  // Callers get DummyTask when no task could be made and have to compare against it before writing
  // to the work area.
  TASK* t = Task_make(&Object_Parent, fn, 48, name);
  if (t == &DummyTask) return t;
  Obj_copy_pos(task, t, mirrored(task) ? static_cast<int16_t>(-dx) : dx, dy);
  Obj_set_flip(task, t);
  return t;
}

// Both priorities are set together. The draw priority is signed, so values from 0x8000 up turn
// negative: 0xE0ED becomes -7955.
void setPriority(TASK* t, uint16_t priority) {
  t->basePriority = priority;
  t->drawPriority = static_cast<int16_t>(priority);
}

const int16_t kOnScreenBox[4] = {0, 0, 1, 1};

void punchStep(TASK* task) {
  Pos_update(task);
  Shadow_off();
  if (Anime_exec(task) || Screen_out(task, kOnScreenBox)) Task_exit(task);
}

// countdown holds the steps left until the next display, and made counts the displays so far,
// which also gives the next one its place and animation.
struct VPUNCH_WORK {
  uint8_t countdown;
  uint8_t made;
};
struct VPUNCH_DISP_WORK {
  uint8_t index;
};
constexpr uint8_t kVpunchDisplays = 3, kVpunchGap = 4;

// The count goes up even if no task could be made, so the sequence still ends. The displays land
// 16, 32 and 48 px in front, for n of 0, 1 and 2.
void vpunchDisplay(TASK* task) {
  VPUNCH_WORK* v = Task_work<VPUNCH_WORK>(task);
  const uint8_t n = v->made++;
  TASK* d = effectAt(task, VPUNCH_ATK_DISP_TASK, "VPUNCH_ATK_DISP_TASK", static_cast<int16_t>(16 * (n + 1)), 0);
  if (d != &DummyTask) Task_work<VPUNCH_DISP_WORK>(d)->index = n;
}

// The countdown must be above 0 on entry, since 0 would wrap to 255. The start makes display 0 and
// runs this step at once (4 to 3), so display 1 comes three steps later and display 2 four steps
// after that.
void vpunchStep(TASK* task) {
  Pos_update(task);
  VPUNCH_WORK* v = Task_work<VPUNCH_WORK>(task);
  if (--v->countdown) return;
  vpunchDisplay(task);
  if (v->made >= kVpunchDisplays) Task_exit(task);
  v->countdown = kVpunchGap;
}

void dispStep(TASK* task) {
  Pos_update(task);
  if (Anime_exec(task) || Screen_out(task, kOnScreenBox)) Task_exit(task);
}

// ---- the animation-call rows ----
struct Block {
  uint8_t angle;
  int16_t x, y;
};
// Takes six bytes, the count given at registration. Each goes into its own variable first, because
// the order in which call arguments are evaluated is not fixed and high and low bytes could be
// swapped.
Block block(AnimOperands& ops) {
  ops.u8();  // not read by these routines
  Block b{};
  b.angle = ops.u8();
  const uint8_t xh = ops.u8(), xl = ops.u8();
  const uint8_t yh = ops.u8(), yl = ops.u8();
  b.x = Anim_block_offset(xh, xl);
  b.y = Anim_block_offset(yh, yl);
  return b;
}

bool isPlayer(const TASK* task) { return task == &Player_Tasks[0] || task == &Player_Tasks[1]; }

void callUpperOffset(TASK* task, AnimOperands& ops) {
  // The operands are taken before the player test, so the reader advances by the same amount
  // whoever runs the script.
  const int8_t dx = ops.s8(), dy = ops.s8();
  if (!isPlayer(task)) return;
  Player_work(task)->upper_dx = dx;
  Player_work(task)->upper_dy = dy;
}
void callShot(TASK* task, AnimOperands& ops) {
  const Block b = block(ops);
  if (isPlayer(task)) Player_shot_make(task, b.angle, b.x, b.y);
}
void callThrow(TASK* task, AnimOperands& ops) {
  const Block b = block(ops);
  if (isPlayer(task)) Player_throw_make(task, b.angle, b.x, b.y);
}
void callMeleeGrab(TASK* task, AnimOperands&) {
  if (isPlayer(task)) Player_melee_hit_grab(task);
}
void callMelee(TASK* task, AnimOperands&) {
  if (isPlayer(task)) Player_melee_hit(task);
}
// Script variable 5, live and saved, so that the same script branches on it.
void variable5(TASK* task, bool on) {
  const uint8_t v = on ? 255 : 0;
  // The live variable is signed, so on reads as -1 there and as 255 in the player's saved copy.
  // The saved array keeps variable 5 at index 4.
  Game_Work.animeVars[5] = static_cast<int8_t>(v);
  if (isPlayer(task)) Player_work(task)->anim_vars[4] = v;
}
void callAirborne(TASK* task, AnimOperands&) { variable5(task, !(task->drawFlags & kGrounded)); }
// A vertical speed of exactly 0 counts as rising too.
void callRising(TASK* task, AnimOperands&) { variable5(task, task->posLink->vy >= 0); }
void callNothing(TASK*, AnimOperands&) {}

}  // namespace

// Indexed by weapon number. Player_shot_make turns the kBeam rows away, and a row with item -1
// cannot be handed over by Player_throw_make.
const SHOT_WEAPON Shot_Weapon_Table[kWeaponKinds] = {
    {ShotCost::kAmmo, -1}, {ShotCost::kAmmo, -1}, {ShotCost::kAmmo, 2},  {ShotCost::kAmmo, 3},  {ShotCost::kAmmo, 4},
    {ShotCost::kAmmo, 1},  {ShotCost::kBeam, 5},  {ShotCost::kAmmo, 13}, {ShotCost::kAmmo, 14}, {ShotCost::kAmmo, 15},
    {ShotCost::kAmmo, 12}, {ShotCost::kBeam, 16}, {ShotCost::kAmmo, 7},  {ShotCost::kAmmo, 6},  {ShotCost::kAmmo, 9},
    {ShotCost::kAmmo, 8},  {ShotCost::kNone, -1}, {ShotCost::kNone, -1}, {ShotCost::kAmmo, 10}, {ShotCost::kAmmo, 11},
};

const ATTACK_DEF Player_knife_def[2] = {{{-4, 0, 36, 36}, 3, 3, 6, 30, nullptr},
                                        {{-4, 0, 36, 36}, 27, 3, 6, 30, nullptr}};
const ATTACK_DEF Player_strike_def[2] = {{{-4, 0, 36, 36}, 2, 2, 6, 30, nullptr},
                                         {{-4, 0, 36, 36}, 27, 2, 6, 30, nullptr}};
const ATTACK_DEF Player_special_def{{-4, 0, 44, 44}, 27, 6, 6, 45, nullptr};

// Weapons without a name in kShotTaskNames (1, 6 and 11) are ignored, so their entries stay null.
void Player_shot_task_set(uint8_t weapon, TaskFn task) {
  if (weapon < kWeaponKinds && kShotTaskNames[weapon]) gShotTasks[weapon] = task;
}

TaskFn Player_shot_task(uint8_t form, uint8_t weapon) {
  return form == 1 || weapon >= kWeaponKinds ? nullptr : gShotTasks[weapon];
}

void Player_shot_make(TASK* task, uint8_t angle, int16_t x, int16_t y) {
  PLAYER_WORK* pw = Player_work(task);
  const uint8_t weapon = pw->weapon;
  // The range test has to come first, as the table has no row for a larger weapon number.
  if (weapon >= kWeaponKinds || Shot_Weapon_Table[weapon].cost == ShotCost::kBeam) return;
  // A weapon with a live limit takes a slot whether or not it needs
  // ammunition; one taken for a shot that is not made comes back at once.
  bool held = false;
  if (!Player_shot_take(task, Shot_Weapon_Table[weapon].cost == ShotCost::kAmmo, &held)) return;
  // This runs before the shot task is looked up, so it also happens when no shot comes out of it.
  Pwpn_Fire_start(task, weapon, angle, x, y);
  const TaskFn fn = Player_shot_task(pw->form, weapon);
  TASK* shot = fn ? Task_make_child(&Object_Parent, fn, 16, "shot_func") : &DummyTask;
  // Reached either because the weapon has no task or because none could be made; the log line is
  // for the first case alone.
  if (shot == &DummyTask) {
    if (!fn && pw->form != 1 && kShotTaskNames[weapon] && !gShotReported[weapon]) {
      gShotReported[weapon] = true;
      logPrintf("Player_shot_make - weapon %u: %s not built\n", weapon, kShotTaskNames[weapon]);
    }
    if (held) Player_throw_done(pw->port);
    return;
  }
  // The slot now goes with the shot, and the shot's own code gives it back when it ends.
  if (held) Shot_slot_hold(shot, pw->port);
  if (weapon != kBurstWeapon) ++pw->shot_count;
  uint8_t a = mirror(task, angle);
  Pshot_set(shot, a, pw->port, weapon);
  shot->attackFlags = task->attackFlags;
  Pl_child_launch(task, shot, x, y);
  const uint8_t s = spreadOf(weapon, pw->form);
  // True for angles that are multiples of 64, that is level or vertical. The count cycles through
  // -1, 0 and 1: weapon 5 firing level to the right at counts 1, 2 and 3 gets angles 0, 2 and 254.
  if (s && (a & 0x3F) == 0) {
    a = static_cast<uint8_t>(a + s * (pw->shot_count % 3 - 1));
    Pshot_set(shot, a, pw->port, weapon);
  }
}

void Player_throw_make(TASK* task, uint8_t angle, int16_t x, int16_t y) {
  PLAYER_WORK* pw = Player_work(task);
  uint8_t aimed = 0;
  if (pw->character == 2) {
    // Character 2 aims with the pad, forward being the way it faces.
    const uint16_t in = Player_input(task);
    const bool up = in & kUp, down = in & kDown, airborne = !(task->drawFlags & kGrounded);
    const bool forward = in & (mirrored(task) ? kLeft : kRight);
    aimed = 1;
    // The angle is still that of a character facing right; the mirroring comes later. A script
    // angle of 32 becomes 16 with forward, or 240 with forward and down in the air. Up and forward
    // together keep the script's angle but still count as aimed.
    if (forward && !up)
      angle = static_cast<uint8_t>(angle - (airborne && down ? 48 : 16));
    else if (up && !forward)
      angle = 64;
    else if (airborne && down && !forward)
      angle = 192;
    else if (!(up && forward))
      aimed = 0;
  }
  if (!pw->state_b6) {
    if (!(Debug_flags & kInfiniteBombs)) {
      if (pw->bombs == 0) return;
      --pw->bombs;
    }
    // Kinds above 3 fall back to 0 before the grenade task is looked up.
    const uint8_t kind = pw->bomb_kind > 3 ? 0 : pw->bomb_kind;
    TASK* g = Task_make_child(&Object_Parent, Grenade_task(pw->form, kind), 16, "grenade_func_tbl[kind]");
    Pl_throw_set(task, g, x, y, angle, kind, aimed);
    return;
  }
  // Cleared before the checks, so a hand-over that is refused uses up the request as well.
  pw->state_b6 = 0;
  if (pw->slot == 0 || pw->weapon >= kWeaponKinds || pw->slot > 2) return;
  // Worked out in 32 bits so that a shortage shows as a negative number before narrowing: 30
  // rounds against an amount of 50 give -20, and nothing is handed over.
  const int32_t left = int32_t{pw->ammo} - Pwpn_pickup_amount(pw->weapon, pw->character);
  const int8_t item = Shot_Weapon_Table[pw->weapon].itemKind;
  if (left < 0 || item < 0) return;
  // The live count and the slot's copy must stay equal, so both are written.
  pw->ammo = pw->slot_ammo[pw->slot] = static_cast<int16_t>(left);
  ITEM_CREATE c{};
  c.kind = static_cast<uint16_t>(item);
  c.startType = kItemThrown;
  // The item takes its angle in the high byte: 64 becomes 0x4000.
  c.angle = static_cast<uint16_t>(mirror(task, angle) << 8);
  TASK* t = Item_make(c);
  if (t == &DummyTask) return;
  Pl_child_launch(task, t, x, y);
  // Has to follow the launch, which writes the player's facing into these flags.
  t->drawFlags &= static_cast<uint8_t>(~3);
}

uint16_t Player_melee_hit(TASK* task) {
  PLAYER_WORK* pw = Player_work(task);
  const bool special = pw->state_b9 == 1;
  if (special) Player_sound(105);
  // The special move's definition goes ahead of the character's; otherwise the comparison picks
  // row 1 for character 4 and row 0 for the rest.
  const uint16_t top = meleeTest(task, special ? &Player_special_def : &Player_knife_def[pw->character == 4]);
  if (top == 8)
    Player_sound(96);
  else if (top != 0 && top != 5)
    Player_sound(95);
  if (!top) return top;
  const TASK* weakest = Hit_victim_min_hp;
  // The special spark needs a grounded victim. A special blow on an airborne one gets the ordinary
  // spark.
  if (special && weakest && (weakest->drawFlags & kGrounded)) {
    effectAt(task, VPUNCH_ATK_TASK, "VPUNCH_ATK_TASK", 0, 0);
    Player_sound(64);
  } else {
    effectAt(task, PUNCH_ATK_TASK, "PUNCH_ATK_TASK", 18, 24);
  }
  return top;
}

uint16_t Player_melee_hit_grab(TASK* task) {
  PLAYER_WORK* pw = Player_work(task);
  // With this weapon the script row fires a shot instead of striking, and the result 0 reports no
  // hit.
  if (pw->weapon == kBurstWeapon) {
    Player_shot_make(task, 0, 16, 10);
    return 0;
  }
  const uint16_t top = meleeTest(task, &Player_strike_def[pw->character == 4]);
  if (top == 6 || top == 7)
    Player_sound(94);
  else if (top != 0 && top != 5)
    Player_sound(96);
  return top;
}

void Pl_throw_set(TASK* player, TASK* object, int16_t x, int16_t y, uint8_t angle, uint8_t kind, uint8_t aimed) {
  const PLAYER_WORK* pw = Player_work(player);
  object->attackFlags = player->attackFlags;
  // The mirroring happens here, so callers pass the angle as for a player facing right. The same
  // holds for x, which the launch mirrors.
  Grenade_set(object, mirror(player, angle), pw->port, pw->port, kind, aimed);
  // The pool's dummy takes the set-up and goes nowhere.
  if (object != &DummyTask) Pl_child_launch(player, object, x, y);
}

void Pl_child_launch(TASK* player, TASK* child, int16_t x, int16_t y) {
  Map_probe_move_pl(player, child, mirrored(player) ? static_cast<int16_t>(-x) : x, y);
  const TASK_POS& p = *player->posLink;
  TASK_POS& c = *child->posLink;
  // The probe links the child to the frame it reached; the point it reached
  // is the child's place.
  c.x = Map_regs.x;
  c.y = Map_regs.y;
  Pos_update(child);
  // Speeds are relative to the frame underneath, so the player's frame motion is added and the
  // child's taken off. At 3 px on a platform moving 2 px, a child in free air gets 5 and one on
  // the same platform 3. This needs the parent link made by the probe.
  c.vx = Sub32(Add32(p.vx, floorMoveX(p)), floorMoveX(c));
  c.vy = Sub32(Add32(p.vy, floorMoveY(p)), floorMoveY(c));
  child->drawFlags = static_cast<uint8_t>((child->drawFlags & ~kMirrored) | (player->drawFlags & kMirrored));
}

void PUNCH_ATK_TASK(TASK* task) {
  Pal_set(task, 514, 0);
  setPriority(task, 0xE0ED);
  Disp_off(task);
  Obj_set(task, 24);
  Anime_set(task, 142, 256);
  TASK_POS& p = *task->posLink;
  // Scatters the spark by whole pixels, drawn separately for each axis, before the first step
  // updates the position.
  p.x = Add32(p.x, Px(static_cast<int32_t>(Rand_range(16)) - 7));
  p.y = Add32(p.y, Px(static_cast<int32_t>(Rand_range(16)) - 7));
  task->step = punchStep;
  punchStep(task);
}

void VPUNCH_ATK_TASK(TASK* task) {
  VPUNCH_WORK* v = Task_work<VPUNCH_WORK>(task);
  v->made = 0;
  v->countdown = kVpunchGap;
  vpunchDisplay(task);
  task->step = vpunchStep;
  vpunchStep(task);
}

void VPUNCH_ATK_DISP_TASK(TASK* task) {
  static constexpr uint32_t kAnimations[kVpunchDisplays] = {18, 20, 22};
  Pal_set(task, 867, 0);
  setPriority(task, 4097);
  Obj_set(task, 23);
  // The index was written by vpunchDisplay after the task was made; the modulo keeps it inside the
  // table.
  Anime_set(task, kAnimations[Task_work<VPUNCH_DISP_WORK>(task)->index % kVpunchDisplays], 256);
  task->step = dispStep;
  dispStep(task);
}

void Player_shot_anim_calls() {
  // The fourth argument is the number of operand bytes and must match what the callback reads: 2
  // for the offset pair, 6 for a block.
  Anim_call_register(2, kOwnerPlayers, "Player_upper_offset", 2, callUpperOffset);
  Anim_call_register(3, kOwnerPlayers, "Player_shot_make", 6, callShot);
  // 4 and 13, the beam's renewal, are the beam's own.
  Anim_call_register(5, kOwnerPlayers, "Player_throw_make", 6, callThrow);
  Anim_call_register(6, kOwnerPlayers, "Player_melee_hit_grab", 0, callMeleeGrab);
  Anim_call_register(7, kOwnerPlayers, "Player_melee_hit", 0, callMelee);
  Anim_call_register(8, kOwnerPlayers, "Player_airborne_var", 0, callAirborne);
  Anim_call_register(12, kOwnerPlayers, "Player_rising_var", 0, callRising);
  Anim_call_register(16, kOwnerPlayers, "Player_call_none", 0, callNothing);
}

}  // namespace player
