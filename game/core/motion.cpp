// The motion-script player: straight runs, arcs and waits at a constant speed.
#include "game/core/motion.h"

#include <cstring>

#include "game/common/fatal.h"
#include "game/core/sound.h"
#include "game/data/motion_data.h"
#include "glue/kit_misc.h"

namespace {

// sin(x) for x in [-pi, pi] by its series, exact to far below the rounding.
constexpr long double seriesSine(long double x) {
  // Each pass multiplies by -x^2 / (2k(2k + 1)) to get the next odd power: k = 1 turns x into
  // -x^3/6, k = 2 turns that into x^5/120.
  long double term = x, sum = x;
  for (int k = 1; k < 40; ++k) {
    term *= -x * x / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

constexpr std::array<int16_t, 320> makeSine() {
  constexpr long double kPi = 3.141592653589793238462643383279502884L;
  std::array<int16_t, 320> table{};
  for (int i = 0; i < 320; ++i) {
    // Entries 256 to 319 repeat 0 to 63, so a cosine read at angle + 64 needs no wrap even for
    // angle 255.
    const int a = i % 256;
    // Angles past half a turn count as negative, which keeps x in the series' range: 192 becomes
    // -64 and gives -256.
    const long double x = 2 * kPi * (a <= 128 ? a : a - 256) / 256;
    const long double v = 256 * seriesSine(x);
    table[i] = static_cast<int16_t>(v < 0 ? v - 0.5L : v + 0.5L);
  }
  return table;
}

MotionRoutine gRoutines[kMotionRoutines];
bool gReported[kMotionRoutines];

// Arc steps of one record in one call, past which an arc that travels
// nothing would turn for ever.
constexpr int kArcTurns = 256;

MOTION_WORK* motionWork(TASK* task) { return Task_work<MOTION_WORK>(task); }

// Progress is one signed number in 1/256 pixel: -1 is kept as progress -1 and fraction 255, and -1
// * 256 + 255 gives it back.
int32_t progressOf(const MOTION_WORK* m) { return m->progress * 256 + m->fraction; }
void setProgress(MOTION_WORK* m, int32_t p) {
  m->progress = static_cast<int16_t>(p >> 8);
  m->fraction = static_cast<uint8_t>(p);
}

void storeWork(TASK* task, uint32_t i, const void* value, size_t bytes) {
  // The load refuses other words; a position a task wrote itself may not.
  if (i >= 64 || i == kMotionHandleWord) return;
  std::memcpy(task->work + 4 * i, value, bytes);
}

void callRoutine(TASK* task, uint32_t n) {
  if (n >= kMotionRoutines) return;
  if (gRoutines[n]) return gRoutines[n](task);
  if (!gReported[n]) {
    gReported[n] = true;
    logPrintf("Motion routine %u not built\n", n);
  }
}

}  // namespace

constinit const std::array<int16_t, 320> Sine_Table = makeSine();

void Motion_start(TASK* task, uint32_t script, int16_t speed) {
  MOTION_WORK* m = motionWork(task);
  m->position = script;
  setProgress(m, 0);
  m->speed = speed;
}

uint8_t Motion_exec(TASK* task) {
  Pos_update(task);
  return Motion_run(task);
}

// Table value (1.0 = 256) times distance (1/256 pixel) gives 16.16 pixels: distance 512 at angle
// 64 adds 131,072, two pixels, to y and nothing to x. The sums run unsigned so that an overflow
// wraps instead of being undefined. Each call overwrites the velocity, so after several moves in
// one frame it is the last one's.
void Motion_move(TASK* task, int32_t distance, uint8_t angle) {
  const int32_t dx =
      static_cast<int32_t>(static_cast<uint32_t>(Sine_Table[angle + 64]) * static_cast<uint32_t>(distance));
  const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(Sine_Table[angle]) * static_cast<uint32_t>(distance));
  TASK_POS* pos = task->posLink;
  pos->x = static_cast<int32_t>(static_cast<uint32_t>(pos->x) + static_cast<uint32_t>(dx));
  pos->y = static_cast<int32_t>(static_cast<uint32_t>(pos->y) + static_cast<uint32_t>(dy));
  pos->vx = dx;
  pos->vy = dy;
}

// Runs records until the distance is used up or a record ends the call. With speed 768 and a
// 2-pixel run, 512 is travelled and 256 is left for the next record. When distance and run end
// together, records that need no distance still run before the next run or arc returns.
uint8_t Motion_run(TASK* task) {
  MOTION_WORK* m = motionWork(task);
  uint32_t words = 0;
  const uint8_t* area = Motion_area(&words);
  auto word = [area](uint32_t at) { return Le_u32(area + 4 * size_t{at}); };
  int32_t budget = m->speed;
  uint32_t arcAt = 0;
  int arcTurns = 0;
  for (;;) {
    const uint32_t at = m->position;
    // A position outside the area (a task that set none) stands still.
    if (at >= words) return 0;
    const uint32_t op = word(at);
    if (at + Motion_record_words(op) > words) return 0;
    const uint8_t angle = static_cast<uint8_t>(m->direction >> 8);
    switch (op) {
      case kMotionAngle:
        m->direction = static_cast<uint16_t>((word(at + 1) & 255) << 8);
        m->position = at + 2;
        continue;
      case kMotionSegment:
      case kMotionArc: {
        const int64_t length = op == kMotionSegment ? int64_t{static_cast<int32_t>(word(at + 1))} * 256
                                                    : static_cast<int16_t>(word(at + 3));
        const int64_t rest = length - progressOf(m);
        if (budget == 0) return 0;
        if (rest >= 256 * 256 || budget < rest) {
          setProgress(m, progressOf(m) + budget);
          Motion_move(task, budget, angle);
          return 0;
        }
        budget -= static_cast<int32_t>(rest);
        Motion_move(task, static_cast<int32_t>(rest), angle);
        setProgress(m, 0);
        if (op == kMotionSegment) {
          m->position = at + 2;
          continue;
        }
        // The turn follows the travel, so the first step still goes along the old direction, and
        // an arc whose target is its starting angle makes a full round: 16 steps at step 16. The
        // signed step wraps with the direction: 0x1000 with step -32 gives 0xF000.
        m->direction = static_cast<uint16_t>(m->direction + (static_cast<int8_t>(word(at + 1)) << 8));
        if ((m->direction >> 8) == (word(at + 2) & 255)) {
          m->position = at + 4;
          continue;
        }
        if (arcAt != at) arcTurns = 0;
        arcAt = at;
        // A positive length uses up the budget and so ends by itself. Without one, 256 turns by a
        // fixed step have met each angle that step can reach, so the target cannot come later.
        if (length <= 0 && ++arcTurns >= kArcTurns)
          Game_fatal("Motion_run - %s: the arc at word %u turns %d times without meeting angle %u", task->name, at,
                     kArcTurns, word(at + 2) & 255);
        continue;
      }
      case kMotionWait: {
        // A wait of 3 takes three calls, and the third still returns, so the next record starts a
        // frame later. A count of 0 matches only when the 16-bit counter wraps, after 65,536
        // calls.
        const uint16_t count = static_cast<uint16_t>(m->progress + 1);
        m->progress = static_cast<int16_t>(count);
        if (count == static_cast<uint16_t>(word(at + 1))) {
          m->progress = 0;
          m->position = at + 2;
        }
        return 0;
      }
      case kMotionJump: m->position = word(at + 1); continue;
      case kMotionSet32: {
        const uint32_t v = word(at + 2);
        storeWork(task, word(at + 1), &v, 4);
        m->position = at + 3;
        continue;
      }
      // Here and in the 8-bit form the value comes first and the target word second, the reverse
      // of the 32-bit form.
      case kMotionSet16: {
        const uint16_t v = static_cast<uint16_t>(word(at + 1));
        storeWork(task, word(at + 2), &v, 2);
        m->position = at + 3;
        continue;
      }
      case kMotionSet8: {
        const uint8_t v = static_cast<uint8_t>(word(at + 1));
        storeWork(task, word(at + 2), &v, 1);
        m->position = at + 3;
        continue;
      }
      case kMotionCall:
        // Moved on before the call, so that a routine which starts another script does not have
        // its position overwritten.
        m->position = at + 2;
        callRoutine(task, word(at + 1));
        continue;
      case kMotionSound:
        m->position = at + 2;
        Se_req(static_cast<int16_t>(word(at + 1)), 0);
        continue;
      // The position stays on this record, so later calls move on along the same angle and return
      // 255 again until a script is started.
      case kMotionEnd: Motion_move(task, m->speed, angle); return 255;
      default: return 0;
    }
  }
}

void Motion_routine_register(uint32_t n, MotionRoutine routine) {
  if (n >= kMotionRoutines) Game_fatal("Motion_routine_register - routine %u, the table holds %u", n, kMotionRoutines);
  gRoutines[n] = routine;
}

void Motion_routines_reset() {
  for (uint32_t n = 0; n < kMotionRoutines; ++n) {
    gRoutines[n] = nullptr;
    gReported[n] = false;
  }
}
