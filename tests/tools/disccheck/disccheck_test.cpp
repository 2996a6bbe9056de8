// The disc checker on the demo disc, on copies of it with one fault each, and
// the demo disc's build made twice.
#include "tools/disccheck/lib/disccheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>

#include "game/core/anim_call.h"
#include "game/data/anim_calls.h"
#include "game/data/menu_tex_sets.h"
#include "tests/support/files.h"
#include "tools/mkdisc/lib/afs.h"
#include "tools/mkdisc/lib/eset.h"
#include "tools/mkdisc/lib/pod.h"

namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  return all;
}

TEST(DiscCheck, TheDemoDiscPasses) {
  std::string summary;
  EXPECT_EQ(joined(disccheck::checkDisc(KZ6_DEMO_DISC, &summary, true)), "");
  EXPECT_NE(summary.find("133 banks"), std::string::npos) << summary;
  EXPECT_NE(summary.find("named animations and palettes"), std::string::npos) << summary;
  EXPECT_NE(summary.find("330 sounds"), std::string::npos) << summary;
  EXPECT_NE(summary.find("34 areas' bank lists"), std::string::npos) << summary;
}

TEST(DiscCheck, BlankMeansFewerThanEightColoursOrOneOnOverNinetyPercent) {
  struct Case {
    int colours;   // distinct colours, the first on `share` of 1000 texels
    double share;  // of the first colour
    bool blank;
  };
  for (const Case& c : {Case{8, 0.5, false}, Case{7, 0.5, true}, Case{8, 0.9, false}, Case{8, 0.901, true},
                        Case{200, 0.2, false}, Case{1, 1, true}}) {
    std::vector<uint32_t> px(1000, 0xFF000000u);
    const int rest = 1000 - static_cast<int>(c.share * 1000);
    for (int i = 0; i < rest; ++i)
      px[999 - i] = 0xFF000001u + static_cast<uint32_t>(i % (c.colours - 1 ? c.colours - 1 : 1));
    const disccheck::ColourStats s = disccheck::colourStats(px);
    EXPECT_EQ(disccheck::blankTexture(s), c.blank) << c.colours << " colours, " << c.share;
  }
}

// A copy of the demo disc with one volume (the data volume unless named)
// rewritten by `damage`.
fs::path damagedDisc(const std::function<void(std::map<std::string, std::vector<uint8_t>>&)>& damage,
                     const char* volumeName = "KZ6DATA.POD") {
  const fs::path disc = kz6test::freshTestDir("disccheck");
  fs::create_directories(disc);
  fs::copy(KZ6_DEMO_DISC, disc, fs::copy_options::recursive);
  const fs::path volume = disc / "PSP_GAME/USRDIR" / volumeName;
  std::map<std::string, std::vector<uint8_t>> files = disccheck::readPod(volume.string());
  damage(files);
  mkdisc::PodArchive pod;
  pod.version = 4;
  for (auto& [name, data] : files) pod.files.push_back({name, data});
  const std::vector<uint8_t> bytes = mkdisc::writePod(pod);
  kz6test::writeFile(volume, std::string(bytes.begin(), bytes.end()));
  return disc;
}

// Block n of the demo disc's first front-end set: a picture that passes.
std::vector<uint8_t> setBlock(std::map<std::string, std::vector<uint8_t>>& files, int n) {
  const std::vector<uint8_t>& set = files["kz6_adve.pvm"];
  return std::vector<uint8_t>(set.begin() + n * kMenuTexBlockBytes, set.begin() + (n + 1) * kMenuTexBlockBytes);
}

// The files of an AFS partition.
std::vector<std::vector<uint8_t>> afsFiles(const std::vector<uint8_t>& afs) {
  std::vector<std::vector<uint8_t>> files(mkdisc::getU32(afs, 4));
  for (size_t i = 0; i < files.size(); ++i) {
    const uint32_t at = mkdisc::getU32(afs, 8 + 8 * i), size = mkdisc::getU32(afs, 12 + 8 * i);
    files[i].assign(afs.begin() + at, afs.begin() + at + size);
  }
  return files;
}

