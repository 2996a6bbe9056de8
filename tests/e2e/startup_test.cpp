#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "run_kz6.h"
#include "shell_runs.h"

namespace {

// A pad that backs out of the mode menu, so that the shell hands back.
std::string backOutScript(const std::string& dir) { return padScript(dir, "pad.txt", {{30, "circle"}}); }

size_t lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(Program, LogsTheDiscStartUpInOrderAndHandsBack) {
  std::string disc = copyDemoDisc("startup");
  std::string handback = disc + "/handback.txt";
  Kz6Run run = runKz6({"--headless", "--gpi", "0x1", "--disc", disc, "--ms", disc + "/ms", "--handback", handback,
                       "--input", backOutScript(disc), "--frames", "3000"});
  EXPECT_EQ(run.status, 0) << run.err;
  const char* expected[] = {"PSPRUN: Largest available memory block: ", "PSPRUN: Static memory usage: ",
                            "Forcing files on disc0:\n", "Game disc detected\n"};
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = run.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
    at = found;
  }
  // The shell hands the profile back as its text.
  EXPECT_EQ(readFile(handback).rfind("vers\n5\n", 0), 0u) << readFile(handback);
  std::filesystem::remove_all(disc);
}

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
  const std::vector<std::vector<std::string>> cases = {
      {"--disc", "/nonexistent"},
      {"--disc", empty},
      {"--headless", "--bogus"},
      {"--headless", "--frames"},
      {"--headless", "--profile", "/nonexistent/profile.txt"},
  };
  for (const auto& args : cases) {
    Kz6Run run = runKz6(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_EQ(lines(run.err), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("kz6: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  std::filesystem::remove_all(empty);
}

TEST(Program, HelpListsEveryOption) {
  Kz6Run run = runKz6({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--disc", "--ms", "--profile", "--handback", "--headless", "--frames", "--input",
                             "--screenshot", "--frame-log", "--gpi", "--language", "--help"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

TEST(Program, DefaultDiscIsTheDemoDisc) {
  std::string ms = makeTempDir("defaultdisc");
  Kz6Run run = runKz6({"--headless", "--gpi", "1", "--ms", ms, "--input", backOutScript(ms), "--frames", "3000"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Game disc detected"), std::string::npos);
  std::filesystem::remove_all(ms);
}

}  // namespace
