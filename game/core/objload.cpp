// The object load tasks and the accessors of the "cmp_all.pak" pack.
#include "game/core/objload.h"

#include "game/common/le.h"
#include "game/core/loader.h"
#include "game/core/objstream.h"
#include "game/core/task.h"
#include "game/data/objdata.h"
#include "game/data/objset.h"
#include "glue/kit_misc.h"

namespace {

constexpr uint32_t kPackHeaderWords = 4;

// List 0 is the one Obj_data_init loads at boot, so stage s has list s + 1.
const OBJECT_SET_ROW* stageList(int32_t stage) {
  return stage >= 0 && stage + 1 < kObjStageLists ? Object_Stage_Lists[stage + 1] : nullptr;
}

// The message is set first because Task_exit does not return; the callers count on that and run no
// further after done.
[[noreturn]] void done(TASK* task) {
  if (task->parent) task->parent->message[0] = 1;
  Task_exit(task);
}

// Makes one request per call, and only while the stream is idle. The end row is therefore reached
// only after the last bank has been dealt with, and Obj_current_list does not name a list that is
// still loading.
void stageNext(TASK* task) {
  if (Obj_stream_state != kStreamIdle) return;
  auto* w = Task_work<STAGE_OBJ_LOAD_WORK>(task);
  const OBJECT_SET_ROW* list = stageList(w->stage);
  const OBJECT_SET_ROW& row = list[w->row];
  if (row.bank < 0) {
    Obj_current_list = list;
    done(task);
  }
  Obj_stream_state = kStreamWaiting;
  Obj_stream_request[kStageRequest] = Variant_bank(row.bank);
  ++w->row;
}

// The offset table: n + 1 words after the header, inside the pack, else none.
uint32_t entryCount(const uint8_t* pack, uint32_t packSize) {
  if (!pack || packSize < 4 * kPackHeaderWords) return 0;
  const uint32_t n = Le_u32(pack + 12);
  // Counted in 64 bits so that a huge n cannot wrap past the test; n = 2 needs (2 + 1 + 4) * 4 =
  // 28 bytes.
  if ((uint64_t{n} + 1 + kPackHeaderWords) * 4 > packSize) return 0;
  return n;
}

uint32_t offsetAt(const uint8_t* pack, uint32_t i) { return Le_u32(pack + 4 * (kPackHeaderWords + i)); }

}  // namespace

void StageObjLoadTask(TASK* task) {
  auto* w = Task_work<STAGE_OBJ_LOAD_WORK>(task);
  if (!stageList(w->stage)) {
    Obj_current_list = nullptr;
    done(task);
  }
  w->row = 0;
  task->step = stageNext;
  stageNext(task);
}

// Takes one set row per call: row 0 is compared with the player's character area, later rows with
// the vehicle area. A bank already held makes no request, so the stream stays idle and the next
// call goes on.
void PlayerObjLoadTask(TASK* task) {
  if (Obj_stream_state != kStreamIdle) return;
  auto* w = Task_work<PLAYER_OBJ_LOAD_WORK>(task);
  const int32_t r = Player_set_row(w->stage, w->row);
  if (r < 0) done(task);
  const int32_t bank = r + w->bankOffset;
  const int slot = w->slot & 1;
  if (bank >= kObjBanks) {
    logPrintf("PlayerObjLoadTask - list %u: set row %d + %u names no bank\n", w->stage, r, w->bankOffset);
  } else if (bank != Player_area_bank[slot][w->row == 0 ? 0 : 1]) {
    Obj_stream_state = kStreamWaiting;
    Obj_stream_request[slot] = bank;
  }
  ++w->row;
}

const uint8_t* Pack_entry(const uint8_t* pack, uint32_t packSize, uint32_t i) {
  return Pack_entry_size(pack, packSize, i) ? pack + offsetAt(pack, i) : nullptr;
}

uint32_t Pack_entry_size(const uint8_t* pack, uint32_t packSize, uint32_t i) {
  const uint32_t n = entryCount(pack, packSize);
  if (i >= n) return 0;
  const uint32_t start = offsetAt(pack, i);
  if (start == 0) return 0;
  // Empty entries are skipped to find the end: with offsets 64, 0, 96 entry 0 has 32 bytes and
  // entry 1 none. The loop includes offset n, the end mark.
  for (uint32_t k = i + 1; k <= n; ++k) {
    const uint32_t end = offsetAt(pack, k);
    if (end == 0) continue;
    // A pack must hold what its table says: an entry outside it is none.
    if (end <= start || end > packSize) return 0;
    return end - start;
  }
  return 0;
}
