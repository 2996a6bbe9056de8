// The four front-end texture sets' slot tables, checked at load.
#include "game/data/menu_tex_sets.h"

#include <array>
#include <cstdio>
#include <initializer_list>

namespace {

// Builds the slot tables of the four texture sets from short descriptions and answers questions
// about their records. Each set lists runs of texture numbers, laid end to end to fill the slots
// from 0. The tables are built together on first use and kept, so the pointers handed out stay
// valid.
struct Run {
  int first, last;
};
// kind4 and kind1 list slots, not texture numbers. In the first set slot 8 holds texture 30 (22 +
// 8), and it is slot 8 that gets kind 4.
struct SetShape {
  const char* file;
  std::initializer_list<Run> numbers;  // the slot order
  std::initializer_list<int> kind4, kind1;
};

const SetShape kShapes[kMenuTexSets] = {
    {"kz6_adve.pvm", {{22, 37}, {12, 21}, {38, 43}, {0, 11}, {44, 55}}, {8, 9, 12, 13, 22, 25}, {7, 10, 23, 24}},
    {"kz6_csel.pvm",
     {{0, 30}},
     {16, 17, 18, 26, 27, 28, 29, 30},
     {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20, 21, 22, 23, 24, 25}},
    {"kz6_allo.pvm", {{0, 30}}, {28}, {}},
    {"kz6_stff.pvm", {{0, 45}}, {21, 27, 33, 39, 45}, {}},
};

using Table = std::array<MENU_TEX_SET, kMenuTexSlots + 1>;

Table build(const SetShape& shape) {
  // Zeroed, so the record after the last filled slot has kind 0 and ends the table. The extra
  // element keeps that end even with all 64 slots used; the runs must not add up to more.
  Table t{};
  int slot = 0;
  for (const Run& run : shape.numbers)
    for (int n = run.first; n <= run.last; ++n, ++slot) {
      MENU_TEX_SET& r = t[slot];
      std::snprintf(r.number, sizeof r.number, "%02d", n);
      r.kind = 5;
      for (int s : shape.kind4)
        if (s == slot) r.kind = 4;
      for (int s : shape.kind1)
        if (s == slot) r.kind = 1;
      r.width = r.height = 256;
    }
  return t;
}

const std::array<Table, kMenuTexSets>& tables() {
  static const std::array<Table, kMenuTexSets> t = {build(kShapes[0]), build(kShapes[1]), build(kShapes[2]),
                                                    build(kShapes[3])};
  return t;
}

}  // namespace

const MENU_TEX_SET* Menu_tex_set(int set) {
  return set >= 0 && set < kMenuTexSets ? tables()[static_cast<size_t>(set)].data() : nullptr;
}

const char* Menu_tex_file(int set) { return set >= 0 && set < kMenuTexSets ? kShapes[set].file : nullptr; }

int Menu_tex_records(const MENU_TEX_SET* table) {
  int n = 0;
  while (n < kMenuTexSlots && table[n].kind > 0) ++n;
  return n;
}

// Stops at the first character that is no digit, so "07" gives 7 and an empty number gives 0.
int Menu_tex_number(const MENU_TEX_SET& record) {
  int n = 0;
  for (int i = 0; i < 2 && record.number[i] >= '0' && record.number[i] <= '9'; ++i) n = n * 10 + record.number[i] - '0';
  return n;
}

uint32_t Menu_tex_attribute(int32_t kind) { return kind == 5 ? 769 : kind == 4 ? 770 : 768; }
int Menu_tex_pixel_format(int32_t kind) { return static_cast<int>(Menu_tex_attribute(kind) - 768); }
