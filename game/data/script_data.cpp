// The scroll and layer scripts' tables, read and checked at load.
#include "game/data/script_data.h"

#include <vector>

#include "game/data/bg_data.h"
#include "game/data/collision_data.h"
#include "game/data/enemy_kind.h"
#include "game/data/route_data.h"
#include "game/data/route_point_data.h"

namespace {

// Measures, checks and hands out the byte code of the scroll and layer scripts. At load each
// script is walked from record to record up to its end opcode, collecting the offset of every
// opcode on the way. A second pass over those offsets compares the numbers in the operands with
// the tables they refer to. The record-size functions settle where the next opcode lies, so the
// operand counts here must agree with what the second pass reads.
constexpr uint32_t kOffsetAt = 0, kLengthAt = 4;

// Operand halfwords of the scroll opcodes with a fixed length (11 and 23
// carry their own length).
constexpr uint8_t kScrollOperands[kScrollOps] = {3, 2, 2, 2, 2, 3, 3, 2, 1, 2, 1, 3, 4, 1, 4,
                                                 1, 0, 2, 1, 2, 1, 3, 2, 0, 4, 1, 3, 1, 1};
// Opcode 1 carries the 10-byte map header, 5 halfwords. Opcodes 2-5 carry one halfword and then
// the 10-byte branch record, 6 in all.
constexpr uint8_t kLayerOperands[kLayerOps] = {2, 5, 6, 6, 6, 6, 3, 2};
constexpr uint16_t kLockOp = 11, kSpawnOp = 23;
// A spawn record: opcode byte 8, its length byte (10 + 2k), and at least the
// fixed fields.
constexpr uint32_t kSpawnRecordLeast = 10;

// The index counts halfwords, not bytes, from whichever base the caller passes: the operands in
// the validators, the opcode itself in Scroll_record_bytes.
uint16_t half(const uint8_t* at, uint32_t i) { return Le_u16(at + 2 * i); }

const TableView& view(const TableDef& def) { return Prog_data().table(def); }

Script scriptOf(const TableView& t, uint32_t n) {
  if (n >= t.rows()) return {};
  const uint32_t length = t.u32(n, kLengthAt);
  return Script{t.blobAt(t.u32(n, kOffsetAt), length), length};
}

// The script's bytes, or a failed check.
const uint8_t* scriptBytes(const TableView& t, uint32_t n, TableCheck& check) {
  const uint32_t offset = t.u32(n, kOffsetAt), length = t.u32(n, kLengthAt);
  const uint8_t* bytes = t.blobAt(offset, length);
  if (!bytes) check.fail(n, "%u bytes at %u run past the table's %u bytes", length, offset, t.blobSize());
  return bytes;
}

using RecordBytes = uint32_t (*)(const uint8_t*, uint32_t);

// Walks a script record by record to its end opcode: the offset of every
// record's opcode, or a failed check.
bool walk(const uint8_t* bytes, uint32_t length, RecordBytes recordBytes, int ops, const char* what, uint32_t number,
          uint32_t n, TableCheck& check, std::vector<uint32_t>& starts) {
  uint32_t at = 0;
  for (;;) {
    // The opcode must fit before it is read. A record is only stepped over when it fits, so at
    // never passes length and length - at below cannot wrap.
    if (at + 2 > length) {
      check.fail(n, "%s %u: the script ends at byte %u without its end opcode", what, number, at);
      return false;
    }
    // Recorded before the end test, so the end opcode is in the list too and a branch may land on
    // it.
    starts.push_back(at);
    const uint16_t op = Le_u16(bytes + at);
    // Must come before the range test, which would refuse any value with bit 15 set. The other
    // bits of an end opcode are ignored, and so are bytes after it.
    if (op & kScriptEnd) return true;
    if (op >= ops) {
      check.fail(n, "%s %u, byte %u: opcode %u, the opcodes are 0-%d", what, number, at, op, ops - 1);
      return false;
    }
    // Zero stands for a record that does not fit or is malformed. Stepping on by it would repeat
    // the same offset without end.
    const uint32_t size = recordBytes(bytes + at, length - at);
    if (size == 0) {
      check.fail(n, "%s %u, byte %u: opcode %u's operands run past the script's %u bytes", what, number, at, op,
                 length);
      return false;
    }
    at += size;
  }
}

// ---- layer scripts ----

void validateLayerScripts(const TableView& t, const ProgData& data, TableCheck& check) {
  const TableView& maps = data.table(kCollisionMapTable);
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint8_t* bytes = scriptBytes(t, n, check);
    if (!bytes) return;
    const uint32_t length = t.u32(n, kLengthAt);
    std::vector<uint32_t> starts;
    if (!walk(bytes, length, Layer_record_bytes, kLayerOps, "layer script", n + 1, n, check, starts)) return;
    // The walk has proved each record whole, so the operands can be read without further bounds
    // tests. The end opcode matches no branch below, so nothing is read past it.
    for (const uint32_t at : starts) {
      const uint16_t op = Le_u16(bytes + at);
      const uint8_t* operands = bytes + at + 2;
      if (op == 1) {
        const uint16_t map = half(operands, 1), w = half(operands, 2), h = half(operands, 3);
        // Map numbers count from 1, so a number equal to the row count is the last map and 0 means
        // none. This test also has to precede the reads of row map - 1 below.
        if (map > maps.rows())
          return check.fail(n, "layer script %u, byte %u: collision map %u, the table has %u", n + 1, at, map,
                            maps.rows());
        if (map != 0 && (w != maps.u16(map - 1, 0) || h != maps.u16(map - 1, 2)))
          return check.fail(n, "layer script %u, byte %u: a %u x %u header for collision map %u of %u x %u", n + 1, at,
                            w, h, map, maps.u16(map - 1, 0), maps.u16(map - 1, 2));
      } else if (op >= 2 && op <= 5) {
        // The resume offset sits 8 bytes into the operands: one halfword, then 6 bytes into the
        // branch record.
        const uint16_t resume = Le_u16(operands + 2 + kBranchResumeAt);
        // A resume of 0 ends the script instead of going to its first opcode. Other values must
        // match a collected start: after a leading opcode 0, which takes 6 bytes, 6 is accepted
        // and 4 is refused.
        bool lands = resume == 0;
        for (const uint32_t start : starts) lands = lands || start == resume;
        if (!lands)
          return check.fail(n, "layer script %u, byte %u: a branch to byte %u, which starts no opcode", n + 1, at,
                            resume);
      }
    }
  }
}