TEST(DiscCheck, GoodPagesAndEventTablesPass) {
  // The demo disc's own pages (170 front-end blocks and the mission ground's
  // 202 pages) and its 25 tables, one of them replaced by another good one.
  const fs::path disc =
      damagedDisc([](auto& f) { f["eset_0101.bin"] = mkdisc::writeEset("wait 0\nspawn id=1\n", "good.txt"); });
  std::string summary;
  EXPECT_EQ(joined(disccheck::checkDisc(disc.string(), &summary)), "");
  EXPECT_NE(summary.find("372 texture blocks"), std::string::npos) << summary;
  EXPECT_NE(summary.find("25 event tables"), std::string::npos) << summary;
  fs::remove_all(disc);
}

TEST(DiscCheck, EachFaultOfACopyIsNamed) {
  struct Case {
    const char* what;
    std::function<void(std::map<std::string, std::vector<uint8_t>>&)> damage;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"a front-end set removed", [](auto& f) { f.erase("kz6_csel.pvm"); }, "missing file kz6_csel.pvm in KZ6DATA.POD"},
      {"a stage file removed", [](auto& f) { f.erase("kz6_mapanm.afs"); }, "missing file KZ6_MAPANM.afs"},
      {"a blanked block",
       [](auto& f) {
         std::vector<uint8_t>& set = f["kz6_adve.pvm"];
         std::fill(set.begin() + 22 * kMenuTexBlockBytes, set.begin() + 23 * kMenuTexBlockBytes, 0);
       },
       "kz6_adve.pvm block 22 is blank (1 colours"},
      {"a set short of a block", [](auto& f) { f["kz6_csel.pvm"].resize(30 * kMenuTexBlockBytes); },
       "kz6_csel.pvm holds 30 blocks, not 31"},
      {"program data cut short", [](auto& f) { f["progdata.bin"].resize(100); }, "progdata.bin: "},
      {"a page file of 512 pages",
       [](auto& f) { f["kz6_0101.afs"] = mkdisc::writeAfs(std::vector<std::vector<uint8_t>>(512, setBlock(f, 24))); },
       "KZ6_0101.afs holds 512 pages; its header has room for 511 (page numbers 0-510)"},
      {"a blank page",
       [](auto& f) {
         f["kz6_0101.afs"] = mkdisc::writeAfs({setBlock(f, 24), std::vector<uint8_t>(kMenuTexBlockBytes, 0)});
       },
       "KZ6_0101.afs page 1 is blank"},
      {"a map naming a page the file does not hold",
       [](auto& f) {
         f["kz6_0101.afs"] = mkdisc::writeAfs({setBlock(f, 24), setBlock(f, 26)});
       },
       "names page 2, which KZ6_0101.afs does not hold"},
      {"a page cut short", [](auto& f) { f["kz6_0101.afs"] = mkdisc::writeAfs({std::vector<uint8_t>(100, 1)}); },
       "KZ6_0101.afs page 0 is not one 2,048-aligned block"},
      {"an event table with an id of 235",
       [](auto& f) { f["eset_0101.bin"] = mkdisc::writeEset("wait 0\nspawn id=235\n", "bad.txt"); },
       "eset_0101.bin offset 8: an enemy id of 235 or more"},
      {"a blanked bank",
       [](auto& f) {
         std::vector<std::vector<uint8_t>> banks = afsFiles(f["kz6_pvrall.afs"]);
         std::fill(banks[3].begin(), banks[3].end(), 0);
         f["kz6_pvrall.afs"] = mkdisc::writeAfs(banks);
       },
       "KZ6_PVRALL.afs bank 3 is blank"},
      {"a bank cut short",
       [](auto& f) {
         std::vector<std::vector<uint8_t>> banks = afsFiles(f["kz6_pvrall.afs"]);
         banks[5].resize(100);
         f["kz6_pvrall.afs"] = mkdisc::writeAfs(banks);
       },
       "KZ6_PVRALL.afs bank 5 is not whole 2048-byte textures"},
      {"an event table over 8,192 bytes", [](auto& f) { f["eset_0102.bin"].assign(8193, 0); },
       "eset_0102.bin holds 8193 bytes, over 8192"},
  };
  for (const Case& c : cases) {
    const fs::path disc = damagedDisc(c.damage);
    const std::string faults = joined(disccheck::checkDisc(disc.string()));
    EXPECT_NE(faults.find(c.fault), std::string::npos) << c.what << ":\n" << faults;
    fs::remove_all(disc);
  }
}

