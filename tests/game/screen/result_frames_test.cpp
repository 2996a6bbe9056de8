// The result screens' counted frames and the wait on a child's report.
#include "game/screen/result_kit.h"
#include "tests/game/screen/result_fixture.h"

namespace result_test {
namespace {

// Checks which frames the result screens count and how a parent waits for its child. Scene 99
// counts every frame, the other scenes tried only the even ones. For the wait, a child writes a
// byte in its parent's message, and Child_make_waited fills that byte itself when no child can be
// made.
TEST(ResultFrames, PlayCountsEveryFrameOtherScenesTheEvenOnes) {
  struct Case {
    int32_t scene;
    uint16_t frame;
    bool counted;
  } const cases[] = {
      {99, 0, true}, {99, 1, true}, {99, 65535, true}, {15, 0, true},    {15, 1, false},
      {5, 2, true},  {5, 3, false}, {0, 65535, false}, {0, 65534, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Result_frame_counted(c.scene, c.frame), c.counted) << "scene " << c.scene << " frame " << c.frame;
}

TEST_F(ResultTest, ResultFrameReadsTheSceneAndTheFrameCounter) {
  Scene_kind = 14;
  int counted = 0;
  for (uint16_t f = 0; f < 30; ++f) {
    Frame_counter = f;
    counted += Result_frame();
  }
  EXPECT_EQ(counted, 15);
  Scene_kind = 99;
  Frame_counter = 7;
  EXPECT_TRUE(Result_frame());
}

void reportDone(TASK* task) {
  task->parent->message[1] = 255;
  Task_exit(task);
}

TEST_F(ResultTest, AChildWaitEndsWhenTheChildReportsOrCouldNotBeMade) {
  TASK* parent = Task_make(&Object_Parent, core_test::noStep, 0, "parent");
  // A value other than 0 shows that Child_make_waited clears the byte itself.
  parent->message[1] = 7;
  TASK* child = Child_make_waited(parent, reportDone, 0, "child", &parent->message[1]);
  ASSERT_NE(child, &DummyTask);
  EXPECT_EQ(parent->message[1], 0) << "cleared for the child to write";
  runPass();
  EXPECT_EQ(parent->message[1], 255);

  // A full pool: the child is the dummy, and its report counts at once.
  fillPool(16);
  parent->message[0] = 0;
  // Sixteen records are still free, yet a call that passes 16 gets the dummy. The byte was set to
  // 0 just before, so the 255 comes from this call.
  EXPECT_EQ(Child_make_waited(parent, reportDone, 16, "child", &parent->message[0]), &DummyTask);
  EXPECT_EQ(parent->message[0], 255);
  EXPECT_EQ(Child_make_waited(parent, reportDone, 16, "child", &parent->message[0], 1), &DummyTask);
  EXPECT_EQ(parent->message[0], 1) << "the report the caller names";
}

}  // namespace
}  // namespace result_test