// ---- scroll scripts ----

bool layerOk(uint16_t layer) { return layer <= 3; }

void validateScrollScripts(const TableView& t, const ProgData& data, TableCheck& check) {
  // The limits come from the data being checked, passed in as a parameter, not from Prog_data(),
  // which the getters use.
  const uint32_t routes = data.table(kRouteTable).rows();
  const uint32_t layerScripts = data.table(kLayerScriptTable).rows();
  const uint32_t animSets = data.table(kBgAnimSetTable).rows();
  const uint32_t pointSets = data.table(kRoutePointSetTable).rows();
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint8_t* bytes = scriptBytes(t, n, check);
    if (!bytes) return;
    std::vector<uint32_t> starts;
    if (!walk(bytes, t.u32(n, kLengthAt), Scroll_record_bytes, kScrollOps, "scroll script", n, n, check, starts))
      return;
    for (const uint32_t at : starts) {
      const uint16_t op = Le_u16(bytes + at);
      const uint8_t* o = bytes + at + 2;
      switch (op) {
        case 0:
          // Routes are numbered from 1 with 0 for none, hence > and not >=. Route-point tables and
          // layer scripts follow the same rule.
          if (half(o, 2) > routes)
            return check.fail(n, "scroll script %u, byte %u: route %u, the table has %u", n, at, half(o, 2), routes);
          break;
        case 4:
          if (half(o, 0) > pointSets)
            return check.fail(n, "scroll script %u, byte %u: route-point table %u, the table has %u", n, at, half(o, 0),
                              pointSets);
          break;
        case 5:
        case 6:
        case 7:
        case 21:
          if (!layerOk(half(o, 0)))
            return check.fail(n, "scroll script %u, byte %u: layer %u, not 0-3", n, at, half(o, 0));
          break;
        case 9:
          if (!layerOk(half(o, 0)))
            return check.fail(n, "scroll script %u, byte %u: layer %u, not 0-3", n, at, half(o, 0));
          if (half(o, 1) > layerScripts)
            return check.fail(n, "scroll script %u, byte %u: layer script %u, the table has %u", n, at, half(o, 1),
                              layerScripts);
          break;
        case kLockOp: {
          const uint16_t count = half(o, 2);
          // An empty block has no kind to read, so it is given a need of 1 and fails. Otherwise
          // the kind decides: kind 1 needs 5 halfwords, so a count of 4 is refused, while a longer
          // block passes.
          const uint16_t need = count ? Scroll_lock_halfwords(half(o, 3)) : 1;
          if (count < need)
            return check.fail(n, "scroll script %u, byte %u: a scroll lock of %u halfwords, its kind needs %u", n, at,
                              count, need);
          break;
        }
        case 20:
          // Animation sets are rows counted from 0, so the row count itself is already out of
          // range. 0xFFFF is let through as a value that names no set.
          if (half(o, 0) != 0xFFFF && half(o, 0) >= animSets)
            return check.fail(n, "scroll script %u, byte %u: animation set %u, the table has %u", n, at, half(o, 0),
                              animSets);
          break;
        // A null result means the record passes. The size handed over reaches from the operands to
        // the end of the script, not only to the end of this record.
        case kSpawnOp:
          // The event tables' rule for their spawns.
          if (const char* fault = Spawn_record_fault(o, t.u32(n, kLengthAt) - at - 2))
            return check.fail(n, "scroll script %u, byte %u: %s", n, at, fault);
          break;
        case 24:
          if (half(o, 3) != 0 && half(o, 2) == 0)
            return check.fail(n, "scroll script %u, byte %u: a zoom that moves by steps of 0", n, at);
          break;
        default: break;
      }
    }
  }
}

}  // namespace

