// The in-game result screens' tables. Banner_Letter_Table: a row is one
// letter, BANNER ROW LETTER LINE X Y, BANNER the word complete or start,
// LETTER a capital of the banners, '*' for the mission digit, '!' for the
// closing mark, or a cell number.
#include <cctype>

#include "game/data/banner_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

void letterRow(RowReader& in, TableOut& out) {
  const std::string banner = in.word();
  if (banner != "complete" && banner != "start") in.fail("no banner is named '" + banner + "'");
  out.put8(banner == "start" ? kBannerStart : kBannerComplete);
  out.put8(in.u8());
  const std::string letter = in.peekWord();
  uint16_t cell = 0;
  if (letter.size() == 1 && !std::isdigit(static_cast<unsigned char>(letter[0]))) {
    in.word();
    cell = letter[0] == '*' ? kBannerNumberCell : Banner_letter_cell(letter[0]);
    if (cell == 0) in.fail("'" + letter + "' is no letter of the banners");
  } else {
    cell = in.u16();
  }
  out.put16(cell);
  out.put16(in.u16());
  out.put16(static_cast<uint16_t>(in.s16()));
  out.put16(static_cast<uint16_t>(in.s16()));
  out.put16(0);
}

}  // namespace

extern const ProgTableWriter kBannerLetterWriter{&kBannerLetterTable, letterRow};

}  // namespace mkdisc
