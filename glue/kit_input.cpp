// The kit's board calls: controls, backup memory, coins and credits.
#include "glue/kit_input.h"

#include <cstring>

#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "frontend/gamemodeblock.h"
#include "frontend/profile.h"
#include "glue/shell_state.h"

namespace {

constexpr const char* kSite = "glue/glue";
constexpr int kSramDataSlot = 2;
constexpr int kSramUnwritten = -5;
constexpr int kSramBadSlot = -6;
// The logical buttons of the local pause and of no board bit.
constexpr int kPauseButton = 9;

// Only ports 0 and 1 are ever filled; the records of ports 2 and 3 stay zero.
SxaPadData gPads[kSxaPorts];
const uint32_t gSystemSwitches[8] = {};
SramSlot gSram[kSramSlots];
bool gSramReady = false;
int32_t gCredits = kStartCredits;

// Translates the logical button array, which must reach index 11, into board bits; a null array
// reads as nothing held. Left wins when left and right are both held, while up and down can both
// be set.
uint32_t boardBits(const uint8_t* b) {
  if (!b) return 0;
  uint32_t bits = 0;
  if (b[5]) bits |= kSxaUp;
  if (b[6]) bits |= kSxaDown;
  if (b[7])
    bits |= kSxaLeft;
  else if (b[8])
    bits |= kSxaRight;
  if (b[3]) bits |= kSxaButtonA;
  if (b[2]) bits |= kSxaButtonB;
  if (b[4]) bits |= kSxaButtonC;
  if (b[11]) bits |= kSxaButtonD;
  if (b[10]) bits |= kSxaButtonE;
  if (b[1]) bits |= kSxaStart;
  return bits;
}

void fill(SxaPadData& pad, const uint8_t* buttons) {
  pad.buttons = boardBits(buttons);
  pad.copy = pad.buttons;
}

bool freePlay() { return gPlayerProfile.getCreditMode() != 0; }

}  // namespace

// Hands out the shared record itself, so its contents change with the next refresh of that port.
// During the bypass the record comes back as it last stood.
SxaPadData* sxaInputGetData(int port) {
  // The port is tested first: the bypass used to hand back a record past the four.
  if (port < 0 || port >= kSxaPorts) FATAL_ERROR(kSite, "sxaInputGetData - bad input");
  if (inputSyncBypass) return &gPads[port];
  const bool network = isNetworkPlay();
  if (port == 0) {
    // In network play port 0 may pause only on the host and port 1 only on the other machine, so
    // each side answers to its own player. Outside it both ports may. The request is only raised
    // here, not cleared.
    if (player1Buttons && player1Buttons[kPauseButton] && (!network || isNetworkHost())) pauseRequest = 1;
    fill(gPads[0], player1Buttons);
  } else if (port == 1) {
    if (player2Buttons && player2Buttons[kPauseButton] && (!network || !isNetworkHost())) pauseRequest = 1;
    fill(gPads[1], player2Buttons);
  }
  return &gPads[port];
}

void sxaInputFrameUpdate() {}

const uint32_t* sxaGetSystemSwitches() { return gSystemSwitches; }

// The first call settles the slots and later calls return without looking at the sizes. A slot
// with a size of 0 or less keeps a null buffer, which the read and write calls answer with -6.
int sxaSramInit(int, const int32_t sizes[kSramSlots]) {
  if (gSramReady) return 0;
  gSramReady = true;
  for (int i = 0; i < kSramSlots; ++i) {
    int32_t size = sizes ? sizes[i] : 0;
    if (size <= 0) continue;
    uint8_t* buffer = static_cast<uint8_t*>(heapAlloc(static_cast<size_t>(size)));
    if (!buffer) FATAL_ERROR(kSite, "Ran out of room for sram...\n");
    std::memset(buffer, 0, static_cast<size_t>(size));
    gSram[i] = SramSlot{buffer, size, 0};
  }
  return 0;
}

int sxaSramWrite(int slot, const void* source, int32_t length) {
  if (slot != kSramDataSlot || !gSram[slot].buffer) return kSramBadSlot;
  SramSlot& s = gSram[slot];
  int32_t n = length < s.size ? length : s.size;
  if (n > 0) std::memcpy(s.buffer, source, static_cast<size_t>(n));
  // Set even when nothing was copied, so a write of length 0 is enough to end the -5 answers from
  // sxaSramRead.
  s.written = 1;
  return 0;
}

int sxaSramRead(int slot, void* destination, int32_t length) {
  if (slot != kSramDataSlot || !gSram[slot].buffer) return kSramBadSlot;
  SramSlot& s = gSram[slot];
  if (!s.written) return kSramUnwritten;
  // Reading 100 bytes from a 64-byte slot copies 64, still returns 0 and leaves the rest of the
  // destination as it was.
  int32_t n = length < s.size ? length : s.size;
  if (n > 0) std::memcpy(destination, s.buffer, static_cast<size_t>(n));
  return 0;
}

void sxaGetCoinInfo(SxaCoinInfo* record) {
  // The whole record, in every case: the credit display reads past the part
  // that used to be filled.
  std::memset(record, 0, sizeof *record);
  if (freePlay()) {
    record->freePlay = 1;
  } else {
    // The counter is narrowed to each field's width, so creditsByte holds its low eight bits. In
    // free play the three stay 0.
    record->credits = static_cast<uint16_t>(gCredits);
    record->credits2 = static_cast<uint16_t>(gCredits);
    record->creditsByte = static_cast<uint8_t>(gCredits);
  }
  // Network play also shows as free play, but the credit fields keep what was filled in above.
  if (isNetworkPlay()) record->freePlay = 1;
}

// The shared counter is reported for player 0 alone; any other player gets zeros.
void sxaGetPlayerCredits(int player, uint8_t record[3]) {
  record[0] = record[1] = record[2] = 0;
  if (player == 0) record[0] = static_cast<uint8_t>(gCredits);
}

// Spends nothing in network or free play. The counter isn't tested here; sxaHasCredit is the test,
// and it turns false once the 15 starting credits are spent.
int sxaUseCredit() {
  if (!isNetworkPlay() && !freePlay()) --gCredits;
  return 0;
}

// Looks at the counter alone, without regard to the player or to free play.
bool sxaHasCredit(int) { return gCredits > 0; }
int sxaGetInsertedCoins() { return 0; }
int sxaGetCabinetMode() { return 0; }
int sxaCheckCoinError() { return 0; }
int sxaGetSwitchState(int) { return 0; }
void sxaCoinFrameUpdate() {}
void sxaCoinInit() {}
void sxaCoinFinish() {}
void sxaReadCoinInputs() {}
void sxaSetCreditDisplay(int) {}

int32_t kitCreditCount() { return gCredits; }
const SramSlot* sramSlot(int slot) { return slot >= 0 && slot < kSramSlots ? &gSram[slot] : nullptr; }

// Clearing gSramReady lets the next sxaSramInit allocate again. The pause request and the input
// bypass are not reset here.
void resetKitInput() {
  for (SramSlot& s : gSram) {
    heapFree(s.buffer);
    s = SramSlot{};
  }
  gSramReady = false;
  std::memset(gPads, 0, sizeof gPads);
  gCredits = kStartCredits;
}
