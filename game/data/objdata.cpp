// The object banks' scripts, animation tables, hit-box lists and constant palettes, checked at load.
#include "game/data/objdata.h"

#include <array>
#include <vector>

#include "game/data/anime_script.h"
#include "game/data/hit_def.h"
#include "game/data/objset.h"

namespace {

// Obj_Bank_Data fields.
constexpr uint32_t kAnimFirstAt = 0, kAnimCountAt = 4, kHitFirstAt = 8, kHitCountAt = 12;
// Palette_Bank_Table fields.
constexpr uint32_t kPalBankAt = 0, kPalIndexAt = 2, kPalColorsAt = 4;

void validateScripts(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint32_t offset = t.u32(r, 0);
    // Offset 0 marks an animation without a script and passes even when the blob is empty. The
    // scripts' contents are checked with the banks, where their limits are known.
    if (offset != 0 && offset >= t.blobSize())
      return check.fail(r, "script offset 0x%x lies past the %u bytes of scripts", offset, t.blobSize());
  }
}

// Bounds each entry by the rows of another table, so the two tables have to be changed together.
void validateHitLists(const TableView& t, const ProgData& data, TableCheck& check) {
  const uint32_t defs = data.table(kHitDefTable).rows();
  for (uint32_t r = 0; r < t.rows(); ++r)
    if (t.u16(r, 0) >= defs) return check.fail(r, "HIT_DEF %u: Hit_Def_Table has %u rows", t.u16(r, 0), defs);
}

// Adds in 64 bits, so a first of 0xFFFFFFFF with a count of 2 cannot wrap round to 1 and pass.
bool rangeInside(uint32_t first, uint32_t count, uint32_t rows) { return uint64_t{first} + count <= rows; }

void validateBanks(const TableView& t, const ProgData& data, TableCheck& check) {
  if (t.rows() != kObjBanks)
    return check.fail(TableCheck::kWholeTable, "%u banks, the program has %d", t.rows(), kObjBanks);
  const TableView& scripts = data.table(kAnimeScriptTable);
  const TableView& hits = data.table(kHitBoxListTable);
  for (uint32_t b = 0; b < t.rows(); ++b) {
    const uint32_t first = t.u32(b, kAnimFirstAt), count = t.u32(b, kAnimCountAt);
    const uint32_t hitFirst = t.u32(b, kHitFirstAt), hitCount = t.u32(b, kHitCountAt);
    if (!rangeInside(first, count, scripts.rows()))
      return check.fail(b, "animations %u + %u lie past the %u rows of Anime_Script_Table", first, count,
                        scripts.rows());
    if (!rangeInside(hitFirst, hitCount, hits.rows()))
      return check.fail(b, "hit-box sets %u + %u lie past the %u rows of Hit_Box_List", hitFirst, hitCount,
                        hits.rows());
    // The limits are the bank's own counts, so the same script could pass in one bank and fail in
    // another with fewer animations or hit-box sets.
    const AnimeScriptLimits limits{count, hitCount};
    for (uint32_t n = 0; n < count; ++n) {
      const uint32_t start = scripts.u32(first + n, 0);
      // An entry of 0 has no script to check.
      if (start == 0) continue;
      std::string fault;
      uint32_t at = 0;
      if (!Anime_script_check(scripts.blob(), scripts.blobSize(), start, limits, fault, at))
        return check.fail(b, "bank %u, animation %u, script offset 0x%x: %s", b, n, at, fault.c_str());
    }
  }
}

void validatePalettes(const TableView& t, const ProgData&, TableCheck& check) {
  std::vector<bool> seen(kPalConstBanks * kPalBankPalettes);
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint32_t bank = t.u16(r, kPalBankAt), palette = t.u16(r, kPalIndexAt);
    if (bank >= kPalConstBanks) return check.fail(r, "palette bank %u: the constant banks are 0-%d", bank, 5);
    if (palette >= kPalBankPalettes) return check.fail(r, "palette %u: a bank holds %d", palette, kPalBankPalettes);
    // One number per bank and palette pair, the same formula that palRow is indexed with.
    const uint32_t key = bank * kPalBankPalettes + palette;
    // The lookup keeps one row per palette, so a second row would silently replace the first.
    if (seen[key]) return check.fail(r, "palette %u of bank %u is given twice", palette, bank);
    seen[key] = true;
  }
}

