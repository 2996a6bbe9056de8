#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::optional<Options> parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string e;
  auto o = parseOptions(args, e);
  if (error) *error = e;
  return o;
}

TEST(Options, ValuesReachTheirFields) {
  // clang-format off
  auto o = parse({"--disc", "d", "--ms", "m", "--profile", "p", "--handback", "h", "--headless",
                  "--frames", "60", "--input", "i", "--screenshot", "30:a.png", "--screenshot", "last:z.png",
                  "--frame-log", "f", "--gpi", "0x41", "--language", "ja", "--scale", "3", "--fullscreen",
                  "--wav", "w", "--nickname", "Ann", "--adhoc-peer", "10.1.2.3:47960", "--wlan-off"});
  // clang-format on
  ASSERT_TRUE(o);
  EXPECT_EQ(o->disc, "d");
  EXPECT_EQ(o->ms, "m");
  EXPECT_EQ(o->profile, "p");
  EXPECT_EQ(o->handback, "h");
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 60u);
  EXPECT_EQ(o->input, "i");
  ASSERT_EQ(o->screenshots.size(), 1u);
  EXPECT_EQ(o->screenshots[0].first, 30u);
  EXPECT_EQ(o->screenshots[0].second, "a.png");
  EXPECT_EQ(o->lastScreenshot, "z.png");
  EXPECT_EQ(o->frameLog, "f");
  EXPECT_EQ(o->gpi, 0x41u);
  EXPECT_EQ(o->language, "ja");
  EXPECT_EQ(o->scale, 3);
  EXPECT_TRUE(o->fullscreen);
  EXPECT_EQ(o->wav, "w");
  EXPECT_EQ(o->nickname, "Ann");
  EXPECT_EQ(o->adhocPeer, "10.1.2.3:47960");
  EXPECT_TRUE(o->wlanOff);
  EXPECT_FALSE(parse({})->wlanOff);
}

TEST(Options, GpiTakesDecimalToo) {
  auto o = parse({"--gpi", "17"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->gpi, 17u);
}

TEST(Options, BadArgumentsGiveOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--disc"},
      {"--frames", "0"},
      {"--frames", "-3"},
      {"--frames", "12x"},
      {"--gpi", "0xZZ"},
      {"--gpi", "0x100000000"},
      {"--language", "fr"},
      {"--screenshot", "5"},
      {"--screenshot", "x:a.png"},
      {"--screenshot", "0:a.png"},
      {"--scale", "0"},
      {"--screenshot", "7:"},
      {"--nickname", ""},
      {"--adhoc-peer", "host"},
      {"--adhoc-peer", "host:0"},
      {"--adhoc-peer", ":5"},
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(parse(args, &error)) << args[0];
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

class ResolveOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("kz6-options-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "good/PSP_GAME/USRDIR");
    std::filesystem::create_directories(root / "nogame");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

TEST_F(ResolveOptions, DiscMustHoldPspGame) {
  Options o;
  std::string error;
  o.disc = (root / "good").string() + "/";
  EXPECT_TRUE(resolveOptions(o, "", error)) << error;
  EXPECT_EQ(o.disc, (root / "good").string());

  o = {};
  o.disc = (root / "nogame").string();
  EXPECT_FALSE(resolveOptions(o, "", error));
  EXPECT_NE(error.find("PSP_GAME"), std::string::npos);

  o = {};
  o.disc = "/nonexistent/kz6";
  EXPECT_FALSE(resolveOptions(o, "", error));
  EXPECT_NE(error.find("does not exist"), std::string::npos);
}

TEST_F(ResolveOptions, DefaultsComeFromTheEnvironment) {
  Options o;
  std::string error;
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  ASSERT_TRUE(resolveOptions(o, (root / "good").string(), error)) << error;
  EXPECT_EQ(o.disc, (root / "good").string());
  EXPECT_EQ(o.ms, "/data/home/kz6/ms0");

  o = {};
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/player", 1);
  ASSERT_TRUE(resolveOptions(o, (root / "good").string(), error));
  EXPECT_EQ(o.ms, "/home/player/.local/share/kz6/ms0");
}

}  // namespace
