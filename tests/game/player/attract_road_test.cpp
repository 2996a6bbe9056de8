// The attract road with the players' library in: the demo stage places its
// demo player, plays its input, and every return to the title finds the task
// pool as it was.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/boot.h"
#include "game/core/input.h"
#include "game/core/system.h"
#include "game/player/player_hooks.h"
#include "tests/game/core/stage_fixture.h"

namespace {

using stage_test::StageTest;

class AttractRoadTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    player::Player_hooks_install();
    // The demo player's bank as if loaded: the object stream does not run
    // here.
    static uint8_t texture[4];
    savedTexture_ = Obj_Bank_Table[kDemoBank].textureData;
    Obj_Bank_Table[kDemoBank].textureData = texture;
    Player_area_bank[0][0] = kDemoBank;
  }
  void TearDown() override {
    Obj_Bank_Table[kDemoBank].textureData = savedTexture_;
    StageTest::TearDown();
  }
  // The fixture's demo table gives stage 7's player 1 character 4.
  static constexpr int kDemoCharacter = 4, kDemoBank = 27 + kDemoCharacter;

 private:
  const uint8_t* savedTexture_ = nullptr;
};

TEST_F(AttractRoadTest, DemoPlayersLeaveNoTaskBehindAtAnyReturnToTheTitle) {
  demos_ = kLongDemos;
  stage(7, 1, {stage_test::areaOf(3, 3, 0, 0, 10), stage_test::areaOf(3, 6, 0, 0, 0, "DEMO2 END")});
  int playerFrames = 0, character = -1;
  const AttractRun r = attractRoad(20000, [&] {
    if (!Task_alive(&Player_Tasks[0])) return;
    ++playerFrames;
    character = Player_Tasks[0].work[0];
  });
  // A demo plays about 1,300 frames of its area.
  ASSERT_GE(r.freeAtTitle.size(), 10u);
  for (size_t i = 0; i < r.freeAtTitle.size(); ++i)
    EXPECT_EQ(r.freeAtTitle[i], r.freeAtTitle.front()) << "return " << i;
  EXPECT_GT(r.playFrames, 10 * 1250) << "each demo plays its input in its area";
  EXPECT_GT(playerFrames, 10 * 1250) << "with its demo player in";
  EXPECT_EQ(character, kDemoCharacter);
  EXPECT_EQ(Game_Work.area, 10) << "stage 7's first area";
}

}  // namespace
