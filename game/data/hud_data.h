// The players' HUD artwork on the text layer: the cells it is drawn at, its
// attribute, the tall digits of the mission time and the sign shown above 99
// seconds, the icons, the vehicle bar's tiles, the gauge's place and colours,
// the faces of the character choice, and the entry controllers' captions.
#pragma once
#include <cstdint>

// Cells (text-layer indexes, column * 32 + row; row r shows at y 8 (r - 1)).
// The layer draws the font's tiles 0x300-0x3FF and the art of 0x400-0x4FF
// (whose rows 8-13 hold the tall characters, 0x4DC the black cell).
constexpr uint16_t kHudTimeTens = 578, kHudTimeUnits = 642;
// The 4 x 2 tile block of the time above 99 seconds (first tile, a row of 16).
constexpr uint16_t kHudTimeSignTile = 0x0460;
// Plain characters of the text font's bank 3, as the credit captions.
constexpr uint16_t kHudAttribute = 3;
// The lives' unlimited sign and the ammunition's.
constexpr char kHudUnlimited[] = "**";
constexpr char kHudUnlimitedAmmo[] = "***";

// Where each side's values sit, by player (column * 32 + row). Player 1's
// label is cell 66 and its panel cell 322, above the gauge (rows 3-4, columns
// 10-14); player 2 mirrors them (panel 706, label 962, the gauge on columns
// 25-30). Every piece stays clear of the gauge's pixels and of the mission
// time (columns 18-21, rows 2-3).
struct HUD_LAYOUT {
  uint16_t lives, score, multiplier, ammo, bombIcon, bombs, slots[2], bar, medal, prisoners;
  // The side's rectangle, cleared before a full draw: first cell, columns, rows.
  uint16_t area;
  uint8_t areaColumns, areaRows;
};
constexpr uint16_t Hud_cell(int column, int row) { return static_cast<uint16_t>(column * 32 + row); }
constexpr HUD_LAYOUT kHudLayout[2] = {
    // lives, score, multiplier, ammo, bomb icon, bombs, slots, bar, medal, prisoners, area
    {.lives = Hud_cell(6, 2),
     .score = Hud_cell(1, 3),
     .multiplier = Hud_cell(15, 3),
     .ammo = Hud_cell(10, 5),
     .bombIcon = Hud_cell(14, 5),
     .bombs = Hud_cell(15, 5),
     .slots = {Hud_cell(2, 4), Hud_cell(5, 4)},
     .bar = Hud_cell(2, 5),
     .medal = Hud_cell(2, 6),
     .prisoners = Hud_cell(3, 6),
     .area = Hud_cell(1, 2),
     .areaColumns = 17,
     .areaRows = 5},
    {.lives = Hud_cell(34, 2),
     .score = Hud_cell(31, 3),
     .multiplier = Hud_cell(22, 3),
     .ammo = Hud_cell(22, 5),
     .bombIcon = Hud_cell(26, 5),
     .bombs = Hud_cell(27, 5),
     .slots = {Hud_cell(31, 4), Hud_cell(34, 4)},
     .bar = Hud_cell(31, 5),
     .medal = Hud_cell(22, 6),
     .prisoners = Hud_cell(23, 6),
     .area = Hud_cell(22, 2),
     .areaColumns = 18,
     .areaRows = 5},
};

// Text-layer tiles: (palette << 12) | (bank << 8) | tile.
// A weapon's icon is two cells: kHudWeaponIcon + 2 * weapon and the next one;
// the current slot's in the highlight palette.
constexpr uint16_t kHudWeaponIcon = 0x0400;
constexpr uint16_t kHudHighlight = 0x1000;
// The grenade icon for bomb kinds 0-3 and the one for the vehicles' own bombs.
constexpr uint16_t kHudBombIcon = 0x0430, kHudVehicleBombIcon = 0x0431;
// The vehicle bar: a cell holds 2048 of its 0x3000 as nine levels (eighths),
// plain or in the warning tiles.
constexpr uint16_t kHudBarTile = 0x0440, kHudBarWarnTile = 0x0450;
constexpr int kHudBarCells = 6;
constexpr int32_t kHudBarFull = 0x3000, kHudBarCell = 2048, kHudBarStep = 512, kHudBarWarnAt = 6143;
// The rescued prisoners' medal, beside their count (at most 99 shown).
constexpr uint16_t kHudMedalTile = 0x0438;
constexpr int kHudPrisonersShown = 99;
// Attribute of the continue's tall seconds (the three-row characters).
constexpr uint16_t kHudTallAttribute = '1';
constexpr int kHudTallRows = 3;

// The gauge: four segments of 4096, 8 x 16 pixels, at x 80 + 10 * i (player
// 2 124 further right), y 16 from the top; each filled from the left, its
// colour running along the gradient from stop i to stop i + 1 (0xAABBGGRR).
constexpr int kHudGaugeSegments = 4;
constexpr int32_t kHudGaugeSegment = 4096;
constexpr int32_t kHudGaugeX = 80, kHudGaugeStep = 10, kHudGaugeSide = 124, kHudGaugeY = 16;
constexpr int32_t kHudGaugeW = 8, kHudGaugeH = 16;
constexpr uint32_t kHudGaugeColors[kHudGaugeSegments + 1] = {0xFF20C040, 0xFF20E0C0, 0xFF20C0F0, 0xFF2080FF,
                                                             0xFF2020FF};
constexpr char kHudMax[] = "MAX";
// The multiplier beside the gauge: "X" and its digits.
constexpr char kHudTimes[] = "X";

// The faces of the choice (SELECT_SPRITE_TASK, bank 0): character c's face
// is cell c, its blink cell 6 + c; the phase's six frames (phase / 256) show
// the blink in the last. At y 208, x 48 (player 2 192) plus 16 per position;
// palettes (constant ramps) for a free, the chosen and a taken face.
constexpr uint16_t kSelectFaceCell = 0;
constexpr uint16_t kSelectFaceFrameCells[6] = {0, 0, 0, 0, 0, 6};
constexpr int32_t kSelectFaceY = 208, kSelectFaceX[2] = {48, 192}, kSelectFaceStep = 16;
constexpr uint16_t kSelectFacePalette[3] = {0, 1, 2};
constexpr uint16_t kSelectPhaseStep = 42, kSelectPhaseWrap = 1536;

constexpr const char* kCaptionPleaseWait = "PLEASE WAIT";
constexpr const char* kCaptionPressStart = "PRESS START";
constexpr const char* kCaptionContinue = "CONTINUE?";
constexpr const char* kCaptionReady = "ARE YOU READY?";
constexpr const char* kCaptionGameOver = "GAME OVER";
constexpr const char* kCaptionCoinError = "COIN ERROR";
constexpr const char* kCaptionEmpty = "              ";
constexpr const char* kHudLabels[2] = {"1UP=", "2UP="};
