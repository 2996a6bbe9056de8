// Water: the surface scan, the splashes and the wading rings.
#include "game/player/player_water.h"

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/core/sound.h"
#include "game/player/player_weapons.h"
#include "game/world/map_query.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"

namespace player {

namespace {

// Finds the water surface above a point and runs the tasks drawn on it. A one-shot splash plays a
// single animation and ends. The wading ring goes between four states, out of water, entry, in
// water and leaving, by storing the next routine in step, until a step finds its parent gone.
// follow scans the surface for the ring and leaves the answer in atSurface, which the in-water and
// out-of-water steps test afterwards. The hold and detach flags are shared by all rings, and the
// first ring step that reads one clears it.
constexpr uint16_t kWaterClass = 4;
constexpr uint16_t kWaterBank = 24;
constexpr uint16_t kWaterPriority = 0xFFF1;
constexpr uint16_t kWadeSound = 158;
constexpr uint8_t kFlag = 0x80;

// The animation tables are indexed by size(), so each needs four entries. The numbers do not rise
// evenly with the size and cannot be computed from it.
constexpr uint32_t kEntryShallow[4] = {252, 254, 256, 258};
constexpr uint32_t kEntryDeep[4] = {132, 133, 131, 135};
constexpr uint32_t kStanding[4] = {246, 247, 248, 249};
// Differs from kStanding only for size 3, so for sizes 0 to 2 a start or stop merely restarts the
// same animation.
constexpr uint32_t kMoving[4] = {246, 247, 248, 250};
constexpr uint32_t kLeaving[4] = {251, 253, 255, 257};
constexpr uint32_t kSurfaceSplash[4] = {132, 133, 131, 135};
constexpr uint32_t kRisingSplash[4] = {251, 253, 255, 257};

uint8_t gHold, gDetach;

WATER_WORK* work(TASK* t) { return Task_work<WATER_WORK>(t); }
// The mask keeps a larger kind inside the four-entry tables: 5 reads entry 1.
uint16_t size(TASK* t) { return work(t)->kind & 3; }

void priorities(TASK* t) {
  t->basePriority = kWaterPriority;
  // As a signed 16-bit number 0xFFF1 is -15.
  t->drawPriority = static_cast<int16_t>(kWaterPriority);
}

uint16_t palette(bool second) {
  uint16_t first = 0, other = 0;
  Water_level_get(&first, &other);
  return second ? other : first;
}

bool hasWater() {
  uint16_t a = 0, b = 0;
  return Water_level_get(&a, &b) != 0;
}

// ---- the one-shot splashes ----

void splashStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

void splashStart(TASK* t, const uint32_t* animations, bool secondPalette) {
  if (!hasWater()) Task_exit(t);
  const uint16_t kind = size(t);
  Obj_set(t, kWaterBank);
  Pal_set(t, palette(secondPalette), 0);
  Anime_set(t, animations[kind], 256);
  priorities(t);
  // 272 for kind 0, falling by 4 a kind to 260 for kind 3.
  t->animeLink->speed = static_cast<int16_t>(272 - 4 * kind);
  t->posLink->vx = t->posLink->vy = 0;
  t->step = splashStep;
  splashStep(t);
}

// ---- the wading ring ----

// Places the ring at the surface above its object, sized by the depth.
void follow(TASK* t) {
  WATER_WORK* w = work(t);
  // Cleared before the parent is tested, so a dead object counts as out of the water.
  w->atSurface = 0;
  TASK* object = t->parent;
  if (!Task_alive(object)) return;
  TASK_POS& p = *t->posLink;
  int32_t sx = 0, sy = 0;
  const TASK_POS& o = *object->posLink;
  if (Water_surface_scan(&Map_frame, Sub32(o.absX, Map_frame.absX), Sub32(o.absY, Map_frame.absY), 2, &sx, &sy)) {
    w->atSurface = 255;
  } else {
    // With no surface found the ring stays where it already is.
    sx = p.absX;
    sy = p.absY;
  }
  Pos_init_fixed(&p, &Map_frame, Sub32(sx, Map_frame.absX), Sub32(sy, Map_frame.absY));
  const int32_t d = Sub32(p.absY, o.absY);
  uint8_t zoom = 255;
  // Only for a flagged object less than 8 px below the surface; otherwise the zoom stays 255. At a
  // depth of 4 px the product is -64, which as a byte is 192; at 1 px it is -112, giving 144.
  if ((object->drawFlags & 0x80) && d > 0 && d < Px(8)) {
    // Shallower water, smaller rings; the division truncates toward zero.
    zoom = static_cast<uint8_t>(static_cast<int32_t>(static_cast<int64_t>(d - Px(8)) * 16 / 65536));
    // Within the last sixteenth of a pixel the byte is 0: as deep as 8 px.
    if (zoom == 0) zoom = 255;
  }
  t->zoomByteX = zoom;
}

// 255 at the animation's end; a held frame neither animates nor draws.
uint8_t animate(TASK* t) {
  if (gHold & kFlag) {
    // One request holds back one ring for one call, and that ring reports its animation as
    // unfinished.
    gHold &= static_cast<uint8_t>(~kFlag);
    return 0;
  }
  return Anime_exec(t);
}

// Ground within 32 px below the ring, looked for from 1 px higher.
bool groundClose(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.y = Add32(p.y, Px(1));
  Pos_calc(&p);
  const bool found = Map_ground_below(t, -32) != 0;
  // The probe must undo its own raise and recompute the position, or the ring would climb 1 px
  // with every call.
  p.y = Sub32(p.y, Px(1));
  Pos_calc(&p);
  return found;
}

void outOfWater(TASK* t);
void inWaterStart(TASK* t);

void leavingStep(TASK* t) {
  Pos_update(t);
  if (animate(t)) t->step = outOfWater;
}

void leavingStart(TASK* t) {
  Anime_set(t, kLeaving[size(t)], 256);
  t->step = leavingStep;
  leavingStep(t);
}

// A player's wading is one of its own sound requests (its trace lists them).
void wadeSound(TASK* t) {
  if (t->parent == &Player_Tasks[0] || t->parent == &Player_Tasks[1])
    Player_sound(kWadeSound);
  else
    Se_req(kWadeSound, 0);
}

void entryStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  priorities(t);
  // A detach request makes the entry skip following for one frame only; the entry itself goes on.
  if (!(gDetach & kFlag)) follow(t);
  gDetach &= static_cast<uint8_t>(~kFlag);
  Pos_update(t);
  if (animate(t)) t->step = inWaterStart;
  // Tested after the animation so that leaving wins over inWaterStart when both fall in one frame.
  // The object is scanned again here because follow may have been skipped above.
  if (groundClose(t) && Task_alive(t->parent)) {
    const TASK_POS& o = *t->parent->posLink;
    int32_t sx = 0, sy = 0;
    if (!Water_surface_scan(&Map_frame, Sub32(o.absX, Map_frame.absX), Sub32(o.absY, Map_frame.absY), 2, &sx, &sy)) {
      work(t)->atSurface = 0;
      t->step = leavingStart;
    }
  }
}

void entryStart(TASK* t) {
  // A ring that re-enters the water still holds the palette of its last state, so that is released
  // before the new one is set.
  Pal_release(t);
  const bool shallow = groundClose(t);
  // The shallow entry takes the first palette, the deep one the second.
  Pal_set(t, palette(!shallow), 0);
  Anime_set(t, shallow ? kEntryShallow[size(t)] : kEntryDeep[size(t)], 256);
  wadeSound(t);
  t->step = entryStep;
  entryStep(t);
}

void inWaterStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  priorities(t);
  // The ring drops out without the leaving animation. outOfWater looks for the surface again from
  // the next frame, so a lasting detach needs the flag raised again each frame.
  if (gDetach & kFlag) {
    gDetach &= static_cast<uint8_t>(~kFlag);
    t->step = outOfWater;
    return;
  }
  follow(t);
  TASK_POS& p = *t->posLink;
  const int32_t theirs = t->parent->posLink->vx;
  // The object's speed is kept in the ring's own vx to tell a start or a stop from steady
  // movement. It does not move the ring here, since this step places it with follow and calls no
  // Pos_update.
  if (p.vx == 0 && theirs != 0) {
    Anime_set(t, kMoving[size(t)], 256);
    t->drawFlags = static_cast<uint8_t>(theirs < 0 ? t->drawFlags | 1 : t->drawFlags & ~1);
  } else if (p.vx != 0 && theirs == 0) {
    Anime_set(t, kStanding[size(t)], 256);
  }
  p.vx = theirs;
  // A new random speed from 64 to 191 each frame keeps the waves uneven.
  t->animeLink->speed = static_cast<int16_t>((Rand_get() & 0x7F) + 64);
  if (!work(t)->atSurface) t->step = leavingStart;
  animate(t);
}

