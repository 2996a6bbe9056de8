// The players' motion tables. Motion_Row_Table: a row is its ten motion
// numbers. Player_Motion_Map: a row is "CHARACTER A0 A1 ...", the animation of
// motion 0, 1, ... with "-" for a motion the character lacks.
#include "game/data/objdata.h"
#include "game/data/player_motion.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

void motionRow(RowReader& in, TableOut& out) {
  for (uint32_t c = 0; c < kMotionColumns; ++c) out.put16(in.u16());
  in.end();
}

void motionMapRow(RowReader& in, TableOut& out) {
  out.put8(static_cast<uint8_t>(in.integer(0, kPlayerCharacters - 1, "character")));
  out.put8(0);
  std::vector<uint8_t> entries;
  while (!in.done()) {
    uint16_t a = kNoMotionAnim;
    if (in.peekWord() == "-")
      in.word();
    else
      a = static_cast<uint16_t>(in.integer(0, kNoMotionAnim - 1, "animation"));
    entries.push_back(static_cast<uint8_t>(a));
    entries.push_back(static_cast<uint8_t>(a >> 8));
  }
  if (entries.size() / 2 > 0xFFFF) in.fail("more than 65535 motions");
  out.put16(static_cast<uint16_t>(entries.size() / 2));
  out.put32(out.blobAdd(entries));
}

}  // namespace

extern const ProgTableWriter kMotionRowWriter{&kMotionRowTable, motionRow};
extern const ProgTableWriter kPlayerMotionMapWriter{&kPlayerMotionMapTable, motionMapRow};

}  // namespace mkdisc