// Works out a record's size from its opcode and, for opcodes 11 and 23, from a length stored in
// the record. The walk moves by this result.
uint32_t Scroll_record_bytes(const uint8_t* at, uint32_t left) {
  if (left < 2) return 0;
  const uint16_t op = Le_u16(at);
  if (op >= kScrollOps) return 0;
  uint32_t size = 2 + 2u * kScrollOperands[op];
  // Halfword 3 from the opcode is the third operand, the block's length: a count of 5 gives 8 + 10
  // = 18 bytes. With fewer than 8 bytes left it is not read, and the fixed size of 8 fails the
  // last test.
  if (op == kLockOp && left >= 8) size += 2u * half(at, 3);
  if (op == kSpawnOp) {
    if (left < 4) return 0;
    // The second byte of the spawn record is its whole length, itself included, so 12 makes a
    // record of 14 bytes with the opcode. An odd length is refused because it would put the next
    // opcode off the halfword grid.
    const uint8_t length = at[3];
    if (length < kSpawnRecordLeast || (length & 1)) return 0;
    size += length;
  }
  return size <= left ? size : 0;
}

uint32_t Layer_record_bytes(const uint8_t* at, uint32_t left) {
  if (left < 2) return 0;
  const uint16_t op = Le_u16(at);
  if (op >= kLayerOps) return 0;
  const uint32_t size = 2 + 2u * kLayerOperands[op];
  return size <= left ? size : 0;
}

const TableDef kLayerScriptTable{30, "Layer_Script_Table", 8, validateLayerScripts};
const TableDef kScrollScriptTable{31, "Scroll_Script_Table", 8, validateScrollScripts};

uint32_t Scroll_scripts() { return view(kScrollScriptTable).rows(); }
uint32_t Layer_scripts() { return view(kLayerScriptTable).rows(); }
Script Scroll_script(uint32_t n) { return scriptOf(view(kScrollScriptTable), n); }
// Number 0 is answered here, as n - 1 would wrap.
Script Layer_script(uint32_t n) { return n == 0 ? Script{} : scriptOf(view(kLayerScriptTable), n - 1); }

// For opcode 11 this gives only the 3 fixed halfwords and for 23 it gives 0; Scroll_record_bytes
// adds the variable part.
uint8_t Scroll_operand_halfwords(uint16_t op) { return op < kScrollOps ? kScrollOperands[op] : 0; }
uint8_t Layer_operand_halfwords(uint16_t op) { return op < kLayerOps ? kLayerOperands[op] : 0; }
