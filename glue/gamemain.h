// The port layer's game shell, as far as it stands: the game main and the
// engine frame time.
#pragma once
#include <cstdint>

void gameMain(int argCount, char** argCopies);

// The frame time of the last end of frame: about 1/65,536 s units, and seconds.
extern int32_t gFrameTimeTicks;
extern float gFrameTime;
void updateFrameTime();
void resetFrameTime();