void inWaterStart(TASK* t) {
  Pal_release(t);
  Pal_set(t, palette(false), 0);
  t->posLink->vx = 0;
  Anime_set(t, kStanding[size(t)], 256);
  t->step = inWaterStep;
  inWaterStep(t);
}

void outOfWater(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  follow(t);
  // The flag is tested before it is cleared below, so a detach raised this frame still blocks the
  // entry.
  if (!(gDetach & kFlag) && work(t)->atSurface) t->step = entryStart;
  gHold &= static_cast<uint8_t>(~kFlag);
  gDetach &= static_cast<uint8_t>(~kFlag);
}

}  // namespace

uint8_t Water_level_get(uint16_t* first, uint16_t* second) { return Water_palettes_get(first, second); }

bool Water_surface_scan(TASK_POS* frame, int32_t x, int32_t y, int tests, int32_t* sx, int32_t* sy) {
  MAP_REGS& r = Map_regs;
  // The tests start 1 px below y and go up by 8 px: two tests look at y - 1 and y + 7 px, eight
  // reach y + 55 px.
  y = Sub32(y, Px(9));
  bool found = false;
  for (int i = 0; i < tests && !found; ++i) {
    y = Add32(y, Px(8));
    found = Map_point_class(frame, x, y, kWaterClass) != 0;
  }
  if (!found) return false;
  // From the cell that holds water, up to the first point that does not.
  frame = r.frame;
  x = r.x;
  // Rounds down to an 8 px cell in 16.16, so 19.5 px becomes 16. If the point at 24 px is then
  // dry, the surface is 24.
  y = r.y & ~0x7FFFF;
  // There is no limit on the climb; it ends at the first point without water. frame, x and y are
  // taken over from the registers only after a hit, so on leaving the loop frame belongs to the
  // last wet point.
  for (;;) {
    y = Add32(y, Px(8));
    if (!Map_point_class(frame, x, y, kWaterClass)) break;
    frame = r.frame;
    x = r.x;
    y = r.y;
  }
  *sx = frame ? Add32(x, frame->absX) : x;
  *sy = frame ? Add32(y, frame->absY) : y;
  return true;
}

