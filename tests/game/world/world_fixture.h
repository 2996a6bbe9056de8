// What the world objects' tests share: a fresh task world with the world's
// hooks installed and every world table reset, collision layers and moving
// solids drawn as text art, and a frame step that does what the stage frame
// does for the terrain.
//
// Text art: one string per cell row, top row first, cells separated by
// blanks: ".." empty (88), "##" the solid block (93), or a decimal shape code.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/debug.h"
#include "game/core/boot.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/input.h"
#include "game/core/overlay.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/world/geo_obj.h"
#include "game/world/ladder.h"
#include "game/world/map_cell.h"
#include "game/world/map_regs.h"
#include "game/world/ride.h"
#include "game/world/world_hooks.h"
#include "game/world/world_links.h"
#include "tests/game/core/core_fixture.h"
#include "tests/support/fatal.h"
#include "tests/support/logtap.h"

namespace world_test {

using kz6test::fatalOf;
using kz6test::logged;
using kz6test::logLines;

constexpr int32_t px(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) << 16); }
using core_test::noStep;

// Cells as codes, rows top first.
struct Art {
  std::vector<std::vector<uint8_t>> rows;
  int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
  int height() const { return static_cast<int>(rows.size()); }
  // Row r counted from the bottom (0) up, column c from the left.
  uint8_t at(int c, int r) const { return rows[height() - 1 - r][c]; }
};

inline Art art(const std::vector<const char*>& lines) {
  Art a;
  for (const char* line : lines) {
    std::istringstream in(line);
    std::vector<uint8_t> row;
    for (std::string cell; in >> cell;) {
      if (cell == "..")
        row.push_back(88);
      else if (cell == "##")
        row.push_back(93);
      else
        row.push_back(static_cast<uint8_t>(std::stoi(cell)));
    }
    if (!a.rows.empty() && row.size() != a.rows[0].size()) ADD_FAILURE() << "ragged text art: " << line;
    a.rows.push_back(row);
  }
  return a;
}
inline Art art(std::initializer_list<const char*> lines) { return art(std::vector<const char*>(lines)); }

// A collision layer's map made from its stored cells, in the layer map form
// (column offsets, then each column's cells from the origin line down) with
// its header, kept for the layer to read.
struct LayerMap {
  uint8_t header[10] = {};
  std::vector<uint8_t> cells;
};
inline LayerMap& layerMap(int layer) {
  static LayerMap maps[2];
  return maps[layer & 1];
}
inline int floorEven(int v) { return v >= 0 ? v & ~1 : -((-v + 1) & ~1); }

