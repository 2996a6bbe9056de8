// The animation-script interpreter that plays a task's animation frame by frame.
#include "game/core/anime.h"

#include "game/common/fatal.h"
#include "game/core/anim_call.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/task.h"
#include "game/data/anime_script.h"
#include "glue/kit_misc.h"

namespace {

// Once per bank: an animation number past the bank's table.
bool gMissingLogged[kObjBankRows];

const OBJ_ANIME_TABLE* tableOf(const TASK* task) { return static_cast<const OBJ_ANIME_TABLE*>(task->animTable); }

// The interpreter's view of the script blob for one run.
class Script {
 public:
  Script(TASK* task, const TASK_ANIME* state) : task_(task), state_(state) { blob_ = Anime_scripts(&size_); }

  const uint8_t* at(uint32_t pc, uint32_t bytes) const {
    // The sum is made in 64 bits so that a position near the top of the 32-bit range cannot wrap
    // and pass the check. A length of 0 is accepted right at the end of the blob.
    if (uint64_t{pc} + bytes > size_)
      Game_fatal("Anime_run - bank %u, animation %u: the script runs past its %u bytes at 0x%x", task_->bankNumber,
                 state_->number, size_, pc);
    return blob_ + pc;
  }
  uint8_t u8(uint32_t pc) const { return *at(pc, 1); }
  uint16_t u16(uint32_t pc) const { return Be_u16(at(pc, 2)); }
  uint32_t u32(uint32_t pc) const { return Be_u32(at(pc, 4)); }
  uint32_t size() const { return size_; }

 private:
  TASK* task_;
  const TASK_ANIME* state_;
  const uint8_t* blob_ = nullptr;
  uint32_t size_ = 0;
};

// Returns a reference into the shared Game_Work, so opcodes both read and store through it, and a
// value stays there for whichever script runs next.
int32_t& variable(const TASK* task, uint32_t v) {
  if (v >= kAnimeVariables) Game_fatal("Anime_run - bank %u: script variable %u", task->bankNumber, v);
  return Game_Work.animeVars[v];
}

// The start of animation m of the task's table; kNoScript when there is none.
DataOffset animation(const TASK* task, uint32_t m) { return Obj_anime_script(tableOf(task), m); }

// The sum is cut to a signed 16-bit value, so 32767 + 1 becomes -32768.
int32_t timerAdd(int32_t timer, int32_t delta) { return static_cast<int16_t>(static_cast<uint16_t>(timer + delta)); }

}  // namespace

void Anime_state_init(TASK_ANIME* state, DataOffset script, int16_t speed, uint32_t number) {
  state->position = state->loopStart = script;
  state->number = number;
  state->speed = speed;
  state->timer = 0;
  state->loopCount = 0;
  state->screenFixed = 0;
  state->rotation = 0;
}

void Anime_set(TASK* task, uint32_t number, int16_t speed) {
  const OBJ_ANIME_TABLE* table = tableOf(task);
  // The bank number is checked before it indexes gMissingLogged, and a task without a table logs
  // nothing.
  if (table && number >= table->count && task->bankNumber < kObjBankRows && !gMissingLogged[task->bankNumber]) {
    gMissingLogged[task->bankNumber] = true;
    logPrintf("Anime_set - bank %u has no animation %u\n", task->bankNumber, number);
  }
  Anime_state_init(task->animeLink, animation(task, number), speed, number);
}

uint8_t Anime_exec(TASK* task) { return Anime_run(task, task->animeLink); }

