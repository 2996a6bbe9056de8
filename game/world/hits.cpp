// Hit pages and damage: registering boxes, testing attacks and the kill check.
#include "game/world/hits.h"

#include <algorithm>

#include "game/common/wrap.h"
#include "game/core/input.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/world/hit_damage.h"
#include "game/world/ride.h"
#include "game/world/world_links.h"

// Finds which registered victims an attack reaches and starts their damage. Hit_frame flips the
// two pages and empties the one to fill; Hit_regist then gives each task a slot and sets its bit
// in the side, class, row and column masks. Hit_attack intersects those masks on the other page,
// and narrow compares the surviving boxes and calls Hit_damage, which reports back through the
// global trackers. Kill-all and erase travel separately as requests that Hit_frame latches.
HIT_PAGE Hit_pages[2];
uint8_t Hit_page_toggle = 0;
uint16_t Hit_top_key = 0;
uint16_t Hit_fewest_hp = 0xFFFF;
uint16_t Hit_most_hp = 0;
TASK* Hit_victim_top_key = nullptr;
TASK* Hit_victim_min_hp = nullptr;
TASK* Hit_victim_max_hp = nullptr;

namespace {

constexpr uint32_t kBoundsColour = 0xFF0000FF, kListColour = 0xFFFFFF00;
constexpr uint32_t kWeakAttackColour = 0xFFFFFFFF, kAttackColour = 0xFFFF0000;
constexpr uint32_t kDebugAttackRect = 0x20, kDebugBodyRect = 0x40, kDebugKillButton = 0x100;

// A request made during a frame waits for Hit_frame, so its latch holds for one whole frame
// whatever order the tasks run in.
uint8_t gKillRequest = 0, gKillLatch = 0, gEraseRequest = 0, gEraseLatch = 0;

// The page that registrations fill, and the page that attacks test.
int fillingPage() { return Hit_page_toggle == 0 ? 0 : 1; }
int testedPage() { return Hit_page_toggle == 0 ? 1 : 0; }

// Task references stay behind, unreachable because no mask bit leads to their slots.
void pageClear(HIT_PAGE& page) {
  std::fill(std::begin(page.columns), std::end(page.columns), 0);
  std::fill(std::begin(page.rows), std::end(page.rows), 0);
  std::fill(std::begin(page.classes), std::end(page.classes), 0);
  std::fill(std::begin(page.sides), std::end(page.sides), 0);
  page.count = 0;
}

bool listEmpty(const HIT_BOX* list) { return !list || list->x == kHitBoxEnd; }

// The screen rows and columns a placed box covers, inclusive.
struct Cells {
  int column0, column1, row0, row1;
};

// Leaves cells unset when the box lies wholly outside the grid. Clamping first keeps the indices
// within 0 to 19 and 0 to 15: x -170 with width 20 ends at -150 and covers column 0 alone.
bool boxCells(const HIT_BOX& b, Cells* cells) {
  const int right = b.x + b.w, top = b.y + b.h;
  if (b.x >= 480 || right < -160 || b.y >= 512 || top < 0) return false;
  cells->column0 = std::max(b.x + 160, 0) / 32;
  cells->column1 = (std::min(right, 479) + 160) / 32;
  cells->row0 = std::max<int>(b.y, 0) / 32;
  cells->row1 = std::min(top, 511) / 32;
  return true;
}

uint64_t rangeMask(const uint64_t* masks, int first, int last) {
  uint64_t m = 0;
  for (int i = first; i <= last; ++i) m |= masks[i];
  return m;
}

uint64_t flagsMask(const uint64_t* masks, uint32_t flags) {
  uint64_t m = 0;
  for (int i = 0; i < 3; ++i)
    if (flags & (1u << i)) m |= masks[i];
  return m;
}

// Dies at once during a kill-all frame, unless on side 0 alone or immune.
bool killCheck(TASK* task, const HIT_DEF* def) {
  if (def->sideFlags == 1 || gKillLatch == 0) return false;
  if (def->factors && Hit_factor_of(def->factors, kDamageKillAll) == 0) return false;
  // The state a fatal hit leaves, written directly, so no score, gauge or tracker changes.
  task->hitStrength = kDamageKillAll;
  task->drawFlags2 |= 0x80;
  task->hitPoints = 0;
  return true;
}

void drawDefBoxes(const TASK* task, const HIT_DEF* def) {
  Hit_box_draw(task, &def->bounds, kBoundsColour);
  for (const HIT_BOX* b = def->boxes; !listEmpty(b); ++b) Hit_box_draw(task, b, kListColour);
}

// Marked in both x and y, since listEmpty reads the first and narrow the second.
constexpr HIT_BOX kEndBox{kHitBoxEnd, kHitBoxEnd, kHitBoxEnd, kHitBoxEnd};

// The boxes of a list, or the one box when the list is empty.
struct BoxRun {
  HIT_BOX single[2];
  // May point into this object's own single array, so a copied BoxRun would still refer to the
  // original.
  const HIT_BOX* first;
  BoxRun(const HIT_BOX* list, const HIT_BOX& one) : single{one, kEndBox}, first(listEmpty(list) ? single : list) {}
};

// The narrow phase for one candidate: at the first pair of an attack box and
// a victim box that overlap, the hit point and the damage.
void narrow(TASK* attacker, const ATTACK_DEF* def, int slot, TASK* victim) {
  // A task that lost its definition or recorded another slot since the registration is passed
  // over.
  if (!victim || !victim->hitDef || victim->hitPage[testedPage()] != slot) return;
  const BoxRun attacks(def->boxes, def->box), bodies(victim->hitDef->boxes, victim->hitDef->bounds);
  const TASK_POS* ap = attacker->posLink;
  const TASK_POS* vp = victim->posLink;
  // The narrow phase ends a list at the marker's second value.
  for (const HIT_BOX* ab = attacks.first; ab->y != kHitBoxEnd; ++ab) {
    const HIT_BOX a = Hit_box_place(*ab, attacker->drawFlags, ap->absX, ap->absY);
    for (const HIT_BOX* vb = bodies.first; vb->y != kHitBoxEnd; ++vb) {
      // The victim is placed at its previous position, which matches the frame it registered in;
      // the attacker at its present one.
      const HIT_BOX v = Hit_box_place(*vb, victim->drawFlags, vp->prevX, vp->prevY);
      int16_t dx = 0, dy = 0;
      if (!Hit_overlap(a, v, &dx, &dy)) continue;
      // Half the overlap distance past the attack box's near edge, in units of two pixels: a.x 100
      // with dx 20 gives 55, stored as the low byte, with y as the high byte.
      const uint16_t hx = static_cast<uint16_t>(a.x + (static_cast<uint16_t>(dx) >> 1)) >> 1;
      const uint16_t hy = static_cast<uint16_t>(a.y + (static_cast<uint16_t>(dy) >> 1)) >> 1;
      victim->lastHitPoint = static_cast<uint16_t>((hx & 0xFF) | (hy & 0xFF) << 8);
      Hit_damage(attacker, victim, def);
      // One pair is enough, so an attack damages a victim once however many boxes meet.
      return;
    }
  }
}

}  // namespace

