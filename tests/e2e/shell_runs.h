// What the end-to-end runs of the game shell share: pad scripts, copies of
// the demo disc to spoil, runs of two programs at once, and the sound they
// write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run_kz6.h"

// A pad script that presses `button` for four flips at each of the flips.
std::string padScript(const std::string& dir, const std::string& name,
                      const std::vector<std::pair<int, std::string>>& presses);
// The profile the program hands back when it starts without one (a run that
// backs out of the mode menu).
std::string defaultProfileText(const std::string& dir);
// The text with the value line after key line `key` replaced.
std::string withProfileValue(const std::string& text, const std::string& key, const std::string& value);
// A fresh copy of the demo disc.
std::string copyDemoDisc(const std::string& name);
// Runs two programs side by side; each is killed after `seconds`.
std::pair<Kz6Run, Kz6Run> runKz6Pair(const std::vector<std::string>& first, const std::vector<std::string>& second,
                                     int seconds);
// A --wav file as mono samples (-1 to 1): the mixer writes 16-bit stereo at
// 44,100 Hz behind a 44-byte header.
std::vector<double> wavMono(const std::string& path);
// A --screenshot file's pixels (0BGR, 480 x 272), empty when it cannot be read.
std::vector<uint32_t> screenshotPixels(const std::string& path);
// The power of one frequency over samples from .. to of x (Goertzel).
double powerAt(const std::vector<double>& x, double frequency, size_t from = 0, size_t to = SIZE_MAX);
// Whether a program is on the PATH.
bool onPath(const char* program);
// The pixels of an XWD dump of a 24- or 32-bit screen, as 0x00RRGGBB in any
// channel order (the statistic needs no order), or empty.
std::vector<uint32_t> readXwd(const std::string& path);