// Runs opcodes from the saved position until a wait or an end returns. Opcodes that only draw or
// set up the frame do not commit, so while a frame is held the next run starts before them and
// draws the cell again. Opcodes with lasting effects, such as sounds and variable changes, commit
// at once so that a held frame does not repeat them.
uint8_t Anime_run(TASK* task, TASK_ANIME* st) {
  if (st->position == kNoScript) return 255;
  if (task->flashCount > 0) --task->flashCount;
  // A byte of 255 leaves the zoom as it is; any other value sets it to the byte plus one, so 127
  // gives 128.
  if (task->zoomByteX != 255) task->zoomX = static_cast<int16_t>(task->zoomByteX + 1);
  if (task->zoomByteY != 255) task->zoomY = static_cast<int16_t>(task->zoomByteY + 1);

  const Script s(task, st);
  uint32_t pc = st->position;
  uint8_t result = 0;
  // Commits the position just past the instruction: the next call starts there.
  auto commit = [&] { st->position = pc; };
  // A missing animation is committed too, so later runs return 255 at their first test.
  auto jump = [&](uint32_t m) {
    pc = animation(task, m);
    commit();
  };
  for (int executed = 0;; ++executed) {
    if (executed == kAnimeOpcodeBudget)
      Game_fatal("Anime_run - bank %u, animation %u: %d opcodes without an end of frame", task->bankNumber, st->number,
                 kAnimeOpcodeBudget);
    if (pc == kNoScript) return 255;  // a jump to an animation the bank does not have
    const uint8_t op = s.u8(pc++);
    switch (op) {
      case kOpWait: {
        const uint8_t d = s.u8(pc++);
        // A length of 0 holds the frame with no time limit. After an overshoot the timer is
        // cleared and the frame replayed, because cells are not drawn while the timer is negative.
        if (d == 0) {
          if (st->timer >= 0) return 0;
          st->timer = 0;
          pc = st->position;
          break;
        }
        // The old timer decides both steps: a frame is loaded at 0 or below, and time is taken off
        // at 0 or above. At speed 256 a length of 4 goes from 0 to 1024 and then 512, which holds
        // the frame; the next run reaches 0 and moves on.
        const int32_t t = st->timer;
        if (t <= 0) st->timer = static_cast<int16_t>(timerAdd(st->timer, d * 256));
        if (t >= 0) st->timer = static_cast<int16_t>(timerAdd(st->timer, -2 * st->speed));
        if (st->timer > 0) pc = st->position;
        // Looking ahead reports the end together with the last frame instead of one run later. The
        // position stays on that frame, so a further run can show it again.
        if (s.u8(pc) == kOpEnd) {
          pc = st->position;
          result = 255;
        }
        if (t < 0) break;  // catching up: no commit, go on
        commit();
        return result;
      }
      case kOpCell:
        Sprite_cell_put(task, s.at(pc, kAnimeCellRecord), st);
        pc += kAnimeCellRecord;
        break;
      case kOpLoop:
        st->loopCount = s.u8(pc++);
        st->loopStart = pc;
        break;
      case kOpLoopEnd:
        // A count of 0 goes back without limit. Otherwise each execution takes one off and goes
        // back until 0 is reached, so a count of 3 goes back twice.
        if (st->loopCount == 0) {
          pc = st->loopStart;
        } else if (--st->loopCount != 0) {
          pc = st->loopStart;
        }
        break;
      case kOpEnd:
        // With time still owed, the last frame was skipped undrawn, so it is replayed with a
        // cleared timer before the end is reported.
        if (st->timer < 0) {
          st->timer = 0;
          pc = st->position;
          break;
        }
        st->timer = 0;
        return 255;
      case kOpSound:
        Se_req(static_cast<int16_t>(s.u16(pc)), 0);
        pc += 2;
        commit();
        break;
      case kOpSoundRand:
        Se_req_rand(s.u16(pc), s.u16(pc + 2), s.u8(pc + 4), 0);
        pc += 5;
        commit();
        break;
      case kOpBranch: {
        // Only the low byte is tested, so a variable holding 256 counts as clear.
        const bool set = (variable(task, s.u8(pc)) & 0xFF) != 0;
        const bool sense = s.u8(pc + 1) != 0;
        const uint16_t m = s.u16(pc + 2);
        pc += 4;
        if (set == sense)
          jump(m);
        else
          commit();
        break;
      }
      case kOpPick: {
        const uint32_t row = static_cast<uint32_t>(variable(task, s.u8(pc))) & 0xFFFF;
        const uint32_t n = s.u8(pc + 1);
        pc += 2;
        // Rows are 8 bytes, a leading byte that is passed over and then the cell record. A row
        // number at or past the count draws nothing, and the whole table is skipped either way.
        if (row < n) Sprite_cell_put(task, s.at(pc + 8 * row + 1, kAnimeCellRecord), st);
        pc += 8 * n;
        break;
      }
      case kOpCall: {
        const uint32_t i = s.u8(pc++);
        pc += Anim_call(task, i, s.at(pc, 0), s.size() - pc, pc);
        // The commit follows the routine, so a position that the routine writes into this same
        // state is replaced.
        commit();
        break;
      }
      case kOpSet8:
        variable(task, s.u8(pc)) = s.u8(pc + 1);
        pc += 2;
        commit();
        break;
      case kOpSet16:
        variable(task, s.u8(pc)) = s.u16(pc + 1);
        pc += 3;
        commit();
        break;
      case kOpSet32:
        variable(task, s.u8(pc)) = static_cast<int32_t>(s.u32(pc + 1));
        pc += 5;
        commit();
        break;
      case kOpDec: {
        int32_t& v = variable(task, s.u8(pc++));
        // Subtracting as unsigned makes the lowest value wrap instead of overflowing.
        v = static_cast<int32_t>(static_cast<uint32_t>(v) - 1);
        commit();
        break;
      }
      case kOpSwitch: {
        const uint32_t value = static_cast<uint32_t>(variable(task, s.u8(pc))) & 0xFFFF;
        const uint32_t n = s.u8(pc + 1);
        pc += 2;
        uint32_t target = kAnimeGoOn;
        for (uint32_t r = 0; r < n; ++r)
          if (s.u16(pc + 4 * r) == value) {
            // The first matching row wins; its second halfword is the animation to jump to, or
            // kAnimeGoOn to continue here.
            target = s.u16(pc + 4 * r + 2);
            break;
          }
        // Skips the 4-byte rows and the two bytes after them, 14 bytes for 3 rows.
        pc += 4 * n + 2;
        if (target != kAnimeGoOn)
          jump(target);
        else
          commit();
        break;
      }
      case kOpHitBox: {
        const uint32_t k = s.u8(pc++);
        if (const auto* list = static_cast<const OBJ_HIT_LIST*>(task->hitBoxTable))
          if (k < list->count) task->hitDef = hook::Hit_def_get(Obj_hit_index(list, k));
        break;
      }
      case kOpGoto: jump(s.u16(pc)); break;
      default: break;  // 7, 17-19 and 21-255: one byte, nothing done
    }
  }
}

