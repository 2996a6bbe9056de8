// The hit definitions, the enemy kind classes and the motion scripts:
//
// Hit_Def_Table, a row: KEY SIDE FIXED MODE  X Y W H  [factors DEFAULT (TYPE
// FACTOR)...]  [boxes (X Y W H)...]. The factor table's end type 0xFFFF and
// the box list's marker box are added; "factors_at N" and "boxes_at N" name
// a blob offset directly (for tables the check must refuse).
//
// Enemy_Kind_Table, one row: a byte run of the 235 kind classes.
//
// Motion_Script_Table, a row: one script as records, each a mnemonic and
// its values: angle A, seg L, arc D T S, wait N, jump K (record K of this
// script), jumpword W (word W of the area), set32 I V, set16 I V, set8 I V
// (work word I), call R, sound N, end, and op V (one raw word). The area
// starts with the reserved stop word; the row holds the script's first word.
#include <string>
#include <vector>

#include "game/data/enemy_kind.h"
#include "game/data/hit_def.h"
#include "game/data/motion_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

bool isKeyword(const std::string& word) { return !word.empty() && word[0] >= 'a' && word[0] <= 'z'; }

void put16(std::vector<uint8_t>& bytes, uint16_t v) {
  bytes.push_back(static_cast<uint8_t>(v));
  bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void hitDefRow(RowReader& in, TableOut& out) {
  out.put16(in.u16());
  out.put16(in.u16());
  out.put8(in.u8());
  out.put8(in.u8());
  out.put16(0);
  for (int i = 0; i < 4; ++i) out.put16(static_cast<uint16_t>(in.s16()));
  uint32_t factors = kNoHitData, boxes = kNoHitData;
  while (!in.done()) {
    const std::string word = in.word();
    if (word == "factors_at") {
      factors = in.u32();
    } else if (word == "boxes_at") {
      boxes = in.u32();
    } else if (word == "factors") {
      std::vector<uint8_t> bytes;
      put16(bytes, in.u16());
      while (!in.done() && !isKeyword(in.peekWord())) {
        put16(bytes, in.u16());
        put16(bytes, in.u16());
      }
      put16(bytes, kFactorEnd);
      factors = out.blobAdd(bytes);
    } else if (word == "boxes") {
      std::vector<uint8_t> bytes;
      while (!in.done() && !isKeyword(in.peekWord()))
        for (int i = 0; i < 4; ++i) put16(bytes, static_cast<uint16_t>(in.s16()));
      for (int i = 0; i < 4; ++i) put16(bytes, static_cast<uint16_t>(kHitBoxEnd));
      boxes = out.blobAdd(bytes);
    } else {
      in.fail("expected factors, boxes, factors_at or boxes_at, not '" + word + "'");
    }
  }
  out.put32(factors);
  out.put32(boxes);
}

void enemyKindRow(RowReader& in, TableOut& out) {
  const std::vector<uint8_t> kinds = in.bytes();
  if (kinds.size() != kEnemyIds)
    in.fail(std::to_string(kinds.size()) + " kind classes, the table holds " + std::to_string(kEnemyIds));
  for (uint8_t k : kinds) out.put8(k);
}

struct Record {
  std::vector<uint32_t> words;
  int jumpTo = -1;  // a record of this script, patched once all are placed
};

void motionRow(RowReader& in, TableOut& out) {
  if (out.blobSize() == 0) out.blobAdd({0xFF, 0xFF, 0xFF, 0xFF});
  std::vector<Record> records;
  auto s32 = [&in] { return static_cast<uint32_t>(in.s32()); };
  while (!in.done()) {
    const std::string m = in.word();
    Record r;
    if (m == "angle") {
      r.words = {kMotionAngle, in.u32()};
    } else if (m == "seg") {
      r.words = {kMotionSegment, s32()};
    } else if (m == "arc") {
      const uint32_t d = s32(), t = in.u32(), s = s32();
      r.words = {kMotionArc, d, t, s};
    } else if (m == "wait") {
      r.words = {kMotionWait, in.u32()};
    } else if (m == "jump") {
      r.words = {kMotionJump, 0};
      r.jumpTo = static_cast<int>(in.u16());
    } else if (m == "jumpword") {
      r.words = {kMotionJump, in.u32()};
    } else if (m == "set32" || m == "set16" || m == "set8") {
      const uint32_t i = in.u32(), v = s32();
      const uint32_t op = m == "set32" ? kMotionSet32 : m == "set16" ? kMotionSet16 : kMotionSet8;
      r.words = op == kMotionSet32 ? std::vector<uint32_t>{op, i, v} : std::vector<uint32_t>{op, v, i};
    } else if (m == "call") {
      r.words = {kMotionCall, in.u32()};
    } else if (m == "sound") {
      r.words = {kMotionSound, in.u32()};
    } else if (m == "end") {
      r.words = {kMotionEnd};
    } else if (m == "op") {
      r.words = {s32()};
    } else {
      in.fail("unknown motion record '" + m + "'");
    }
    records.push_back(r);
  }
  const uint32_t start = out.blobSize() / 4;
  std::vector<uint32_t> at;
  uint32_t next = start;
  for (const Record& r : records) {
    at.push_back(next);
    next += static_cast<uint32_t>(r.words.size());
  }
  std::vector<uint8_t> bytes;
  for (const Record& r : records) {
    std::vector<uint32_t> words = r.words;
    if (r.jumpTo >= 0) {
      if (static_cast<size_t>(r.jumpTo) >= records.size())
        in.fail("jump " + std::to_string(r.jumpTo) + ": the script has " + std::to_string(records.size()) + " records");
      words[1] = at[r.jumpTo];
    }
    for (uint32_t w : words) {
      put16(bytes, static_cast<uint16_t>(w));
      put16(bytes, static_cast<uint16_t>(w >> 16));
    }
  }
  out.blobAdd(bytes);
  out.put32(start);
}

}  // namespace

extern const ProgTableWriter kHitDefWriter{&kHitDefTable, hitDefRow};
extern const ProgTableWriter kEnemyKindWriter{&kEnemyKindTable, enemyKindRow};
extern const ProgTableWriter kMotionScriptWriter{&kMotionScriptTable, motionRow};

}  // namespace mkdisc
