// The fifth stage's shaft blocks and collapsing bridge. Set-up steps hand
// over to their frame steps from the next frame on.
#include "game/soldier/st5_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/core/sprite.h"
#include "game/data/hit_def.h"
#include "game/soldier/map_objects.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"
#include "glue/kit_draw.h"
#include "glue/kit_misc.h"

namespace soldier {

namespace {

constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kEmpty = 88, kVerticalWall = 93, kFloorFromAbove = 89;

// ---- the shaft blocks ----

constexpr uint16_t kDiggableBits = 0x900;
// 240 pixels above the view (and 0x50 of a pixel's fraction).
constexpr int64_t kRecycleRise = 0xf00050;
// Five rows of 80 pixels: a block from 2000 comes back at 1600, one step under the lowest row at
// 1680.
constexpr int16_t kRecycleDrop = 400;
constexpr int16_t kGridX[4] = {16, 96, 176, 256};
constexpr int16_t kGridTopY = 2000, kGridStep = 80, kGridRows = 5;

ST53CELL_WORK* cell(TASK* t) { return Task_work<ST53CELL_WORK>(t); }

// What a block reads once its table task is gone: empty cells. Digging only
// ever writes the empty code, so sharing one block of them is safe.
uint8_t* noCells() {
  static uint8_t cells[kSt53CellBytes];
  static const bool filled = (std::memset(cells, kEmpty, sizeof cells), true);
  (void)filled;
  return cells;
}

// The table lives as long as its block, which also clears away the spare one cellStep makes when
// it recycles.
void tableStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
}

// Sets the block's solid anew each frame and recycles the block once it is far enough above the
// view. If either record cannot be had, the block stays solid and tries again on later frames
// while the height test holds.
void cellStep(TASK* t) {
  Pos_update(t);
  ST53CELL_WORK* w = cell(t);
  if (int64_t{t->posLink->absY} - Camera_y > kRecycleRise) {
    TASK* next = Task_make(t, St53GeoCell_Task, 0, "St53GeoCell_Task");
    // Never read: the new block makes its own. Recycling waits for it all
    // the same, so that it waits for a free record.
    TASK* table = Task_make(t, St53Geo_tbl_Task, 16, "St53Geo_tbl_Task");
    if (table != &DummyTask && next != &DummyTask) {
      Obj_set_pos(next, Int16of(t->posLink->x), static_cast<int16_t>(Int16of(t->posLink->y) - kRecycleDrop));
      Task_exit(t);
    }
  }
  // Looked up every frame because the table can end before the block, and the map must not go on
  // pointing into its work area.
  TASK* table = Task_from(w->table);
  w->shape.cells = table && Task_alive(table) ? table->work : noCells();
  GeoObj_set(t, &w->shape);
}

// ---- the bridge ----

constexpr int kFloorWidth = 30, kFloorRows = 8;
constexpr int16_t kCollapseSound = 319;
constexpr uint16_t kPaletteA = 4673, kPaletteB = 4674;
// The left half counts up from 33 to 42 and the right half down from 52 to 43, so the segments run
// 33 to 52 from left to right.
constexpr uint16_t kFirstAnim[2] = {33, 52};
constexpr int16_t kZoomX = 208, kZoomY = 128, kZoomBase = 64, kZoomShortest = 32;
constexpr int16_t kSegmentLength = 24;
constexpr int16_t kBendMost = 1536, kBendStep = 128;
constexpr float kRadiansToAngle = 10430.381f;

struct Offset {
  int16_t x, y;
};
// Per segment from the previous one, by type (the right half mirrored).
constexpr Offset kSegmentOffsets[3] = {{24, 0}, {24, 6}, {24, -6}};
// Where a half's control stands from the bridge's position, by side and
// type, once it has made its floor and first segment.
constexpr Offset kControlMoves[2][3] = {{{-12, 0}, {-5, -2}, {-5, 2}}, {{492, 0}, {485, 122}, {485, -122}}};
// Floor cell offsets by type and side.
constexpr Offset kFloorOffsets[3][2] = {{{0, 0}, {30, 0}}, {{0, 0}, {30, 7}}, {{0, -8}, {30, -15}}};

constexpr uint16_t kSegmentFactors[] = {0, 25, 256, 18, 256, kFactorEnd};
constexpr HIT_DEF kSegmentDef{3, 4, kSegmentFactors, 0, 0, {-12, -6, 24, 12}, nullptr};
constexpr int16_t kOffScreenBox[4] = {0, 0, 0, 256};

struct Floor {
  std::array<uint8_t, kFloorWidth * kFloorRows> cells;
  GEO_MAP map;
};

// Built in place: the maps point into their own cells. The slopes climb (or
// drop) a cell every four columns, each step four slope cells, the right
// half going on where the left one stops.
Floor* floors() {
  static Floor f[3][2];
  static const bool built = [] {
    constexpr uint8_t kRising[4] = {72, 76, 80, 84}, kFalling[4] = {85, 81, 77, 73};
    for (int side = 0; side < 2; ++side) {
      Floor& level = f[0][side];
      level.cells.fill(kEmpty);
      std::fill_n(level.cells.begin(), kFloorWidth, kFloorFromAbove);
      level.map = GEO_MAP{kFloorOffsets[0][side].x, kFloorOffsets[0][side].y, kFloorWidth, 1, 0, level.cells.data()};
      for (int type = 1; type <= 2; ++type) {
        Floor& s = f[type][side];
        s.cells.fill(kEmpty);
        for (int j = 0; j < kFloorWidth; ++j) {
          // The column is counted over both halves, so the right one takes up the slope in
          // mid-step. Column 29 has step 7 and p 1; column 30 has step 30 / 4 - 7 = 0 and p 2, and
          // the 7 cells between the two maps' offsets bring those rows level.
          const int g = kFloorWidth * side + j, step = g / 4 - 7 * side, p = g % 4;
          const int fromTop = type == 1 ? kFloorRows - 1 - step : step;
          s.cells[static_cast<size_t>(fromTop * kFloorWidth + j)] = type == 1 ? kRising[p] : kFalling[p];
        }
        s.map = GEO_MAP{
            kFloorOffsets[type][side].x, kFloorOffsets[type][side].y, kFloorWidth, kFloorRows, 0, s.cells.data()};
      }
    }
    return true;
  }();
  (void)built;
  return &f[0][0];
}

ST56GEO_WORK* root(TASK* t) { return Task_work<ST56GEO_WORK>(t); }
ST56CTRL_WORK* control(TASK* t) { return Task_work<ST56CTRL_WORK>(t); }
ST56SET_WORK* floorWork(TASK* t) { return Task_work<ST56SET_WORK>(t); }
ST56DISP_WORK* segment(TASK* t) { return Task_work<ST56DISP_WORK>(t); }

bool frozen() { return Boss05_freeze != 0; }

void rootStep(TASK* t) {
  Pos_update(t);
  if (int64_t{t->posLink->absY} - Camera_y >= int64_t{Px(512)}) Task_exit_tree(t);
}

// Takes one half from standing to gone. The first segment raises message[0] here, and the same
// flag makes St56Geo_Set_Task drop the floor. With a setting other than 1 the half goes on the
// step after the sound; with 1 it stays until the last segment sets kBridgeFinished, which falls
// to the default case.
void controlStep(TASK* t) {
  Pos_update(t);
  ST56CTRL_WORK* w = control(t);
  switch (w->state) {
    case kBridgeStanding:
      if (t->message[0]) {
        Quake_small();
        gMapObjLinks.Se_req(kCollapseSound, 0);
        w->state = kBridgeCollapsing;
      }
      break;
    case kBridgeCollapsing:
      // Only the setting that lets the halves fall in view waits for them.
      if (w->setting != 1) Task_exit_tree(t);
      break;
    default: Task_exit_tree(t);
  }
}

// Hits while the half stands; the collapse flags spread up and down the
// chain; a falling segment bends down and shortens.
void collapseStep(TASK* t) {
  ST56DISP_WORK* w = segment(t);
  TASK* parent = t->parent;
  // A standing segment copies its parent's flag, and a hit raises the parent's flag, not its own;
  // the segment picks it up on its next step. The parent of segment 0 is the control.
  if (t->message[0] == 0) {
    if (parent->message[0] != 0) {
      t->message[0] = 1;
    } else if (Hit_regist(t)) {
      if (t->hitStrength == 18) parent->message[0] = 1;
      if (w->setting != 1 && t->hitStrength == 25 && Spawn_group_count(1) == 0) parent->message[0] = 1;
      t->hitStrength = 0;
    }
    return;
  }
  parent->message[0] = 1;
  if (w->index >= 1) {
    // Segment 0 keeps its slope and anchors the chain. In the left half a is 0 when the segment
    // hangs straight down at -0x4000. At angle 0 it is 0x4000, a >> 5 is 512, and the cap lets
    // bend fall by 128 a step, as far as -1536.
    const int16_t a = static_cast<int16_t>(w->angle + (w->side ? -0x4000 : 0x4000));
    const int bend = w->bend - std::min(a >> 5, int{kBendStep});
    w->bend = static_cast<int16_t>(std::clamp(bend, -int{kBendMost}, int{kBendMost}));
  }
  // From 208 this loses 2 a step, later 1, and rests at 95, where the difference of 63 shifts to
  // 0. segmentStep makes that 24 * 79 / 192, about 9.9 pixels.
  t->zoomX = static_cast<int16_t>(t->zoomX - ((t->zoomX - kZoomShortest) >> 6));
  if (w->index == kBridgeSegments - 1 && Screen_out(t, kOffScreenBox)) {
    TASK* c = Task_from(w->control);
    if (c && Task_alive(c)) control(c)->state = kBridgeFinished;
  }
}

// Places the segment from its parent by angle and length, then runs collapseStep, so a new bend
// shows from the next step on. While Boss05_freeze is set it still animates but neither moves nor
// takes hits.
void segmentStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit_tree(t);
  ST56DISP_WORK* w = segment(t);
  const bool still = frozen();
  if (!still) {
    const uint16_t phase = w->phase;
    // The phase gains 8 a step, so a cycle of 256 lasts 32 steps, and the height swells during 8
    // of them.
    t->zoomY = static_cast<int16_t>((phase & 255) < 64 ? kZoomBase + (Sine_Table[2u * (phase & 127)] >> 4) : kZoomBase);
    w->phase = static_cast<uint16_t>(phase + 8);
    // Bends add up along the chain, so turning one segment swings those beyond it.
    w->angle = w->index == 0 ? w->bend : static_cast<int16_t>(segment(t->parent)->angle + w->bend);
    // At the starting zoom this is 24 * (208 - 16) / 192 = 24 pixels. The right half's factor is
    // negative, so its chain runs to the left.
    const float length = static_cast<float>(w->lengthFactor) * static_cast<float>(t->zoomX - 16) / 192.0f;
    t->posLink->x = static_cast<int32_t>(angleCos(w->angle) * length * 65536.0f);
    t->posLink->y = static_cast<int32_t>(angleSin(w->angle) * length * 65536.0f);
    Pos_update(t);
    t->animeLink->rotation = static_cast<uint8_t>(static_cast<uint16_t>(w->angle) >> 8);
  }
  Shadow_off();
  Anime_exec(t);
  if (!still) collapseStep(t);
}

}  // namespace