// Derived records of the loaded data, rebuilt when the data changes.
struct Cache {
  // The data's generation when built, 0 never.
  uint32_t banks = 0;
  // Stamped apart from banks, because the two halves are rebuilt by different lookups.
  uint32_t palettes = 0;
  std::array<OBJ_ANIME_TABLE, kObjBanks> anime{};
  std::array<OBJ_HIT_LIST, kObjBanks> hits{};
  // Table row by bank * kPalBankPalettes + palette, -1 for a palette the table does not give.
  std::array<int16_t, kPalConstBanks * kPalBankPalettes> palRow{};
};
// Obj_anime_table and Obj_hit_list return pointers into this object. A rebuild overwrites the
// records in place, so a held pointer then shows the new data's bank.
Cache gCache;

// Brings the cached bank records up to date and returns the bank table, or null when it does not
// have exactly kObjBanks rows. Callers must go through here before they read gCache.anime or
// gCache.hits.
const TableView* banksView() {
  const TableView& t = Prog_data().table(kObjBankDataTable);
  if (t.rows() != kObjBanks) return nullptr;
  // The stamp is the generation plus 1, so data of generation 0 stores 1 and still differs from
  // the 0 of a cache never built.
  if (gCache.banks != Prog_data().generation() + 1) {
    const TableView& scripts = Prog_data().table(kAnimeScriptTable);
    const TableView& hits = Prog_data().table(kHitBoxListTable);
    for (uint32_t b = 0; b < kObjBanks; ++b) {
      const uint32_t first = t.u32(b, kAnimFirstAt), hitFirst = t.u32(b, kHitFirstAt);
      // Points into the loaded table instead of copying, which is why a new generation forces a
      // rebuild.
      gCache.anime[b] = OBJ_ANIME_TABLE{scripts.row(first), t.u32(b, kAnimCountAt), static_cast<uint16_t>(b)};
      gCache.hits[b] = OBJ_HIT_LIST{hits.row(hitFirst), t.u32(b, kHitCountAt)};
    }
    gCache.banks = Prog_data().generation() + 1;
  }
  return &t;
}

}  // namespace

const TableDef kAnimeScriptTable{2, "Anime_Script_Table", 4, validateScripts};
const TableDef kHitBoxListTable{3, "Hit_Box_List", 2, validateHitLists};
const TableDef kObjBankDataTable{4, "Obj_Bank_Data", 16, validateBanks};
const TableDef kPaletteBankTable{5, "Palette_Bank_Table", 36, validatePalettes};

// The bank test comes first and guards the array index; the banksView call then refreshes the
// cache before it is read. A bank without animations gives null, like a bank that does not exist.
const OBJ_ANIME_TABLE* Obj_anime_table(uint32_t bank) {
  if (bank >= kObjBanks || !banksView()) return nullptr;
  return gCache.anime[bank].count ? &gCache.anime[bank] : nullptr;
}

const OBJ_HIT_LIST* Obj_hit_list(uint32_t bank) {
  if (bank >= kObjBanks || !banksView()) return nullptr;
  return gCache.hits[bank].count ? &gCache.hits[bank] : nullptr;
}

// Returns 0 for a null table or a number past its end, the same value that marks an animation
// without a script, so callers need one test for both.
uint32_t Obj_anime_script(const OBJ_ANIME_TABLE* table, uint32_t n) {
  if (!table || n >= table->count) return 0;
  return Le_u32(table->offsets + 4 * size_t{n});
}

// A result of 0 does not tell a missing entry from a stored index of 0.
uint16_t Obj_hit_index(const OBJ_HIT_LIST* list, uint32_t k) {
  if (!list || k >= list->count) return 0;
  return Le_u16(list->indexes + 2 * size_t{k});
}

const uint8_t* Anime_scripts(uint32_t* size) {
  const TableView& t = Prog_data().table(kAnimeScriptTable);
  *size = t.blobSize();
  return t.blob();
}

const uint8_t* Palette_bank_colors(uint32_t bank, uint32_t palette) {
  if (bank >= kPalConstBanks || palette >= kPalBankPalettes) return nullptr;
  const TableView& t = Prog_data().table(kPaletteBankTable);
  // Leaves before the cache is touched, so an empty table does not stamp it.
  if (t.rows() == 0) return nullptr;
  if (gCache.palettes != Prog_data().generation() + 1) {
    // Cleared first, or palettes that only the previous data had would still point at a row.
    gCache.palRow.fill(-1);
    for (uint32_t r = 0; r < t.rows(); ++r)
      gCache.palRow[t.u16(r, kPalBankAt) * kPalBankPalettes + t.u16(r, kPalIndexAt)] = static_cast<int16_t>(r);
    gCache.palettes = Prog_data().generation() + 1;
  }
  const int16_t r = gCache.palRow[bank * kPalBankPalettes + palette];
  // Skips the bank and palette numbers at the front of the row, so the result points at the first
  // colour.
  return r < 0 ? nullptr : t.row(static_cast<uint32_t>(r)) + kPalColorsAt;
}
