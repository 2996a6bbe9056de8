// What the core's tests share: fatal errors thrown, the debug log captured,
// the hooks emptied, a fresh task world, and a walk of the ring that checks
// every invariant of the tree order.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/debug.h"
#include "game/core/hooks.h"
#include "game/core/task.h"
#include "tests/support/fatal.h"
#include "tests/support/logtap.h"

namespace core_test {

using kz6test::logged;
using kz6test::logLines;

using kz6test::fatalOf;

inline void noStep(TASK*) {}

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logLines().clear();
    resetDebugOutput();
    setDebugTap(kz6test::tapLine);
    setFatalHandler(throwingFatalHandler);
    Core_hooks_reset();
    Task_init();
    // The frame and the system task's sequence are not under test here.
    Task_restart(&Head, noStep);
    Task_restart(&System_Task, noStep);
  }
  void TearDown() override { setDebugTap(nullptr); }

  // One pass of the dispatcher from Head back to Head.
  static void runPass() {
    do Task_dispatch();
    while (Task_current() != &Head);
  }
};

// The ring in order from Head.
inline std::vector<TASK*> ringFromHead() {
  std::vector<TASK*> ring;
  TASK* t = &Head;
  do {
    ring.push_back(t);
    t = t->next;
  } while (t != &Head && ring.size() <= kTaskPoolSize + kStaticTasks + 1);
  return ring;
}

// Empty when the ring holds every invariant, else what breaks.
inline std::string ringFault() {
  static TASK* const kStatics[kStaticTasks] = {&Head,       &System_Task,   &Entry_Tasks[0],  &Entry_Tasks[1],
                                               &Stage_Task, &Object_Parent, &Player_Tasks[0], &Player_Tasks[1]};
  const std::vector<TASK*> ring = ringFromHead();
  if (ring.size() > kTaskPoolSize + kStaticTasks) return "the ring does not close";
  int statics = 0;
  std::vector<TASK*> path;  // ancestors of the current record, static root first
  for (size_t i = 0; i < ring.size(); ++i) {
    TASK* t = ring[i];
    if (t == &DummyTask) return "DummyTask is in the ring";
    if (t->next->prev != t) return "broken link after " + std::string(t->name);
    if (t->depth == 0) {
      if (statics >= kStaticTasks || t != kStatics[statics]) return "static records out of order";
      ++statics;
      path.assign(1, t);
      continue;
    }
    // A child lies right behind its parent's subtree so far: its parent is on
    // the path of the records before it.
    if (t->depth > path.size()) return "a record deeper than its place: " + std::string(t->name);
    path.resize(t->depth);
    if (t->parent != path.back()) return "a record outside its parent's subtree: " + std::string(t->name);
    path.push_back(t);
    if (t->step == Task_idle && !Task_has_child(t)) return "an idle placeholder without children";
    if (Task_from(Task_ref(t)) != t) return "a live record's reference does not resolve";
  }
  if (statics != kStaticTasks) return "static records missing";
  const size_t pooled = ring.size() - kStaticTasks;
  if (pooled + Task_free_count != kTaskPoolSize) return "free + live + placeholders is not 512";
  return "";
}

}  // namespace core_test
