// The players' HUD artwork on the text layer: the cells it is drawn at, its
// attribute, the tall digits of the mission time and the sign shown above 99
// seconds, the icons, the vehicle bar's tiles, the gauge's place and colours,
// the faces of the character choice, and the entry controllers' captions.
#pragma once
#include <cstdint>

// Cells (text-layer indexes, column * 32 + row).
constexpr uint16_t kHudTimeTens = 578, kHudTimeUnits = 642;
// The 4 x 2 tile block of the time above 99 seconds (first tile, a row of 16).
constexpr uint16_t kHudTimeSignTile = 0x0E08;
constexpr uint16_t kHudAttribute = 0;
// The lives' unlimited sign and the ammunition's.
constexpr char kHudUnlimited[] = "**";
constexpr char kHudUnlimitedAmmo[] = "***";

// Where each side's values sit, by player (column * 32 + row). Player 1's
// label is cell 66 and its panel, which the gauge fills, cell 322; player 2
// mirrors them (panel 706, label 962). Every piece stays clear of the gauge's
// pixels and of the mission time (columns 18-21, rows 2-3).
struct HUD_LAYOUT {
  uint16_t lives, score, multiplier, ammo, bombIcon, bombs, slots[2], bar, medal, prisoners;
  // The side's rectangle, cleared before a full draw: first cell, columns, rows.
  uint16_t area;
  uint8_t areaColumns, areaRows;
};
constexpr uint16_t Hud_cell(int column, int row) { return static_cast<uint16_t>(column * 32 + row); }
constexpr HUD_LAYOUT kHudLayout[2] = {
    {Hud_cell(6, 2),
     Hud_cell(1, 3),
     Hud_cell(15, 2),
     Hud_cell(10, 4),
     Hud_cell(14, 4),
     Hud_cell(15, 4),
     {Hud_cell(2, 4), Hud_cell(5, 4)},
     Hud_cell(2, 5),
     Hud_cell(10, 5),
     Hud_cell(11, 5),
     Hud_cell(1, 2),
     17,
     4},
    {Hud_cell(34, 2),
     Hud_cell(30, 3),
     Hud_cell(22, 2),
     Hud_cell(22, 4),
     Hud_cell(26, 4),
     Hud_cell(27, 4),
     {Hud_cell(30, 4), Hud_cell(33, 4)},
     Hud_cell(30, 5),
     Hud_cell(22, 5),
     Hud_cell(23, 5),
     Hud_cell(22, 2),
     18,
     4},
};

// Text-layer tiles: (palette << 12) | (bank << 8) | tile.
// A weapon's icon is two cells: kHudWeaponIcon + 2 * weapon and the next one;
// the current slot's in the highlight palette.
constexpr uint16_t kHudWeaponIcon = 0x0C00;
constexpr uint16_t kHudHighlight = 0x1000;
// The grenade icon for bomb kinds 0-3 and the one for the vehicles' own bombs.
constexpr uint16_t kHudBombIcon = 0x0E30, kHudVehicleBombIcon = 0x0E31;
// The vehicle bar: a cell holds 2048 of its 0x3000 as nine levels (eighths),
// plain or in the warning tiles.
constexpr uint16_t kHudBarTile = 0x0E40, kHudBarWarnTile = 0x0E50;
constexpr int kHudBarCells = 6;
constexpr int32_t kHudBarFull = 0x3000, kHudBarCell = 2048, kHudBarStep = 512, kHudBarWarnAt = 6143;
// The rescued prisoners' medal, beside their count (at most 99 shown).
constexpr uint16_t kHudMedalTile = 0x0E38;
constexpr int kHudPrisonersShown = 99;
// Attribute of the continue's tall seconds (the tall characters' mode).
constexpr uint16_t kHudTallAttribute = 'a';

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
// The multiplier beside the gauge: "x" and its digits.
constexpr char kHudTimes[] = "x";

// The faces of the choice (SELECT_SPRITE_TASK, bank 0): a character's six
// frames from kSelectFaceCell + 6 * character, y 208, x 48 (player 2 192)
// plus 16 per position; palettes for a free, the chosen and a taken face.
constexpr uint16_t kSelectFaceCell = 0;
constexpr int kSelectFaceFrames = 6;
constexpr int32_t kSelectFaceY = 208, kSelectFaceX[2] = {48, 192}, kSelectFaceStep = 16;
constexpr uint16_t kSelectFacePalette[3] = {5376, 5377, 5378};
constexpr uint16_t kSelectPhaseStep = 42, kSelectPhaseWrap = 1536;

constexpr const char* kCaptionPleaseWait = "PLEASE WAIT";
constexpr const char* kCaptionPressStart = "PRESS START";
constexpr const char* kCaptionContinue = "CONTINUE?";
constexpr const char* kCaptionReady = "ARE YOU READY?";
constexpr const char* kCaptionGameOver = "GAME OVER";
constexpr const char* kCaptionCoinError = "COIN ERROR";
constexpr const char* kCaptionEmpty = "              ";
constexpr const char* kHudLabels[2] = {"1UP=", "2UP="};
