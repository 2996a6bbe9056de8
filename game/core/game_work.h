// Game_Work, the game work block the runtime core shares: the animation
// scripts' variables, the random table, the frame stamp, the two scores, and
// the settings-derived bytes every world reset copies in. Later parts of the
// core add their fields (stage progress, background area) here.
#pragma once
#include <cstdint>

constexpr int kAnimeVars = 16;
constexpr int kRandEntries = 55;
constexpr int kScoreBytes = 5;

struct GAME_WORK {
  // The scripts' shared variables, addressed by a byte index (0-12 in use).
  int32_t animeVars[kAnimeVars];
  uint16_t randSeed;
  uint8_t randIndex;  // the current table entry
  uint16_t randTable[kRandEntries];
  uint8_t frameStamp;  // 1 and 2 in turn, once per frame
  // Player 1's and player 2's nine-digit BCD scores, lowest two digits first.
  uint8_t score[2][kScoreBytes];
  uint8_t systemByte;
  uint8_t cabinet;   // 255 shared-credit cabinet, else 0
  uint8_t language;  // 0, or 3 on a Japanese system
  uint16_t area;     // the current background area (the stage flow sets it)
  // The camera's progress along the scroll route, 16.16; its integer part is
  // the stage progress the spawn script, the route points and the scroll
  // script wait on. It never falls during a stage.
  int32_t stageProgress;
  // The continues each side took this game (low four bits, at most 9).
  uint8_t continueDigit[2];
};
extern GAME_WORK Game_Work;
