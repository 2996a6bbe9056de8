// Prisoner_Name_Table: the stage result's texts, read and checked at load.
#include "game/data/prisoner_names.h"

namespace {

// Checks the text table at load, then finds texts and titles by searching it for a list and index.
// Rows may come in any order, because the validator proves that each pair occurs exactly once and
// the search compares both fields. Nothing is cached, so each call reads the data loaded at that
// moment.
constexpr uint32_t kListAt = 0, kIndexAt = 1, kTitleAt = 2, kZeroAt = 3, kOffsetAt = 4, kLengthAt = 8;

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  // The second size must stay above the longest list, now 77; the index is checked against its
  // list's count before it is used here.
  uint8_t seen[kPrisonerLists][80] = {};
  int count[kPrisonerLists] = {};
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint8_t list = t.u8(r, kListAt), index = t.u8(r, kIndexAt), title = t.u8(r, kTitleAt);
    if (list >= kPrisonerLists) return check.fail(r, "list %u: the lists are 0-%u", list, kPrisonerLists - 1);
    if (index >= kPrisonerListCounts[list])
      return check.fail(r, "text %u of list %u, which holds %u", index, list, kPrisonerListCounts[list]);
    if (seen[list][index]) return check.fail(r, "text %u of list %u given twice", index, list);
    seen[list][index] = 1;
    ++count[list];
    // Applies to rows of every list. Both title lists have 23 entries, so a valid title fits
    // either language.
    if (title >= kPrisonerListCounts[kTitlesEnglish])
      return check.fail(r, "title %u: there are %u titles", title, kPrisonerListCounts[kTitlesEnglish]);
    if (t.u8(r, kZeroAt) != 0) return check.fail(r, "byte 3 is %u, not 0", t.u8(r, kZeroAt));
    const uint32_t offset = t.u32(r, kOffsetAt), length = t.u32(r, kLengthAt);
    if (length == 0 || length > kPrisonerTextMax)
      return check.fail(r, "a text of %u bytes, the texts hold 1-%u", length, kPrisonerTextMax);
    if (!t.blobHas(offset, length))
      return check.fail(r, "text at %u runs past the blob's %u bytes", offset, t.blobSize());
  }
  // With indexes in range and none repeated, an equal count means that no index is missing.
  for (uint8_t l = 0; l < kPrisonerLists; ++l)
    if (count[l] != kPrisonerListCounts[l])
      return check.fail(TableCheck::kWholeTable, "list %u holds %d texts, not %u", l, count[l], kPrisonerListCounts[l]);
}

// Gives -1 when no row matches, as with an empty table, so callers test the sign before casting
// back.
int32_t rowOf(const TableView& t, uint8_t list, uint8_t index) {
  for (uint32_t r = 0; r < t.rows(); ++r)
    if (t.u8(r, kListAt) == list && t.u8(r, kIndexAt) == index) return static_cast<int32_t>(r);
  return -1;
}

}  // namespace

const TableDef kPrisonerNameTable{0x59, "Prisoner_Name_Table", 12, validate};

std::string Prisoner_text(uint8_t list, uint8_t index) {
  const TableView& t = Prog_data().table(kPrisonerNameTable);
  const int32_t r = rowOf(t, list, index);
  if (r < 0) return "";
  const uint32_t length = t.u32(static_cast<uint32_t>(r), kLengthAt);
  const uint8_t* text = t.blobAt(t.u32(static_cast<uint32_t>(r), kOffsetAt), length);
  // The length is passed explicitly because the blob's texts have no closing NUL.
  return text ? std::string(reinterpret_cast<const char*>(text), length) : "";
}

uint8_t Prisoner_title_of(uint8_t name) {
  const TableView& t = Prog_data().table(kPrisonerNameTable);
  const int32_t r = rowOf(t, kNamesEnglish, name);
  // Only the English name rows are searched for the title. A result of 0 can mean title 0 or no
  // such name.
  return r < 0 ? 0 : t.u8(static_cast<uint32_t>(r), kTitleAt);
}
