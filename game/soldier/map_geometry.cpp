// The scenery solids: walls, barricades, a shelf, a bridge and a branch that
// stand in the terrain as moving solids; the destructible ones crumble stage
// by stage, the background picture rewritten at each.
#include <array>

#include "game/core/background.h"
#include "game/core/palette.h"
#include "game/core/sound.h"
#include "game/soldier/map_objects.h"
#include "game/soldier/soldier_trace.h"
#include "game/world/effect_bursts.h"
#include "game/world/effects.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/map_cell.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"
#include "glue/kit_misc.h"

namespace soldier {

MapObjLinks gMapObjLinks;

void Map_obj_links_reset() {
  gMapObjLinks = MapObjLinks{Bg_write_enable, Bg_write_queue, Se_req, Se_stop, Efect_rush_start};
}

namespace {

// Fills the links while this file's globals are initialised, so the scenery finds real services
// without a set-up call. The comma gives the constant its value; nothing reads it.
[[maybe_unused]] const bool kLinked = (Map_obj_links_reset(), true);

constexpr uint8_t kKilled = 0x80;
constexpr uint16_t kSolidBits = 0x8000;
constexpr uint8_t kWall = 32, kRightWall = 33, kEmpty = 88, kLedge = 89, kCeiling = 90, kFloor = 92, kSlope = 60;

// ---- shapes ----
template <int W, int H>
struct Shape {
  std::array<uint8_t, W * H> cells;
  // Holds a pointer to the cells beside it, so a copied Shape would still point at the cells of
  // the original.
  GEO_MAP map;
};

// The origin is counted in cells. The fill overwrites everything, so shapes with mixed cells are
// filled first and drawn on afterwards.
template <int W, int H>
Shape<W, H>* filled(Shape<W, H>* s, int16_t x0, int16_t y0, uint16_t bits, uint8_t code) {
  s->cells.fill(code);
  s->map = GEO_MAP{x0, y0, W, H, bits, s->cells.data()};
  return s;
}

struct Shapes {
  Shape<1, 16> column16;
  Shape<1, 20> column20;
  Shape<16, 1> topLedge;
  Shape<4, 16> barricade;
  Shape<8, 1> shelf;
  Shape<32, 1> deck;
  Shape<14, 1> deckEnd;
  Shape<1, 16> fence;
  Shape<1, 8> stem;
  Shape<2, 16> branch;
};

// Built in place: the maps point into their own cells.
Shapes& shapes() {
  static Shapes s;
  // The initialiser of a local static runs once, so the first caller builds the shapes and later
  // callers share them.
  static const bool built = [] {
    filled(&s.column16, 0, 0, kSolidBits, kWall);
    filled(&s.column20, 0, 0, kSolidBits, kWall);
    filled(&s.topLedge, 0, 15, kSolidBits, kLedge);
    filled(&s.shelf, 0, 0, 0x8100, kFloor);
    filled(&s.deck, 0, 0, 0, kFloor);
    filled(&s.deckEnd, 0, 0, 0, kFloor);
    filled(&s.fence, 0, 0, kSolidBits, kWall);
    filled(&s.stem, 14, 0, kSolidBits, kRightWall);
    filled(&s.barricade, 0, 0, kSolidBits, kEmpty);
    uint8_t* b = s.barricade.cells.data();
    // Cells are stored row by row, four to a row, and row 0 stays empty. The right column is wall
    // down to row 15, the left one only to row 8. The ceiling in row 9 closes that block from
    // below, leaving rows 10-15 open to the left of the right wall.
    for (int r = 1; r < 16; ++r) b[4 * r + 3] = kWall;
    for (int r = 1; r < 9; ++r) b[4 * r] = kWall;
    for (int c = 0; c < 3; ++c) b[4 * 9 + c] = kCeiling;
    filled(&s.branch, 7, 7, kSolidBits, kEmpty);
    uint8_t* br = s.branch.cells.data();
    // A wall down the whole first column, with one slope cell beside its last row, at index 31.
    for (int r = 0; r < 16; ++r) br[2 * r] = kRightWall;
    br[2 * 15 + 1] = kSlope;
    return true;
  }();
  (void)built;
  return s;
}

// ---- bursts ----
struct EffectShare {
  const char* name;
  int count;
};

// The shares of a set add up to 16, the number of slots in its table. A set may name fewer than
// six effects; the first null name ends it.
struct BurstDef {
  uint16_t frames;
  int16_t x, width, y, height;
  std::array<EffectShare, 6> set;
};

constexpr std::array<EffectShare, 6> kBlastSet{{{"EFECT_BOMB2X3", 8}, {"EFECT_BOMB3X4", 8}}};
constexpr std::array<EffectShare, 6> kSteelSet{{{"EFECT_TEKKOTU1", 6}, {"EFECT_TEKKOTU2", 4}, {"EFECT_TEKKOTU3", 6}}};
constexpr std::array<EffectShare, 6> kWoodSet{{{"EFECT_MOKUHEN1", 8}, {"EFECT_MOKUHEN2", 8}}};

// Indexed by MapBurst, so the rows must stay in the order of that enum.
constexpr BurstDef kBursts[kMapBursts] = {
    {30, 16, 128, 0, 160, kSteelSet},
    {20, 16, 128, 0, 160, kBlastSet},
    {30,
     64,
     64,
     0,
     160,
     {{{"EFECT_IWA4", 2},
       {"EFECT_RENGA2", 2},
       {"FX_TEKKOTU4_077_2", 4},
       {"FX_TEKKOTU5_077_2", 4},
       {"FX_TEPPAN1_0B2_6", 2},
       {"FX_TEPPAN2_0B2_6", 2}}}},
    {20, 64, 64, 0, 160, kBlastSet},
    {45, 64, 64, 0, 160, kBlastSet},
    {30, -32, 64, 0, 128, kWoodSet},
    {20, -32, 64, 0, 64, kBlastSet},
    {45, -32, 64, 0, 64, kBlastSet},
    {30,
     -16,
     48,
     -16,
     128,
     {{{"EFECT_MOKUHEN1", 2},
       {"EFECT_MOKUHEN2", 2},
       {"EFECT_MOKUHEN3", 2},
       {"EFECT_MOKUHEN4", 2},
       {"EFECT_MOKUHEN5", 4},
       {"EFECT_MOKUHEN6", 4}}}},
    {45, -16, 48, -16, 64, kBlastSet},
    {45,
     -32,
     128,
     -32,
     128,
     {{{"FX_IWA4_074_6", 2},
       {"FX_IWA5_074_6", 4},
       {"EFECT_RENGA1", 2},
       {"EFECT_RENGA4", 4},
       {"FX_TEKKOTU1_1F2_5", 2},
       {"FX_TEKKOTU2_1F2_5", 2}}}},
    {20, -32, 128, -32, 128, {{{"EFECT_BOMB3X4", 8}, {"EFECT_BOMB5X7", 4}, {"EFECT_BOMB_KURUMA", 4}}}},
};

// The three arrays share the MapBurst index. The registered row addresses stay in use, so this
// object must not be moved or copied after it is built.
struct BurstRows {
  std::array<std::array<TaskFn, 16>, kMapBursts> sets;
  std::array<Rush_Row, kMapBursts> rows;
  std::array<uint32_t, kMapBursts> handles;
};

// Built in place: the rows point into their sets, the handles at the rows.
BurstRows& burstRows() {
  static BurstRows r;
  static const bool built = [] {
    for (int b = 0; b < kMapBursts; ++b) {
      const BurstDef& d = kBursts[b];
      int at = 0;
      for (const EffectShare& e : d.set) {
        if (!e.name) break;
        const Effect_Name_Row* row = Effect_by_name(e.name);
        // An effect takes as many slots as its share, so a count of 8 fills half the table. The
        // bound keeps a larger set from running over, and a name that is not found leaves null in
        // its slots.
        for (int k = 0; k < e.count && at < 16; ++k) r.sets[b][at++] = row ? row->function : nullptr;
      }
      r.rows[b] = Rush_Row{0, 2, d.frames, d.x, d.width, d.y, d.height, 0, 1, {}};
      r.rows[b].function.table = r.sets[b].data();
      // The table pointer is set before the row is registered, so the handle refers to a complete
      // row.
      r.handles[b] = Rush_row_register(&r.rows[b]);
    }
    return true;
  }();
  (void)built;
  return r;
}

// ---- the destructible types ----
struct Entries {
  int8_t first, count;
};

struct StageDef {
  int16_t sound;
  MapBurst debris, blast;
  std::array<Entries, 3> entries;
};

// Stage n fires when the hit points fall below threshold n. The last threshold is 0, so the final
// stage needs hit points below zero or the killed flag.
struct Destructible {
  int16_t hitPoints;
  std::array<int16_t, 4> thresholds;
  bool killsAll;
  std::array<StageDef, 4> stages;
};

// The first stage fires at 299 hit points, not at 300. Over the four stages the entries 2 to 17
// are written in fours, and the last stage adds 0 and 1.
constexpr Destructible kSteel16{400,
                                {300, 200, 100, 0},
                                false,
                                {{{62, kBurstSteelA, kBurstBlastA, {{{2, 4}}}},
                                  {62, kBurstSteelA, kBurstBlastA, {{{6, 4}}}},
                                  {62, kBurstSteelA, kBurstBlastA, {{{10, 4}}}},
                                  {63, kBurstSteelA, kBurstBlastA, {{{14, 4}, {0, 2}}}}}}};
constexpr Destructible kSteel20{400,
                                {300, 200, 100, 0},
                                true,
                                {{{62, kBurstSteelB, kBurstBlastB, {{{18, 4}}}},
                                  {62, kBurstSteelB, kBurstBlastB, {{{22, 4}}}},
                                  {62, kBurstSteelB, kBurstBlastB, {{{26, 4}}}},
                                  {61, kBurstSteelB, kBurstBlastBLong, {{{30, 4}}}}}}};
// Each stage rewrites two runs, three entries from the range 0-11 and five from the range 12-31.
constexpr Destructible kWoodBarricade{500,
                                      {400, 300, 200, 0},
                                      true,
                                      {{{62, kBurstWoodA, kBurstBlastC, {{{0, 3}, {12, 5}}}},
                                        {62, kBurstWoodA, kBurstBlastC, {{{3, 3}, {17, 5}}}},
                                        {62, kBurstWoodA, kBurstBlastC, {{{6, 3}, {22, 5}}}},
                                        {59, kBurstWoodA, kBurstBlastCLong, {{{9, 3}, {27, 5}}}}}}};
constexpr Destructible kWoodWall{500,
                                 {400, 300, 200, 0},
                                 true,
                                 {{{62, kBurstWoodB, kBurstBlastD, {{{4, 1}}}},
                                   {62, kBurstWoodB, kBurstBlastD, {{{5, 1}}}},
                                   {62, kBurstWoodB, kBurstBlastD, {{{2, 1}, {6, 1}}}},
                                   {63, kBurstWoodB, kBurstBlastD, {{{0, 2}, {3, 1}, {7, 1}}}}}}};

// Reaches over the deck and its end piece, 368 pixels, as far as the x offset of the fence.
constexpr HIT_DEF kBridgeBox{2, 1, nullptr, 0, 0, {0, -8, 368, 16}, nullptr};

MAPOBJ_WORK* work(TASK* t) { return Task_work<MAPOBJ_WORK>(t); }

void burst(TASK* t, MapBurst b) { gMapObjLinks.Efect_rush_start(t, Map_burst_handle(b)); }

// Registers the solid, then the end mark.
void standAt(TASK* t, GEO_MAP* shape, int16_t x, int16_t y) {
  GeoObj_set_at(t, shape, x, y);
  if (Map_end_passed(static_cast<uint16_t>(work(t)->endMark))) Task_exit(t);
}
// The offsets are spawn words 7 and 8, so the placer can shift the solid against its object.
void stand(TASK* t, GEO_MAP* shape) { standAt(t, shape, work(t)->solidX, work(t)->solidY); }

// Tells whether the current stage is over, by hit points or by a kill. The comparison is strict,
// so hit points equal to the threshold still hold.
bool damageTest(TASK* t, int16_t threshold) {
  if (Hit_regist(t)) t->hitStrength = 0;
  if (t->hitPoints < threshold) return true;
  if (t->drawFlags2 & kKilled) {
    // The kill is used up here, so one killing hit moves the object on by one stage and does not
    // run through the remaining ones frame after frame.
    t->drawFlags2 &= static_cast<uint8_t>(~kKilled);
    return true;
  }
  return false;
}

// Shared step of the destructible types. At most one stage passes per call: with thresholds of 300
// and 200, a hit down to 150 sets off the first stage in this frame and the second in the next.
void crumble(TASK* t, const Destructible& d, GEO_MAP* shape) {
  Pos_update(t);
  MAPOBJ_WORK* w = work(t);
  // The stored stage counts from 1, the tables from 0. A value outside 1-4 is treated as the last
  // stage.
  const int stage = w->stage >= 1 && w->stage <= 4 ? w->stage - 1 : 3;
  if (damageTest(t, d.thresholds[stage])) {
    const StageDef& s = d.stages[stage];
    gMapObjLinks.Se_req(s.sound, 0);
    burst(t, s.debris);
    burst(t, s.blast);
    // The group keeps its member through the first three stages and loses it with the last.
    if (stage == 3) Spawn_group_leave(t);
    for (const Entries& e : s.entries)
      if (e.count) gMapObjLinks.Bg_write_enable(e.first, e.count);
    if (stage == 3) {
      // Types with this flag also clear the field when they fall.
      if (d.killsAll) {
        Obj_erase_req();
        Hit_kill_all();
      }
      Task_exit(t);
    }
    // Moved on after the stage's effects, so the next call tests against the next threshold.
    ++w->stage;
    static const char* const kStageNotes[] = {"damaged_1", "damaged_2", "damaged_3"};
    if (stage < 3) Soldier_state_note(t, kStageNotes[stage]);
  }
  stand(t, shape);
}

void steel16(TASK* t) { crumble(t, kSteel16, &shapes().column16.map); }
void steel20(TASK* t) { crumble(t, kSteel20, &shapes().column20.map); }
void woodBarricade(TASK* t) { crumble(t, kWoodBarricade, &shapes().barricade.map); }
void woodWall(TASK* t) { crumble(t, kWoodWall, &shapes().column20.map); }

// Group 7's rule: state 0 until the group has members, 1 until it is empty.
void groupRule(TASK* t) {
  MAPOBJ_WORK* w = work(t);
  // The group may still be empty when the object appears. Without this waiting state the object
  // would take that for a beaten group and end at once.
  if (w->stage == 0) {
    if (Spawn_group_count(7)) w->stage = 1;
  } else if (Spawn_group_count(7) == 0) {
    Task_exit(t);
  }
}

// There is no damage test here, so shots do not wear this one down; the group or the end mark ends
// it.
void groupBarricade(TASK* t) {
  Pos_update(t);
  groupRule(t);
  stand(t, &shapes().barricade.map);
}

void shelf(TASK* t) {
  Pos_update(t);
  stand(t, &shapes().shelf.map);
}

void bridge(TASK* t) {
  Pos_update(t);
  // With one hit point and a threshold of 0, the bridge falls when it goes below zero or is
  // flagged as killed.
  if (damageTest(t, 0)) {
    gMapObjLinks.Bg_write_queue(23, 0);
    gMapObjLinks.Bg_write_queue(28, 1);
    gMapObjLinks.Bg_write_queue(32, 2);
    Task_exit(t);
  }
  standAt(t, &shapes().deck.map, 0, 0);
}

void branchSet(TASK* t) {
  Pos_update(t);
  MAPOBJ_WORK* w = work(t);
  // Takes back the white screen that branchBlast switched on, so the flash ends with the first
  // call of this step. Stage 2 keeps it from being reset again.
  if (w->stage == 1) {
    Screen_white_set(0);
    w->stage = 2;
  }
  stand(t, &shapes().stem.map);
}

// Runs for a single call: it does the whole explosion, adds the second solid as a child and hands
// over to branchSet, which keeps the stem standing.
void branchBlast(TASK* t) {
  Pos_update(t);
  TASK* child = Task_make(t, MapObj_0401_Branch2_Geo, 16, "MapObj_0401_Branch2_Geo");
  Obj_set_child(t, child, 0, 0);
  Hit_kill_all();
  Obj_erase_req();
  Screen_white_set(1);
  gMapObjLinks.Se_req(71, 0);
  burst(t, kBurstRock);
  burst(t, kBurstBlastE);
  Spawn_group_leave(t);
  // Pairs of page and image.
  constexpr int kPages[6][2] = {{54, 1}, {50, 2}, {29, 4}, {25, 5}, {34, 7}, {30, 8}};
  for (const auto& p : kPages) gMapObjLinks.Bg_write_queue(p[0], p[1]);
  work(t)->stage = 1;
  t->step = branchSet;
  stand(t, &shapes().stem.map);
}

void childOf(TASK* t, TaskFn fn, const char* name, int16_t dx) {
  TASK* c = Task_make(t, fn, 16, name);
  Obj_set_child(t, c, dx, 0);
}

// For the types that use crumble, which counts its stages from 1. The hit definition lives in the
// task's own work, so MapObj_Task fills it before calling this.
void setUp(TASK* t, const Destructible& d, TaskFn step) {
  t->hitPoints = d.hitPoints;
  t->hitDef = &work(t)->def;
  work(t)->stage = 1;
  t->step = step;
  // The damage stages show in the trace.
  Soldier_state_note(t, "standing");
}

}  // namespace

// The first call builds and registers the rows. A value out of range gets the handle of burst 0.
uint32_t Map_burst_handle(MapBurst burst) { return burstRows().handles[burst < kMapBursts ? burst : 0]; }

void MapObj_Task(TASK* task) {
  MAPOBJ_WORK* w = work(task);
  if (w->type < 0 || w->type > 7) {
    static bool reported = false;
    if (!reported) {
      reported = true;
      logPrintf("MapObj_Task: type %d ends at once\n", w->type);
    }
    Task_exit(task);
  }
  const HIT_BOX box{w->box[0], w->box[1], w->box[2], w->box[3]};
  // The second box is the end marker of the list, so it must follow the real box directly. The
  // definition below points into this same work.
  w->boxes = MapObjBoxes{box, {kHitBoxEnd, kHitBoxEnd, kHitBoxEnd, kHitBoxEnd}};
  w->def = HIT_DEF{2, 2, nullptr, 0, 0, box, &w->boxes.box};
  switch (w->type) {
    case 0: setUp(task, kSteel16, steel16); break;
    case 1: setUp(task, kSteel20, steel20); break;
    case 2:
    case 3: {
      TASK* top = Task_make(task, MapObj_0201_Geo_TOP, 16, "MapObj_0201_Geo_TOP");
      Obj_set_child(task, top, 0, 0);
      // Hands the nine spawn words to the top piece, which reads the end mark and the solid's
      // offsets from them. The stage is not among them, so the two count their group states
      // separately.
      for (int i = 0; i < 9; ++i) reinterpret_cast<int16_t*>(top->work)[i] = reinterpret_cast<int16_t*>(task->work)[i];
      if (w->type == 2) {
        // The stage has two uses: groupRule starts from 0, while the damage stages set by setUp
        // start from 1.
        w->stage = 0;
        task->step = groupBarricade;
      } else {
        task->drawLayer = 0;
        setUp(task, kWoodBarricade, woodBarricade);
      }
      break;
    }
    case 4: task->step = shelf; break;
    case 5: setUp(task, kWoodWall, woodWall); break;
    case 6:
      // The bridge has a fixed place, whatever position it was spawned at.
      Obj_set_pos(task, 0, 448);
      task->hitPoints = 1;
      task->hitDef = &kBridgeBox;
      task->step = bridge;
      // The deck's 32 cells of 8 pixels end at 256, where this piece begins; its 14 cells reach
      // 368, where the fence stands.
      childOf(task, MapObj_0204_Bridge_geo, "MapObj_0204_Bridge_geo", 256);
      childOf(task, MapObj_0204_Bridge_fence, "MapObj_0204_Bridge_fence", 368);
      break;
    default: task->step = branchBlast; break;
  }
}

void MapObj_0201_Geo_TOP(TASK* task) {
  // The top piece goes when its barricade goes, or earlier when its own group rule or end mark
  // ends it.
  if (!Task_parent_alive(task)) Task_exit(task);
  Pos_update(task);
  groupRule(task);
  stand(task, &shapes().topLedge.map);
}

void MapObj_0204_Bridge_geo(TASK* task) {
  // Ties this piece to the bridge, so that breaking the bridge takes the deck end away too.
  if (!Task_parent_alive(task)) Task_exit(task);
  Pos_update(task);
  GeoObj_set_at(task, &shapes().deckEnd.map, 0, 0);
}

void MapObj_0204_Bridge_fence(TASK* task) {
  if (!Task_parent_alive(task)) Task_exit(task);
  Pos_update(task);
  GeoObj_set_at(task, &shapes().fence.map, 0, 0);
}

// Unlike the bridge pieces it has no parent test, so it does not end itself when the task that
// made it is gone.
void MapObj_0401_Branch2_Geo(TASK* task) {
  Pos_update(task);
  GeoObj_set_at(task, &shapes().branch.map, 0, 0);
}

}  // namespace soldier
