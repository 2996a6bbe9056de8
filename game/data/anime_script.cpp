// The animation scripts' check at load: every script walked instruction by instruction.
#include "game/data/anime_script.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "game/data/anim_calls.h"

namespace {

// Follows a script's bytes the way they would be run and stops at the first instruction that is
// malformed or points outside the bank. A straight line is walked from the start until it ends,
// and the other places a random branch may continue at are queued and walked afterwards. All lines
// share the set of visited positions, so no instruction is checked twice and the walk must finish.
// Every failed check goes through one function that records the message and the offset, and its
// false result is passed straight up.
class Walk {
 public:
  Walk(const uint8_t* blob, uint32_t size, uint32_t at, const AnimeScriptLimits& limits)
      : blob_(blob), size_(size), at_(at), limits_(limits) {}

  // The first line starts outside any loop; each queued line starts with the loop state saved for
  // it.
  bool run() {
    if (!walk(false)) return false;
    while (!pending_.empty()) {
      const Pending p = pending_.back();
      pending_.pop_back();
      at_ = p.at;
      if (!walk(p.endlessLoop)) return false;
    }
    return true;
  }

  std::string fault;
  uint32_t faultAt = 0;

 private:
  struct Pending {
    uint32_t at;
    // Whether the branch stood in an endless loop, so that a loop end met in this piece is judged
    // as it would be on the straight line.
    bool endlessLoop;
  };

  // One straight line from at_, until it ends or meets an instruction that an
  // earlier line has walked (the rest of that line is checked).
  bool walk(bool endlessLoop) {
    for (;;) {
      // Kept because at_ moves on or is read past; faults are reported at the instruction's first
      // byte.
      op_ = at_;
      if (!visited_.insert(at_).second) return true;
      if (!need(1, "an instruction")) return false;
      const uint8_t op = blob_[at_];
      switch (op) {
        case kOpWait: {
          if (!need(2, "wait")) return false;
          const uint8_t d = blob_[at_ + 1];
          if (d > kAnimeLongestWait)
            return fail("wait %u: longer than %d units wraps the frame timer", d, kAnimeLongestWait);
          at_ += 2;
          if (d == 0) return true;  // a hold: what follows is never reached
          break;
        }
        case kOpCell:
          if (!need(8, "cell") || !cellRecord(at_ + 1)) return false;
          at_ += 8;
          break;
        case kOpLoop:
          if (!need(2, "loop")) return false;
          // A count of 0 loops forever. There is one flag and no nesting: a later loop instruction
          // replaces the state of an earlier one.
          endlessLoop = blob_[at_ + 1] == 0;
          at_ += 2;
          break;
        case kOpLoopEnd:
          at_ += 1;
          // An endless loop never passes its end, so the bytes behind it are not taken for
          // instructions. A counted loop goes on, its body having been walked once.
          if (endlessLoop) return true;
          break;
        case kOpEnd: return true;
        case kOpSound:
          if (!need(3, "sound")) return false;
          at_ += 3;
          break;
        case kOpSoundRand:
          if (!need(6, "random sound")) return false;
          if (blob_[at_ + 5] == 0) return fail("random sound with a chance of 1 in 0");
          at_ += 6;
          break;
        case kOpBranch:
          // The target is only tested as an animation number, not followed. The walk continues
          // behind the branch, as it may not be taken.
          if (!need(5, "branch") || !variable(blob_[at_ + 1]) || !animation(Be_u16(blob_ + at_ + 3))) return false;
          at_ += 5;
          break;
        case kOpPick: {
          if (!need(3, "pick") || !variable(blob_[at_ + 1])) return false;
          const uint32_t n = blob_[at_ + 2];
          if (!need(3 + 8 * n, "pick rows")) return false;
          // Each row is eight bytes with its cell record from the second one on: with n of 2 the
          // records begin at 4 and 12 and the next instruction at 19.
          for (uint32_t r = 0; r < n; ++r)
            if (!cellRecord(at_ + 3 + 8 * r + 1)) return false;
          at_ += 3 + 8 * n;
          break;
        }
        case kOpCall: {
          if (!need(2, "call")) return false;
          const uint32_t i = blob_[at_ + 1];
          AnimCallLayout layout;
          // The two bytes ensured above keep the remaining size from wrapping below zero.
          switch (Anim_call_layout(i, blob_ + at_ + 2, size_ - at_ - 2, layout)) {
            case AnimCallFault::kNone: break;
            case AnimCallFault::kNoRow: return fail("call %u: the call table has %d rows", i, kAnimCalls);
            case AnimCallFault::kUnknownCount: return fail("call %u: its operand count is not known", i);
            case AnimCallFault::kShort: return pastEnd("call operands");
            case AnimCallFault::kTooManyPieces:
              // The piece count is operand byte 3, so it lies five bytes from the opcode.
              return fail("call %u: a piece count of %u (0x%X or more)", i, blob_[at_ + 5], kAnimMostPieces + 1);
            case AnimCallFault::kPiecesShort: return pastEnd("call pieces");
          }
          const uint32_t operands = at_ + 2;
          if (layout.pieces == 0) {
            at_ = operands + layout.span;
            break;
          }
          // The script goes on in one of the pieces, so each must begin an
          // instruction: piece 0 is walked from here, and every other piece
          // the straight walk does not step onto is walked from its start.
          for (uint32_t k = 1; k < layout.pieces; ++k)
            pending_.push_back(Pending{operands + layout.firstPiece + k * kAnimPieceBytes, endlessLoop});
          // With three pieces, piece 0 is at operand offset 10 and those at 20 and 30 are queued.
          // If piece 0 runs on into piece 1, the visited set ends the later walk of it at once.
          at_ = operands + layout.firstPiece;
          break;
        }
        case kOpSet8:
          if (!need(3, "set") || !variable(blob_[at_ + 1])) return false;
          at_ += 3;
          break;
        case kOpSet16:
          if (!need(4, "set") || !variable(blob_[at_ + 1])) return false;
          at_ += 4;
          break;
        case kOpSet32:
          if (!need(6, "set") || !variable(blob_[at_ + 1])) return false;
          at_ += 6;
          break;
        case kOpDec:
          if (!need(2, "decrement") || !variable(blob_[at_ + 1])) return false;
          at_ += 2;
          break;
        case kOpSwitch: {
          if (!need(3, "switch") || !variable(blob_[at_ + 1])) return false;
          const uint32_t n = blob_[at_ + 2];
          if (!need(5 + 4 * n, "switch rows")) return false;
          for (uint32_t r = 0; r < n; ++r) {
            const uint16_t m = Be_u16(blob_ + at_ + 3 + 4 * r + 2);
            // kAnimeGoOn is a marker and not an animation number, so it is exempt from the bank's
            // limit.
            if (m != kAnimeGoOn && !animation(m)) return false;
          }
          at_ += 5 + 4 * n;
          break;
        }
        case kOpHitBox: {
          if (!need(2, "hit-box set")) return false;
          const uint32_t k = blob_[at_ + 1];
          if (k >= limits_.hitSets) return fail("hit-box set %u: the bank has %u", k, limits_.hitSets);
          at_ += 2;
          break;
        }
        case kOpGoto:
          if (!need(3, "go-to")) return false;
          // Control leaves this script for good, so the line ends here with the result of the
          // number's check.
          return animation(Be_u16(blob_ + at_ + 1));
        default: at_ += 1; break;
      }
    }
  }

