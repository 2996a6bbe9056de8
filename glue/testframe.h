// The placeholder game main's picture: until the game shell stands, every flip
// draws a fixed test frame of 2D primitives and text through CMini3D, so the
// whole road from the renderer front end to the screen runs.
#pragma once

// Brings CMini3D and its back end up, then draws, ends and flips test frames
// for ever (the --frames limit ends the program).
[[noreturn]] void runTestFrames();
// One test frame between beginScene and endScene; `frame` shows on it.
void drawTestFrame(int frame);
