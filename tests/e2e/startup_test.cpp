#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "run_kz6.h"

namespace {

std::string makeDisc(const std::string& name) {
  std::string disc = makeTempDir(name);
  std::filesystem::create_directories(disc + "/PSP_GAME/USRDIR");
  return disc;
}

size_t lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(Program, LogsTheDiscStartUpInOrderAndHandsBack) {
  std::string disc = makeDisc("startup");
  std::string handback = disc + "/handback.txt";
  Kz6Run run = runKz6({"--headless", "--gpi", "0x1", "--disc", disc, "--ms", disc + "/ms", "--handback", handback});
  EXPECT_EQ(run.status, 0) << run.err;
  const char* expected[] = {"PSPRUN: Largest available memory block: ", "PSPRUN: Static memory usage: ",
                            "Forcing files on disc0:\n", "Game disc detected\n"};
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = run.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
    at = found;
  }
  // The placeholder game main hands back an empty argument.
  EXPECT_TRUE(std::filesystem::exists(handback));
  EXPECT_EQ(readFile(handback), "");
  std::filesystem::remove_all(disc);
}

TEST(Program, PrintsNothingWithoutTheDebugSwitch) {
  std::string disc = makeDisc("quiet");
  Kz6Run run = runKz6({"--headless", "--disc", disc, "--ms", disc + "/ms"});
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
  Kz6Run run = runKz6({"--headless", "--gpi", "1", "--ms", ms});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Game disc detected"), std::string::npos);
  std::filesystem::remove_all(ms);
}

}  // namespace
