// Motion_Script_Table: the motion scripts, read and checked at load.
#include "game/data/motion_data.h"

#include <vector>

namespace {

// Checks the motion scripts' word area at load so that a script can be followed without leaving
// the area or looping forever within one call. The check first walks the records end to end and
// marks where each begins, then tests script starts and operands against those marks. Last it
// follows the records that go on at once to find endless loops. The later passes read operands
// freely because the first has proved every record complete.
uint32_t word(const TableView& t, uint32_t at) { return Le_u32(t.blob() + 4 * size_t{at}); }

// True when the record hands over to its successor within the same call. An arc's s is the low 16
// bits of its word, read as signed, so 0xFFFF is -1 and goes on at once. The default leaves the
// stops, above opcode 10, as false.
bool goesOnAtOnce(const TableView& t, uint32_t at) {
  switch (word(t, at)) {
    case kMotionSegment: return static_cast<int32_t>(word(t, at + 1)) <= 0;
    case kMotionArc: return static_cast<int16_t>(word(t, at + 3)) <= 0;
    case kMotionWait:
    case kMotionEnd: return false;
    default: return word(t, at) < kMotionEnd;
  }
}

// The record that runs after the one at `at` when it goes on at once.
uint32_t successor(const TableView& t, uint32_t at) {
  return word(t, at) == kMotionJump ? word(t, at + 1) : at + Motion_record_words(word(t, at));
}

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  const uint32_t W = TableCheck::kWholeTable;
  if (t.blobSize() % 4 != 0) return check.fail(W, "the script area holds %u bytes, not whole words", t.blobSize());
  const uint32_t words = t.blobSize() / 4;
  // Offset 0 doubles as "no script", so it must hold a record that does nothing further.
  if (words != 0 && word(t, 0) <= kMotionEnd) return check.fail(W, "word 0 is opcode %u, not the stop", word(t, 0));
  std::vector<bool> start(words + 1, false);
  uint32_t last = 0;
  // Every length is at least 1, so the walk moves forward and ends.
  for (uint32_t at = 0; at < words; at += Motion_record_words(word(t, at))) {
    const uint32_t op = word(t, at), length = Motion_record_words(op);
    if (uint64_t{at} + length > words)
      return check.fail(W, "word %u: opcode %u needs %u words, the area ends after %u", at, op, length, words - at);
    start[at] = true;
    last = at;
  }
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint32_t at = t.u32(r, 0);
    // Offset 0 is refused here although it is a record start, since the lookup returns 0 for a
    // missing script.
    if (at == 0 || at >= words || !start[at]) return check.fail(r, "script start %u is no record of the area", at);
  }
  for (uint32_t at = 0; at < words; at += Motion_record_words(word(t, at))) {
    const uint32_t op = word(t, at);
    // The range test must come before start[] is indexed with the target.
    if (op == kMotionJump && (word(t, at + 1) >= words || !start[word(t, at + 1)]))
      return check.fail(W, "word %u: a jump to word %u, which is no record start", at, word(t, at + 1));
    if (op >= kMotionSet32 && op <= kMotionSet8) {
      // The 32-bit store has its work word number first, the 16-bit and 8-bit stores have it after
      // the value.
      const uint32_t i = word(t, at + (op == kMotionSet32 ? 1 : 2));
      if (i >= 64 || i == kMotionHandleWord)
        return check.fail(W, "word %u: a store into work word %u (words 0-63, not 61, the script position)", at, i);
    }
    if (op == kMotionCall && word(t, at + 1) >= kMotionRoutines)
      return check.fail(W, "word %u: routine %u, the table holds %u", at, word(t, at + 1), kMotionRoutines);
  }
  // A jump may be last, as its target was checked above and nothing after it runs.
  if (words != 0 && word(t, last) < kMotionEnd && word(t, last) != kMotionJump)
    return check.fail(W, "word %u: the last record goes on past the end of the area", last);
  // Every record that goes on at once has one successor, so a walk from any
  // record either reaches one that ends the call or comes round a loop.
  std::vector<uint8_t> state(words, 0);  // 0 unseen, 1 on this walk, 2 ends the call
  for (uint32_t from = 0; from < words; from += Motion_record_words(word(t, from))) {
    std::vector<uint32_t> walk;
    uint32_t at = from;
    // Stops at a record already settled by an earlier walk, so each record is walked once in all.
    while (state[at] == 0 && goesOnAtOnce(t, at)) {
      state[at] = 1;
      walk.push_back(at);
      at = successor(t, at);
    }
    // State 1 can only come from this walk, as earlier ones raised theirs to 2. A jump at word 5
    // to word 5 marks itself, arrives at itself again and fails here.
    if (state[at] == 1) return check.fail(W, "word %u: a loop of records that never waits, moves or ends", at);
    for (uint32_t w : walk) state[w] = 2;
    state[at] = 2;
  }
}

}  // namespace

uint32_t Motion_record_words(uint32_t opcode) {
  static constexpr uint8_t kWords[] = {2, 2, 4, 2, 2, 3, 3, 3, 2, 2, 1};
  return opcode < sizeof kWords ? kWords[opcode] : 1;
}

const TableDef kMotionScriptTable{0x32, "Motion_Script_Table", 4, validate};

const uint8_t* Motion_area(uint32_t* words) {
  const TableView& t = Prog_data().table(kMotionScriptTable);
  *words = t.blobSize() / 4;
  return *words ? t.blob() : nullptr;
}

uint32_t Motion_script(uint32_t n) {
  const TableView& t = Prog_data().table(kMotionScriptTable);
  return n < t.rows() ? t.u32(n, 0) : 0;
}
