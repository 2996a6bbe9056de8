// The frame shell: the emulated vertical blank that stands in for the board's
// wait, and the end of frame that serves the pause menu, draws the overlays
// the profile asks for, flips, and puts the renderer back into the state the
// kit's drawing calls expect.
#pragma once
#include <cstdint>

// Incremented by every end of frame, also those of the game's waiting loops.
extern int32_t endFrameCount;
// The display's pictures so far, the shell's own included, numbered as the
// frame log numbers them.
int32_t displayFlipCount();

void sxaVSyncSetCallBackFunction(void (*routine)());
// Repeats the network step until both players' buttons are ready, then runs
// the game's vertical-blank routine.
void emulatedVBlank();
// 0.
int endFrame();

void repeatShortLoopSample();
void pushHighScore();
void drawBorders(int32_t displayMode);
void drawBrightnessOverlay();

// Player 1's 5-byte packed-decimal score (lowest two digits first) that the
// end of frame offers to the profile; the game points it at its work block.
// Null offers nothing.
void setPlayer1Score(const uint8_t* bcd5);
// The value offered for a score: its eight low digits, or 99,999,999 when a
// higher digit is set.
uint32_t highScoreOffer(const uint8_t* bcd5);

// Back to the program-start state (tests).
void resetFrameShell();
