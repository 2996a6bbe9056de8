// The players' HUD artwork on the text layer: the cells it is drawn at, its
// attribute, the tall digits of the mission time and the sign shown above 99
// seconds, and the captions of the entry controllers.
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

constexpr const char* kCaptionPleaseWait = "PLEASE WAIT";
constexpr const char* kCaptionPressStart = "PRESS START";
constexpr const char* kCaptionContinue = "CONTINUE?";
constexpr const char* kCaptionReady = "ARE YOU READY?";
constexpr const char* kCaptionGameOver = "GAME OVER";
constexpr const char* kCaptionCoinError = "COIN ERROR";
constexpr const char* kCaptionEmpty = "              ";
constexpr const char* kHudLabels[2] = {"1UP=", "2UP="};