HIT_BOX Hit_box_place(const HIT_BOX& box, uint8_t drawFlags, int32_t absX, int32_t absY) {
  HIT_BOX b = box;
  // Mirroring moves the near edge and keeps the size positive, as Hit_overlap needs: y -8 with h
  // 24 becomes -16.
  if (drawFlags & 2) b.y = static_cast<int16_t>(-(b.y + b.h));
  b.y = static_cast<int16_t>(b.y + (Int16of(absY) - Int16of(Camera_y)));
  if (drawFlags & 1) b.x = static_cast<int16_t>(-(b.x + b.w));
  b.x = static_cast<int16_t>(b.x + (Int16of(absX) - Int16of(Camera_x)));
  return b;
}

bool Hit_overlap(const HIT_BOX& a, const HIT_BOX& v, int16_t* dx, int16_t* dy) {
  *dx = static_cast<int16_t>(v.x + v.w - a.x);
  *dy = static_cast<int16_t>(v.y + v.h - a.y);
  // With a at 10 and v from 0 to 10, dx is 0 and counts; with v starting at a's far edge, dx
  // equals the summed widths and fails.
  return *dx >= 0 && *dx < v.w + a.w && *dy >= 0 && *dy < v.h + a.h;
}

void Hit_reset() {
  Ride_table_reset();
  gKillRequest = gKillLatch = gEraseRequest = gEraseLatch = 0;
  pageClear(Hit_pages[0]);
  pageClear(Hit_pages[1]);
}

void Hit_frame() {
  Ride_table_frame();
  gEraseLatch = gEraseRequest;
  gKillLatch = gKillRequest;
  gEraseRequest = gKillRequest = 0;
  if (Debug_flags & kDebugKillButton) {
    for (int n = 0; n < 2; ++n) {
      if (Task_alive(Player_task_get(n)) && (Port_input[n].pressed & 0x80)) {
        gKillLatch = 255;
        break;
      }
    }
  }
  // The flip comes before the clear: it retires the page attacks have finished with, and clearing
  // first would wipe the newest registrations.
  Hit_page_toggle = Hit_page_toggle == 0 ? 0x80 : 0;
  pageClear(Hit_pages[fillingPage()]);
}

uint8_t Hit_damaged(const TASK* task) { return task->hitStrength != 0 ? 1 : 0; }

