// The in-game result screens' tables. Banner_Letter_Table: a row is one
// letter, BANNER ROW LETTER LINE X Y, BANNER the word complete or start,
// LETTER a capital of the banners, '*' for the mission digit, '!' for the
// closing mark, or a cell number. Prisoner_Name_Table: a row is one text,
// LIST INDEX TITLE "TEXT", LIST a word below, TITLE an ordinary name's rank
// title (0 for the other lists). Rank_Text_Table: a row is one item, refused
// INDEX "NAME", ordinal INDEX "TEXT" (INDEX the place less one) or digit
// INDEX TOP BOTTOM (the two cells; index 10 the blank).
#include <cctype>

#include "game/data/banner_data.h"
#include "game/data/prisoner_names.h"
#include "game/data/rank_texts.h"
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

const char* const kListWords[kPrisonerLists] = {
    "name_en",         "name_ja",          "title_en",        "title_ja",         "word",      "code",
    "special_name_en", "special_title_en", "special_name_ja", "special_title_ja", "heading_ja"};

void nameRow(RowReader& in, TableOut& out) {
  const std::string list = in.word();
  uint8_t id = kPrisonerLists;
  for (uint8_t i = 0; i < kPrisonerLists; ++i)
    if (list == kListWords[i]) id = i;
  if (id == kPrisonerLists) in.fail("no prisoner list is named '" + list + "'");
  out.put8(id);
  out.put8(in.u8());
  out.put8(in.u8());
  out.put8(0);
  const std::string text = in.text();
  out.put32(out.blobAdd(std::vector<uint8_t>(text.begin(), text.end())));
  out.put32(static_cast<uint32_t>(text.size()));
}

void rankRow(RowReader& in, TableOut& out) {
  const std::string kind = in.word();
  const uint8_t id = kind == "refused"   ? kRankRefused
                     : kind == "ordinal" ? kRankOrdinal
                     : kind == "digit"   ? kRankDigit
                                         : kRankTextKinds;
  if (id == kRankTextKinds) in.fail("no ranking text kind is named '" + kind + "' (refused, ordinal, digit)");
  out.put8(id);
  out.put8(in.u8());
  if (id == kRankDigit) {
    const uint16_t top = in.u16(), bottom = in.u16();
    out.put8(4);
    out.put8(0);
    out.put16(top);
    out.put16(bottom);
    out.put16(0);
    return;
  }
  const std::string text = in.text();
  if (text.size() > kRankTextBytes) in.fail("a ranking text holds at most 6 bytes");
  out.put8(static_cast<uint8_t>(text.size()));
  out.put8(0);
  for (uint32_t k = 0; k < kRankTextBytes; ++k) out.put8(k < text.size() ? static_cast<uint8_t>(text[k]) : 0);
}

}  // namespace

extern const ProgTableWriter kRankTextWriter{&kRankTextTable, rankRow};
extern const ProgTableWriter kPrisonerNameWriter{&kPrisonerNameTable, nameRow};
extern const ProgTableWriter kBannerLetterWriter{&kBannerLetterTable, letterRow};

}  // namespace mkdisc