// A collision layer of width x height cells whose bottom-left cell is cell
// (col0, row0) of the stage, cell (c, r) (r counted up from the bottom)
// storing stored(c, r); outside it the stored 0. The map is widened to whole
// 16-pixel units with stored 0s.
inline void setLayerCells(int layer, int col0, int row0, int width, int height,
                          const std::function<uint16_t(int c, int r)>& stored) {
  const int left = floorEven(col0), bottom = floorEven(row0);
  const int top = -floorEven(-(row0 + height)), right = -floorEven(-(col0 + width));
  const int columns = right - left, rows = top - bottom;
  LayerMap& m = layerMap(layer);
  m.cells.assign(2 * static_cast<size_t>(columns) * (1 + rows), 0);
  auto put = [&m](size_t i, uint16_t v) {
    m.cells[2 * i] = static_cast<uint8_t>(v);
    m.cells[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  };
  for (int c = 0; c < columns; ++c) {
    put(static_cast<size_t>(c), static_cast<uint16_t>(columns + c * rows - c));
    for (int r = 0; r < rows; ++r) {
      const int sc = left + c - col0, sr = top - 1 - r - row0;
      if (sc < 0 || sr < 0 || sc >= width || sr >= height) continue;
      put(static_cast<size_t>(columns + c * rows + r), stored(sc, sr));
    }
  }
  const uint16_t header[5] = {0, 1, static_cast<uint16_t>(columns / 2), static_cast<uint16_t>(rows / 2), 0};
  for (int i = 0; i < 5; ++i) {
    m.header[2 * i] = static_cast<uint8_t>(header[i]);
    m.header[2 * i + 1] = static_cast<uint8_t>(header[i] >> 8);
  }
  SCROLL_LAYER* l = Layer_get(layer);
  Layer_map_set(l, m.header, 0, static_cast<int16_t>(left / 2), static_cast<int16_t>(top / 2));
  l->map = CollisionMap{static_cast<uint16_t>(columns / 2), static_cast<uint16_t>(rows / 2), m.cells.data(),
                        static_cast<uint32_t>(m.cells.size() / 2)};
}

// A collision layer from text art whose bottom-left cell is cell (col0, row0)
// of the stage, every cell with the high bits.
inline void setLayer(int layer, const Art& a, int col0, int row0, uint16_t high = 0) {
  setLayerCells(layer, col0, row0, a.width(), a.height(),
                [&a, high](int c, int r) { return static_cast<uint16_t>(high | ((a.at(c, r) - 88) & 0xFF)); });
}

// The camera's follow points of this frame: none yet, or none at all.
inline void clearFollows() { Camera_halt(); }
inline bool noFollows() {
  const SCROLL_STATE& s = Scroll_state;
  return s.followLowX == 0x7FFF && s.followLowY == 0x7FFF && s.followHighX == -0x8000 && s.followHighY == -0x8000;
}

// A collision layer without a map.
inline void clearLayer(int layer) { Layer_map_set(Layer_get(layer), nullptr, 0, 0, 0); }

// The next k random numbers, the generator left as it was: what the code
// under test will draw.
inline std::vector<uint16_t> peekRand(int k) {
  const GAME_WORK saved = Game_Work;
  std::vector<uint16_t> v;
  for (int i = 0; i < k; ++i) v.push_back(Rand_get());
  Game_Work = saved;
  return v;
}

// The debug queues read back in game pixels (y up), at the views' rest.
struct QueuedLine {
  float x0, y0, x1, y1;
  uint32_t colour;
};
struct QueuedBox {
  float x, y, w, h;  // from (x, y) up to (x + w, y + h)
  uint32_t colour;
};
inline std::vector<QueuedLine> queuedLines() {
  std::vector<QueuedLine> v;
  float p[4];
  uint32_t c;
  for (int i = 0; Debug_line_queued(i, p, &c); ++i)
    v.push_back({p[0] / 2, 240 - p[1] / 2, p[2] / 2, 240 - p[3] / 2, c});
  return v;
}
inline std::vector<QueuedBox> queuedBoxes() {
  std::vector<QueuedBox> v;
  float k[8];
  uint32_t c;
  for (int i = 0; Debug_box_queued(i, k, &c); ++i)
    v.push_back({k[0] / 2, 240 - k[1] / 2, (k[2] - k[0]) / 2, (k[1] - k[5]) / 2, c});
  return v;
}

// A moving solid's map and the bytes it digs into.
struct Solid {
  std::vector<uint8_t> cells;
  GEO_MAP map{};
};
inline void makeSolid(Solid& s, const Art& a, int16_t x0, int16_t y0, uint16_t high = 0) {
  s.cells.clear();
  for (const auto& row : a.rows) s.cells.insert(s.cells.end(), row.begin(), row.end());
  s.map = GEO_MAP{x0, y0, static_cast<int16_t>(a.width()), static_cast<int16_t>(a.height()), high, s.cells.data()};
}

// The core's test world (fatal errors thrown, the log captured, empty hooks,
// a fresh ring whose Head does nothing), with the world's hooks and tables.
class WorldTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    World_hooks_install();
    Rand_init(0);
    Play_phase = 0;
    for (uint8_t& b : Main_data) b = 0;
    // Scores are checked as totals: none may carry over from an earlier test.
    for (auto& score : Game_Work.score)
      for (uint8_t& b : score) b = 0;
    Camera_x = Camera_y = 0;
    View_reset();
    Debug_queues_clear();
    Frame_counter = 0;
    World_links_reset();
    GeoObj_reset();
    Ladder_reset();
    Ride_table_reset();
    Map_regs = MAP_REGS{};
  }
  // A task on the map frame at (x, y), 16.16.
  static TASK* mover(int32_t x, int32_t y, const char* name = "mover") {
    TASK* t = Task_make(&Object_Parent, noStep, 0, name);
    Pos_init_fixed(t->posLink, &Map_frame, x, y);
    return t;
  }

  // The frame's start as the root task and the stage frame see it: a new
  // stamp and count, then the terrain's per-frame services in their order.
  static void frameStart() {
    ++Frame_counter;
    Pos_stamp_toggle();
    Ride_table_frame();
    Ladder_frame();
    GeoObj_frame();
  }
};

}  // namespace world_test
