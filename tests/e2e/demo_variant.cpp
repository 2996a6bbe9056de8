// Writing discs from the demo disc's description with parts of its texts changed.
#include "demo_variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "handheld/display/png.h"
#include "run_kz6.h"
#include "shell_runs.h"
#include "tests/support/golden.h"
#include "tests/support/notblank.h"
#include "tools/mkdisc/lib/discspec.h"

namespace demo_variant {

namespace {

namespace fs = std::filesystem;

// Static object: its destructor runs when the test binary exits normally, so discs stay usable by
// later tests. The error_code overload keeps a failed removal from throwing out of the destructor.
struct Cleanup {
  std::vector<std::string> paths;
  ~Cleanup() {
    std::error_code ignored;
    for (const std::string& p : paths) fs::remove_all(p, ignored);
  }
} gCleanup;

// The body of table `name`: from after its heading line to the next heading.
std::pair<size_t, size_t> tableSpan(const std::string& text, const std::string& name) {
  // The newlines around the heading pin it to a whole line. In "[A]\n1\n[B]\n" table A starts at 0
  // and gives the span {4, 6}: the body "1\n", with 6 the index of the next bracket.
  const std::string heading = "[" + name + "]\n";
  size_t at = text.rfind(heading, 0) == 0 ? 0 : text.find("\n" + heading);
  if (at == std::string::npos) throw std::runtime_error("no table " + name);
  const size_t body = text.find('\n', at + 1) + 1;
  // The search starts on the heading's own newline, so an empty table followed directly by another
  // heading gives an empty span instead of swallowing that next table.
  const size_t next = text.find("\n[", body - 1);
  return {body, next == std::string::npos ? text.size() : next + 1};
}

// The rows of a table body that are not comments or blank.
std::vector<std::string> rowsOf(const std::string& body) {
  // Positions in this list serve as row numbers in withBanks, so comments must not count. A row
  // continued over several lines would come back as several entries.
  std::vector<std::string> rows;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') rows.push_back(line);
  return rows;
}

}  // namespace

std::string sourceText(const std::string& relative) { return readFile(std::string(KZ6_BASE_SOURCE) + "/" + relative); }

std::string withMap1(const std::string& stageText, const CellArt& cell) {
  const auto [body, next] = tableSpan(stageText, "Collision_Map_Table");
  // Map 1's row ends at the first line that continues nothing.
  size_t end = body;
  while ((end = stageText.find('\n', end)) != std::string::npos && stageText[end - 1] == '\\') ++end;
  int width = 0, height = 0;
  // The size is read from the start of the table body and written back unchanged, so the new art
  // has to fill exactly the map's old size.
  if (std::sscanf(stageText.c_str() + body, "%d %d", &width, &height) != 2)
    throw std::runtime_error("map 1 has no size");
  std::string map = std::to_string(width) + " " + std::to_string(height) + " \\\n";
  // The size counts blocks two cells wide and high: a width of 20 gives 40 columns, or 320 pixels
  // at 8 pixels a cell.
  const int cols = 2 * width, rows = 2 * height;
  for (int r = 0; r < rows; ++r) {
    std::string row;
    for (int c = 0; c < cols; ++c) {
      // The art row stands in a quoted string, where a backslash is written as two. A row with
      // down slopes is therefore longer in the text than its number of cells.
      const char art = cell(c, r, cols, rows);
      row += art == '\\' ? std::string("\\\\") : std::string(1, art);
    }
    // A trailing backslash continues the record, so the last art row goes without one; otherwise
    // the next map's row would be joined to this one.
    map += "  \"" + row + "\"" + (r + 1 < rows ? " \\\n" : "\n");
  }
  // The old row's final newline is skipped because the new map already ends with its own.
  return stageText.substr(0, body) + map + stageText.substr(end + 1);
}

std::string withWaterPalettes(std::string stage) {
  const std::string scroll = "[Scroll_Script_Table]\n";
  const size_t script = stage.find(scroll);
  if (script == std::string::npos) throw std::runtime_error("the demo stage has no scroll script");
  // This finds the end of the first script's opening line. The inserted line goes right after it
  // and carries its own backslash, so the rest of the script still belongs to the same record.
  const size_t first = stage.find('\n', script + scroll.size());
  stage.insert(first + 1, "  17 528 524 \\\n");
  return stage;
}

std::string withBanks(const std::string& banksText, const std::map<int, std::vector<std::string>>& scripts,
                      const std::map<int, std::vector<int>>& hitSets) {
  // The three tables are rebuilt together because a bank's row holds a start and a count into each
  // of the other two. Changing one bank's number of scripts moves the starts of the banks after
  // it.
  const auto anims = tableSpan(banksText, "Anime_Script_Table");
  const auto hits = tableSpan(banksText, "Hit_Box_List");
  const auto banks = tableSpan(banksText, "Obj_Bank_Data");
  const std::vector<std::string> animRows = rowsOf(banksText.substr(anims.first, anims.second - anims.first));
  const std::vector<std::string> hitRows = rowsOf(banksText.substr(hits.first, hits.second - hits.first));
  const std::vector<std::string> bankRows = rowsOf(banksText.substr(banks.first, banks.second - banks.first));
  std::string animText, hitText, bankText;
  size_t first = 0, hitFirst = 0;
  for (size_t b = 0; b < bankRows.size(); ++b) {
    size_t from = 0, count = 0, hitFrom = 0, hitCount = 0;
    // The four numbers are first script, script count, first hit-box row and hit-box count. Both
    // ranges must lie inside their tables, as the copies below do not check them.
    std::istringstream(bankRows[b]) >> from >> count >> hitFrom >> hitCount;
    std::vector<std::string> own(animRows.begin() + static_cast<long>(from),
                                 animRows.begin() + static_cast<long>(from + count));
    std::vector<std::string> boxes(hitRows.begin() + static_cast<long>(hitFrom),
                                   hitRows.begin() + static_cast<long>(hitFrom + hitCount));
    // A bank listed in the map takes its new scripts even if the list is empty, while an unlisted
    // bank keeps its own. A bank number beyond the table's rows is never looked up and has no
    // effect.
    if (const auto s = scripts.find(static_cast<int>(b)); s != scripts.end()) own = s->second;
    if (const auto h = hitSets.find(static_cast<int>(b)); h != hitSets.end()) {
      boxes.clear();
      for (int row : h->second) boxes.push_back(std::to_string(row));
    }
    // The label starts with '#', so rowsOf skips it and the script numbering stays right if the
    // result is passed through here again.
    animText += "# bank " + std::to_string(b) + "\n";
    for (const std::string& a : own) animText += a + "\n";
    for (const std::string& h : boxes) hitText += h + "\n";
    // The starts are running totals. If bank 0 has 3 scripts and 2 boxes and bank 1 has 4 and 1,
    // the rows are "0 3 0 2" and "3 4 2 1". Banks that shared rows before now have separate
    // copies.
    bankText += std::to_string(first) + " " + std::to_string(own.size()) + " " + std::to_string(hitFirst) + " " +
                std::to_string(boxes.size()) + "\n";
    first += own.size();
    hitFirst += boxes.size();
  }
  // The last two headings are written out here, so the tables must stand in this order in the
  // source text. Text before the first body and after the last one is kept.
  return banksText.substr(0, anims.first) + animText + "[Hit_Box_List]\n" + hitText + "[Obj_Bank_Data]\n" + bankText +
         banksText.substr(banks.second);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // Throwing here makes a test fail at once when the demo's texts have changed, rather than run on
  // an unaltered stage.
  if (at == std::string::npos) throw std::runtime_error("the demo texts have no \"" + from + "\"");
  return text.replace(at, from.size(), to);
}

std::string withStandingEntryAndFollow(std::string t) {
  // The newlines at both ends tie the match to a whole row, so the same numbers inside a longer
  // row are left alone.
  t = replaced(t, "\n72 256 3 16 0 2\n", "\n72 256 3 16 0 6\n");
  t = replaced(t, "\n0xFFFF 0 0  96 256 3 8 0 11\n", "\n0xFFFF 0 0  96 256 3 8 0 6\n");
  // The removed piece takes its backslash and newline with it, so the lines before and after still
  // join into one script.
  return replaced(t, "  11 4200 0 2 0 512 \\\n", "");
}

std::string withFirstStageArea(const std::string& t, const std::string& areaRow) {
  const std::string heading = "[Stage_Table]\n";
  const size_t at = t.find(heading);
  if (at == std::string::npos) throw std::runtime_error("the demo stage has no stage table");
  // The search begins after the heading's newline, so stage 0's own opening line cannot match and
  // the first hit is the next stage. The kept tail starts with that newline, which ends the new
  // record.
  const size_t first = at + heading.size(), second = t.find("\n0 \\\n", first);
  if (second == std::string::npos) throw std::runtime_error("the demo stage table has one stage");
  return t.substr(0, first) + "0  " + areaRow + t.substr(second);
}

std::string withRowsFirst(const std::string& text, const std::string& name, const std::string& rows) {
  const size_t body = tableSpan(text, name).first;
  // The added rows must end with a newline or the last one runs into the old first row. Existing
  // rows move down, so numbers that refer to them shift by the count added.
  return text.substr(0, body) + rows + text.substr(body);
}

std::string withTableBody(const std::string& text, const std::string& name, const std::string& rows) {
  const auto [body, next] = tableSpan(text, name);
  // Unless the rows are empty they must end with a newline: the next heading has to start a line
  // for tableSpan to find it.
  return text.substr(0, body) + rows + text.substr(next);
}

std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> f;
  for (std::string w; in >> w;) f.push_back(w);
  return f;
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

std::vector<std::string> vehicleSteps(const std::string& trace, const std::string& name) {
  std::vector<std::string> steps;
  // The spaces around the name keep a vehicle whose name merely begins with this one from
  // matching.
  for (const std::string& line : linesWith(trace, " V " + name + " ")) {
    const std::vector<std::string> f = fields(line);
    // The step is the fourth word. A vehicle going through steps A, B, A gives A, B, since a step
    // already listed is passed over.
    if (f.size() > 3 && std::find(steps.begin(), steps.end(), f[3]) == steps.end()) steps.push_back(f[3]);
  }
  return steps;
}

std::string startedPad(const std::vector<std::pair<int, std::string>>& rows) {
  // The opening presses take up frames 60 to 96. The caller's rows are appended as given, without
  // sorting, so their frames should rise and come after 96.
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (const auto& [f, b] : rows) pad += std::to_string(f) + " " + b + "\n";
  return pad;
}

std::string scratchDir(const std::string& name) {
  gCleanup.paths.push_back(makeTempDir(name));
  return gCleanup.paths.back();
}

namespace {

// The disc `disc` copied and rewritten from the description of `source`
// with the changes.
std::string variantOf(const std::string& disc, const std::string& source, const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& changes) {
  const std::string d = makeTempDir(name);
  // The whole disc is copied first and the volume is then written over the copy, which leaves the
  // source disc untouched for other tests.
  fs::copy(disc, d, fs::copy_options::recursive);
  gCleanup.paths.push_back(d);
  std::string description = readFile(source + "/demodisc.txt");
  for (const auto& [from, to] : changes) {
    // Changes apply in order to the text as already changed, so a later one can match words that
    // an earlier one put in.
    const size_t at = description.find(from);
    if (at == std::string::npos) throw std::runtime_error("the demo description has no \"" + from + "\"");
    description.replace(at, from.size(), to);
  }
  mkdisc::Disc volume;
  mkdisc::readDiscSpec(description, name + ".txt", source, volume);
  volume.write(d);
  return d;
}

}  // namespace

std::string writeVariant(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes) {
  return variantOf(KZ6_BASE_DISC, KZ6_BASE_SOURCE, name, changes);
}

std::string writeMissionVariant(const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& changes) {
  return variantOf(KZ6_DEMO_DISC, KZ6_DEMO_SOURCE, name, changes);
}

std::vector<std::string> stageRunArgs(const std::string& disc, const std::string& dir, int frames) {
  // This builds the arguments alone; the caller has to write dir/pad.txt before the run starts.
  return {"--headless",          "--disc", disc,      "--ms",           dir + "/ms",
          "--test-stage",        "0",      "--input", dir + "/pad.txt", "--frames",
          std::to_string(frames)};
}

std::string writeStageDisc(const std::string& name, const StageTexts& texts) {
  const std::string d = scratchDir(name + "-text");
  // These streams are temporaries that close at the end of their statements, so the files are
  // complete before writeVariant reads them.
  std::ofstream(d + "/stage.txt") << texts.stage;
  std::ofstream(d + "/banks.txt") << texts.banks;
  std::ofstream(d + "/progdata.txt") << texts.progdata;
  std::vector<std::pair<std::string, std::string>> changes = {{"< progdata.txt ", "< " + d + "/progdata.txt "},
                                                              {"content/banks.txt", d + "/banks.txt"},
                                                              {"content/stage.txt", d + "/stage.txt"}};
  for (const auto& [file, text] : texts.events) {
    std::ofstream(d + "/" + file + ".txt") << text;
    // The entry's keyword changes along with its path: "file abc < content/game/abc" becomes "eset
    // abc <" and the text's path. The description must already list the file, or variantOf throws.
    changes.push_back({"file " + file + " < content/game/" + file, "eset " + file + " < " + d + "/" + file + ".txt"});
  }
  return writeVariant(name + "-disc", changes);
}

TracedRun tracedStageRun(const std::string& disc, const std::string& name, const std::string& pad, int frames,
                         const std::vector<std::string>& more) {
  std::string dirs[2];
  std::vector<std::string> args[2];
  for (int i = 0; i < 2; ++i) {
    // Separate folders keep the two runs' memory sticks, traces and logs from mixing.
    const std::string& d = dirs[i] = makeTempDir(name + "-" + std::to_string(i + 1));
    std::ofstream(d + "/pad.txt") << pad;
    args[i] = stageRunArgs(disc, d, frames);
    args[i].insert(args[i].end(), {"--player-trace", d + "/trace.txt", "--frame-log", d + "/frames.log"});
    for (std::string a : more) {
      // Replaces the five characters of the marker until none is left: "shot{run}.png" becomes
      // "shot1.png" for the first run and "shot2.png" for the second.
      for (size_t at; (at = a.find("{run}")) != std::string::npos;)
        a = a.substr(0, at).append(std::to_string(i + 1)).append(a.substr(at + 5));
      args[i].push_back(a);
    }
  }
  auto [one, two] = runKz6Pair(args[0], args[1], 240);
  // EXPECT is used because ASSERT cannot appear in a function that returns a value. A failed run
  // is therefore recorded and the code goes on to read its files.
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(two.status, 0) << two.err;
  TracedRun r{one, readFile(dirs[0] + "/trace.txt"), readFile(dirs[0] + "/frames.log")};
  EXPECT_EQ(readFile(dirs[1] + "/trace.txt"), r.trace) << "a second run";
  EXPECT_EQ(readFile(dirs[1] + "/frames.log"), r.frames) << "a second run";
  // The folders go away here, not at exit, so the traces have to be read into strings before this
  // point.
  for (const std::string& d : dirs) fs::remove_all(d);
  return r;
}

void expectShot(const std::string& path, const std::string& golden) {
  // Adds the path to failures reported inside the helpers below, which would otherwise not tell
  // which shot was meant.
  SCOPED_TRACE(path);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  // ASSERT leaves the function on a failed read, since the pixels and size mean nothing to the
  // checks that follow.
  ASSERT_TRUE(hh::display::readPng(path, pixels, w, h));
  EXPECT_TRUE(kz6test::looksLikeAPicture(pixels));
  kz6test::expectGoldenPicture("tests/e2e", golden, pixels, w, h);
}

}  // namespace demo_variant
