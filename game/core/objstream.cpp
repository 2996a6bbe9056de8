// Object data loading: the compositions at boot and the textures streamed per stage.
#include "game/core/objstream.h"

#include <cstdio>
#include <cstring>

#include "game/common/le.h"
#include "game/core/frame.h"
#include "game/core/grouplists.h"
#include "game/core/hooks.h"
#include "game/core/loader.h"
#include "game/core/objbank.h"
#include "game/core/objload.h"
#include "game/core/overlay.h"
#include "game/core/task.h"
#include "glue/kit_files.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"
#include "glue/pvrdecode.h"

// Bank numbers, -1 for no request: slots 0 and 1 belong to the players. A requester waits for
// kStreamIdle, sets kStreamWaiting and fills its slot; Stream_step then reads the file and hands
// the bytes to Bank_load, which fills the bank's row.
int32_t Obj_stream_request[kStreamRequests] = {-1, -1, -1};
// The sectors still to come during a read; set back to the file's full count just before
// Bank_load, which takes the streamed size from it.
int32_t Obj_stream_sectors = 0;
// Indexed by player, then 0 for the character area or 1 for the vehicle area; -1 when it holds no
// bank.
int32_t Player_area_bank[2][2] = {{-1, -1}, {-1, -1}};
const OBJECT_SET_ROW* Obj_current_list = nullptr;
// Bytes that did not fit, set before Tex_over or Comp_over prints them; 0 when the file could not
// be loaded at all.
uint32_t Tex_overflow = 0;

