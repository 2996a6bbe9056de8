// The front-end screens' sprite lists, templates and the coin-check title's blocks, checked at load.
#include "game/data/menu_data.h"

#include <cstring>

namespace {

// Checks the front-end sprite lists and texture blocks at load and copies or points to them on
// request. Rows of different lists share one table, so the check and the lookups pick out a list's
// rows by the number in front of each and stop at its end marker. A shape per list gives the
// limits the check enforces, and callers size their buffers from the same cap.
constexpr uint32_t kListAt = 0;
constexpr uint32_t kEntryAt = 4;
constexpr uint32_t kRowSize = kEntryAt + sizeof(MENU_SPRITE);
constexpr uint32_t kStateWord = 0, kSlotWord = 6;

const MenuListShape kShapes[kMenuLists] = {
    {"publisher logo", kMenuHideCap, 0},
    {"distributor logo", kMenuHideCap, 0},
    {"title", kMenuHideCap, 0},
    {"rating", kMenuHideCap, 0},
    {"game over", kMenuDrawCap, 21},
    {"score rank", kMenuDrawCap, 38},
    {"select", kMenuDrawCap, 93},
    {"select templates", kMenuDrawCap, 122},
    {"middleware logo", kMenuHideCap, 0},
    {"all-over", kMenuHideCap, 16},
    {"staff roll", kMenuDrawCap, kRollTemplateEntries},
};

int32_t word(const TableView& t, uint32_t row, uint32_t w) { return t.s32(row, kEntryAt + 4 * w); }

// Keeps a count and an end flag per list, so the rows of different lists may be mixed as long as
// each list's own rows stay in order.
void validateLists(const TableView& t, const ProgData&, TableCheck& check) {
  int count[kMenuLists] = {};
  bool ended[kMenuLists] = {};
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint32_t list = t.u32(r, kListAt);
    if (list >= kMenuLists) return check.fail(r, "list %u: the screens have lists 0-%u", list, kMenuLists - 1);
    const MenuListShape& shape = kShapes[list];
    if (ended[list]) return check.fail(r, "the %s list goes on after its end marker", shape.name);
    if (word(t, r, kStateWord) == kMenuEnd) {
      // Numbered access by a screen must land on real entries, so a list of 20 game over entries
      // is refused where 21 are addressed.
      if (count[list] < shape.addressed)
        return check.fail(r, "the %s list ends after %d entries, its screen addresses %d", shape.name, count[list],
                          shape.addressed);
      ended[list] = true;
      continue;
    }
    // Tested after the end marker, so a list may hold exactly cap entries with the marker at index
    // cap.
    if (count[list] >= shape.cap)
      return check.fail(r, "the %s list has no end marker within its %d entries", shape.name, shape.cap);
    const int32_t slot = word(t, r, kSlotWord);
    if (slot < 0 || slot >= kMenuSlots)
      return check.fail(r, "entry %d of the %s list: texture slot %d, the front-end list has 0-%d", count[list],
                        shape.name, slot, kMenuSlots - 1);
    ++count[list];
  }
  // Also catches a list that has no rows at all.
  for (uint32_t list = 0; list < kMenuLists; ++list)
    if (!ended[list]) return check.fail(TableCheck::kWholeTable, "the %s list has no end marker", kShapes[list].name);
}

void validateBlocks(const TableView& t, const ProgData&, TableCheck& check) {
  Menu_blocks_check(t, kTitleTexBlocks, "the coin-check title", check);
}

}  // namespace

// The length is compared first, so the blob test only ever sees one full block size.
void Menu_blocks_check(const TableView& t, uint32_t count, const char* user, TableCheck& check) {
  if (t.rows() != count) return check.fail(TableCheck::kWholeTable, "%u blocks, %s reloads %u", t.rows(), user, count);
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint32_t offset = t.u32(n, 0), length = t.u32(n, 4);
    if (length != kTitleTexBlockBytes)
      return check.fail(n, "a block of %u bytes, a texture block holds %u", length, kTitleTexBlockBytes);
    if (!t.blobHas(offset, length))
      return check.fail(n, "block at %u runs past the table's %u bytes", offset, t.blobSize());
  }
}

// Works on the table passed in, not on the loaded data, so a validator can call it. Without a
// marker it counts all the list's rows.
int Menu_list_rows(const TableView& t, uint32_t list) {
  int n = 0;
  for (uint32_t r = 0; r < t.rows(); ++r) {
    if (t.u32(r, kListAt) != list) continue;
    if (word(t, r, kStateWord) == kMenuEnd) break;
    ++n;
  }
  return n;
}

const TableDef kMenuSpriteTable{0x50, "Menu_Sprite_Table", kRowSize, validateLists};
const TableDef kTitleTexTable{0x51, "Title_Tex_Table", 8, validateBlocks};

// A number outside the lists gets the shape of list 0, so the reference is valid for every input.
const MenuListShape& Menu_list_shape(uint32_t list) { return kShapes[list < kMenuLists ? list : 0]; }

int Menu_list_fetch(uint32_t list, MENU_SPRITE* out) {
  const TableView& t = Prog_data().table(kMenuSpriteTable);
  int n = 0;
  for (uint32_t r = 0; r < t.rows(); ++r) {
    if (t.u32(r, kListAt) != list) continue;
    // The row is copied before its state is looked at, so the marker also lands in out. That is
    // why out needs room for cap + 1 entries.
    std::memcpy(&out[n], t.row(r) + kEntryAt, sizeof(MENU_SPRITE));
    if (out[n].state == kMenuEnd) return n;
    ++n;
  }
  // Reached only when the table gave no marker for this list, as with no rows; out still ends
  // properly.
  out[n] = MENU_SPRITE{};
  out[n].state = kMenuEnd;
  return n;
}

const uint8_t* Title_tex_block(uint32_t n) {
  const TableView& t = Prog_data().table(kTitleTexTable);
  if (n >= t.rows()) return nullptr;
  // The stored length is not read, because the load accepts only blocks of this size.
  return t.blobAt(t.u32(n, 0), kTitleTexBlockBytes);
}
