// What the end-to-end runs of the game shell share: pad scripts, copies of
// the demo disc to spoil, and runs of two programs at once.
#pragma once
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