// The demo disc written again from its sources with one text of them (the
// banks' by default) changed by `change`.
fs::path discWithBanks(const std::function<std::string(std::string)>& change,
                       const std::string& text = "content/banks.txt") {
  const fs::path dir = kz6test::freshTestDir("disccheck-banks");
  const fs::path src = dir / "src";
  fs::create_directories(dir);
  fs::copy(KZ6_BINARY_DIR "/demodisc-src", src, fs::copy_options::recursive);
  const fs::path banks = src / text;
  kz6test::writeFile(banks, change(kz6test::readFile(banks)));
  const std::string make = std::string(MKDISC_BINARY) + " " + (src / "demodisc.txt").string() + " " +
                           (dir / "disc").string() + " >/dev/null";
  EXPECT_EQ(std::system(make.c_str()), 0) << make;
  return dir;
}

// Line `n` after the heading of bank b's animations replaced by `row`.
std::string withAnimation(std::string banks, int bank, int n, const std::string& row) {
  size_t at = banks.find("# bank " + std::to_string(bank) + " ");
  if (at == std::string::npos) throw std::runtime_error("no bank " + std::to_string(bank));
  for (int k = 0; k <= n; ++k) at = banks.find('\n', at) + 1;
  return banks.substr(0, at) + row + banks.substr(banks.find('\n', at));
}

// A copy of the demo disc with one mission rule broken: the checker with the
// mission's rules names the fault, and the same disc passes without them.
// `fault` and the change may name the first routine nobody registers as %u.
struct MissionCase {
  const char* name;
  std::function<std::string(std::string, uint32_t)> change;
  std::string fault;
  std::string text = "content/banks.txt";
};
void PrintTo(const MissionCase& c, std::ostream* os) { *os << c.name; }

// Palette i of a run-time palette file's block in the description.
std::function<std::string(std::string, uint32_t)> runtimeCleared(const std::string& file, int i) {
  return [file, i](std::string d, uint32_t) {
    size_t at = d.find("palette " + file + "\n");
    for (int k = 0; k <= i; ++k) at = d.find('\n', at) + 1;
    return d.substr(0, at) + "  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" + d.substr(d.find('\n', at));
  };
}

std::string withUnbuilt(std::string text, uint32_t unbuilt) {
  const size_t at = text.find("%u");
  return at == std::string::npos ? text : text.replace(at, 2, std::to_string(unbuilt));
}

// Each copy is its own test, so the copies are written and checked side by
// side.
class MissionRules : public testing::TestWithParam<MissionCase> {};

