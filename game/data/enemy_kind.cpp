// Enemy_Kind_Table: each enemy id's kind class, read and checked at load.
#include "game/data/enemy_kind.h"

namespace {

// Looks up an enemy id's class in a single row indexed by the id, and tests spawn records against
// the same id limit, so the id of a record that passes is always a valid column.
void validate(const TableView& t, const ProgData&, TableCheck& check) {
  if (t.rows() != 1)
    check.fail(TableCheck::kWholeTable, "%u rows, the table is one row of %u classes", t.rows(), kEnemyIds);
}

}  // namespace

const TableDef kEnemyKindTable{0x31, "Enemy_Kind_Table", kEnemyIds, validate};

const char* Spawn_record_fault(const uint8_t* record, uint32_t available) {
  if (available < 2) return "a spawn record cut short";
  if (record[0] != 8) return "a spawn record whose opcode is not 8";
  const uint8_t length = record[1];
  // Lengths 10, 12 and 14 pass; 11 does not. The minimum also keeps the id at bytes 8-9 inside the
  // record.
  if (length < 10 || (length - 10) % 2 != 0) return "a spawn is not 10 + 2k bytes long";
  if (length > available) return "a spawn record runs past its table or block";
  if (Le_u16(record + 8) >= kEnemyIds) return "an enemy id of 235 or more";
  return nullptr;
}

uint8_t Enemy_kind_of(uint32_t id) {
  const TableView& t = Prog_data().table(kEnemyKindTable);
  if (t.rows() != 1 || id >= kEnemyIds) return 0;
  return t.u8(0, id);
}
