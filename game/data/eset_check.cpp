// Walking every event of an event table that can run and checking it before the controller runs it.
#include "game/data/eset_check.h"

#include <set>
#include <utility>
#include <vector>

#include "game/common/le.h"
#include "game/data/enemy_kind.h"

namespace {

constexpr int kExprStack = 63;
constexpr int kPickMost = 16;
constexpr uint8_t kEndOfSubScript = 0x80;

// The bytes each event's length byte must cover: opcode, length and the
// fixed operands (an expression's at least its end byte).
constexpr uint8_t kFixedLength[16] = {4, 6, 4, 2, 4, 5, 4, 2, 10, 8, 3, 4, 4, 2, 8, 6};

const char* const kShortLength = "a length byte below the event's fixed operands";
const char* const kPastParent = "an event runs past the end of its table or block";
const char* const kPastTable = "the events run past the end of the table without an end byte";
const char* const kBlockShort = "a block smaller than its header";
const char* const kBlockPast = "a block runs past its parent";
const char* const kBlockFill = "a reinforcement block not filled exactly by its sub-script and end byte";
const char* const kBlockSub = "a block holding an event other than 8-15";
const char* const kPickMany = "a pick block of more than 16 sub-events";
const char* const kIfFollow = "opcode 10 not followed by one sub-event";
const char* const kHojuOps = "a reinforcement sub-script holding an event other than 5, 6, 7 and 8-15";
const char* const kHojuEnd = "a reinforcement sub-script without its end byte inside its block";
const char* const kExprEnd = "an expression without its 0xA0 inside its event";
const char* const kExprCode = "an expression code above 0xA1";
const char* const kExprEmpty = "an expression popping an empty stack";
const char* const kExprDeep = "an expression deeper than 63 entries";
const char* const kJump = "a jump landing outside its table or sub-script";
const char* const kChainOutside = "a seek-chain entry outside the table";
const char* const kChainZero = "a seek-chain distance of 0";
const char* const kHeader = "the table is shorter than its header";

struct Failed {
  SpawnFault fault;
};

class Checker {
 public:
  Checker(const uint8_t* t, uint32_t size, std::set<uint16_t>* spawned, std::set<std::pair<uint16_t, int>>* withWord)
      : t_(t), size_(size), spawned_(spawned), withWord_(withWord) {}

  void run() {
    if (size_ < 2) fail(0, kHeader);
    const uint32_t rest = 2u + Le_u16(t_);
    walk({2, 0, size_, false});
    walk({rest, 0, size_, false});
    for (uint32_t at = rest;;) {
      if (at >= size_) fail(at, kChainOutside);
      if (t_[at] == 0xFF) break;
      if (at + 6 > size_) fail(at, kChainOutside);
      const uint16_t distance = Le_u16(t_ + at + 4);
      if (distance == 0) fail(at, kChainZero);
      walk({at, 0, size_, false});
      at += distance;
    }
    while (!pending_.empty()) {
      const Walk w = pending_.back();
      pending_.pop_back();
      walk(w);
    }
  }

 private:
  // A walk of events from start to its end byte, inside [low, high): the
  // controller's (the whole table) or a reinforcement sub-script's.
  struct Walk {
    uint32_t start, low, high;
    bool sub;
  };

  [[noreturn]] void fail(uint32_t at, const char* rule) { throw Failed{{at, rule}}; }

  void walk(const Walk& w) {
    for (uint32_t at = w.start;;) {
      if (!walked_.insert({at, w.sub ? w.low : kControllerWalk}).second) return;
      if (at >= w.high) fail(at, w.sub ? kHojuEnd : kPastTable);
      const uint8_t op = t_[at];
      if (w.sub ? op >= kEndOfSubScript : op >= 16) return;
      if (op >= 8 && op <= 15) {
        at = sub(at, w.high);
        continue;
      }
      if (w.sub && (op < 5 || op > 7)) fail(at, kHojuOps);
      const uint8_t length = event(at, w.high);
      if (op == 5) {
        const int64_t target = int64_t{at} + Le_s16(t_ + at + 2);
        if (target < w.low || target >= w.high) fail(at, kJump);
        pending_.push_back({static_cast<uint32_t>(target), w.low, w.high, w.sub});
        expression(at + 4, at + length);
      }
      at += length;
    }
  }

