// Object banks: Obj_Bank_Table, filled by the bank loader (objstream.h) as
// banks come in, and the binding of a bank to a task. A bound task draws its
// cells from the bank's composition, plays the bank's animations and takes
// its hit-box sets from the bank's list.
#pragma once
#include <cstdint>

#include "game/data/objdata.h"
#include "game/data/objset.h"

struct TASK;
struct TextureList;

constexpr int kObjBankRows = 256;
constexpr uint16_t kNoBank = 0xFFFF;

struct OBJ_BANK_ROW {
  int32_t playerArea;          // the per-player area that holds a player bank (0, 1), -1 none
  const uint8_t* textureData;  // null: not loaded (a fixed bank: its buffer)
  const uint8_t* spriteData;   // the composition
  uint32_t spriteSize;         // bytes of the composition
  const OBJ_ANIME_TABLE* animTable;
  const OBJ_HIT_LIST* hitTable;
  TextureList* textureList;  // the kit list of the bank's pages
  int32_t tileBase;          // byte offset of the textures in their area; base / 128 is the first tile
};

extern OBJ_BANK_ROW Obj_Bank_Table[kObjBankRows];
// Tasks bound to each bank.
extern int32_t Obj_bank_count[kObjBankRows];

// Row cleared: owner -1, every pointer null, count 0.
void Obj_bank_row_clear(int bank);

// Binds the bank; a bank not loaded is first reported on the wait screen
// ("OBJSET ERROR " and its texture file) and loaded on the spot; a bank that
// cannot be loaded ends the task (Task_exit). Returns 255.
uint8_t Obj_set(TASK* task, uint16_t bank);
// Lowers the count of the task's bank, not below 0; the bank number stays.
void Obj_release(TASK* task);

// The cell's bytes inside the bank's composition (word 4 + cell of it holds
// the cell's offset), null when the composition holds no such cell; a bank
// whose scripts or code name a cell outside it logs that once.
struct CellData {
  const uint8_t* bytes;
  uint32_t size;  // bytes from the cell to the composition's end
};
CellData Obj_cell(uint16_t bank, uint16_t cell);
