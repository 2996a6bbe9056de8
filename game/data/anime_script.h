// The animation-script format: a byte stream, operands wider than a byte
// big-endian. Every animation of every bank lives in one script blob (the
// Anime_Script_Table of the program data); offset 0 of the blob is reserved,
// so a script offset of 0 is no animation.
//
// | op | bytes      | operands                                   | effect                                  |
// |----|------------|--------------------------------------------|-----------------------------------------|
// | 0  | 2          | d                                          | end of frame: wait d units (0 = hold)   |
// | 1  | 8          | cell record (7 bytes, below)               | draw a cell                             |
// | 2  | 2          | n                                          | loop start, n passes (0 = endless)      |
// | 3  | 1          |                                            | loop end                                |
// | 4  | 1          |                                            | end of the animation                    |
// | 5  | 3          | s16                                        | sound request                           |
// | 6  | 6          | a16 b16 n                                  | a with chance 1 in n, else b            |
// | 7  | 1          |                                            | nothing                                 |
// | 8  | 5          | v sense m16                                | jump to animation m on variable v       |
// | 9  | 3 + 8n     | v n, n rows of an op-1 instruction         | draw row (variable v) when below n      |
// | 10 | 2 + count  | i, the call's operands                     | call row i of the animation-call table  |
// | 11 | 3          | v value8                                   | variable v = value                      |
// | 12 | 4          | v value16                                  |                                         |
// | 13 | 6          | v value32                                  |                                         |
// | 14 | 2          | v                                          | variable v - 1                          |
// | 15 | 5 + 4n     | v n, n rows {value16, m16}, 2 bytes        | switch on variable v                    |
// | 16 | 2          | k                                          | hit-box set k of the bank's list        |
// | 17-19 | 1       |                                            | nothing                                 |
// | 20 | 3          | m16                                        | go to animation m                       |
// | 21+ | 1         |                                            | skipped                                 |
//
// Cell record: palette selector (0-3 a held slot, 4 the current slot), cell
// (16-bit, 0xFFFF none), x and y (signed 16-bit, pixels times 2, y upward;
// bit 0 mirrors the cell on that axis).
#pragma once
#include <cstdint>
#include <string>

enum AnimeOp : uint8_t {
  kOpWait = 0,
  kOpCell = 1,
  kOpLoop = 2,
  kOpLoopEnd = 3,
  kOpEnd = 4,
  kOpSound = 5,
  kOpSoundRand = 6,
  kOpNop = 7,
  kOpBranch = 8,
  kOpPick = 9,
  kOpCall = 10,
  kOpSet8 = 11,
  kOpSet16 = 12,
  kOpSet32 = 13,
  kOpDec = 14,
  kOpSwitch = 15,
  kOpHitBox = 16,
  kOpGoto = 20,
};

constexpr int kAnimeCellRecord = 7;
constexpr int kAnimeVariables = 16;
constexpr uint16_t kAnimeNoCell = 0xFFFF;
constexpr uint16_t kAnimeGoOn = 0xFFFF;  // a switch row's "go on"
// A frame of d units adds d * 256 to a 16-bit timer: 127 is the longest that
// cannot wrap it.
constexpr int kAnimeLongestWait = 127;

inline uint16_t Be_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t Be_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// What a bank allows its scripts to name.
struct AnimeScriptLimits {
  uint32_t animations;  // animation numbers below this
  uint32_t hitSets;     // hit-box indexes below this
};

// Walks the animation that starts at `start` in the blob, instruction by
// instruction, until it can go no further in a straight line (an end, a hold,
// a go-to, the end of an endless loop). False with the fault and the offset
// at which it lies when an instruction is cut off by the end of the blob or
// names something out of its range: an animation, a call row without a known
// operand count, a hit-box set, a variable, a palette selector, opcode 6's
// chance 0, a wait that would wrap the timer. A call that goes on in one of
// its script pieces (row 41, game/data/anim_calls.h) has each piece walked as
// well; a piece count of 0x80 or more, or pieces past the blob, are refused.
bool Anime_script_check(const uint8_t* blob, uint32_t blobSize, uint32_t start, const AnimeScriptLimits& limits,
                        std::string& fault, uint32_t& faultAt);
