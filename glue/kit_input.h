// The kit's board calls for controls, backup memory, coins and credits. The
// controls come from the logical buttons the frame step prepared, backup
// memory lives in heap buffers only while the program runs, and the credit
// counter only goes down.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kSxaPorts = 4;
constexpr int kSramSlots = 8;
constexpr int32_t kStartCredits = 15;

// Bits of SxaPadData::buttons.
enum : uint32_t {
  kSxaUp = 0x0001,
  kSxaDown = 0x0002,
  kSxaLeft = 0x0004,
  kSxaRight = 0x0008,
  kSxaButtonA = 0x0010,  // logical 3
  kSxaButtonB = 0x0020,  // logical 2
  kSxaButtonC = 0x0040,  // logical 4
  kSxaButtonD = 0x0080,  // logical 11
  kSxaButtonE = 0x0100,  // logical 10
  kSxaStart = 0x8000,
};

struct SxaPadData {
  uint32_t buttons;  // held
  uint32_t word1;    // 0
  uint32_t copy;     // buttons again
  uint32_t words[3];
};
static_assert(sizeof(SxaPadData) == 24);

struct SxaCoinPlayer {
  uint16_t counter;
  uint8_t flag;
  uint8_t spare[5];
};

// The coin record the game's credit display reads by offset.
struct SxaCoinInfo {
  uint8_t freePlay;  // 1 in free play
  uint8_t spare0[9];
  uint16_t credits;     // 10
  uint16_t credits2;    // 12
  uint8_t creditsByte;  // 14
  uint8_t spare1[5];
  SxaCoinPlayer players[2];  // 20
  uint8_t spare2[13];
  uint8_t perSide;  // 49: credits counted per side
  uint8_t spare3[2];
};
static_assert(sizeof(SxaCoinInfo) >= 50);
static_assert(offsetof(SxaCoinInfo, credits) == 10 && offsetof(SxaCoinInfo, credits2) == 12);
static_assert(offsetof(SxaCoinInfo, creditsByte) == 14 && offsetof(SxaCoinInfo, players) == 20);
static_assert(offsetof(SxaCoinInfo, perSide) == 49);

struct SramSlot {
  uint8_t* buffer;  // null when the slot has no size
  int32_t size;
  uint8_t written;
};

// ---- controls ----
// The port's record, brought up to date for ports 0 and 1 once the input
// bypass has ended; a port outside 0..3 is fatal.
SxaPadData* sxaInputGetData(int port);
void sxaInputFrameUpdate();
// The board switch words: all zero.
const uint32_t* sxaGetSystemSwitches();

// ---- backup memory ----
// Takes a zeroed heap buffer for each slot with a size, once; 0.
int sxaSramInit(int unused, const int32_t sizes[kSramSlots]);
// Slot 2 only: 0; -5 reading before anything was written; -6 for another slot
// or an empty slot 2. Copies the smaller of the length and the slot's size.
int sxaSramWrite(int slot, const void* source, int32_t length);
int sxaSramRead(int slot, void* destination, int32_t length);

// ---- coins and credits ----
void sxaGetCoinInfo(SxaCoinInfo* record);
void sxaGetPlayerCredits(int player, uint8_t record[3]);
int sxaUseCredit();
bool sxaHasCredit(int player);
int sxaGetInsertedCoins();
int sxaGetCabinetMode();
int sxaCheckCoinError();
int sxaGetSwitchState(int which);
void sxaCoinFrameUpdate();
void sxaCoinInit();
void sxaCoinFinish();
void sxaReadCoinInputs();
void sxaSetCreditDisplay(int mode);

// ---- for tests ----
int32_t kitCreditCount();
const SramSlot* sramSlot(int slot);
// Frees the backup memory and restores the records and the credit counter.
void resetKitInput();