namespace {

constexpr uint32_t kPackLimit = 0x120000;
constexpr uint32_t kInMemoryGlobal = 0x40800000;
constexpr uint32_t kTextureAttribute = 0x500;

// A texture area, its list of 64 x 64 textures and its fill state.
struct Area {
  const char* name;
  uint32_t size;
  uint32_t firstGlobal;
  // Areas A and B are filled bank after bank through fill and room; a player area holds one bank,
  // written at start.
  uint8_t* start = nullptr;
  uint8_t* fill = nullptr;
  uint32_t room = 0;
  TextureList list{};
  TextureListEntry* entries = nullptr;
  TextureSource* sources = nullptr;
  int32_t count() const { return static_cast<int32_t>(size / kTextureBytes); }
};

alignas(64) uint8_t gAreaA[1u << 20];
alignas(64) uint8_t gAreaB[2u << 20];
alignas(64) uint8_t gChars[2][884736];
alignas(64) uint8_t gVehicles[2][43008];
alignas(64) uint8_t gComposition[kCompositionArea];

// The lengths must match Area::count(), since makeList writes that many entries: 884,736 bytes
// make 432 textures of 2,048 bytes, and 43,008 make 21.
TextureListEntry gEntriesA[512], gEntriesB[1024], gEntriesChars[2][432], gEntriesVehicles[2][21];
TextureSource gSourcesA[512], gSourcesB[1024], gSourcesChars[2][432], gSourcesVehicles[2][21];

// The global indices of the areas must not overlap. Area B uses its range up: 0x30400 plus 1,024
// textures ends where character 1 begins, so a larger B needs the later ones moved.
Area gA{"A", sizeof gAreaA, 0x30000};
Area gB{"B", sizeof gAreaB, 0x30400};
Area gCharArea[2] = {{"character 1", 884736, 0x30800}, {"character 2", 884736, 0x30A00}};
Area gVehicleArea[2] = {{"vehicle 1", 43008, 0x30C00}, {"vehicle 2", 43008, 0x30C40}};
bool gListsMade = false;

struct Fixed {
  int bank;
  uint32_t size;
  uint32_t blocks;  // 128-byte blocks the untwiddle runs over
};
constexpr Fixed kFixed[] = {
    {21, 0x48000, 2304}, {22, 0x40000, 2048}, {23, 0xC0000, 6144},  {24, 0xF0000, 7680},
    {25, 0x90000, 4608}, {26, 0x80000, 4096}, {114, 0xE0000, 7168},
};
alignas(64) uint8_t gFixed21[0x48000], gFixed22[0x40000], gFixed23[0xC0000], gFixed24[0xF0000], gFixed25[0x90000],
    gFixed26[0x80000], gFixedBoss[0xE0000];
// In the order of kFixed, because fixedIndex gives one index for both tables.
uint8_t* const kFixedBuffers[] = {gFixed21, gFixed22, gFixed23, gFixed24, gFixed25, gFixed26, gFixedBoss};

uint8_t* gCompositionFill = gComposition;
// Where the bank in flight goes.
uint8_t* gDestination = nullptr;

// Banks 114 to 118 and 121 share one buffer and so give the same index; only one of them can be
// loaded at a time.
int fixedIndex(int bank) {
  if (bank >= 114 && bank <= 118) bank = 114;
  if (bank == 121) bank = 114;
  for (int i = 0; i < static_cast<int>(sizeof kFixed / sizeof kFixed[0]); ++i)
    if (kFixed[i].bank == bank) return i;
  return -1;
}

bool isPlayerTask(const TASK* task, int player) {
  return task == &Player_Tasks[player] || task == &Entry_Tasks[player];
}

// The player whose area a player bank goes to; -1 when the task decides none.
int playerOf(const TASK* task, bool vehicle) {
  // A player's own task decides directly. For a vehicle bank the parent's work area can decide
  // too, at an offset that depends on the object id, where any non-zero value means player 2. A
  // character bank asked for by another task gets -1.
  if (!task) return -1;
  if (isPlayerTask(task, 0)) return 0;
  if (isPlayerTask(task, 1)) return 1;
  if (!vehicle || !task->parent || !task->parent->work) return -1;
  const uint8_t* w = task->parent->work;
  uint32_t value = 0;
  switch (task->objectId) {
    case 5: value = w[4]; break;
    case 6:
    case 7: value = Le_u16(w + 4); break;
    case 9: value = Le_u16(w + 8); break;
    case 10: value = Le_u16(w + 10); break;
    default: return -1;
  }
  return value ? 1 : 0;
}

void makeList(Area& a, TextureListEntry* entries, TextureSource* sources, uint8_t* start) {
  a.start = a.fill = start;
  a.room = a.size;
  a.entries = entries;
  a.sources = sources;
  njMakeTextureList(&a.list, entries, sources, a.count());
  for (int i = 0; i < a.count(); ++i) {
    njInitTextureSource(&sources[i], start + i * kTextureBytes, kTextureAttribute, 64, 64);
    njSetTextureName(&entries[i], &sources[i], a.firstGlobal + static_cast<uint32_t>(i), kInMemoryGlobal);
  }
  nuLoadTexture(&a.list);
}

void reload(Area& a) {
  // The reload numbers count within the selected list, so the list is selected first. The whole
  // area is sent again, whichever part of it changed.
  njSelectTextureList(&a.list);
  for (int i = 0; i < a.count(); ++i) njReLoadTextureLodNum(i, a.start + i * kTextureBytes, 0);
}

void releaseLists() {
  if (!gListsMade) return;
  for (Area* a : {&gA, &gB, &gCharArea[0], &gCharArea[1], &gVehicleArea[0], &gVehicleArea[1]})
    njReleaseTexture(&a->list);
  gListsMade = false;
}

// Clears a row the loader gives up; the bank's composition stays resident.
void evict(int bank) {
  // Saved before the clear, which nulls them. Keeping the composition lets a later Bank_load skip
  // its file and use no more of the composition area, while the null textureData makes Obj_set
  // load the textures again.
  const uint8_t* sprite = Obj_Bank_Table[bank].spriteData;
  const uint32_t size = Obj_Bank_Table[bank].spriteSize;
  Obj_bank_row_clear(bank);
  Obj_Bank_Table[bank].spriteData = sprite;
  Obj_Bank_Table[bank].spriteSize = size;
}

// Runs the stream until it is idle; false when the frame service stops.
bool streamUntilIdle() {
  while (Obj_stream_state != kStreamIdle) {
    Stream_step();
    if (!Frame_service()) return false;
  }
  return true;
}

// The area a streamed or loose bank lands in: its texture bytes start at
// data, n of them; the row takes the area's list and base.
void intoArea(Area& a, int bank, uint8_t* data, uint32_t n) {
  // The bytes are rearranged in place before the reload, which has to send the finished form. A
  // bank placed 0x4000 bytes into its area gets tileBase 16,384, and its first tile is 16,384 /
  // 128 = 128.
  Swizzle_tex(data, n);
  OBJ_BANK_ROW& row = Obj_Bank_Table[bank];
  row.textureData = data;
  row.textureList = &a.list;
  row.tileBase = static_cast<int32_t>(data - a.start);
  reload(a);
}

// Where the streaming puts bank b for request slot `slot`, and the room.
uint8_t* destinationOf(int bank, int slot, uint32_t* room) {
  // Has to choose the same place as Bank_load: streamed bytes are not moved afterwards, and
  // Bank_load looks for them at the fixed buffer, the player area's start or the fill pointer of A
  // or B. That pointer must therefore stay put while a read runs.
  const int f = fixedIndex(bank);
  if (f >= 0) {
    *room = kFixed[f].size;
    return kFixedBuffers[f];
  }
  const int p = slot < 2 ? slot : 0;
  if (bank >= 27 && bank <= 38) {
    *room = gCharArea[p].size;
    return gCharArea[p].start;
  }
  if (bank >= 39 && bank <= 68) {
    *room = gVehicleArea[p].size;
    return gVehicleArea[p].start;
  }
  Area& a = bank <= 20 ? gA : gB;
  *room = a.room;
  return a.fill;
}

// A per-player area takes bank b for player p.
void playerArea(int kind, int p, int bank) {
  // A bank has one row and the row points to one area. So the bank p gives up is evicted, and if
  // the other player held the new bank, that record is dropped and the row passes to p.
  const int held = Player_area_bank[p][kind];
  const int other = Player_area_bank[1 - p][kind];
  if (held >= 0 && held != bank && held != other) evict(held);
  if (other == bank) Player_area_bank[1 - p][kind] = -1;
  Player_area_bank[p][kind] = bank;
}

}  // namespace