const uint8_t* Sprite_cell_put(TASK* task, const uint8_t* record, const TASK_ANIME* state) {
  const uint16_t cell = Be_u16(record + 1);
  // Nothing is drawn for the empty cell, while the timer is catching up, or on odd frames when bit
  // 3 of drawFlags2 is set, which makes the task flicker. The caller still gets the address past
  // the record.
  if (cell == kAnimeNoCell || state->timer < 0 || ((task->drawFlags2 & 8) && (Frame_counter & 1)))
    return record + kAnimeCellRecord;
  const int16_t x = static_cast<int16_t>(Be_u16(record + 3)), y = static_cast<int16_t>(Be_u16(record + 5));
  // The low bit of each coordinate is the mirror flag and the rest is the signed offset: 21 means
  // offset 10, mirrored.
  int32_t dx = x >> 1, dy = y >> 1;
  bool mirrorX = x & 1, mirrorY = y & 1;
  if (task->drawFlags & 1) {
    // A flipped task needs both changes: the offset moves to the other side and the cell's own
    // mirroring is inverted, so two flips cancel.
    dx = -dx;
    mirrorX = !mirrorX;
  }
  if (task->drawFlags & 2) {
    dy = -dy;
    mirrorY = !mirrorY;
  }
  dy = -dy;
  const uint8_t selector = record[0];
  uint8_t palette = task->palSlot;
  // Anime_run lowers flashCount on each run, so testing its low bit alternates the flash palette
  // with the normal one.
  if (task->flashCount >= 0 && (task->flashCount & 1))
    palette = task->flashSlot;
  else if (selector < 4)
    palette = task->slotList[selector];
  const TASK_POS* p = task->posLink;
  // Position and camera are cut to whole pixels separately before subtracting, and a carry bit
  // takes one more pixel off. Position 100 with the camera at 20 gives 80, or 79 with the carry.
  const int32_t sx = (p->absX >> 16) - (Camera_x >> 16) - ((p->carry & 1) ? 1 : 0);
  const int32_t sy = 240 - ((p->absY >> 16) - (Camera_y >> 16)) - ((p->carry & 2) ? 1 : 0);
  Sprite_render(Obj_cell(task->bankNumber, cell), sx, sy, dx, dy, task->bankNumber, palette, mirrorX, mirrorY,
                task->zoomX, task->zoomY, state->rotation, task->drawLayer, task->drawFlags & 0x40,
                static_cast<uint16_t>(task->drawPriority), task);
  return record + kAnimeCellRecord;
}

void Anime_exec_exit(TASK* task) {
  // Drawing reads the position through posLink, so the update comes before the script runs.
  Pos_update(task);
  if (Anime_exec(task)) Task_exit(task);
}

uint8_t Anime_exec_local(TASK* task) {
  uint8_t* w = task->work;
  Shadow_off();
  int32_t* v = Game_Work.animeVars;
  v[2] = static_cast<int8_t>(w[11]);
  // Byte 26 is reloaded from byte 24 on every call, so what the script leaves in variable 1 lasts
  // only until the next call.
  w[26] = w[24];
  v[1] = static_cast<int8_t>(w[26]);
  v[0] = w[28];
  const uint8_t result = Anime_exec(task);
  // Only the low byte of each variable is kept, and the copy must follow the run because the
  // variables are shared between tasks.
  w[11] = static_cast<uint8_t>(v[2]);
  w[26] = static_cast<uint8_t>(v[1]);
  w[28] = static_cast<uint8_t>(v[0]);
  return result;
}
