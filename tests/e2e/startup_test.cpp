// End-to-end runs of the start-up: its log, its silence, bad arguments and the help.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "run_kz6.h"
#include "shell_runs.h"

namespace {

// A pad that backs out of the mode menu, so that the shell hands back.
std::string backOutScript(const std::string& dir) { return padScript(dir, "pad.txt", {{30, "circle"}}); }

// Counts newline characters, so "kz6: x\n" gives 1 and the same text without its newline gives 0.
size_t lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(Program, LogsTheDiscStartUpInOrderAndHandsBack) {
  std::string disc = copyDemoDisc("startup");
  std::string handback = disc + "/handback.txt";
  Kz6Run run = runKz6({"--headless", "--gpi", "0x1", "--disc", disc, "--ms", disc + "/ms", "--handback", handback,
                       "--input", backOutScript(disc), "--frames", "3000"});
  EXPECT_EQ(run.status, 0) << run.err;
  const char* expected[] = {"PSPRUN: Largest available memory block: ", "PSPRUN: Static memory usage: ",
                            "Forcing files on disc0:\n", "Game disc detected\n"};
  // Each search starts at the previous match, so a message printed only before its predecessor
  // counts as missing. Other output may stand between the four.
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = run.out.find(line, at);
    // ASSERT leaves the test here, before npos could become the next search's start.
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
    at = found;
  }
  // The shell hands the profile back as its text.
  EXPECT_EQ(readFile(handback).rfind("vers\n5\n", 0), 0u) << readFile(handback);
  std::filesystem::remove_all(disc);
}

// The same pad script and frame count as the log test, but without --gpi, so the start-up messages
// must not appear.
TEST(Program, PrintsNothingWithoutTheDebugSwitch) {
  std::string disc = copyDemoDisc("quiet");
  Kz6Run run =
      runKz6({"--headless", "--disc", disc, "--ms", disc + "/ms", "--input", backOutScript(disc), "--frames", "3000"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::filesystem::remove_all(disc);
}

TEST(Program, BadArgumentsAndDiscsEndWithStatus2AndOneLine) {
  std::string empty = makeTempDir("nogame");
  // In order: a folder that does not exist, one that exists but holds no game, an unknown option,
  // an option without its value, and a profile that cannot be opened.
  const std::vector<std::vector<std::string>> cases = {
      {"--disc", "/nonexistent"},
      {"--disc", empty},
      {"--headless", "--bogus"},
      {"--headless", "--frames"},
      {"--headless", "--profile", "/nonexistent/profile.txt"},
  };
  for (const auto& args : cases) {
    Kz6Run run = runKz6(args);
    // The last argument differs in every case, so it is enough to name the one that failed.
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_EQ(lines(run.err), 1u) << run.err;
    // With position 0, rfind can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(run.err.rfind("kz6: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  std::filesystem::remove_all(empty);
}

TEST(Program, HelpListsEveryOption) {
  Kz6Run run = runKz6({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"--disc",       "--ms",         "--profile",   "--handback",   "--headless",    "--frames",
        "--input",      "--screenshot", "--frame-log", "--wav",        "--gpi",         "--language",
        "--scale",      "--fullscreen", "--nickname",  "--adhoc-peer", "--adhoc-ports", "--ge-reference",
        "--ge-threads", "--ge-capture", "--help"}) {
    // A plain substring search: the name may stand anywhere in the help, even inside another
    // option's description.
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
  // What a user needs beyond the option names: the pad script's format, the
  // network's ports and clock, what each button does in play, and what the
  // exit status says.
  for (const char* point : {"'-' for none", "joined by '+'", "holds until the next line", "'#' starts a comment",
                            "47960-47967", "network play holds even a headless run to real time", "  square    fire",
                            "cross     jump", "circle    throw a grenade", "start     join", "select    pause",
                            "Exit status: 0", "\n2 a bad option", "; 3 a fatal error"}) {
    // The wording is pinned down to its spacing and line starts, so realigning the button table or
    // rewording the help means changing these strings too.
    EXPECT_NE(run.out.find(point), std::string::npos) << point;
  }
  // Steps one character past each match to count the heading. None at all passes; only a repeat
  // fails.
  size_t headings = 0;
  for (size_t at = run.out.find("Window controls"); at != std::string::npos;
       at = run.out.find("Window controls", at + 1))
    ++headings;
  EXPECT_LE(headings, 1u) << run.out;
}

TEST(Program, DiscNamesMatchInAnyCaseAndAFileIsNoDisc) {
  std::string disc = copyDemoDisc("anycase");
  namespace fs = std::filesystem;
  // The outer folder goes first, so every later path has to use its new name.
  fs::rename(disc + "/PSP_GAME", disc + "/psp_game");
  fs::rename(disc + "/psp_game/USRDIR", disc + "/psp_game/UsrDir");
  for (const char* volume : {"KZ6AT3.POD", "KZ6PSPSND.POD", "PSPART.POD", "KZ6DATA.POD"}) {
    std::string lower = volume;
    // The cast matters because std::tolower is undefined for negative char values. KZ6AT3.POD
    // becomes kz6at3.pod.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fs::rename(disc + "/psp_game/UsrDir/" + volume, disc + "/psp_game/UsrDir/" + lower);
  }
  Kz6Run run = runKz6({"--headless", "--disc", disc, "--ms", disc + "/ms", "--frames", "5"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::string plain = disc + "/plain.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // program starts.
  std::ofstream(plain) << "not a disc\n";
  run = runKz6({"--headless", "--disc", plain, "--ms", disc + "/ms"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kz6: the disc folder '" + plain + "' is not a folder\n");
  fs::remove_all(disc);
}

TEST(Program, DefaultDiscIsTheDemoDisc) {
  std::string ms = makeTempDir("defaultdisc");
  // No --disc is given, and the temporary folder holds just the pad script, so the game has to
  // come from the program's default. The log is switched on because the next check reads it.
  Kz6Run run = runKz6({"--headless", "--gpi", "1", "--ms", ms, "--input", backOutScript(ms), "--frames", "3000"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Game disc detected"), std::string::npos);
  std::filesystem::remove_all(ms);
}

}  // namespace