// Banks 93 to 96 are four forms of one bank, picked by the player variant. The result maps to
// itself while the variant stays the same, so a request and Bank_load can both apply it.
int Variant_bank(int bank) {
  if (bank < 93 || bank > 96) return bank;
  switch (hook::Player_variant()) {
    case 1: return 94;
    case 2: return 95;
    case 3: return 96;
    default: return 93;
  }
}

uint8_t* Obj_fixed_buffer(int bank) {
  const int f = fixedIndex(bank);
  return f < 0 ? nullptr : kFixedBuffers[f];
}

uint32_t Obj_fixed_buffer_size(int bank) {
  const int f = fixedIndex(bank);
  return f < 0 ? 0 : kFixed[f].size;
}

const uint8_t* Obj_composition_area() { return gComposition; }
uint32_t Obj_composition_used() { return static_cast<uint32_t>(gCompositionFill - gComposition); }

uint8_t Obj_data_init() {
  // Lists from an earlier run are released first, so this can be called again.
  releaseLists();
  makeList(gA, gEntriesA, gSourcesA, gAreaA);
  for (int p = 0; p < 2; ++p) makeList(gVehicleArea[p], gEntriesVehicles[p], gSourcesVehicles[p], gVehicles[p]);
  makeList(gB, gEntriesB, gSourcesB, gAreaB);
  for (int p = 0; p < 2; ++p) makeList(gCharArea[p], gEntriesChars[p], gSourcesChars[p], gChars[p]);
  gListsMade = true;

  gCompositionFill = gComposition;
  for (auto& areas : Player_area_bank) areas[0] = areas[1] = -1;
  for (int b = 0; b < kObjBankRows; ++b) Obj_bank_row_clear(b);

  // A failed load stops below as well, since kLoadFailed is larger than kPackLimit.
  const uint32_t size = GdLoad("cmp_all.pak");
  // The stops below give the file and its buffer back first: nothing of the
  // load is left open while the game stands on its error screen.
  if (size > kPackLimit) {
    char detail[40];
    std::snprintf(detail, sizeof detail, "over %08x bytes", size - kPackLimit);
    GdFree();
    Error_halt(15, 16, "cmp_all BUFFER OVER", detail);
  }
  // Entry i of the pack is the composition of bank i, and each bank must have one, or the boot
  // halts.
  for (uint32_t i = 0; i < kObjBanks; ++i) {
    const uint8_t* entry = Pack_entry(Load_buffer, Load_size, i);
    const uint32_t n = Pack_entry_size(Load_buffer, Load_size, i);
    if (!entry || n == 0) {
      char detail[16];
      std::snprintf(detail, sizeof detail, "no %08x", i);
      GdFree();
      Error_halt(10, 16, "CMP NUMBER ERROR", detail);
    }
    // The room test uses the size rounded up to 32 bytes: 100 becomes 128.
    const uint32_t rounded = (n + 31) & ~31u;
    const uint32_t room = kCompositionArea - Obj_composition_used();
    if (rounded > room) {
      // The pack would fill the area past its end.
      Tex_overflow = rounded - room;
      GdFree();
      Comp_over("cmp_all.pak");
    }
    // The pack holds n bytes; the rest of the rounding is zeros.
    std::memset(gCompositionFill, 0, rounded);
    std::memcpy(gCompositionFill, entry, n);
    Obj_Bank_Table[i].spriteData = gCompositionFill;
    Obj_Bank_Table[i].spriteSize = n;
    gCompositionFill += n;
  }
  GdFree();

  Obj_current_list = Object_Stage_Lists[0];
  for (const OBJECT_SET_ROW* row = Obj_current_list; row->bank >= 0; ++row) {
    // The stream is drained before the request, so a read in flight is not overwritten, and again
    // after it, so the banks come in one by one in list order.
    if (!streamUntilIdle()) return 0;
    Obj_stream_state = kStreamWaiting;
    Obj_stream_request[kStageRequest] = Variant_bank(row->bank);
    if (!streamUntilIdle()) return 0;
  }
  return 255;
}

