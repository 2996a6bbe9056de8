// Tests of the task ring and pool.
#include "game/core/task.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/game/core/core_fixture.h"

namespace {

using core_test::CoreTest;
using core_test::fatalOf;
using core_test::noStep;
using core_test::ringFault;
using core_test::ringFromHead;

// ---- the seeded storm ----

struct Storm {
  // The fixed seed makes every run draw the same sequence, so a failure reported at some step can
  // be reproduced.
  std::mt19937 rng{20240613};
  std::vector<TaskRef> dead;  // references of records that were freed
  int makes = 0, kills = 0, exits = 0, treeKills = 0;

  uint32_t pick(uint32_t n) { return static_cast<uint32_t>(rng() % n); }
  TASK* randomRingRecord() {
    // Head is part of this list, so it is not empty and pick does not divide by zero; callers must
    // rule Head out themselves.
    const std::vector<TASK*> ring = ringFromHead();
    return ring[pick(static_cast<uint32_t>(ring.size()))];
  }
  // Notes the refs of the records that are free after an operation.
  void noteFreed(const std::vector<std::pair<TaskRef, TASK*>>& before) {
    // A record freed and made again within the same pass still counts as dead, because its new
    // generation no longer matches the old reference.
    for (const auto& [ref, task] : before)
      if (Task_from(ref) == nullptr) dead.push_back(ref);
  }
};
// Step functions receive nothing but their task, so the storm's state reaches them through this
// pointer; it must be set before the first dispatch.
Storm* gStorm = nullptr;

void stormStep(TASK* self);

std::vector<std::pair<TaskRef, TASK*>> liveRefs() {
  std::vector<std::pair<TaskRef, TASK*>> refs;
  for (TASK* t : ringFromHead()) refs.emplace_back(Task_ref(t), t);
  return refs;
}

// Draws one of ten operations: 0-2 make under this record, 3-4 make under a random one, 5-6 kill,
// 7 ends a tree, 8 exits and 9 does nothing. Makes get half of the draws, which keeps the ring
// supplied against the kills.
void stormStep(TASK* self) {
  Storm& s = *gStorm;
  static const uint16_t kReserves[] = {0, 16, 32, 48, 64};
  const uint32_t op = s.pick(10);
  if (op < 5) {
    // Make under this record or another one in the ring.
    TASK* parent = op < 3 ? self : s.randomRingRecord();
    // The mixed reserves let some makes be refused when the pool runs low; makes counts those
    // attempts too.
    Task_make(parent, stormStep, kReserves[s.pick(5)], "storm");
    ++s.makes;
  } else if (op < 7) {
    TASK* victim = s.randomRingRecord();
    // The running record leaves through Task_exit in operation 8 instead, and Head has to stay
    // because the ring is walked from it.
    if (victim == self || victim == &Head) return;
    Task_kill(victim);
    ++s.kills;
  } else if (op == 7) {
    TASK* victim = s.randomRingRecord();
    if (victim == &Head) return;
    ++s.treeKills;
    if (victim == self) Task_exit_tree(self);
    // Depth 0 marks a static record. The choice matters because Task_static_kill_tree is fatal on
    // a pooled record.
    if (victim->depth == 0)
      Task_static_kill_tree(victim);
    else
      Task_kill_children(victim);
  } else if (op == 8) {
    // Counted first, since Task_exit unwinds the step and nothing after it would run.
    ++s.exits;
    Task_exit(self);
  }
}

TEST_F(CoreTest, RingKeepsItsOrderThroughASeededStorm) {
  Storm storm;
  gStorm = &storm;
  for (TASK* t : {&System_Task, &Entry_Tasks[0], &Stage_Task, &Object_Parent, &Player_Tasks[1]})
    Task_restart(t, stormStep);
  for (int step = 0; step < 10000; ++step) {
    // The references have to be taken before the pass; afterwards the freed records can no longer
    // be found by walking the ring.
    const auto before = liveRefs();
    Task_dispatch();
    storm.noteFreed(before);
    const std::string fault = ringFault();
    ASSERT_EQ(fault, "") << "after step " << step;
    // Static records that went idle get work again, so the storm goes on.
    for (TASK* t : {&System_Task, &Stage_Task, &Object_Parent})
      if (!Task_alive(t)) Task_restart(t, stormStep);
  }
  // Checked once more at the end, when many of these records have been reused: no old reference
  // may resolve to a later occupant.
  for (TaskRef ref : storm.dead) ASSERT_EQ(Task_from(ref), nullptr);
  // These floors keep the test meaningful, as a storm that died out early would pass the ring
  // checks with hardly anything happening.
  EXPECT_GT(storm.makes, 2000);
  EXPECT_GT(storm.kills, 500);
  EXPECT_GT(storm.exits, 500);
  EXPECT_GT(storm.treeKills, 300);
  gStorm = nullptr;
}

// ---- edge cases ----

TEST_F(CoreTest, InitBuildsTheStaticRingAndAFullPool) {
  // Leaves a pooled child in the ring so that Task_init has an old world to discard, not just an
  // empty one.
  Task_make(&Stage_Task, noStep, 0, "left over");
  const TaskRef old = Task_ref(&Stage_Task);
  Task_init();
  const std::vector<TASK*> ring = ringFromHead();
  const std::vector<TASK*> statics = {&Head,       &System_Task,   &Entry_Tasks[0],  &Entry_Tasks[1],
                                      &Stage_Task, &Object_Parent, &Player_Tasks[0], &Player_Tasks[1]};
  EXPECT_EQ(ring, statics);
  EXPECT_EQ(Task_free_count, 512);
  EXPECT_EQ(Task_current(), &Head);
  EXPECT_EQ(Player_Tasks[0].workSize, 240);
  EXPECT_EQ(Stage_Task.workSize, 256);
  // The dummy is a ring of one, which is why it does not appear among the statics above.
  EXPECT_EQ(DummyTask.next, &DummyTask);
  // The old world's references are stale, the new ones resolve.
  EXPECT_EQ(Task_from(old), nullptr);
  EXPECT_EQ(Task_from(Task_ref(&Stage_Task)), &Stage_Task);
}

std::vector<std::string> gRan;
void recordStep(TASK* t) { gRan.emplace_back(t->name); }
// message[0] counts the runs, so the child is made on the first run only and later passes just log
// the name.
void parentStep(TASK* t) {
  recordStep(t);
  if (t->message[0]++ == 0) Task_make(t, recordStep, 0, "child");
}

TEST_F(CoreTest, ChildMadeDuringItsParentsStepRunsInTheSamePass) {
  gRan.clear();
  Task_make(&Stage_Task, parentStep, 0, "parent");
  runPass();
  EXPECT_EQ(gRan, (std::vector<std::string>{"parent", "child"}));

  // Made under a record that already ran: this pass when it lies behind the
  // current record, the next pass when before it.
  gRan.clear();
  // The walk has passed Stage_Task but not yet reached Player_Tasks[1] when this step runs. It
  // then restarts itself with noStep so that the two makes happen once.
  Task_restart(&Player_Tasks[0], [](TASK*) {
    Task_make(&Player_Tasks[1], recordStep, 0, "behind");
    Task_make(&Stage_Task, recordStep, 0, "before");
    Task_restart(&Player_Tasks[0], noStep);
  });
  runPass();
  EXPECT_EQ(gRan, (std::vector<std::string>{"parent", "child", "behind"}));
  gRan.clear();
  runPass();
  // "before" comes ahead of "parent" because a new child is linked directly after its parent
  // record, in front of older siblings.
  EXPECT_EQ(gRan, (std::vector<std::string>{"before", "parent", "child", "behind"}));
}

TEST_F(CoreTest, ReservesKeepTheLastRecordsForLowerReserves) {
  while (Task_free_count > 48) Task_make(&Object_Parent, noStep, 0, "filler");
  // With exactly 48 records free, a reserve of 48 already refuses. The refusal yields the dummy
  // rather than null and takes nothing, so the granted make below leaves 47.
  EXPECT_EQ(Task_make(&Object_Parent, noStep, 48, "refused"), &DummyTask);
  TASK* made = Task_make(&Object_Parent, noStep, 16, "granted");
  EXPECT_NE(made, &DummyTask);
  EXPECT_EQ(Task_free_count, 47);
  EXPECT_EQ(Task_make(&Object_Parent, nullptr, 0, "no function"), &DummyTask);
  EXPECT_EQ(Task_make(&DummyTask, noStep, 0, "under the dummy"), &DummyTask);
  while (Task_free_count > 0) Task_make(&Object_Parent, noStep, 0, "filler");
  EXPECT_EQ(Task_make(&Object_Parent, noStep, 0, "none left"), &DummyTask);
  EXPECT_EQ(ringFault(), "");
}

TEST_F(CoreTest, PlaceholderGoesWithItsLastChildAndStopsBeingCounted) {
  TASK* parent = Task_make(&Stage_Task, noStep, 0, "parent");
  TASK* child = Task_make(parent, noStep, 0, "child");
  EXPECT_EQ(Task_kill(parent), parent);  // stays, holding its child
  EXPECT_EQ(Task_alive(parent), 0);
  EXPECT_EQ(parent->next, child);
  runPass();
  // The dead parent is still visited and counted as idle, whereas the second pass below, with only
  // static records left, adds nothing.
  EXPECT_EQ(Task_idle_count, 1);
  EXPECT_EQ(ringFault(), "");

  const TaskRef parentRef = Task_ref(parent);
  // Killing the last child also frees the placeholder, so the returned record is the nearest
  // survivor in front of both.
  EXPECT_EQ(Task_kill(child), &Stage_Task);  // both go; the walk goes on before them
  EXPECT_EQ(Task_from(parentRef), nullptr);
  EXPECT_EQ(Task_free_count, 512);
  Task_idle_count = 0;
  runPass();
  EXPECT_EQ(Task_idle_count, 0);
  EXPECT_EQ(ringFault(), "");
}

TEST_F(CoreTest, KilledStaticRecordIdlesInPlaceAndItsChildrenLive) {
  Task_restart(&Stage_Task, noStep);
  TASK* child = Task_make(&Stage_Task, noStep, 0, "child");
  Stage_Task.work[5] = 9;
  EXPECT_EQ(Task_kill(&Stage_Task), &Stage_Task);
  EXPECT_EQ(Task_alive(&Stage_Task), 0);
  // The kill wipes the work area at once, without waiting for a restart.
  EXPECT_EQ(Stage_Task.work[5], 0);
  EXPECT_EQ(Task_alive(child), 255);
  EXPECT_EQ(Stage_Task.next, child);
  EXPECT_EQ(ringFault(), "");
}

// Counts destructor runs, to show that Task_exit unwinds the C++ stack instead of jumping over the
// frames.
int gUnwound = 0;
struct Guard {
  ~Guard() { ++gUnwound; }
};
void deepest(TASK* t) {
  Guard g;
  Task_exit(t);
}
void middle(TASK* t) {
  Guard g;
  deepest(t);
}
void exitingStep(TASK* t) {
  Guard g;
  middle(t);
  ADD_FAILURE() << "Task_exit returned";
}

TEST_F(CoreTest, ExitThreeCallsDeepUnwindsAndRunsTheNextRecord) {
  gRan.clear();
  gUnwound = 0;
  TASK* leaving = Task_make(&Stage_Task, exitingStep, 0, "leaving");
  Task_make(&Stage_Task, recordStep, 0, "stays");  // ring: Stage, stays, leaving
  (void)leaving;
  Task_make(&Object_Parent, recordStep, 0, "next");
  runPass();
  // One guard each in deepest, middle and exitingStep.
  EXPECT_EQ(gUnwound, 3);
  EXPECT_EQ(gRan, (std::vector<std::string>{"stays", "next"}));
  // Three records were made and one left: 512 - 3 + 1 = 510.
  EXPECT_EQ(Task_free_count, 510);
  EXPECT_EQ(ringFault(), "");
}

TEST_F(CoreTest, ExitTreeEndsTheTaskWithEveryDescendant) {
  // The root runs ahead of its descendants in the pass, so it ends the tree before a, a1 or b gets
  // a step.
  TASK* root = Task_make(
      &Stage_Task, [](TASK* t) { Task_exit_tree(t); }, 0, "root");
  TASK* a = Task_make(root, noStep, 0, "a");
  Task_make(a, noStep, 0, "a1");
  Task_make(root, noStep, 0, "b");
  runPass();
  EXPECT_EQ(Task_free_count, 512);
  EXPECT_EQ(Stage_Task.next, &Object_Parent);
}

TEST_F(CoreTest, MisusesAreFatalNamingCallAndTask) {
  TASK* pooled = Task_make(&Stage_Task, noStep, 0, "pooled");
  EXPECT_EQ(fatalOf([&] { Task_restart(pooled, noStep); }), "Task_restart - pooled is not a static ring record");
  EXPECT_EQ(fatalOf([&] { Task_static_kill(pooled); }), "Task_static_kill - pooled is not a static ring record");
  EXPECT_EQ(fatalOf([&] { Task_static_kill_tree(pooled); }),
            "Task_static_kill_tree - pooled is not a static ring record");
  Task_kill(pooled);
  // A freed record's name reads "----". Only the start of the message is compared, since rfind
  // with position 0 can match nowhere else.
  EXPECT_EQ(fatalOf([&] { Task_kill(pooled); }).rfind("Task_kill - ---- (pool record", 0), 0u);
  EXPECT_EQ(fatalOf([&] { Task_make(pooled, noStep, 0, "orphan"); }), "Task_make - orphan under the free record ----");
  // No pass is running here, so there is no step for the exit to unwind.
  EXPECT_EQ(fatalOf([&] { Task_exit(&Stage_Task); }), "Task_exit - ---- outside the dispatcher");
}

TEST_F(CoreTest, StaleReferencesResolveToNothingAndQueriesAnswerZero) {
  TASK* t = Task_make(&Stage_Task, noStep, 0, "t");
  const TaskRef ref = Task_ref(t);
  EXPECT_EQ(Task_from(ref), t);
  EXPECT_EQ(Task_ref(nullptr), kNoTask);
  EXPECT_EQ(Task_from(kNoTask), nullptr);
  Task_kill(t);
  EXPECT_EQ(Task_from(ref), nullptr);
  // The record comes back for the next make, under a new generation.
  TASK* again = Task_make(&Stage_Task, noStep, 0, "again");
  // The record freed last is handed out first, which is what puts the old reference to the test:
  // same address, different generation.
  EXPECT_EQ(again, t);
  EXPECT_EQ(Task_from(ref), nullptr);
  EXPECT_NE(Task_ref(again), ref);
  EXPECT_EQ(Task_from(Task_ref(&DummyTask)), &DummyTask);
  for (uint8_t answer : {Task_alive(Task_from(ref)), Task_parent_alive(Task_from(ref)), Task_has_child(nullptr)})
    EXPECT_EQ(answer, 0);
  EXPECT_EQ(Task_parent_alive(&Stage_Task), 255);
  // An index beyond the two players still yields one of them: 3 gives the second.
  EXPECT_EQ(Player_task_get(3), &Player_Tasks[1]);
  EXPECT_EQ(Player_task_get(0), &Player_Tasks[0]);
}

TEST_F(CoreTest, MakeInheritsFromTheParentAndClearsWhatWasUsed) {
  Stage_Task.objectId = 77;
  Stage_Task.levelColumn = 3;
  TASK* t = Task_make(&Stage_Task, noStep, 0, "t");
  EXPECT_EQ(t->objectId, 77);
  EXPECT_EQ(t->levelColumn, 3);
  EXPECT_EQ(t->depth, 1);
  // Dirties a byte far into the work area and two fields, so that the next make, which takes the
  // same record, shows whether they were cleared.
  t->work[200] = 1;
  t->hitPoints = 30;
  t->drawPriority = 5;
  Task_kill(t);
  TASK* u = Task_make(&Object_Parent, noStep, 0, "u");
  ASSERT_EQ(u, t);
  EXPECT_EQ(u->work[200], 0);
  EXPECT_EQ(u->hitPoints, 0);
  // Not every field resets to zero: this one, the ground angle, the bank number and the flash
  // count have starting values of their own.
  EXPECT_EQ(u->drawPriority, -1);
  EXPECT_EQ(u->groundAngle, 64);
  EXPECT_EQ(u->bankNumber, 0xFFFF);
  EXPECT_EQ(u->flashCount, -1);
  // The link has to point into the record itself; one inherited from the parent would follow the
  // parent's position.
  EXPECT_EQ(u->posLink, &u->pos);
}

}  // namespace
