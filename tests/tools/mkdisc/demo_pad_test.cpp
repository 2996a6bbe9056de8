// Tests of the demo pad scripts.
#include "tools/mkdisc/lib/demo_pad.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string errorOf(const std::string& script) {
  try {
    mkdisc::demoStreamFromPad(script, "pad.txt");
  } catch (const mkdisc::DemoPadError& e) {
    return e.what();
  }
  return "";
}

// Bad lines name their line; a script whose stream does not fit is refused.
TEST(DemoPad, BadScriptsAreRefused) {
  std::string long_script;
  for (int f = 0; f < 800; ++f) long_script += std::to_string(f) + (f % 2 ? " -\n" : " a+b\n");
  struct Case {
    std::string script;
    const char* error;
  } cases[] = {
      {"0 right\n5 jump\n", "pad.txt:2: no button 'jump'"},
      {"0 right\n0 a\n", "pad.txt:2: frames rise"},
      {"-1 a\n", "pad.txt:1: frames rise"},
      {"10\n", "pad.txt:1: expected: FRAME P1 [P2]"},
      {"10 a b c\n", "pad.txt:1: expected: FRAME P1 [P2]"},
      {"1x a\n", "pad.txt:1: bad frame '1x'"},
      {long_script, "pad.txt: the stream takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 40));
    EXPECT_NE(errorOf(c.script).find(c.error), std::string::npos) << errorOf(c.script);
  }
}

// The text form keeps the bytes and folds the zero tail.
TEST(DemoPad, TheTextFormFoldsTheZeroTail) {
  const mkdisc::DemoPad pad = mkdisc::demoStreamFromPad("# comment\n2 right\n12 right+a\n13 right\n", "pad.txt");
  // right after 2; a after 7 and 3 more; a again after 1.
  EXPECT_EQ(mkdisc::demoStreamText(pad.stream), "{9A A7 03 A1 00*1532}");
  EXPECT_EQ(pad.lastFrame, 13);
  // One byte would leave an odd padding: a blip of bit 9 (7 frames, closed
  // at once) comes first.
  const mkdisc::DemoPad odd = mkdisc::demoStreamFromPad("2 right\n", "pad.txt");
  EXPECT_EQ(mkdisc::demoStreamText(odd.stream), "{9A 48 4F 00*1533}");
  EXPECT_EQ(odd.lastFrame, 9);
}

}  // namespace