// Gives null outside the ranges. The maps are static and shared between bridges, so a caller must
// neither change nor free one.
GEO_MAP* St56_floor_shape(int type, int side) {
  if (type < 0 || type > 2 || side < 0 || side > 1) return nullptr;
  return &floors()[type * 2 + side].map;
}

// Lays out twenty blocks with rows at 2000, 1920, 1840, 1760 and 1680, then ends. A block that
// cannot be made is left out.
void St53Geo_Task(TASK* task) {
  for (int row = 0; row < kGridRows; ++row)
    for (int16_t x : kGridX) {
      TASK* block = Task_make(task, St53GeoCell_Task, 0, "St53GeoCell_Task");
      if (block != &DummyTask) Obj_set_pos(block, x, static_cast<int16_t>(kGridTopY - kGridStep * row));
    }
  Task_exit(task);
}

void St53GeoCell_Task(TASK* task) {
  TASK_POS& p = *task->posLink;
  // Clears the fraction and the low three pixel bits to put the block on the 8-pixel cell grid: 21
  // becomes 16.
  p.x &= ~int32_t{0x7FFFF};
  p.y &= ~int32_t{0x7FFFF};
  TASK* table = Task_make(task, St53Geo_tbl_Task, 16, "St53Geo_tbl_Task");
  // The lines below use the table's work area, so they count on Task_exit not returning.
  if (table == &DummyTask) Task_exit(task);
  ST53CELL_WORK* w = cell(task);
  w->table = Task_ref(table);
  w->shape = GEO_MAP{0, 0, kSt53BlockCells, kSt53BlockCells, kDiggableBits, table->work};
  task->step = cellStep;
}