  // The opcode and length of the event at `at`: its length, which covers its
  // fixed operands and keeps it inside [.., high).
  uint8_t event(uint32_t at, uint32_t high) {
    if (uint64_t{at} + 2 > high) fail(at, kPastParent);
    const uint8_t length = t_[at + 1];
    if (length < kFixedLength[t_[at] & 15]) fail(at, kShortLength);
    if (uint64_t{at} + length > high) fail(at, kPastParent);
    return length;
  }

  // Checks the sub-event at `at` inside [.., high); the offset after it.
  uint32_t sub(uint32_t at, uint32_t high) {
    const uint8_t op = t_[at];
    const uint8_t length = event(at, high);
    switch (op) {
      case 8:
        if (const char* fault = Spawn_record_fault(t_ + at, length)) fail(at, fault);
        if (spawned_) spawned_->insert(Le_u16(t_ + at + 8));
        if (withWord_) withWord_->insert({Le_u16(t_ + at + 8), length >= 12 ? Le_u16(t_ + at + 10) : -1});
        return at + length;
      case 9: {
        const uint32_t end = block(at, high);
        const uint32_t second = expression(at + 8, at + length);
        expression(second, at + length);
        // The sub-script fills the rest of the block, its end byte last.
        const Walk script{at + length, at + length, end, true};
        walk(script);
        uint32_t q = script.start;
        while (t_[q] < kEndOfSubScript) q = stepOver(q);
        if (q != end - 1) fail(at, kBlockFill);
        return end;
      }
      case 10: {
        expression(at + 2, at + length);
        const uint32_t then = at + length;
        if (then >= high || t_[then] < 8 || t_[then] > 15) fail(at, kIfFollow);
        return sub(then, high);
      }
      case 11:
      case 12: {
        const uint32_t end = block(at, high);
        // Each sub-event ends inside the block, so they fill it exactly.
        int count = 0;
        for (uint32_t q = at + length; q < end; ++count) {
          if (t_[q] < 8 || t_[q] > 15) fail(q, kBlockSub);
          q = sub(q, end);
        }
        if (op == 12 && count > kPickMost) fail(at, kPickMany);
        return end;
      }
      default: return at + length;
    }
  }

  // The offset after an event that has been checked.
  uint32_t stepOver(uint32_t at) const {
    switch (t_[at]) {
      case 9:
      case 11:
      case 12: return at + Le_u16(t_ + at + 2);
      case 10: return stepOver(at + t_[at + 1]);
      default: return at + t_[at + 1];
    }
  }

  // A block's end from its 16-bit size: at least its header, inside its parent.
  uint32_t block(uint32_t at, uint32_t high) {
    const uint16_t size = Le_u16(t_ + at + 2);
    if (size < t_[at + 1]) fail(at, kBlockShort);
    if (uint64_t{at} + size > high) fail(at, kBlockPast);
    return at + size;
  }

  // The expression from `at`, which must end inside [at, end); the offset
  // after its 0xA0.
  uint32_t expression(uint32_t at, uint32_t end) {
    int depth = 0;
    for (uint32_t p = at; p < end; ++p) {
      const uint8_t code = t_[p];
      if (code > 0xA1) fail(p, kExprCode);
      if (code <= 0x98) {
        if (++depth > kExprStack) fail(p, kExprDeep);
        continue;
      }
      if (depth < (code == 0xA0 ? 1 : 2)) fail(p, kExprEmpty);
      if (code == 0xA0) return p + 1;
      --depth;
    }
    fail(at, kExprEnd);
  }

  static constexpr uint32_t kControllerWalk = 0xFFFFFFFFu;

  const uint8_t* t_;
  uint32_t size_;
  std::set<uint16_t>* spawned_;
  std::set<std::pair<uint16_t, int>>* withWord_;
  std::vector<Walk> pending_;
  std::set<std::pair<uint32_t, uint32_t>> walked_;
};

}  // namespace

bool Spawn_table_fault(const uint8_t* bytes, uint32_t size, SpawnFault* fault, std::set<uint16_t>* spawned,
                       std::set<std::pair<uint16_t, int>>* withWord) {
  try {
    Checker(bytes, size, spawned, withWord).run();
  } catch (const Failed& f) {
    *fault = f.fault;
    return false;
  }
  return true;
}
