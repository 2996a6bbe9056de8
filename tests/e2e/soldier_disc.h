// The soldier runs' discs: stage 0 as one area with event table 1 (and more
// areas with tables 2, 3 ...), map 1 redrawn, the players entering standing
// and the camera following them;
// banks given the soldiers' animations and damage boxes, palette 526 made
// the first player's so the soldiers are seen, and an event table of the
// run's own.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "demo_variant.h"

namespace soldier_disc {

// A further area of stage 0, on the same map.
struct Area {
  std::string label;
  std::string events;
  int backgroundArea = 0;
};

struct Content {
  std::string name;  // of the disc and its scratch folder
  demo_variant::CellArt cells;
  std::string label;  // the area's
  std::map<int, std::vector<std::string>> banks;
  std::map<int, std::vector<int>> hitSets;
  std::string hitRows;  // first in Hit_Def_Table
  std::string events;
  // The background area the stage plays (0-23), its bank list the one the stage
  // streams; an area other than 0 is area 0's background again, its pages
  // under the area's own file name.
  int backgroundArea = 0;
  // Level_Table's rows in place of the demo's (none: the demo's).
  std::string levels = "";
  // Whether the stage has water (its palettes set as it starts).
  bool water = false;
  // The stage's further areas.
  std::vector<Area> more = {};
};

// The disc's folder.
std::string write(const Content& c);

}  // namespace soldier_disc