TEST_P(MissionRules, TheMissionsAnimationsCallsAndPalettesAreChecked) {
  const MissionCase& c = GetParam();
  // The checker fills the call table as the game does: a routine with no
  // operands that nothing registers is one a script may not call.
  ASSERT_EQ(joined(disccheck::checkDisc(KZ6_DEMO_DISC, nullptr, true)), "");
  uint32_t unbuilt = 0;
  while (unbuilt < kAnimCalls && (Anim_call_built(unbuilt) || Anim_call_operand_bytes(unbuilt) != 0)) ++unbuilt;
  ASSERT_LT(unbuilt, static_cast<uint32_t>(kAnimCalls));
  const fs::path dir = discWithBanks([&](std::string text) { return c.change(std::move(text), unbuilt); }, c.text);
  const std::string faults = joined(disccheck::checkDisc((dir / "disc").string(), nullptr, true));
  const std::string fault = withUnbuilt(c.fault, unbuilt);
  EXPECT_NE(faults.find(fault), std::string::npos) << fault << ":\n" << faults;
  // The rules are the mission's: the same disc passes without them.
  EXPECT_EQ(joined(disccheck::checkDisc((dir / "disc").string())), "");
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    DiscCheck, MissionRules,
    testing::Values(MissionCase{"TheCarriersHandOverEmptied",
                                [](std::string b, uint32_t) { return withAnimation(b, 69, 62, "null"); },
                                "bank 69 animation 62 (an object plays it) does not exist"},
                    MissionCase{"ASoldiersKnifeDrawingNothing",
                                [](std::string b, uint32_t) { return withAnimation(b, 25, 70, "wait 8 end"); },
                                "bank 25 animation 70 (an object plays it) draws nothing"},
                    MissionCase{"ACrateDrawingACellItsBankLacks",
                                [](std::string b, uint32_t) { return withAnimation(b, 6, 2, "cell 4 999 0 0 hold"); },
                                "bank 6 animation 2 (an object plays it) draws cell 999, which its bank leaves empty"},
                    MissionCase{"TheFirstPlayersStandingLegsEmptied",
                                [](std::string b, uint32_t) { return withAnimation(b, 27, 0, "null"); },
                                "bank 27 animation 0 (character 0's motion"},
                    MissionCase{"ACallOfARoutineNobodyRegisters",
                                [](std::string b, uint32_t unbuilt) {
                                  return withAnimation(b, 128, 0, withUnbuilt("call %u cell 4 0 0 0 hold", unbuilt));
                                },
                                "bank 128 animation 0 calls routine %u, which no built part registers"},
                    // The vehicles' calls name rows of their tables: the tank's mount
                    // records, the jet's anchor records (by the tilt sprite, 25 rows on).
                    MissionCase{"TheTankStandingOnAMountRecordTheTableLacks",
                                [](std::string b, uint32_t) {
                                  return withAnimation(b, 71, 75, "call 19 0 4 cell 4 0 0 0 hold");
                                },
                                "bank 71 animation 75 names mount record 4, which Mount_Record_Table lacks"},
                    MissionCase{"TheJetFlyingByAnchorRecordsPastTheTablesEnd",
                                [](std::string b, uint32_t) {
                                  return withAnimation(b, 72, 10, "loop 0 call 31 0 1 cell 4 0 0 0 wait 4 next");
                                },
                                "bank 72 animation 10 names anchor records 1-25, which Anchor_Record_Table lacks"},
                    MissionCase{"TheSecondPlayersEjectedPilotEmptied",
                                [](std::string b, uint32_t) { return withAnimation(b, 40, 2, "null"); },
                                "bank 40 animation 2 (character 1 ejected) does not exist"},
                    MissionCase{"TheSoldiersPaletteGone",
                                [](std::string b, uint32_t) {
                                  const size_t at = b.find("\n1 14 ");
                                  return b.substr(0, at) + b.substr(b.find('\n', at + 1));
                                },
                                "palette 526 shows 0 colours"},
                    // The run-time palettes come from the loose files, 16 colours a
                    // palette from the file's start.
                    MissionCase{"TheRescuedPrisonersColoursGone", runtimeCleared("obj_pal01.dat", 216),
                                "palette 4312 shows 0 colours", "demodisc.txt"},
                    MissionCase{"TheVehicleSignsColoursGone", runtimeCleared("obj_pal03.dat", 255),
                                "palette 5375 shows 0 colours", "demodisc.txt"}),
    [](const testing::TestParamInfo<MissionCase>& info) { return std::string(info.param.name); });