// Advances the stream by one step: waiting opens the file and starts the read, reading collects
// the parts, and the finished bank returns it to idle. The lowest filled slot goes first. It is
// searched anew on each call, so a new request has to wait for idle: a lower slot filled during a
// read would be taken for the bank in flight.
void Stream_step() {
  if (Obj_stream_state == kStreamIdle) return;
  int slot = 0;
  while (slot < kStreamRequests && Obj_stream_request[slot] < 0) ++slot;
  if (slot == kStreamRequests) return;
  const int bank = Obj_stream_request[slot];
  AfsHandle*& file = Afs_slot_file[2];

  if (Obj_stream_state == kStreamReading) {
    const int state = ADXF_GetReadState(file);
    if (state == 3) {
      // A long file comes in parts of Stream_amount sectors. With 100 sectors at 40 a read, 40 <
      // 100 leaves 60, 40 < 60 leaves 20, and the third read completes it.
      const int last = ADXF_GetLastReadSectors(file);
      if (last < Obj_stream_sectors) {
        Obj_stream_sectors -= last;
        gDestination += static_cast<size_t>(Stream_amount) * kKitSectorSize;
        ADXF_ReadNw32(file, Stream_amount, gDestination);
        return;
      }
      // The count is read before the close gives up the handle.
      Obj_stream_sectors = ADXF_GetSectorCount(file);
      Afs_slot_close(2);
      // This state tells Bank_load that the bytes are already in place. For a player slot the
      // entry task goes along, because playerOf finds the player by it.
      Obj_stream_state = kStreamRead;
      Bank_load(slot < 2 ? &Entry_Tasks[slot] : nullptr, &Object_Set_Table[bank]);
      Obj_stream_state = kStreamIdle;
      Obj_stream_request[slot] = -1;
      Obj_stream_sectors = 0;
    } else if (state == 4) {
      // After a read error the request stays, so the next call opens the file again and reads it
      // from the start.
      Afs_slot_close(2);
      Obj_stream_state = kStreamWaiting;
      Obj_stream_sectors = 0;
    }
    return;
  }

  if (Obj_stream_state != kStreamWaiting) return;
  // The slot's earlier file is not closed while the kit is still reading it.
  if (file && ADXF_GetReadState(file) == 2) return;
  Afs_slot_close(2);
  file = ADXF_OpenAfs(2, bank);
  // The state stays waiting, so the open is tried again on the next call.
  if (!file) return;
  Obj_stream_sectors = ADXF_GetSectorCount(file);
  uint32_t room = 0;
  gDestination = destinationOf(bank, slot, &room);
  // Whole sectors are compared, since the read writes the last sector's padding too.
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(Obj_stream_sectors)} * kKitSectorSize;
  if (bytes > room) {
    Tex_overflow = static_cast<uint32_t>(bytes - room);
    Tex_over(Object_Set_Table[bank].textureFile);
    // The bank stays out: its request goes, and so does its handle, which
    // would otherwise come back every frame until the kit ran out of them.
    Afs_slot_close(2);
    Obj_stream_request[slot] = -1;
    Obj_stream_state = kStreamIdle;
    Obj_stream_sectors = 0;
    return;
  }
  ADXF_ReadNw32(file, Stream_amount, gDestination);
  Obj_stream_state = kStreamReading;
}

