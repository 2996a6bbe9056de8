// The stage's scenery objects: solids standing in the terrain (walls,
// barricades, a bridge, a shelf, a branch) that crumble as the background is
// rewritten, and the invisible map effects that animate the background or
// play stage sounds on a timetable.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/data/hit_def.h"

namespace soldier {

constexpr uint16_t kMapObjEnemyId = 0xd9;
constexpr uint16_t kMapEffEnemyId = 0xda;

// The services the scenery changes through; tests put recorders in.
struct MapObjLinks {
  void (*Bg_write_enable)(int start, int count);
  void (*Bg_write_queue)(int page, int image);
  uint8_t (*Se_req)(int16_t number, int16_t argument);
  uint8_t (*Se_stop)(int16_t number);
  TASK* (*Efect_rush_start)(TASK* parent, uint32_t row);
};
extern MapObjLinks gMapObjLinks;
void Map_obj_links_reset();

// Spawn words: 0 variant, 1 period, 2 end mark; then the timers of 1 and 2.
struct MAPEFF_WORK {
  uint16_t variant;
  uint16_t period;
  uint16_t endMark;
  uint16_t state;
  uint16_t shortTimer;
  uint16_t longTimer;
};

void MapEff_task(TASK* task);

// The burst rows of the scenery, by name, as the bursts' handles.
enum MapBurst : uint8_t {
  kBurstSteelA,
  kBurstBlastA,
  kBurstSteelB,
  kBurstBlastB,
  kBurstBlastBLong,
  kBurstWoodA,
  kBurstBlastC,
  kBurstBlastCLong,
  kBurstWoodB,
  kBurstBlastD,
  kBurstRock,
  kBurstBlastE,
  kMapBursts
};
uint32_t Map_burst_handle(MapBurst burst);

struct MapObjBoxes {
  HIT_BOX box;
  HIT_BOX end;
};

// Spawn words 0-8, then the embedded damage box and the damage stage.
struct MAPOBJ_WORK {
  int16_t type;
  int16_t topWord;
  int16_t endMark;
  int16_t box[4];
  int16_t solidX, solidY;
  HIT_DEF def;
  MapObjBoxes boxes;
  int16_t stage;
};

void MapObj_Task(TASK* task);
void MapObj_0201_Geo_TOP(TASK* task);
void MapObj_0204_Bridge_geo(TASK* task);
void MapObj_0204_Bridge_fence(TASK* task);
void MapObj_0401_Branch2_Geo(TASK* task);

// The end mark test of both: a mark that is set and that the stage progress
// has passed.
bool Map_end_passed(uint16_t mark);

}  // namespace soldier