  bool need(uint32_t bytes, const char* what) {
    // The sum is made in 64 bits, since a 32-bit one could wrap and pass. Ending exactly at the
    // size is allowed, but a line that then goes on fails the one-byte test for its next
    // instruction.
    if (uint64_t{at_} + bytes <= size_) return true;
    return pastEnd(what);
  }
  bool pastEnd(const char* what) { return fail("%s runs past the end of the scripts (%u bytes)", what, size_); }
  bool variable(uint32_t v) {
    if (v < kAnimeVariables) return true;
    return fail("variable %u: scripts have %d", v, kAnimeVariables);
  }
  bool animation(uint32_t m) {
    if (m < limits_.animations) return true;
    return fail("animation %u: the bank has %u", m, limits_.animations);
  }
  bool cellRecord(uint32_t at) {
    if (uint64_t{at} + kAnimeCellRecord > size_)
      return fail("a cell runs past the end of the scripts (%u bytes)", size_);
    // The record's first byte selects the palette; the other bytes are not checked.
    if (blob_[at] > 4) return fail("palette selector %u (0-4)", blob_[at]);
    return true;
  }
  // Returns false so that a check can report and fail in one statement. The format is argument 2
  // for the attribute because the object itself counts as 1. Text beyond the buffer is cut off.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char text[200];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    fault = text;
    faultAt = op_;
    return false;
  }

  const uint8_t* blob_;
  uint32_t size_;
  uint32_t at_;
  uint32_t op_ = 0;
  AnimeScriptLimits limits_;
  std::vector<Pending> pending_;
  std::unordered_set<uint32_t> visited_;
};

}  // namespace

// Checks the one script at start, with a fresh visited set for each call. fault and faultAt are
// written only on failure and keep their old contents otherwise.
bool Anime_script_check(const uint8_t* blob, uint32_t blobSize, uint32_t start, const AnimeScriptLimits& limits,
                        std::string& fault, uint32_t& faultAt) {
  Walk walk(blob, blobSize, start, limits);
  if (walk.run()) return true;
  fault = walk.fault;
  faultAt = walk.faultAt;
  return false;
}
