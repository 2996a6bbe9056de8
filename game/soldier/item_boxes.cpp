// The crates (0xc9, 0xca) and the release objects (0xc2-0xc7).
#include "game/soldier/item_boxes.h"

#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/position.h"
#include "game/core/random.h"
#include "game/data/anim_calls.h"
#include "game/data/hit_def.h"
#include "game/data/level_ids.h"
#include "game/player/player_water.h"
#include "game/soldier/horyo.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_work.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/level.h"
#include "game/world/map_cell.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace soldier {

// Held in a pointer so the splash can be swapped; releaseOne passes it the release object and
// ignores the byte that comes back.
uint8_t (*gReleaseSplash)(TASK* task) = player::Water_blast_2;

namespace {

// ---- the crate ----

constexpr uint16_t kCrateBank = 6;
// The value does not fit a signed 16-bit number, so the cast keeps its bits and it reads as
// negative.
constexpr int16_t kCratePriority = static_cast<int16_t>(0x880c);
const HIT_DEF kCrateBody{6, 2, nullptr, 0, 0, {-12, 0, 24, 20}, nullptr};
// Same x, y, width, height order as the release box that goes to the same test: -64 to 64 in x and
// -32 to 64 in y.
constexpr int16_t kCrateLimits[4] = {-64, -32, 128, 96};

struct CrateKind {
  uint16_t palette;
  uint32_t stand, broken;
  int16_t ledge;  // the solid's height offset
};
constexpr CrateKind kCrates[2] = {{939, 2, 4, 4}, {207, 3, 5, 6}};

// Its top row a 32-pixel ledge, the rest empty.
uint8_t gCrateCells[16] = {89, 89, 89, 89, 88, 88, 88, 88, 88, 88, 88, 88, 88, 88, 88, 88};
// Four columns starting two cells left of the crate, so the ledge reaches 16 pixels to either
// side. All crates share this one shape, so a kind's own height goes in as an offset in
// crateStandStep and is not written here.
GEO_MAP gCrateShape{-2, -1, 4, 4, 0x8000, gCrateCells};

// Any nonzero kind picks the second row, so the index stays inside the table.
const CrateKind& crateKind(TASK* t) { return kCrates[Task_work<IBOX_WORK>(t)->kind ? 1 : 0]; }

// The ground flag is read afresh on each call, so a crate that loses it starts to fall at the next
// step.
void crateMove(TASK* t) {
  if (t->drawFlags & kOnGround)
    Obj_map_check(t);
  else
    Obj_move_gravity(t);
}

// The task has to outlive the kill until this animation ends, because the animation is what calls
// crateItem.
void crateBrokenStep(TASK* t) {
  crateMove(t);
  if (Anime_exec(t)) Task_exit(t);
}

// Takes the solid away, so the ledge is gone as soon as the crate breaks, and runs the broken step
// at once so that no frame is lost between the kill and the first break picture.
void crateBreak(TASK* t) {
  Spawn_group_leave(t);
  Anime_set(t, crateKind(t).broken, 256);
  GeoObj_clear(t);
  Soldier_state_note(t, "crateBreak");
  t->step = crateBrokenStep;
  crateBrokenStep(t);
}

void crateStandStep(TASK* t) {
  crateMove(t);
  Anime_exec(t);
  Hit_regist(t);
  // The damage kind is dropped unread; the crate answers to the killed flag alone.
  t->hitStrength = 0;
  if (t->drawFlags2 & kKilled) {
    crateBreak(t);
    return;
  }
  // Set again on every standing frame, and after the kill test, so a crate killed in this frame
  // does not put back the solid that crateBreak cleared.
  GeoObj_set_at(t, &gCrateShape, 0, crateKind(t).ledge);
  if (Stage_out_dir(t, kCrateLimits)) Task_exit(t);
}

void crateStart(TASK* t, int16_t kind) {
  // Must come first, since crateKind reads it for the palette, the animations and the ledge.
  Task_work<IBOX_WORK>(t)->kind = kind;
  const CrateKind& k = crateKind(t);
  Obj_set(t, kCrateBank);
  Pal_set(t, k.palette, 0);
  t->basePriority = t->drawPriority = kCratePriority;
  t->hitDef = &kCrateBody;
  t->hitPoints = static_cast<int16_t>(Level_value(t, kIboxHitPointsLevel));
  Obj_drop_ground(t);
  Anime_set(t, k.stand, 256);
  Obj_stop(t);
  Soldier_state_note(t, "crateStand");
  t->step = crateStandStep;
  crateStandStep(t);
}

// The break animation's release of the crate's item.
void crateItem(TASK* t, AnimOperands&) {
  const int16_t* s = Task_work<IBOX_WORK>(t)->item;
  ITEM_CREATE c{};
  c.kind = static_cast<uint16_t>(s[0]);
  c.lifetime = static_cast<uint16_t>(s[1]);
  c.flags = static_cast<uint16_t>(s[2]);
  c.appear = static_cast<uint16_t>(s[3]);
  c.startType = static_cast<uint16_t>(s[4]);
  c.creator = s[5];
  TASK* item = Item_make(c);
  // DummyTask stands for a failed creation and is shared, so no position is written to it.
  if (item != &DummyTask) Obj_copy_pos(t, item, 0, 0);
}

// ---- the release object ----

// Every damage kind counts but the kill-all's (25) and kind 1.
constexpr uint16_t kReleaseFactors[] = {256, 25, 0, 1, 0, kFactorEnd};
constexpr int16_t kFreedPrisonerId = 0xbf;

constexpr HIT_DEF releaseDef(int16_t x, int16_t y, int16_t w, int16_t h, bool tens) {
  return HIT_DEF{
      2,      2, kReleaseFactors, static_cast<uint8_t>(tens ? 10 : 0), static_cast<uint8_t>(tens ? 1 : 0), {x, y, w, h},
      nullptr};
}
// Indexed by the size from releaseSetup. Rows 4-7 repeat the boxes of rows 0-3 with the two tens
// fields filled in.
const HIT_DEF kReleaseBodies[8] = {
    releaseDef(-8, -8, 16, 16, false),  releaseDef(-16, -16, 32, 32, false), releaseDef(-24, -24, 48, 48, false),
    releaseDef(-8, 0, 16, 4, false),    releaseDef(-8, -8, 16, 16, true),    releaseDef(-16, -16, 32, 32, true),
    releaseDef(-24, -24, 48, 48, true), releaseDef(-8, 0, 16, 4, true),
};

RELEASE_WORK* release(TASK* t) { return Task_work<RELEASE_WORK>(t); }

// A freed prisoner at the release point, with the object's prisoner words.
TASK* releasePrisoner(TASK* t) {
  RELEASE_WORK* w = release(t);
  TASK* p = Task_make_child(&Object_Parent, Horyo_D_Task, 32, "Horyo_D_Task");
  // Leaves before the work words are written, so a failed creation does not scribble on the shared
  // dummy.
  if (p == &DummyTask) return p;
  p->objectId = kFreedPrisonerId;
  int16_t* words = reinterpret_cast<int16_t*>(p->work);
  words[0] = w->walkMode;
  words[3] = w->kind;
  words[4] = w->parameter;
  words[6] = w->runSide;
  words[7] = w->eighth;
  Obj_set_child(t, p, w->point[0], w->point[1]);
  return p;
}

TASK* releaseItem(TASK* t) {
  RELEASE_WORK* w = release(t);
  ITEM_CREATE c{};
  c.kind = static_cast<uint16_t>(w->kind);
  c.lifetime = static_cast<uint16_t>(w->parameter);
  c.creator = w->firstItem[0];
  TASK* item = Item_make(c);
  if (item != &DummyTask) Obj_copy_pos(t, item, w->point[0], w->point[1]);
  // The first item takes the creator word and later ones carry -1. The word is used up even when
  // Item_make fails.
  w->firstItem[0] = w->firstItem[1] = -1;
  return item;
}

void releaseOne(TASK* t) {
  RELEASE_WORK* w = release(t);
  // The count still includes this release, so the last one leaves from the middle of the box and
  // the earlier ones from random points. With a count of 3, two are scattered and the third is
  // centred; for the box -8, 0, 16, 4 that centre is 0, 2.
  if (w->count >= 2) {
    w->point[0] = static_cast<int16_t>(w->box[0] + (w->box[2] > 0 ? Rand_range(static_cast<uint16_t>(w->box[2])) : 0));
    w->point[1] = static_cast<int16_t>(w->box[1] + (w->box[3] > 0 ? Rand_range(static_cast<uint16_t>(w->box[3])) : 0));
  } else {
    w->point[0] = static_cast<int16_t>(w->box[0] + w->box[2] / 2);
    w->point[1] = static_cast<int16_t>(w->box[1] + w->box[3] / 2);
  }
  TASK* made = w->prisoners ? releasePrisoner(t) : releaseItem(t);
  if (made != &DummyTask) {
    const int spread = w->spread & 0xFF;
    // The turn lies around zero: with a spread of 16, a draw of 5 gives 5 - 16 = -11. A spread of
    // 0 skips the draw. The sum with the angle wraps in its byte, so angle 4 becomes 249.
    const int turn = spread ? Rand_range(static_cast<uint16_t>(2 * spread)) - spread : 0;
    const uint8_t angle = static_cast<uint8_t>((w->angle & 0xFF) + turn);
    // The factor 256 lifts 1/256 pixels to 16.16: a speed of 512 becomes 0x20000, two pixels per
    // frame.
    Polar_vel(int32_t{w->speed} * 256, angle, &made->posLink->vx, &made->posLink->vy);
  }
  // Starting from 0, the first release drops this to -1 and splashes; 6 then lasts through the
  // next six, so splashes come with releases 1, 8 and 15.
  if (--w->splash < 0) {
    w->splash = 6;
    gReleaseSplash(t);
  }
  // Counted down even when nothing could be made, so a failed creation shortens the release and
  // cannot stall it.
  --w->count;
}

void releasingStep(TASK* t) {
  Pos_update(t);
  if (release(t)->count <= 0) Task_exit(t);
  releaseOne(t);
}

void releaseStart(TASK* t) {
  Soldier_state_note(t, "releasing");
  t->step = releasingStep;
  releasingStep(t);
}

void waitingStep(TASK* t) {
  Pos_update(t);
  Hit_regist(t);
  t->hitStrength = 0;
  // The flag can come from a hit or from releaseSetup. The first release then happens within this
  // same frame.
  if (t->drawFlags2 & kKilled) {
    releaseStart(t);
    return;
  }
  if (Stage_out_dir(t, release(t)->box)) Task_exit(t);
}

void releaseSetup(TASK* t, bool setB, bool prisoners) {
  RELEASE_WORK* w = release(t);
  w->prisoners = prisoners ? 255 : 0;
  t->objectId = kReleaseKind;
  // Set A can reach all eight bodies, set B only the upper four: a size word of 1 gives body 1 in
  // set A and body 5 in set B.
  w->size = static_cast<int16_t>(setB ? (w->size & 3) + 4 : w->size & 7);
  const HIT_DEF& def = kReleaseBodies[w->size];
  t->hitDef = &def;
  // The copy serves twice: as the area for the release points and as the limits of the stage test
  // in waitingStep.
  w->box[0] = def.bounds.x, w->box[1] = def.bounds.y, w->box[2] = def.bounds.w, w->box[3] = def.bounds.h;
  t->hitPoints = w->hitPoints;
  // An object without hit points needs no shot; the flag lets the waitingStep call below start the
  // release.
  if (w->hitPoints == 0) t->drawFlags2 |= kKilled;
  // A count of 0 asks for a random number of releases, at least one.
  if (w->count == 0) w->count = static_cast<int16_t>(1 + Rand_range(3));
  w->splash = 0;
  Soldier_state_note(t, "releaseWait");
  t->step = waitingStep;
  waitingStep(t);
}

}  // namespace

void Ibox_Task(TASK* task) { crateStart(task, 0); }
void Ibox2_Task(TASK* task) { crateStart(task, 1); }
void Item_Release_Task(TASK* task) { releaseSetup(task, false, false); }
void Item_Release_B_Task(TASK* task) { releaseSetup(task, true, false); }
void Horyo_Release_Task(TASK* task) { releaseSetup(task, false, true); }
void Horyo_Release_B_Task(TASK* task) { releaseSetup(task, true, true); }

void Item_boxes_register() {
  Enemy_task_register(0xc9, Ibox_Task);
  Enemy_task_register(0xca, Ibox2_Task);
  Enemy_task_register(0xc2, Item_Release_Task);
  Enemy_task_register(0xc3, Item_Release_B_Task);
  // The last two pairs release the same prisoners.
  for (uint16_t id : {0xc4, 0xc6}) Enemy_task_register(id, Horyo_Release_Task);
  for (uint16_t id : {0xc5, 0xc7}) Enemy_task_register(id, Horyo_Release_B_Task);
}

void Item_boxes_calls_register() { Anim_call_register(93, kOwnerSoldiers, "Ibox_item", 0, crateItem); }

}  // namespace soldier