uint8_t Hit_regist(TASK* task) {
  const HIT_DEF* def = task->hitDef;
  if (!def) return Hit_damaged(task);
  if (killCheck(task, def)) return 1;
  const int p = fillingPage();
  HIT_PAGE& page = Hit_pages[p];
  // 255 stands until a slot is taken, so both early returns below leave the task out of this page.
  task->hitPage[p] = 255;
  if (page.count >= kHitPageSlots) return Hit_damaged(task);
  Cells cells;
  // Only the cells of bounds are registered, so bounds has to enclose the boxes of the list.
  const HIT_BOX b = Hit_box_place(def->bounds, task->drawFlags, task->posLink->absX, task->posLink->absY);
  if (!boxCells(b, &cells)) return Hit_damaged(task);
  const int n = page.count;
  const uint64_t bit = uint64_t{1} << n;
  for (int r = cells.row0; r <= cells.row1; ++r) page.rows[r] |= bit;
  for (int c = cells.column0; c <= cells.column1; ++c) page.columns[c] |= bit;
  page.classes[Hit_class_of(def->key)] |= bit;
  for (int s = 0; s < 3; ++s)
    if (def->sideFlags & (1u << s)) page.sides[s] |= bit;
  task->hitPage[p] = static_cast<uint8_t>(n);
  page.tasks[n] = Task_ref(task);
  page.count = static_cast<uint16_t>(n + 1);
  if (Debug_flags & kDebugBodyRect) drawDefBoxes(task, def);
  return Hit_damaged(task);
}

uint16_t Hit_attack(TASK* attacker, const ATTACK_DEF* def) {
  Hit_top_key = 0;
  Hit_fewest_hp = 0xFFFF;
  Hit_most_hp = 0;
  Hit_victim_top_key = Hit_victim_min_hp = Hit_victim_max_hp = nullptr;
  // The trackers are reset even with no definition, so no earlier attack's victims remain in them.
  if (!def) return 0;
  const HIT_PAGE& page = Hit_pages[testedPage()];
  uint64_t candidates =
      flagsMask(page.sides, def->sideMask) & flagsMask(page.classes, Hit_type_classes(def->damageType));
  Cells cells;
  // The first box alone selects the cells, so in a list it must cover the others' cells.
  const HIT_BOX& broad = listEmpty(def->boxes) ? def->box : def->boxes[0];
  if (candidates &&
      boxCells(Hit_box_place(broad, attacker->drawFlags, attacker->posLink->absX, attacker->posLink->absY), &cells)) {
    candidates &= rangeMask(page.rows, cells.row0, cells.row1);
    if (candidates) candidates &= rangeMask(page.columns, cells.column0, cells.column1);
    // Groups of eight in ascending order, each from its highest slot down.
    for (int group = 0; candidates && group < 8; ++group)
      for (int slot = group * 8 + 7; slot >= group * 8; --slot)
        if (candidates >> slot & 1) narrow(attacker, def, slot, Task_from(page.tasks[slot]));
  }
  return Hit_attack_draw(attacker, def);
}

uint16_t Hit_attack_draw(const TASK* attacker, const ATTACK_DEF* def) {
  if (Debug_flags & kDebugAttackRect) {
    const uint32_t colour = def->hitEffect < 2 ? kWeakAttackColour : kAttackColour;
    if (listEmpty(def->boxes))
      Hit_box_draw(attacker, &def->box, colour);
    else
      for (const HIT_BOX* b = def->boxes; !listEmpty(b); ++b) Hit_box_draw(attacker, b, colour);
  }
  return Hit_top_key;
}

void Hit_kill_all() { gKillRequest = 255; }
void Obj_erase_req() { gEraseRequest = 255; }
uint8_t Obj_erase_get() { return gEraseLatch != 0 ? 1 : 0; }
// pointsApply reads this bit, and Hit_damage keeps it when it rewrites bits 2 and 3.
void Hit_no_score(TASK* task) { task->attackFlags |= 0x80; }

// Needs no registration and does no damage: only the player's bounds are tested, at its present
// position.
uint8_t Hit_player_touch(TASK* task, const HIT_BOX* box, uint16_t n) {
  TASK* player = Player_task_get((n & 0xFF) ? 1 : 0);
  if (!player->hitDef) return 0;
  const TASK_POS* tp = task->posLink;
  const TASK_POS* pp = player->posLink;
  const HIT_BOX a = Hit_box_place(*box, task->drawFlags, tp->absX, tp->absY);
  // The player's box turns where the two objects face different ways.
  const uint8_t differ = (task->drawFlags ^ player->drawFlags) & 3;
  const HIT_BOX v = Hit_box_place(player->hitDef->bounds, differ, pp->absX, pp->absY);
  int16_t dx = 0, dy = 0;
  return Hit_overlap(a, v, &dx, &dy) ? 255 : 0;
}