// Every area streams the banks its objects bind and its stage's result
// window shows: each copy's one table is written anew, and the fault names
// the table, its area and the bank. Stage 1 opens on the ground (background
// area 0), whose list has no bats; stage 4's second area is on the ground
// too, where the last result window's bank is missing (as every mission 5
// area was before the last yard); its first area, the last yard, has no
// prisoners' bank. A jet on the ground finds neither its bank nor, on the
// ground's players' list, its pilot's; the rideable machines the same.
TEST(DiscCheck, EveryAreasObjectsAndResultWindowFindTheirBanksListed) {
  struct Case {
    const char* what;
    const char* table;
    std::string events;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"a bat on the ground", "eset_0201.bin", "wait 0\n  spawn id=0x2f flags=3 x=200 y=200 params=0,5,0\nframes 0\n",
       "eset_0201.bin (stage 1 area 0, background area 0) places 0x2f, whose bank 97 is not on its bank list"},
      {"the last stage cleared on the ground", "eset_0502.bin", "wait 0\n  spawn id=0xb7\nframes 0\n",
       "eset_0502.bin (stage 4 area 1, background area 0) clears the stage, whose result window's bank 70 is not on "
       "its bank list"},
      {"a prisoner in the last yard", "eset_0501.bin",
       "wait 0\n  spawn id=0xbc flags=3 x=200 y=200 params=0,0,1,0,0,0,1\nframes 0\n",
       "eset_0501.bin (stage 4 area 0, background area 23) places 0xbc, whose bank 69 is not on its bank list"},
      {"a jet on the ground", "eset_0201.bin", "wait 0\n  spawn id=0x05 flags=3 x=200 y=200 params=0\nframes 0\n",
       "eset_0201.bin (stage 1 area 0, background area 0) places 0x05, whose bank 72 is not on its bank list"},
      {"a jet without its pilot", "eset_0201.bin", "wait 0\n  spawn id=0x05 flags=3 x=200 y=200 params=0\nframes 0\n",
       "eset_0201.bin (stage 1 area 0, background area 0) places 0x05, whose pilot's bank 39 is not on its players' "
       "list"},
      {"a donkey on the ground", "eset_0201.bin", "wait 0\n  spawn id=0x07 flags=3 x=200 y=200\nframes 0\n",
       "eset_0201.bin (stage 1 area 0, background area 0) places 0x07, whose bank 74 is not on its bank list"},
      {"a drill's crane on the ground", "eset_0201.bin", "wait 0\n  spawn id=0xe2 flags=3 x=200 y=200\nframes 0\n",
       "eset_0201.bin (stage 1 area 0, background area 0) places 0xe2, whose bank 76 is not on its bank list"},
      {"a walker without its rider", "eset_0201.bin", "wait 0\n  spawn id=0x06 flags=3 x=200 y=200\nframes 0\n",
       "eset_0201.bin (stage 1 area 0, background area 0) places 0x06, whose rider's bank 45 is not on its players' "
       "list"},
      // A support soldier binds the bank of his kind, his first word.
      {"an arm gunner on the ground", "eset_0201.bin",
       "wait 0\n  spawn id=0x84 flags=3 x=200 y=200 params=5\nframes 0\n",
       "eset_0201.bin (stage 1 area 0, background area 0) places 0x84, whose bank 90 is not on its bank list"},
  };
  for (const Case& c : cases) {
    const fs::path disc = damagedDisc([&c](auto& files) { files[c.table] = mkdisc::writeEset(c.events, c.table); });
    const std::string faults = joined(disccheck::checkDisc(disc.string(), nullptr, true));
    EXPECT_NE(faults.find(c.fault), std::string::npos) << c.what << ":\n" << faults;
    // Only the written table is at fault (in every area that plays it).
    for (size_t at = 0; at < faults.size(); at = faults.find('\n', at) + 1)
      EXPECT_EQ(faults.compare(at, std::strlen(c.table), c.table), 0) << c.what << ":\n" << faults;
    // The rule is the mission's.
    EXPECT_EQ(joined(disccheck::checkDisc(disc.string())), "") << c.what;
    fs::remove_all(disc);
  }
}

// The sound volume's sample list with one record's name changed.
void renameSample(std::map<std::string, std::vector<uint8_t>>& files, const std::string& from, const std::string& to) {
  std::vector<uint8_t>& list = files["sound\\samplelist.txt"];
  std::string text(list.begin(), list.end());
  const size_t at = text.find("\"" + from + "\"\n");
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at + 1, from.size(), to);
  list.assign(text.begin(), text.end());
}

// Every sound the table can play reaches a sample: a voice (sound 2, voice 1)
// whose record is gone, an effect (sound 61) whose file is gone, each named
// by its sound number; a voice kept only in its "r_" form is heard.
TEST(DiscCheck, EverySoundTheTableCanPlayHasItsSample) {
  struct Case {
    const char* what;
    std::function<void(std::map<std::string, std::vector<uint8_t>>&)> damage;
    const char* fault;  // "" for none
  };
  const std::vector<Case> cases = {
      {"a voice's record renamed", [](auto& f) { renameSample(f, "B4VRUSK", "B4VRUSX"); },
       "sound 2 (B4VRUSK) has no sample"},
      {"an effect's file removed", [](auto& f) { f.erase("sound\\b4_exp1.wav"); }, "sound 61 (B4_EXP1) has no sample"},
      {"a voice in its r_ form",
       [](auto& f) {
         renameSample(f, "B4VOHBIG", "r_B4VOHBIG");
         f["sound\\r_b4vohbig.wav"] = f["sound\\b4vohbig.wav"];
         f.erase("sound\\b4vohbig.wav");
       },
       ""},
  };
  for (const Case& c : cases) {
    const fs::path disc = damagedDisc(c.damage, "KZ6PSPSND.POD");
    const std::string faults = joined(disccheck::checkDisc(disc.string(), nullptr, true));
    if (*c.fault)
      EXPECT_NE(faults.find(c.fault), std::string::npos) << c.what << ":\n" << faults;
    else
      EXPECT_EQ(faults, "") << c.what;
    fs::remove_all(disc);
  }
}

