// Tests of the kit's log and other calls.
#include "glue/kit_misc.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/mini3d.h"
#include "tests/glue/glue_fixture.h"

namespace {

using glue_test::fatalOf;
using glue_test::logged;
using glue_test::logLines;

using KitMisc = glue_test::GlueTest;

// Checks that text reaches the log without being taken for a format a second time: a percent sign
// in an argument, in logPrint's text or in an error message comes out as written.
TEST_F(KitMisc, TheKitLogWritesPlainText) {
  logPrintf("%s and %d%%\n", "50%", 7);
  EXPECT_TRUE(logged("50% and 7%\n"));
  logPrint("100% sure\n");
  EXPECT_TRUE(logged("100% sure\n"));
  logLines().clear();
  // The text is 1,036 characters long, with A at index 1000. The cut keeps indices 0 to 1022, so
  // the last line holds U, V and W.
  std::string text(1000, 'a');
  for (char c = 'A'; c <= 'Z'; ++c) text += c;
  text += "0123456789";
  logPrintf("%s", text.c_str());
  // Ends the pending line; the tail and this newline reach the log as one entry.
  logPrint("\n");
  // The text is cut after 1,023 characters; the debug print breaks the line
  // at 1,019 itself.
  ASSERT_FALSE(logLines().empty());
  EXPECT_EQ(logLines().back(), text.substr(1020, 3) + "\n");
  EXPECT_EQ(fatalOf([] { raiseGlueError("Disc read error 5%d"); }), "Disc read error 5%d");
}

TEST_F(KitMisc, BlendFactorsSetOnlyTheDestinationBlend) {
  struct Case {
    int which, factor, before, after;
  };
  // The starting blend is the opposite of what the factor would set. Factor 6 gives 0 and the
  // others give 1 when the first argument is 1; with 0 the starting value must survive.
  const Case cases[] = {{1, 6, 1, 0}, {1, 2, 0, 1}, {1, 10, 0, 1}, {0, 6, 1, 1}, {0, 2, 0, 0}};
  for (const Case& c : cases) {
    CMini3D::setDestBlend(c.before);
    njSetBlendFactor(c.which, c.factor);
    EXPECT_EQ(CMini3D::getDestBlend(), c.after) << c.which << "," << c.factor;
  }
}

TEST_F(KitMisc, BoardEntryPointsAnswerTheHandheldsPath) {
  EXPECT_EQ(sxaGetMonitorType(), 1);
  EXPECT_EQ(njGetScanMode(), 1);
  // Starts with non-zero bytes so that the clearing of all five can be seen.
  uint8_t config[5] = {1, 2, 3, 4, 5};
  sxaGetSystemConfig(config);
  for (uint8_t b : config) EXPECT_EQ(b, 0);
  EXPECT_EQ(sxaGetExitRequest(), 0);
  EXPECT_EQ(njCalcVertexBufferSize(nullptr), 0x100000);
  EXPECT_EQ(sxaCheckEnteredName("AAA"), 0);
  EXPECT_EQ(glueLoopHook(), 0);
  EXPECT_EQ(syFbrInitEx(nullptr, 16, nullptr, 0), 0);
  EXPECT_EQ(syFbrExit(), 0);
  EXPECT_EQ(njInitSystem(0x31, 3, 1), 0);
  gsFsFinish();
  // The first three numbers are logged as px, py and pz, the last three as vx, vy and vz.
  const float camera[6] = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, -1.0f};
  njSetCamera(camera);
  for (const char* line :
       {"njCalcVertexBufferSize\n", "syFbrInitEx called.  Fibers fortunately not needed.\n", "syFbrExit called\n",
        "njInitSystem\n", "gsFsFinish\n", "njSetCamera\n", "px = 1.000000,py = 2.000000,pz = 3.000000\n",
        "vx = 0.000000,vy = 0.000000,vz = -1.000000\n"})
    EXPECT_TRUE(logged(line)) << line;

  njSetBackgroundColor(0x00123456, 1, 2);
  EXPECT_EQ(backgroundColor, 0x00123456u);
}

}  // namespace
