// Object banks: the bank table, binding a bank to a task and finding its cells.
#include "game/core/objbank.h"

#include "game/common/fatal.h"
#include "game/common/le.h"
#include "game/core/objstream.h"
#include "game/core/overlay.h"
#include "game/core/task.h"
#include "glue/kit_misc.h"

OBJ_BANK_ROW Obj_Bank_Table[kObjBankRows];
int32_t Obj_bank_count[kObjBankRows];

namespace {

// A composition: four header words (word 0 the cell count), then the cells'
// offsets from its start, then the cells.
constexpr uint32_t kCellTableWord = 4;

bool gCellLogged[kObjBankRows];

}  // namespace

void Obj_bank_row_clear(int bank) {
  Obj_Bank_Table[bank] = OBJ_BANK_ROW{-1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0};
  Obj_bank_count[bank] = 0;
}

uint8_t Obj_set(TASK* task, uint16_t bank) {
  if (bank >= kObjBanks) Game_fatal("Obj_set - %s binds bank %u, the game has %d", task->name, bank, kObjBanks);
  const OBJECT_SET_ROW& set = Object_Set_Table[bank];
  if (!Obj_Bank_Table[bank].textureData) {
    Error_wait(4, 16, "OBJSET ERROR ", set.textureFile);
    if (!Bank_load(task, &set)) Task_exit(task);
  }
  if (task->bankNumber == bank) return 255;
  const OBJ_BANK_ROW& row = Obj_Bank_Table[bank];
  task->spriteData = row.spriteData;
  task->hitBoxTable = row.hitTable;
  task->animTable = row.animTable;
  if (task->bankNumber != kNoBank) Obj_release(task);
  ++Obj_bank_count[bank];
  task->bankNumber = bank;
  return 255;
}

void Obj_release(TASK* task) {
  if (task->bankNumber >= kObjBankRows) return;
  if (Obj_bank_count[task->bankNumber] > 0) --Obj_bank_count[task->bankNumber];
}

CellData Obj_cell(uint16_t bank, uint16_t cell) {
  if (bank >= kObjBankRows) return CellData{nullptr, 0};
  const OBJ_BANK_ROW& row = Obj_Bank_Table[bank];
  const uint8_t* data = row.spriteData;
  const uint32_t size = row.spriteSize;
  const uint64_t entry = (kCellTableWord + uint64_t{cell}) * 4;
  if (data && size >= 4 && cell < Le_u32(data) && entry + 4 <= size) {
    const uint32_t offset = Le_u32(data + entry);
    if (uint64_t{offset} + 2 <= size) return CellData{data + offset, size - offset};
  }
  // Disc data named a cell the composition does not hold: it draws nothing.
  if (data && !gCellLogged[bank]) {
    gCellLogged[bank] = true;
    logPrintf("Obj_cell - bank %u: cell %u lies outside its composition of %u bytes\n", bank, cell, size);
  }
  return CellData{nullptr, 0};
}
