// Discs the end-to-end runs write from the demo disc's own description and
// content with mkdisc, as the build writes the demo disc, with parts of its
// texts changed: map 1 redrawn, banks given other animations and damage
// boxes, other event tables.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "run_kz6.h"

namespace demo_variant {

// The text of the demo's source file (relative to its description).
std::string sourceText(const std::string& relative);

// The stage text with map 1's cells redrawn: cell(col, row, cols, rows) gives
// each cell's art character, rows from the top, 8 pixels a cell.
using CellArt = std::function<char(int col, int row, int cols, int rows)>;
std::string withMap1(const std::string& stageText, const CellArt& cell);

// The banks' text with the animations of some banks replaced (each bank its
// scripts in order) and their hit-box sets (rows of Hit_Def_Table); the other
// banks keep theirs.
std::string withBanks(const std::string& banksText, const std::map<int, std::vector<std::string>>& scripts,
                      const std::map<int, std::vector<int>>& hitSets = {});

// The text with its first `from` replaced by `to`; a text without it is an
// error.
std::string replaced(std::string text, const std::string& from, const std::string& to);

// The demo stage's text with the players entering standing (route kind 6)
// and the camera following them (the scroll script's lock gone).
std::string withStandingEntryAndFollow(std::string stageText);

// The stage text with the water's palettes set as the first area's scroll
// script starts: a stretch without them has no water.
std::string withWaterPalettes(std::string stageText);

// The stage text with stage 0's record replaced by one area's row ("0 3 0
// 0 1 0 2 \"label\" 0": close reveal script point event start music label
// area).
std::string withFirstStageArea(const std::string& stageText, const std::string& areaRow);

// Rows added at the top of table `name` of a text.
std::string withRowsFirst(const std::string& text, const std::string& name, const std::string& rows);

// The table `name` of a text with its body replaced by `rows`.
std::string withTableBody(const std::string& text, const std::string& name, const std::string& rows);

// The words of a trace line.
std::vector<std::string> fields(const std::string& line);
// The lines of a text that hold `part`.
std::vector<std::string> linesWith(const std::string& text, const std::string& part);
// The steps a vehicle's trace lines (`F V name step ...`) name, each once in
// order of first appearance.
std::vector<std::string> vehicleSteps(const std::string& trace, const std::string& name);
// A pad script: START and the choice confirmed, then (frame, buttons) rows,
// each held until the next.
std::string startedPad(const std::vector<std::pair<int, std::string>>& rows);

// A fresh folder for a disc's texts, removed when the test binary ends.
std::string scratchDir(const std::string& name);

// The demo disc written to a fresh folder (removed when the test binary
// ends) from its description with each (from, to) text of it replaced; a
// text the description lacks is an error.
std::string writeVariant(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes);
// The same from the demo disc's mission (its description and content): a
// file of the mission's is named by its path under the mission's source.
std::string writeMissionVariant(const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& changes);

// The arguments of a headless run of the disc's stage 0 for `frames` frames,
// its pad script dir/pad.txt and its memory stick dir/ms.
std::vector<std::string> stageRunArgs(const std::string& disc, const std::string& dir, int frames);

// A stage disc's own texts in place of the demo's: the stage, the banks, the
// program data's tables and event tables (file name, text).
struct StageTexts {
  std::string stage, banks, progdata;
  std::vector<std::pair<std::string, std::string>> events;
};
// The demo disc written (as writeVariant) with those texts, kept in a fresh
// folder of their own.
std::string writeStageDisc(const std::string& name, const StageTexts& texts);

// A traced run of the disc's stage 0 with the pad script, two side by side
// (the second only shows the first is repeatable: a difference fails the
// test): the first run, its player trace and its frame log. In `more`,
// "{run}" stands for the run's number, 1 or 2 (for files each run writes).
struct TracedRun {
  Kz6Run run;
  std::string trace, frames;
};
TracedRun tracedStageRun(const std::string& disc, const std::string& name, const std::string& pad, int frames,
                         const std::vector<std::string>& more = {});

// The PNG at path, a picture at all, matches tests/e2e's golden picture
// `golden`.
void expectShot(const std::string& path, const std::string& golden);

}  // namespace demo_variant
