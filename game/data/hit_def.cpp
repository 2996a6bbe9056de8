// Hit_Def_Table: the damage definitions, read and checked at load.
#include "game/data/hit_def.h"

#include <vector>

namespace {

using L = HitDefLayout;

// Whether the factor table at offset ends inside the blob; its length in
// 16-bit values (the end type included) in *values.
bool factorsEnd(const TableView& t, uint32_t offset, uint32_t* values) {
  uint64_t at = uint64_t{offset} + 2;  // past the default factor
  uint32_t n = 1;
  for (;;) {
    if (at + 2 > t.blobSize()) return false;
    const uint16_t type = Le_u16(t.blob() + at);
    at += 2;
    ++n;
    if (type == kFactorEnd) break;
    if (at + 2 > t.blobSize()) return false;
    at += 2;
    ++n;
  }
  *values = n;
  return true;
}

// 0 when the box list at offset ends with the marker inside the blob, its
// box count (the marker included) in *boxes; else the fault.
const char* boxesEnd(const TableView& t, uint32_t offset, uint32_t* boxes) {
  for (uint32_t n = 0;; ++n) {
    const uint64_t at = uint64_t{offset} + 8 * uint64_t{n};
    if (at + 8 > t.blobSize()) return "the box list runs past the end of the blob";
    const uint8_t* box = t.blob() + at;
    if (Le_s16(box) != kHitBoxEnd) continue;
    for (int k = 1; k < 4; ++k)
      if (Le_s16(box + 2 * k) != kHitBoxEnd) return "a box list ends with a box whose four values are not all 0x8000";
    *boxes = n + 1;
    return nullptr;
  }
}

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint32_t factors = t.u32(r, L::kFactorsAt), boxes = t.u32(r, L::kBoxesAt);
    uint32_t count = 0;
    if (factors != kNoHitData && !factorsEnd(t, factors, &count))
      return check.fail(r, "the factor table at %u does not end with the type 0xFFFF inside the blob", factors);
    if (boxes == kNoHitData) continue;
    if (const char* fault = boxesEnd(t, boxes, &count)) return check.fail(r, "box list at %u: %s", boxes, fault);
  }
}

HIT_BOX boxAt(const uint8_t* p) { return HIT_BOX{Le_s16(p), Le_s16(p + 2), Le_s16(p + 4), Le_s16(p + 6)}; }

// The decoded records of the loaded table, rebuilt once per load.
struct Decoded {
  uint32_t generation = 0;
  bool built = false;
  std::vector<HIT_DEF> defs;
  std::vector<uint16_t> factors;
  std::vector<HIT_BOX> boxes;
};
Decoded gDecoded;

// A definition with no list points at this one marker box.
const HIT_BOX kEmptyList[1] = {{kHitBoxEnd, kHitBoxEnd, kHitBoxEnd, kHitBoxEnd}};

const Decoded& decoded() {
  const ProgData& data = Prog_data();
  if (gDecoded.built && gDecoded.generation == data.generation()) return gDecoded;
  Decoded d;
  d.generation = data.generation();
  d.built = true;
  const TableView& t = data.table(kHitDefTable);
  // Sizes first, so that the records' pointers into the vectors hold.
  std::vector<uint32_t> factorCount(t.rows()), boxCount(t.rows());
  size_t factorTotal = 0, boxTotal = 0;
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint32_t factors = t.u32(r, L::kFactorsAt), boxes = t.u32(r, L::kBoxesAt);
    if (factors != kNoHitData) factorsEnd(t, factors, &factorCount[r]);
    if (boxes != kNoHitData) boxesEnd(t, boxes, &boxCount[r]);
    factorTotal += factorCount[r];
    boxTotal += boxCount[r];
  }
  d.factors.reserve(factorTotal);
  d.boxes.reserve(boxTotal);
  for (uint32_t r = 0; r < t.rows(); ++r) {
    HIT_DEF def{};
    def.key = t.u16(r, L::kKeyAt);
    def.sideFlags = t.u16(r, L::kSideAt);
    def.fixedDamage = t.u8(r, L::kFixedAt);
    def.mode = t.u8(r, L::kModeAt);
    def.bounds = boxAt(t.row(r) + L::kBoundsAt);
    if (factorCount[r]) {
      const uint8_t* p = t.blob() + t.u32(r, L::kFactorsAt);
      def.factors = d.factors.data() + d.factors.size();
      for (uint32_t k = 0; k < factorCount[r]; ++k) d.factors.push_back(Le_u16(p + 2 * k));
    }
    def.boxes = kEmptyList;
    if (boxCount[r]) {
      const uint8_t* p = t.blob() + t.u32(r, L::kBoxesAt);
      def.boxes = d.boxes.data() + d.boxes.size();
      for (uint32_t k = 0; k < boxCount[r]; ++k) d.boxes.push_back(boxAt(p + 8 * k));
    }
    d.defs.push_back(def);
  }
  gDecoded = std::move(d);
  return gDecoded;
}

}  // namespace

const TableDef kHitDefTable{0x30, "Hit_Def_Table", L::kRowSize, validate};

uint32_t Hit_def_count() { return static_cast<uint32_t>(decoded().defs.size()); }

const HIT_DEF* Hit_def_get(uint32_t n) {
  const Decoded& d = decoded();
  return n < d.defs.size() ? &d.defs[n] : nullptr;
}