void St53Geo_tbl_Task(TASK* task) {
  std::memset(task->work, kVerticalWall, kSt53CellBytes);
  task->message[0] = 0;
  task->step = tableStep;
}

void St56Geo_Task(TASK* task) {
  ST56GEO_WORK* w = root(task);
  if (w->type > 2) {
    // The type picks the floor and the segments' slope: there is no fourth.
    static bool reported = false;
    if (!reported) {
      reported = true;
      logPrintf("St56Geo_Task: bridge type %u ends at once\n", unsigned{w->type});
    }
    Task_exit(task);
  }
  Disp_on(task);
  for (uint8_t side = 0; side < 2; ++side) {
    TASK* c = Task_make(task, St56Geo_Control_Task, 16, "St56Geo_Control_Task");
    if (c == &DummyTask) continue;
    Obj_set_child(task, c, 0, 0);
    ST56CTRL_WORK* cw = control(c);
    cw->type = w->type;
    cw->setting = w->setting;
    cw->side = side;
    cw->floor = St56_floor_shape(w->type, side);
  }
  task->step = rootStep;
}

void St56Geo_Control_Task(TASK* task) {
  ST56CTRL_WORK* w = control(task);
  TASK* floor = Task_make(task, St56Geo_Set_Task, 16, "St56Geo_Set_Task");
  if (floor != &DummyTask) {
    Obj_set_child(task, floor, 0, 0);
    ST56SET_WORK* fw = floorWork(floor);
    fw->type = w->type;
    fw->side = w->side;
    fw->floor = w->floor;
  }
  TASK* first = Task_make(task, St56Geo_Disp_Task, 16, "St56Geo_Disp_Task");
  if (first != &DummyTask) {
    ST56DISP_WORK* sw = segment(first);
    sw->type = w->type;
    sw->setting = w->setting;
    sw->control = Task_ref(task);
    sw->side = w->side;
    sw->index = 0;
    sw->anim = kFirstAnim[w->side & 1];
  }
  task->message[0] = 0;
  // On the level bridge the left control lands at -12 and its segments stand at 12 to 228, 24
  // pixels apart; the right one lands at 492 and its segments stand at 468 back to 252. Together
  // they span the floor's 60 cells.
  const Offset move = kControlMoves[w->side & 1][w->type <= 2 ? w->type : 0];
  task->posLink->x = Add32(task->posLink->x, Px(move.x));
  task->posLink->y = Add32(task->posLink->y, Px(move.y));
  task->step = controlStep;
}

