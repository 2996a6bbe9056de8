// Full-screen movie play: loads the MPEG, movie and network modules, plays
// "<name>.pmf" from the disc to its end (or until cross or START), and tears
// everything down again. Three threads beside the caller decode and present
// the pictures, output the sound, and watch the buttons and control requests.
#pragma once
#include <cstdint>

#include "handheld/types.h"

// Always -1, after playing or failing.
int playVideo(const char* baseName);
int loadVideoModules();
int unloadVideoModules();
int loadMovieNetModules();
void unloadMovieNetModules();

constexpr int kMovieControlNone = 0;
constexpr int kMovieControlStop = 1;
constexpr int kMovieControlPause = 2;
constexpr int kMovieControlResume = 3;
// Posts a control request to the playing movie; a resume only follows a pause.
int setMovieControl(int request);

// Where the pictures are decoded to: video memory + 0x154000, 512 pixels a line.
constexpr uint32_t kMovieFrameOffset = 0x154000;
constexpr int kMovieFrameStride = 512;
// Pad buttons that stop the movie: cross and START.
constexpr uint32_t kMovieStopButtons = 0x4008;

// For tests: the ids of the movie modules and the dummy network module.
SceUID movieModuleId(int index);
SceUID movieDummyModuleId();
// Frames the display thread drew in the last play.
int movieFramesDrawn();
