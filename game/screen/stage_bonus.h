// The stage result: over the darkened stage, "RECAPTURED PRISONER" and a
// window per present player in which the prisoners the player rescued in the
// stage fly in one by one, each adding its name to a rolling list of seven
// and its points to the score; then the vehicle the player brought earns its
// bonus and a verdict blinks. A first or second button skips the flights.
// The stage flow waits for the report in its first message byte (1).
#pragma once
#include <cstdint>

#include "game/core/task.h"

constexpr int kBonusLines = 7;

struct STAGE_BONUS_WORK {
  uint8_t kind;  // the stage number; 4 takes the code-name list
  int16_t timer;
  uint8_t english;
  uint16_t players;  // bit 0 player 1, bit 1 player 2
};

// One line of the rolling list: the name's and the title's texts by list and
// index (game/data/prisoner_names.h).
struct BONUS_LINE {
  uint8_t nameList, name, titleList, title;
};

struct BONUS_WINDOW_WORK {
  uint8_t kind;
  uint8_t total[5];  // BCD, lowest two digits first
  uint32_t last;     // BCD
  int16_t timer;
  uint16_t player;
  uint16_t remaining;
  uint16_t specials;
  uint16_t hadPrisoners;
  uint16_t firstLine, lines;
  int8_t specialKind;  // -1 none
  int16_t nameIndex;
  uint8_t tallied;  // BCD
  uint8_t vehicle;
  uint8_t verdict;
  uint8_t specialMask;
  uint8_t english;
  uint8_t widths[kBonusLines];
  BONUS_LINE line[kBonusLines];
};

// Verdict bits.
enum : uint8_t {
  kVerdictOwnVehicle = 0x04,
  kVerdictVehicleWait = 0x08,
  kVerdictGreat = 0x10,
  kVerdictDraw = 0x20,
  kVerdictNone = 0x40,
  kVerdictShown = 0x80,
};

void STAGE_BONUS_TASK(TASK* task);
void BONUS_WINDOW_TASK(TASK* task);
void HORYO_FLY_TASK(TASK* task);
void MINI_TANK_TASK(TASK* task);

// The bonus of a vehicle kind (BCD), 0 for none.
uint32_t Vehicle_bonus(uint8_t kind);
// The small picture of the vehicle a player brought: its palette and its
// animation of bank 21 (0 none).
struct VEHICLE_PICTURE {
  uint16_t palette;
  uint16_t animation;
};
VEHICLE_PICTURE Vehicle_picture(uint8_t kind);
// Rows 35-40 of the animation-call table: the special prisoners' pictures
// take their palettes.
void Bonus_anim_calls_register();
// The cells a name takes: its characters less the escape 64 with its byte
// and the marks 0xDE and 0xDF.
uint8_t Bonus_name_width(const char* text);