// Sets no step, so it runs again each frame and renews the solid while the half stands. Once the
// collapse flag is up it clears the solid before ending, so the floor goes as the fall starts.
void St56Geo_Set_Task(TASK* t) {
  const TASK* c = t->parent;
  if (!Task_parent_alive(t) || (c->drawFlags2 & kKilled)) Task_exit(t);
  Pos_update(t);
  if (c->message[0] == 0) {
    GeoObj_set(t, floorWork(t)->floor);
    return;
  }
  GeoObj_clear(t);
  Task_exit(t);
}

// Sets up one segment and makes the next from within, up to index 9, so each is the parent of the
// one after it. If a make fails, the chain ends there.
void St56Geo_Disp_Task(TASK* task) {
  ST56DISP_WORK* w = segment(task);
  Obj_set(task, kBridgeBank);
  Pal_set(task, kPaletteA, 0);
  Pal_set(task, kPaletteA, 0);
  Pal_set(task, kPaletteB, 0);
  task->basePriority = 0;
  task->drawPriority = 0;
  const Offset step = kSegmentOffsets[w->type <= 2 ? w->type : 0];
  const int16_t mirror = w->side ? -1 : 1;
  if (w->index == 0) {
    Obj_at_parent(task, 0, 0);
    Pos_update(task);
    // A rising step of 24 by 6 gives 0.245 radians, or 2555. Later segments start with bend 0 and
    // take their parent's angle, so a standing half is straight.
    w->bend =
        static_cast<int16_t>(std::atan2(static_cast<float>(step.y), static_cast<float>(step.x)) * kRadiansToAngle);
    w->angle = w->bend;
    w->firstX = task->posLink->absX;
    w->firstY = task->posLink->absY;
  } else {
    Obj_at_parent(task, static_cast<int16_t>(mirror * step.x), static_cast<int16_t>(mirror * step.y));
    w->bend = 0;
    w->angle = segment(task->parent)->angle;
  }
  task->zoomY = kZoomY;
  task->zoomX = kZoomX;
  w->lengthFactor = static_cast<int16_t>(mirror * kSegmentLength);
  w->phase = static_cast<uint16_t>(w->index * 8);
  if (w->index < kBridgeSegments - 1) {
    TASK* next = Task_make(task, St56Geo_Disp_Task, 16, "St56Geo_Disp_Task");
    if (next != &DummyTask) {
      ST56DISP_WORK* nw = segment(next);
      nw->type = w->type;
      nw->setting = w->setting;
      nw->control = w->control;
      nw->side = w->side;
      nw->index = static_cast<uint8_t>(w->index + 1);
      nw->anim = static_cast<uint16_t>(w->side ? kFirstAnim[1] - nw->index : kFirstAnim[0] + nw->index);
    }
  }
  Anime_set(task, w->anim, 256);
  task->hitDef = &kSegmentDef;
  task->step = segmentStep;
}

void St5_geometry_register() {
  Enemy_task_register(kSt53GeoEnemyId, St53Geo_Task);
  Enemy_task_register(kSt56GeoEnemyId, St56Geo_Task);
}

}  // namespace soldier
