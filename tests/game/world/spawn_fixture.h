// The spawn script's tests: event tables written by mkdisc from their text
// form into an event-table buffer, checked, run by the controller frame by
// frame, and the spawns they make read back from the log.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "game/world/spawn_check.h"
#include "game/world/spawn_work.h"
#include "tests/game/world/hits_fixture.h"
#include "tools/mkdisc/lib/eset.h"

namespace hits_test {

// Enemies that do nothing but stay.
inline void enemyTask(TASK*) {}
constexpr uint16_t kEnemyIdsUsed[] = {0x01, 0x0B, 0x0C, 0x0D, 0x20, 0x21, 0x22, 0x40};
// Kind classes: 0 up to 0x0A, 1 for the soldiers, 6 after them.
inline const std::string kKinds = "{00*11 01*36 06*188}";

class SpawnTest : public HitsWorldTest {
 protected:
  void SetUp() override {
    HitsWorldTest::SetUp();
    ASSERT_EQ(installProgData(progText("", kKinds)), "");
    for (uint16_t id : kEnemyIdsUsed) Enemy_task_register(id, enemyTask);
  }

  // Writes the table into the buffer; it must pass the check.
  void table(const std::string& text) {
    bytes = mkdisc::writeEset(text, "table.txt");
    SpawnFault fault{};
    ASSERT_TRUE(Spawn_table_fault(bytes.data(), static_cast<uint32_t>(bytes.size()), &fault))
        << fault.rule << " at " << fault.offset;
    buffer.assign(kEsetBufferSize, 0);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
  }
  void start(uint16_t position = 0) { Spawn_script_set(buffer.data(), position); }

  // One frame: a new stamp and a pass of the ring. The enemy ids spawned in
  // it, in order.
  std::vector<uint16_t> frame() {
    logLines().clear();
    Pos_stamp_toggle();
    runPass();
    return spawned();
  }
  static std::vector<uint16_t> spawned() {
    std::vector<uint16_t> ids;
    for (const std::string& line : logLines()) {
      unsigned id = 0;
      if (std::sscanf(line.c_str(), "Spawning enemy: 0x%x", &id) == 1) ids.push_back(static_cast<uint16_t>(id));
    }
    return ids;
  }
  // The live tasks of that name under the free-object parent.
  static std::vector<TASK*> tasksNamed(const std::string& name) {
    std::vector<TASK*> found;
    for (TASK* t = Object_Parent.next; t->depth > 0; t = t->next)
      if (t->name && name == t->name && t->step != Task_idle) found.push_back(t);
    return found;
  }
  static SPAWN_WORK* controller() { return Spawn_work(&Object_Parent); }

  std::vector<uint8_t> bytes;
  std::vector<uint8_t> buffer;
};

}  // namespace hits_test