// The fixture base keeps its earlier sample list: it passes as the base, and
// held to the mission's rules it lacks the mission's samples.
TEST(DiscCheck, TheFixtureBaseIsCheckedWithoutItsSounds) {
  EXPECT_EQ(joined(disccheck::checkDisc(KZ6_BASE_DISC)), "");
  EXPECT_NE(joined(disccheck::checkDisc(KZ6_BASE_DISC, nullptr, true)).find("has no sample"), std::string::npos);
}

// A disc may hold 48 MiB and not a byte more (the filler's bytes are a hole
// in the file: only its length counts).
TEST(DiscCheck, ADiscOver48MebibytesFails) {
  const fs::path disc = damagedDisc([](auto&) {});
  uintmax_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(disc / "PSP_GAME/USRDIR"))
    if (e.is_regular_file()) bytes += e.file_size();
  const uintmax_t limit = uintmax_t{48} << 20;
  ASSERT_LT(bytes, limit);
  const fs::path filler = disc / "PSP_GAME/USRDIR/FILLER.BIN";
  kz6test::writeFile(filler, "");
  for (const uintmax_t extra : {uintmax_t{0}, uintmax_t{1}}) {
    fs::resize_file(filler, limit - bytes + extra);
    const std::string faults = joined(disccheck::checkDisc(disc.string()));
    if (extra)
      EXPECT_NE(faults.find("bytes, over 50331648"), std::string::npos) << faults;
    else
      EXPECT_EQ(faults, "");
  }
  fs::remove_all(disc);
}

TEST(DiscCheck, TheCommandFailsOnAFaultyDisc) {
  const fs::path disc = damagedDisc([](auto& f) { f.erase("fix.pvm"); });
  const std::string command = std::string(DISCCHECK_BINARY) + " " + disc.string() + " 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  EXPECT_EQ(
      WEXITSTATUS(std::system((std::string(DISCCHECK_BINARY) + " --mission " KZ6_DEMO_DISC " >/dev/null").c_str())), 0);
  fs::remove_all(disc);
}

// Every file of one tree as a line of its path, size and a 64-bit FNV-1a
// hash of its bytes (the build's stamp left out), so that a difference
// prints short.
std::string tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().filename() == ".stamp") continue;
    const std::string bytes = kz6test::readFile(e.path());
    uint64_t h = 14695981039346656037ull;
    for (char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    files[fs::relative(e.path(), root).string()] = std::to_string(bytes.size()) + " " + std::to_string(h);
  }
  std::string lines;
  for (const auto& [path, digest] : files) lines += path + " " + digest + "\n";
  return lines;
}

TEST(DiscCheck, TwoBuildsOfTheDemoDiscAreTheSameBytes) {
  const fs::path base = kz6test::freshTestDir("twobuilds");
  std::string discs[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path src = base / ("src" + std::to_string(i)), disc = base / ("disc" + std::to_string(i));
    fs::create_directories(src);
    fs::copy_file(KZ6_SOURCE_DIR "/tools/demodisc/demodisc.txt", src / "demodisc.txt");
    fs::copy_file(KZ6_SOURCE_DIR "/tools/demodisc/progdata.txt", src / "progdata.txt");
    const std::string make = std::string(DEMODISC_CONTENT_BINARY) + " " + (src / "content").string() + " " +
                             (src / "progdata.txt").string() + " " + (src / "demodisc.txt").string() + " && " +
                             MKDISC_BINARY + " " + (src / "demodisc.txt").string() + " " + disc.string();
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    discs[i] = tree(disc);
  }
  ASSERT_GT(std::count(discs[0].begin(), discs[0].end(), '\n'), 5);
  EXPECT_EQ(discs[0], discs[1]);
  // And the same as the build's own.
  EXPECT_EQ(discs[0], tree(KZ6_DEMO_DISC));
  fs::remove_all(base);
}

}  // namespace