uint8_t Water_surface_below(TASK* task, int32_t* x, int32_t* y) {
  if (!hasWater()) return 0;
  const TASK_POS& p = *task->posLink;
  return Water_surface_scan(nullptr, p.absX, p.absY, 8, x, y) ? 255 : 0;
}

uint8_t Water_blast(TASK* task, uint16_t kind) {
  if (!hasWater()) return 0;
  int32_t x = 0, y = 0;
  const TASK_POS& p = *task->posLink;
  if (!Water_surface_scan(nullptr, p.absX, p.absY, 2, &x, &y)) return 0;
  // Made under Object_Parent, so the splash is not a child of the task that caused it.
  TASK* s = Task_make_child(&Object_Parent, EXP_WATER_TASK, 48, "EXP_WATER_TASK");
  work(s)->kind = kind;
  Pos_init(s->posLink, nullptr, Int16of(x), Int16of(y));
  return 255;
}
uint8_t Water_blast_0(TASK* task) { return Water_blast(task, 0); }
uint8_t Water_blast_1(TASK* task) { return Water_blast(task, 1); }
uint8_t Water_blast_2(TASK* task) { return Water_blast(task, 2); }

TASK* Water_wade(TASK* task, uint16_t kind) {
  TASK* t = Task_make(task, DOG_WATER_TASK, 48, "DOG_WATER_TASK");
  work(t)->kind = kind;
  return t;
}
void Water_wade_0(TASK* task) {
  if (hasWater()) Water_wade(task, 0);
}
void Water_wade_1(TASK* task) {
  if (hasWater()) Water_wade(task, 1);
}
void Water_wade_2(TASK* task) {
  if (hasWater()) Water_wade(task, 2);
}
void Water_wade_3(TASK* task) {
  if (hasWater()) Water_wade(task, 3);
}

int Water_wade_hold() {
  gHold |= kFlag;
  return -1;
}
void Water_wade_detach() { gDetach |= kFlag; }
void Water_flags_reset() { gHold = gDetach = 0; }

void EXP_WATER_TASK(TASK* task) { splashStart(task, kSurfaceSplash, true); }
void OUT_WATER_TASK(TASK* task) { splashStart(task, kRisingSplash, false); }

void DOG_WATER_TASK(TASK* task) {
  priorities(task);
  if (!Task_parent_alive(task)) Task_exit(task);
  Obj_set(task, kWaterBank);
  task->drawFlags &= static_cast<uint8_t>(~2);
  follow(task);
  // An object already in the water gets its ring at once, without the entry animation or its
  // sound. Otherwise the ring waits in outOfWater for the surface.
  if (work(task)->atSurface) return inWaterStart(task);
  task->step = outOfWater;
}

}  // namespace player
