// Rank_Text_Table: the name entry's refused names, ordinals and big digits, checked at load.
#include "game/data/rank_texts.h"

#include <cstring>

namespace {

// Serves the short texts and digit cells of the ranking name entry out of one program-data table.
// The load check refuses repeats, out-of-range indexes and wrong counts, which leaves exactly one
// row for each kind and index, while the order of the rows stays free. The getters therefore
// search by kind and index on each call, and give an empty string or 0xFF cells when no row
// matches.
constexpr uint32_t kKindAt = 0, kIndexAt = 1, kLengthAt = 2, kZeroAt = 3, kBytesAt = 4;
constexpr uint32_t kRowSize = kBytesAt + kRankTextBytes;
constexpr const char* kKindNames[kRankTextKinds] = {"refused name", "ordinal", "digit"};
// The rows every refused list holds.
constexpr const char kMustRefuse[][4] = {"   ", "AAA", "\x7f  "};

// The length byte bounds the copy, so the zero padding stays out of the string and comparing it
// with a plain literal works.
std::string textOf(const TableView& t, uint32_t r) {
  return std::string(reinterpret_cast<const char*>(t.row(r) + kBytesAt), t.u8(r, kLengthAt));
}

// Bytes 0xA1-0xDF count as one-byte characters although their top bit is set: 0x82 is a lead, 0xB1
// and 0x41 are not.
bool twoByteLead(uint8_t c) { return c >= 0x80 && !(c >= 0xA1 && c <= 0xDF); }

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  // The 32 columns cover the largest kind, 21 ordinals. A count raised above 32 needs a wider
  // array, since index is only held below the kind's count.
  bool seen[kRankTextKinds][32] = {};
  int count[kRankTextKinds] = {};
  bool must[3] = {};
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint8_t kind = t.u8(r, kKindAt), index = t.u8(r, kIndexAt), length = t.u8(r, kLengthAt);
    if (kind >= kRankTextKinds) return check.fail(r, "kind %u: the kinds are 0-%u", kind, kRankTextKinds - 1);
    const char* name = kKindNames[kind];
    if (index >= kRankTextCounts[kind]) return check.fail(r, "%s %u: there are %u", name, index, kRankTextCounts[kind]);
    if (seen[kind][index]) return check.fail(r, "%s %u given twice", name, index);
    seen[kind][index] = true;
    ++count[kind];
    if (t.u8(r, kZeroAt) != 0) return check.fail(r, "byte 3 is %u, not 0", t.u8(r, kZeroAt));
    // A digit's cells are binary and may hold zero bytes, so the zero-byte test is kept to the
    // text kinds.
    if (kind == kRankDigit) {
      if (length != 4) return check.fail(r, "a digit holds two cells (length 4), not %u bytes", length);
    } else {
      const uint8_t* bytes = t.row(r) + kBytesAt;
      // Index is place - 1: index 10 is place 11 and takes 4 bytes, index 11 is place 12 and takes
      // 5, a two-byte code plus three characters.
      const bool wide = kind == kRankOrdinal && index + 1 >= kRankWidePlace;
      const uint8_t want = kind == kRankRefused ? 3 : wide ? 5 : 4;
      if (length != want) return check.fail(r, "%s %u holds %u bytes, not %u", name, index, length, want);
      if (std::memchr(bytes, 0, length)) return check.fail(r, "%s %u holds a zero byte", name, index);
      if (wide && !twoByteLead(bytes[0]))
        return check.fail(r, "ordinal of place %u must begin with a two-byte tile code, not 0x%02X", index + 1,
                          bytes[0]);
      if (kind == kRankOrdinal && !wide && twoByteLead(bytes[0]))
        return check.fail(r, "ordinal of place %u begins with a two-byte code's lead 0x%02X", index + 1, bytes[0]);
    }
    for (uint32_t k = length; k < kRankTextBytes; ++k)
      if (t.u8(r, kBytesAt + k) != 0) return check.fail(r, "%s %u: byte %u after its end is not 0", name, index, k);
    if (kind == kRankRefused)
      for (int m = 0; m < 3; ++m) must[m] = must[m] || textOf(t, r) == kMustRefuse[m];
  }
  // With repeats and out-of-range indexes already refused, a matching count proves that no index
  // is missing.
  for (uint8_t k = 0; k < kRankTextKinds; ++k)
    if (count[k] != kRankTextCounts[k])
      return check.fail(TableCheck::kWholeTable, "%d %ss, not %u", count[k], kKindNames[k], kRankTextCounts[k]);
  if (!must[0] || !must[1] || !must[2])
    return check.fail(TableCheck::kWholeTable, "the refused names lack the three blanks, \"AAA\" or the end mark");
}

int32_t rowOf(uint8_t kind, uint8_t index) {
  const TableView& t = Prog_data().table(kRankTextTable);
  for (uint32_t r = 0; r < t.rows(); ++r)
    if (t.u8(r, kKindAt) == kind && t.u8(r, kIndexAt) == index) return static_cast<int32_t>(r);
  return -1;
}

std::string textAt(uint8_t kind, uint8_t index) {
  const int32_t r = rowOf(kind, index);
  return r < 0 ? "" : textOf(Prog_data().table(kRankTextTable), static_cast<uint32_t>(r));
}

}  // namespace

const TableDef kRankTextTable{0x5A, "Rank_Text_Table", kRowSize, validate};

std::string Rank_refused_name(uint8_t index) { return textAt(kRankRefused, index); }

// The range test comes before the narrowing cast; without it place 257 would wrap to index 0 and
// return the first ordinal.
std::string Rank_ordinal(int place) {
  return place >= 1 && place <= kRankTextCounts[kRankOrdinal] ? textAt(kRankOrdinal, static_cast<uint8_t>(place - 1))
                                                              : "";
}

RANK_DIGIT Rank_digit(uint8_t digit) {
  const int32_t r = rowOf(kRankDigit, digit);
  if (r < 0) return {0xFF, 0xFF};
  const TableView& t = Prog_data().table(kRankTextTable);
  return {t.u16(static_cast<uint32_t>(r), kBytesAt), t.u16(static_cast<uint32_t>(r), kBytesAt + 2)};
}
