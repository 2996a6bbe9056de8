// Assembling animation scripts from their text form.
#include "tools/mkdisc/lib/anime_asm.h"

#include <cstdio>

#include "game/data/anim_calls.h"
#include "game/data/anime_script.h"

namespace mkdisc {

namespace {

// Turns the reader's rows into script bytes in one pass: run() calls item() until the reader is
// done, and each item appends its opcode and operands to out_. Operands are read in the order they
// are written, so the order of the put calls fixes both the text syntax and the byte layout.
class Assembler {
 public:
  Assembler(RowReader& in, std::vector<AnimeBlockFault>* faults) : in_(in), faults_(faults) {}

  std::vector<uint8_t> run() {
    while (!in_.done()) item();
    return out_;
  }

 private:
  void put8(int64_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  // High byte first, so 0x1234 is stored as 12 34; put32 builds on this and keeps the same order.
  void put16(int64_t v) {
    put8(v >> 8);
    put8(v);
  }
  void put32(int64_t v) {
    put16(v >> 16);
    put16(v);
  }
  // The range takes signed and unsigned spellings alike: -1 and 255 both store FF. half() and the
  // set32 operand do the same at their widths.
  int64_t byte() { return in_.integer(-128, 255, "a byte"); }
  int64_t half() { return in_.integer(-32768, 65535, "a 16-bit value"); }
  int64_t variable() { return in_.integer(0, 255, "a variable index"); }
  // An animation number, or `on` (0xFFFF) where a switch row goes on.
  int64_t animation(bool goOnAllowed) {
    if (goOnAllowed && in_.peekWord() == "on") {
      in_.word();
      return kAnimeGoOn;
    }
    return in_.integer(0, 65535, "an animation number");
  }

  // The 7-byte record after `cell` or `cellf`.
  void cellRecord(const std::string& mnemonic) {
    put8(in_.integer(0, 255, "a palette selector"));
    if (in_.peekWord() == "none") {
      in_.word();
      put16(kAnimeNoCell);
    } else {
      put16(in_.integer(0, 65535, "a cell number"));
    }
    // The pixel limits keep the doubled value within 16 signed bits: -16384 gives -32768 and 16383
    // gives 32766. An offset of 3 is stored as 6 by `cell` but as 3 by `cellf`, which can
    // therefore express odd values.
    if (mnemonic == "cell") {
      // Whole pixels: the fields hold them doubled.
      put16(2 * in_.integer(-16384, 16383, "an x offset in pixels"));
      put16(2 * in_.integer(-16384, 16383, "a y offset in pixels"));
    } else {
      put16(half());
      put16(half());
    }
  }

  void item() {
    // Raw bytes are copied as they stand; a call spelled this way does not go through blockCheck.
    if (in_.nextIs(RowReader::Token::kBytes)) {
      const std::vector<uint8_t> raw = in_.bytes();
      out_.insert(out_.end(), raw.begin(), raw.end());
      return;
    }
    const std::string m = in_.word();
    if (m == "wait") {
      put8(kOpWait), put8(in_.integer(0, 255, "a wait"));
    } else if (m == "hold") {
      // The same bytes as `wait 0`.
      put8(kOpWait), put8(0);
    } else if (m == "cell" || m == "cellf") {
      put8(kOpCell), cellRecord(m);
    } else if (m == "loop") {
      put8(kOpLoop), put8(in_.integer(0, 255, "a loop count"));
    } else if (m == "next") {
      put8(kOpLoopEnd);
    } else if (m == "end") {
      put8(kOpEnd);
    } else if (m == "sound") {
      put8(kOpSound), put16(half());
    } else if (m == "sound_rand") {
      put8(kOpSoundRand), put16(half()), put16(half()), put8(in_.integer(0, 255, "a chance"));
    } else if (m == "nop") {
      put8(kOpNop);
    } else if (m == "branch") {
      put8(kOpBranch), put8(variable()), put8(byte()), put16(animation(false));
    } else if (m == "pick") {
      put8(kOpPick), put8(variable());
      const int64_t n = in_.integer(0, 255, "a row count");
      put8(n);
      // Each row is a whole cell instruction, opcode and 7-byte record, so a row takes 8 bytes.
      for (int64_t r = 0; r < n; ++r) {
        const std::string row = in_.word();
        if (row != "cell" && row != "cellf") in_.fail("pick row " + std::to_string(r) + ": expected cell or cellf");
        put8(kOpCell), cellRecord(row);
      }
    } else if (m == "call") {
      const int64_t i = in_.integer(0, 255, "a call index");
      const int count = Anim_call_operand_bytes(static_cast<uint32_t>(i));
      if (count == kAnimOperandsUnknown)
        in_.fail("call " + std::to_string(i) + ": its operand count is not known (give the bytes raw)");
      // Taken before the opcode is appended, and kept as an index because growing out_ can move
      // its storage.
      const size_t at = out_.size();
      put8(kOpCall), put8(i);
      if (count == kAnimOperandsVariable) {
        // lo, hi (two bytes), n; with pieces the six unread bytes follow, and
        // the pieces are the instructions written after the call.
        for (int k = 0; k < 3; ++k) put8(byte());
        const int64_t n = byte();
        put8(n);
        if ((n & 0xFF) != 0) out_.insert(out_.end(), 6, 0);
      }
      for (int k = 0; k < count; ++k) put8(byte());
      // Runs only once the operands are in out_, since the check reads them back from there.
      if (Anim_call_takes_block(static_cast<uint32_t>(i))) blockCheck(at);
    } else if (m == "set8") {
      put8(kOpSet8), put8(variable()), put8(byte());
    } else if (m == "set16") {
      put8(kOpSet16), put8(variable()), put16(half());
    } else if (m == "set32") {
      put8(kOpSet32), put8(variable()), put32(in_.integer(-0x80000000LL, 0xFFFFFFFFLL, "a 32-bit value"));
    } else if (m == "dec") {
      put8(kOpDec), put8(variable());
    } else if (m == "switch") {
      put8(kOpSwitch), put8(variable());
      const int64_t n = in_.integer(0, 255, "a row count");
      put8(n);
      // A row is four bytes, the value to match and then the animation; only here may the
      // animation be `on`.
      for (int64_t r = 0; r < n; ++r) put16(half()), put16(animation(true));
      put16(0);  // the two bytes after the rows, never read
    } else if (m == "hitbox") {
      put8(kOpHitBox), put8(in_.integer(0, 255, "a hit-box set"));
    } else if (m == "goto") {
      put8(kOpGoto), put16(animation(false));
    } else {
      in_.fail("unknown mnemonic '" + m + "'");
    }
  }

  // The offsets of the block after the call at `at` must read as written.
  void blockCheck(size_t at) {
    // Skips the opcode and the call index. The pointer holds because nothing is appended to out_
    // during the loop.
    const uint8_t* block = out_.data() + at + 2;
    for (const uint32_t k : {kAnimBlockX, kAnimBlockY}) {
      const uint8_t high = block[k], low = block[k + 1];
      // Joins the bytes as a signed 16-bit value, so FF FE is -2, to compare with what
      // Anim_block_offset makes of the same pair.
      const int16_t written = static_cast<int16_t>(high << 8 | low);
      const int16_t read = Anim_block_offset(high, low);
      if (written == read) continue;
      char text[128];
      std::snprintf(text, sizeof text, "call %u's %s offset %02X %02X (%d) reads as %d", out_[at + 1],
                    k == kAnimBlockX ? "x" : "y", high, low, written, read);
      const AnimeBlockFault fault{static_cast<uint32_t>(at), text};
      // Without a fault list a mismatch goes to in_.fail; with one it is recorded, the bytes stay
      // as written and assembly carries on.
      if (!faults_) in_.fail("offset " + std::to_string(fault.offset) + ": " + fault.text);
      faults_->push_back(fault);
    }
  }

  RowReader& in_;
  // Not owned, and may be null.
  std::vector<AnimeBlockFault>* faults_;
  std::vector<uint8_t> out_;
};

}  // namespace

std::vector<uint8_t> assembleAnimeScript(RowReader& in, std::vector<AnimeBlockFault>* faults) {
  return Assembler(in, faults).run();
}

// Passes no fault list, so a block offset that reads differently fails through the reader.
std::vector<uint8_t> assembleAnimeScript(const std::string& text) {
  RowReader in = rowOf(text, "script");
  return Assembler(in, nullptr).run();
}

}  // namespace mkdisc
