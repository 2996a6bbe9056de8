// The screens' tables. Menu_Sprite_Table: a row is one entry of a list,
//   LIST STATE LEFT TOP RIGHT BOTTOM DEPTH SLOT U0 V0 U1 V1 COLOR BLEND ANGLE
// or `LIST end` for the list's end marker; LIST is the list's word below,
// the coordinates, depth, cells and angle are decimal floats. Title_Tex_Table:
// a row is one 0x4800-byte block as a byte run. The staff roll's tables:
// Roll_Credit_Table `ENTRY GAP`, Roll_Chain_Table `TILE` (the tile a band
// tile is put next to), Roll_Tex_Table one block as a byte run.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/data/menu_data.h"
#include "game/data/roll_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

const char* const kListWords[kMenuLists] = {"publisher", "distributor", "title",    "rating",
                                            "gameover",  "scorerank",   "select",   "selecttemplates",
                                            "soundlogo", "allover",     "staffroll"};

float floatOf(RowReader& in, const char* what) {
  const std::string word = in.word();
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(word.c_str(), &end);
  if (word.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
    in.fail(std::string(what) + ": '" + word + "' is not a decimal number");
  return value;
}

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void spriteRow(RowReader& in, TableOut& out) {
  const std::string list = in.word();
  uint32_t id = kMenuLists;
  for (uint32_t i = 0; i < kMenuLists; ++i)
    if (list == kListWords[i]) id = i;
  if (id == kMenuLists) in.fail("no screen list is named '" + list + "'");
  out.put32(id);
  if (in.peekWord() == "end") {
    in.word();
    out.put32(static_cast<uint32_t>(kMenuEnd));
    for (int w = 1; w < 14; ++w) out.put32(0);
    return;
  }
  out.put32(static_cast<uint32_t>(in.s32()));
  for (const char* what : {"left", "top", "right", "bottom", "depth"}) out.put32(bitsOf(floatOf(in, what)));
  out.put32(static_cast<uint32_t>(in.s32()));
  for (const char* what : {"u0", "v0", "u1", "v1"}) out.put32(bitsOf(floatOf(in, what)));
  out.put32(in.u32());
  out.put32(static_cast<uint32_t>(in.s32()));
  out.put32(bitsOf(floatOf(in, "angle")));
}

void blockRow(RowReader& in, TableOut& out) {
  const std::vector<uint8_t> block = in.bytes();
  out.put32(out.blobAdd(block));
  out.put32(static_cast<uint32_t>(block.size()));
}

void creditRow(RowReader& in, TableOut& out) {
  out.put16(in.u16());
  out.put16(in.u16());
}

void chainRow(RowReader& in, TableOut& out) { out.put8(in.u8()); }

}  // namespace

extern const ProgTableWriter kRollCreditWriter{&kRollCreditTable, creditRow};
extern const ProgTableWriter kRollChainWriter{&kRollChainTable, chainRow};
extern const ProgTableWriter kRollTexWriter{&kRollTexTable, blockRow};
extern const ProgTableWriter kMenuSpriteWriter{&kMenuSpriteTable, spriteRow};
extern const ProgTableWriter kTitleTexWriter{&kTitleTexTable, blockRow};

}  // namespace mkdisc