// Brings in a bank's textures, from the stream or from its file, then fills the rest of its row.
// The variant can change the bank, so the file names come from row b of the table and not from
// set. Returns 0 when the textures do not load or no player can be found for a player bank.
uint8_t Bank_load(TASK* task, const OBJECT_SET_ROW* set) {
  const int b = Variant_bank(set->bank);
  const OBJECT_SET_ROW& row = Object_Set_Table[b];
  const bool streamed = Obj_stream_state == kStreamRead;
  const uint32_t streamedBytes = static_cast<uint32_t>(Obj_stream_sectors) * kKitSectorSize;
  OBJ_BANK_ROW& bankRow = Obj_Bank_Table[b];

  // The texture bytes of a bank read from its file instead of the stream;
  // 0 when they do not fit.
  auto fromFile = [&](uint8_t* destination, uint32_t room) -> uint32_t {
    uint8_t* end = Pvr_file_load(row.textureFile, destination, room);
    if (!end) {
      Tex_over(row.textureFile);
      return 0;
    }
    return static_cast<uint32_t>(end - destination);
  };

  const int f = fixedIndex(b);
  if (f >= 0) {
    uint8_t* buffer = kFixedBuffers[f];
    if (kFixed[f].bank == 114) {
      // The shared buffer now holds another bank, so the rows of the whole group are cleared;
      // otherwise one of them would still count as loaded.
      for (int boss : {114, 115, 116, 117, 118, 121}) evict(boss);
    }
    if (!streamed && !fromFile(buffer, kFixed[f].size)) return 0;
    bankRow.textureData = buffer;
    bankRow.textureList = Group_list_of_bank(b);
    bankRow.tileBase = 0;
    // Without its group list (the background data makes them) nothing shows it.
    if (bankRow.textureList) {
      njSelectTextureList(bankRow.textureList);
      Untwiddle_tex(buffer, kFixed[f].blocks);
    }
  } else if ((b >= 27 && b <= 38) || (b >= 39 && b <= 68)) {
    const bool vehicle = b >= 39;
    const int p = playerOf(task, vehicle);
    if (p < 0) return 0;
    Area& area = vehicle ? gVehicleArea[p] : gCharArea[p];
    // The old bank of the area is evicted before the new bytes are read over it.
    playerArea(vehicle ? 1 : 0, p, b);
    bankRow.playerArea = p;
    if (!streamed && !fromFile(area.start, area.size)) return 0;
    intoArea(area, b, area.start, area.size);
  } else {
    Area& area = b <= 20 ? gA : gB;
    uint8_t* data = area.fill;
    uint32_t n = streamedBytes;
    if (!streamed && (n = fromFile(data, area.room)) == 0) return 0;
    intoArea(area, b, data, n);
    // The next bank starts right behind this one; room is what remains up to the area's end.
    area.fill += n;
    area.room = static_cast<uint32_t>(area.start + area.size - area.fill);
  }

  // Rows filled from the pack keep their composition through evict, so this file is read only for
  // a row that has none.
  if (!bankRow.spriteData) {
    const uint32_t room = kCompositionArea - Obj_composition_used();
    uint8_t* end = Pvr_file_load(row.compositionFile, gCompositionFill, room);
    // Comp_over ends in Error_halt, and the lines below count on it not coming back, because end
    // is null here.
    if (!end) Comp_over(row.compositionFile);
    bankRow.spriteData = gCompositionFill;
    bankRow.spriteSize = static_cast<uint32_t>(end - gCompositionFill);
    gCompositionFill = end;
  }
  bankRow.animTable = Obj_anime_table(static_cast<uint32_t>(b));
  bankRow.hitTable = Obj_hit_list(static_cast<uint32_t>(b));
  return 255;
}

// 255 means the stage's list is the loaded one and nothing was touched; 0 means area B was emptied
// and the stage's banks have to be requested. Rows from 69 up are evicted because they lie in area
// B or the shared boss buffer; area A, fixed banks 21 to 26 and the player areas stay.
uint8_t Stage_banks_reset(int n) {
  const OBJECT_SET_ROW* list = n >= 0 && n + 1 < kObjStageLists ? Object_Stage_Lists[n + 1] : nullptr;
  if (list && list == Obj_current_list) return 255;
  gB.fill = gB.start;
  gB.room = gB.size;
  for (int b = 69; b < kObjBankRows; ++b) evict(b);
  return 0;
}

// Clears the requests only. Without one, Stream_step returns before it changes the state, so a
// caller that interrupts a read has to set Obj_stream_state itself.
void Obj_stream_requests_reset() {
  for (int32_t& r : Obj_stream_request) r = -1;
}

// Returns the end of the copied bytes, or null with the reason in Tex_overflow. The size is in
// whole sectors, so the room must hold the padding too. The buffer is freed on each path, since
// GdLoad is fatal while one is held.
uint8_t* Pvr_file_load(const char* file, uint8_t* destination, uint32_t room) {
  const uint32_t size = GdLoad(file);
  if (size == kLoadFailed) {
    GdFree();
    Tex_overflow = 0;
    return nullptr;
  }
  if (size > room) {
    Tex_overflow = size - room;
    GdFree();
    return nullptr;
  }
  std::memcpy(destination, Load_buffer, size);
  GdFree();
  return destination + size;
}

void Swizzle_tex(uint8_t* data, uint32_t size) {
  // The tiles are written back over their own source, so they are read from a copy. Asking for at
  // least 1 byte makes null mean out of memory even for size 0.
  uint8_t* copy = static_cast<uint8_t*>(syMalloc(size ? size : 1));
  if (!copy) {
    logPrint("swizzle - out of memory\n");
    return;
  }
  std::memcpy(copy, data, size);
  for (uint32_t block = 0; block + kTextureBytes <= size; block += kTextureBytes) {
    // Each 2,048-byte block is 16 tiles of 16 x 16, decoded one by one into a 64 x 64 picture with
    // 32 bytes per row. Tile 6 is column 2 of tile row 1 and starts at byte 32 * 16 + 8 * 2 = 528.
    // A rest shorter than a block is left as it was.
    for (int t = 0; t < 16; ++t) {
      uint8_t tile[16 * 8];
      pvr2raw4(tile, copy + block + 128 * t, 128, 16, 16, kTextureAttribute);
      for (int row = 0; row < 16; ++row)
        std::memcpy(data + block + 32 * (16 * (t / 4) + row) + 8 * (t % 4), tile + 8 * row, 8);
    }
  }
  syHeapFree(copy);
}

// Works in groups of 256 blocks, one 256 x 256 texture each: 2,304 blocks make 9. The caller
// selects the bank's list first, because the reloads go by number.
void Untwiddle_tex(uint8_t* data, uint32_t count) {
  static uint8_t scratch[256 * 128];
  static uint8_t linear[256 * 128];
  std::memset(scratch, 0, sizeof scratch);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t k = i & 255;
    // Turns the row-by-row block number, column in the low four bits and row in the high four,
    // into its twiddled place by interleaving the bits, column bits on the odd positions. Block 18
    // is column 2, row 1 and goes to 8 + 1 = 9. One decode then straightens the whole texture.
    const uint32_t at = ((k >> 3 & 1) << 7) | ((k >> 7 & 1) << 6) | ((k >> 2 & 1) << 5) | ((k >> 6 & 1) << 4) |
                        ((k >> 1 & 1) << 3) | ((k >> 5 & 1) << 2) | ((k & 1) << 1) | (k >> 4 & 1);
    std::memcpy(scratch + 128 * at, data + 128 * size_t{i}, 128);
    if (k == 255 || i + 1 == count) {
      uint8_t* group = data + 128 * size_t{i - k};
      pvr2raw4(linear, scratch, sizeof scratch, 256, 256, kTextureAttribute);
      // A group cut short fills only its own blocks.
      std::memcpy(group, linear, 128 * size_t{k + 1});
      njReLoadTextureLodNum(static_cast<int32_t>(i / 256), linear, 0);
      // Cleared so that a shorter last group shows zeros and not blocks of the group before.
      std::memset(scratch, 0, sizeof scratch);
    }
  }
}

void Area_reload_A() { reload(gA); }
void Area_reload_B() { reload(gB); }
void Area_reload_chars() {
  for (Area& a : gCharArea) reload(a);
}
void Area_reload_vehicles() {
  for (Area& a : gVehicleArea) reload(a);
}

// Reports through Error_wait and comes back, so the callers drop the bank themselves; Comp_over
// halts instead.
void Tex_over(const char* file) {
  char detail[300];
  std::snprintf(detail, sizeof detail, "over %08x bytes %s", Tex_overflow, file);
  Error_wait(4, 16, "TEXTURE BUFFER OVER", detail);
}

void Comp_over(const char* file) {
  char detail[300];
  std::snprintf(detail, sizeof detail, "over %08x bytes %s", Tex_overflow, file);
  Error_halt(10, 16, "COMPOSITION BUFFER OVER", detail);
}

void Obj_stream_reset() {
  releaseLists();
  Obj_stream_requests_reset();
  Obj_stream_sectors = 0;
  Obj_current_list = nullptr;
  Tex_overflow = 0;
  // Goes together with clearing the rows below, whose spriteData points into this area.
  gCompositionFill = gComposition;
  gDestination = nullptr;
  for (auto& areas : Player_area_bank) areas[0] = areas[1] = -1;
  for (int b = 0; b < kObjBankRows; ++b) Obj_bank_row_clear(b);
}
