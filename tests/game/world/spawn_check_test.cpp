// Tests of the event table check, and its random tables.
#include "game/world/spawn_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/game/world/spawn_fixture.h"

namespace {

using hits_test::logLines;
using hits_test::SpawnTest;
using Bytes = std::vector<uint8_t>;

// Tests Spawn_table_fault from both sides: tables with one broken rule must be refused at an exact
// byte offset, and random well-formed ones must pass. Both kinds start mostly as event text that
// mkdisc's writer turns into bytes. TableMaker derives the text from a seed, and SpawnFuzz plays
// the accepted tables for 100 frames. The damage test overwrites bytes of such tables first and
// plays only those the check still accepts.
Bytes eset(const std::string& text) { return mkdisc::writeEset(text, "broken.txt"); }

TEST(SpawnCheck, EachBrokenRuleIsRefusedWithItsOffset) {
  // Each " 1" pushes one entry and takes one byte. The expression starts at offset 12, so the 64th
  // push, the first beyond the limit of 63, sits at 12 + 63 = 75.
  std::string deep = "wait 0\nuntil";
  for (int i = 0; i < 64; ++i) deep += " 1";
  deep += "\n";
  // 17 sub-events, one more than a pick block may hold.
  std::string many = "wait 0\npick {\n";
  for (int i = 0; i < 17; ++i) many += "  count_up\n";
  many += "}\n";
  // A two-byte header of 0, then one event of length 2. The walk reaches offset 4, the table's
  // size, without meeting an end byte.
  Bytes noEnd = {0, 0, 7, 2};
  struct Case {
    const char* what;
    Bytes table;
    // Counted from the start of the table. The header takes 2 bytes and the wait entry 6, so the
    // first event after "wait 0" lies at 8.
    uint32_t offset;
    // Matched as a substring of the reported rule, so a row may give just the start of a longer
    // message.
    const char* rule;
  } cases[] = {
      {"a table shorter than its header", {0}, 0, "the table is shorter than its header"},
      {"no end byte", noEnd, 4, "the events run past the end of the table without an end byte"},
      {"opening events past the end", eset("header 200\nwait 0\n"), 202, "the events run past the end"},
      {"a length below the operands", eset("wait 0\nstop 5 len=3\n"), 8,
       "a length byte below the event's fixed operands"},
      {"an event past the table", eset("wait 0\nraw 06 08 01 00\n"), 8,
       "an event runs past the end of its table or block"},
      {"a spawn of odd length", eset("wait 0\nspawn id=1 len=11\n"), 8, "a spawn is not 10 + 2k bytes long"},
      {"a spawn past its block", eset("wait 0\ngroup {\n  spawn id=1 len=12\n}\n"), 12,
       "an event runs past the end of its table or block"},
      {"an id of 235", eset("wait 0\nspawn id=235\n"), 8, "an enemy id of 235 or more"},
      {"a block below its header", eset("wait 0\ngroup size=3 {\n}\n"), 8, "a block smaller than its header"},
      {"a block past its parent", eset("wait 0\npick size=200 {\n}\n"), 8, "a block runs past its parent"},
      {"a nested block past its parent", eset("wait 0\ngroup {\n  group size=9 {\n  }\n}\n"), 12,
       "a block runs past its parent"},
      {"a controller event in a block", eset("wait 0\ngroup {\n  raw 07 02\n}\n"), 12,
       "a block holding an event other than 8-15"},
      {"a pick of 17", eset(many), 8, "a pick block of more than 16 sub-events"},
      {"opcode 10 without its sub-event", eset("wait 0\nif 1 {\n  raw 07 02\n}\n"), 8,
       "opcode 10 not followed by one sub-event"},
      {"opcode 1 in a sub-script", eset("wait 0\nhoju {\n  raw 01 06 00 00 00 00\n}\n"), 20,
       "a reinforcement sub-script holding an event other than 5, 6, 7 and 8-15"},
      {"a sub-script without its end byte", eset("wait 0\nhoju size=16 {\n  frames 0\n}\n"), 24,
       "a reinforcement sub-script without its end byte inside its block"},
      {"a sub-script short of its block", eset("wait 0\nhoju size=20 {\n  frames 0\n}\nframes 0\ncount_clear\n"), 8,
       "a reinforcement block not filled exactly by its sub-script and end byte"},
      {"an expression without 0xA0", eset("wait 0\nuntil 1 noend\n"), 12, "an expression without its 0xA0"},
      {"an expression past its event", eset("wait 0\nuntil 1 len=5\n"), 12, "an expression without its 0xA0"},
      {"an expression code above 0xA1", eset("wait 0\nuntil 1 $A2\n"), 13, "an expression code above 0xA1"},
      {"an expression popping an empty stack", eset("wait 0\nuntil 1 ==\n"), 13,
       "an expression popping an empty stack"},
      {"an expression of 64 entries", eset(deep), 12 + 63, "an expression deeper than 63 entries"},
      {"a jump before the table", eset("wait 0\nuntil false jump=-100\n"), 8,
       "a jump landing outside its table or sub-script"},
      {"a jump out of a sub-script", eset("wait 0\nhoju {\n  until false jump=-4\n}\n"), 20,
       "a jump landing outside its table or sub-script"},
      {"a jump to a broken event", eset("wait 0\nuntil false jump=7\nend 0x20\nraw 06 02\n"), 15,
       "a length byte below the event's fixed operands"},
      {"a chain distance of 0", eset("wait 0 dist=0\n"), 2, "a seek-chain distance of 0"},
      {"a chain leaving the table", eset("wait 0 dist=200\n"), 202, "a seek-chain entry outside the table"},
      {"a chain not ending at 0xFF", eset("wait 0 dist=6\nend 0x20\n"), 8, "a seek-chain entry outside the table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpawnFault fault{};
    // An accepted table ends the whole test here, because the lines below need a reported rule to
    // read.
    ASSERT_FALSE(Spawn_table_fault(c.table.data(), static_cast<uint32_t>(c.table.size()), &fault));
    EXPECT_EQ(fault.offset, c.offset) << fault.rule;
    EXPECT_NE(std::string(fault.rule).find(c.rule), std::string::npos) << fault.rule;
  }
}

// Random tables that the writer makes valid by construction: every event,
// nested blocks, expressions and jumps to labels of their own script.
class TableMaker {
 public:
  explicit TableMaker(uint32_t seed) : rng_(seed) {}

  // Builds an optional opening script, then one to five chains, each headed by a wait at its stage
  // position. Calling it again continues the random sequence, so the second table differs from the
  // first.
  std::string table() {
    out_.clear();
    labels_ = 0;
    std::string s;
    if (chance(2)) {
      s += "opening\n";
      s += events(false, 0, 1 + pick(3), "o");
      s += "main\n";
    }
    // Never falls from one chain to the next, and grows by 0 to 299, so two chains may share a
    // position. The fifth lies at 4 × 299 = 1196 at most.
    int position = 0;
    for (int chain = 0, n = 1 + pick(5); chain < n; ++chain) {
      s += "wait " + std::to_string(position) + "\n";
      position += pick(300);
      // The chain number goes into the label scope (m0, m1), which keeps labels of different
      // chains apart. A chain may have no events.
      s += events(false, 0, pick(6), "m" + std::to_string(chain));
    }
    return s;
  }

 private:
  // Gives 0 to n - 1; n must be above 0, as it is the divisor.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  bool chance(int n) { return pick(n) == 0; }

  // Writes a postfix expression that can't pop an empty stack. The result begins with a space, so
  // callers append it straight after a keyword such as "until".
  std::string expr() {
    std::string e;
    int depth = 0;
    for (int terms = 1 + pick(4); terms > 0; --terms) {
      switch (pick(5)) {
        case 0: e += " " + std::to_string(pick(128)); break;
        case 1: e += " g" + std::to_string(pick(12)); break;
        case 2: e += " v" + std::to_string(pick(22)); break;
        case 3: e += chance(2) ? " true" : " count"; break;
        default: e += " false"; break;
      }
      // Depth counts the entries on the stack. An operator takes two and leaves one, so it needs
      // at least two: " 5 g3 ==" goes 1, 2, 1. With four terms at most, the limit of 63 is never
      // near.
      if (++depth >= 2 && chance(2)) {
        static const char* const kOps[] = {"==", "<", "<=", ">", ">=", "and", "or", "+"};
        e += std::string(" ") + kOps[pick(8)];
        --depth;
      }
    }
    return e;
  }

  std::string sub(int depth, const std::string& scope) {
    // Cases 0 to 3 hold no further events, so from depth 3 on just these are drawn and the
    // recursion ends.
    switch (depth >= 3 ? pick(4) : pick(8)) {
      case 0: {
        // Ids stop at 234, since the check refuses 235 and above.
        std::string s = "spawn id=" + std::to_string(pick(235)) + " group=" + std::to_string(pick(14)) +
                        " flags=" + std::to_string(pick(256)) + " x=" + std::to_string(pick(400) - 100) +
                        " y=" + std::to_string(pick(300));
        if (chance(2)) s += " params=" + std::to_string(pick(100)) + "," + std::to_string(pick(100) - 50);
        return s + "\n";
      }
      case 1: return "count_up\n";
      case 2: return "center x=" + std::to_string(pick(320)) + " y=" + std::to_string(pick(240)) + "\n";
      case 3: return "margins x=" + std::to_string(pick(320)) + " y=" + std::to_string(pick(240)) + "\n";
      // Exactly one sub-event, because the check wants opcode 10 followed by one.
      case 4: return "if" + expr() + " {\n" + sub(depth + 1, scope) + "}\n";
      case 5:
      case 6: {
        std::string s = chance(2) ? "group {\n" : "pick {\n";
        // Zero to four sub-events, well under the 16 a pick may hold; empty blocks are tried too.
        for (int n = pick(5); n > 0; --n) s += sub(depth + 1, scope);
        return s + "}\n";
      }
      default: {
        // The counter makes each sub-script's scope unique in the table, so its labels can't clash
        // with those around it.
        const std::string own = scope + "h" + std::to_string(labels_++);
        return "hoju group=" + std::to_string(pick(14)) + " limit=" + std::to_string(pick(2000)) + " a=\"" + expr() +
               "\" b=\"" + expr() + "\" {\n" + events(true, depth + 1, pick(5), own) + "}\n";
      }
    }
  }

  // A run of events of one script (the controller's or a sub-script), with
  // labels at some of them and jumps to those.
  std::string events(bool inSub, int depth, int count, const std::string& scope) {
    std::string s;
    // Local to this call, so a jump can't leave its own script, which the check would refuse.
    // Labels are added as the events are written, so jumps lead back to an earlier event or to the
    // jumping event itself.
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i) {
      if (chance(3)) {
        labels.push_back(scope + "l" + std::to_string(i));
        s += labels.back() + ":\n";
      }
      // A sub-script draws 0 to 5, which keeps stop, backstop, autoscroll and lock (6 to 9) out of
      // it, as the check refuses them there.
      const int kind = pick(inSub ? 6 : 11);
      // With no label yet, kind 0 matches no branch and ends in the last one, as a plain
      // sub-event.
      if (kind == 0 && !labels.empty())
        s += "until" + expr() + " jump=" + labels[pick(static_cast<int>(labels.size()))] + "\n";
      else if (kind == 1)
        s += "until" + expr() + "\n";
      else if (kind == 2)
        s += "frames " + std::to_string(pick(4)) + "\n";
      else if (kind == 3)
        s += "count_clear\n";
      else if (kind == 6)
        s += "stop " + std::to_string(pick(3000)) + "\n";
      else if (kind == 7)
        s += "backstop " + std::to_string(pick(3000)) + "\n";
      else if (kind == 8)
        s += "autoscroll\n";
      else if (kind == 9)
        s += "lock " + std::to_string(pick(3000)) + " back=" + std::to_string(pick(100)) + "\n";
      else
        s += sub(depth, scope);
    }
    return s;
  }

  // Shared by all the methods, so one added or removed draw changes the tables that the seeds
  // give.
  std::mt19937 rng_;
  std::string out_;
  // Numbers the sub-script scopes, not the single labels.
  int labels_ = 0;
};

// The fuzz tests run their fixed seeds, then go on with further seeds for
// KZ6_FUZZ_SECONDS (CI's sanitizer build sets it).
class FuzzBudget {
 public:
  FuzzBudget() {
    const char* seconds = std::getenv("KZ6_FUZZ_SECONDS");
    // Without the variable, or with text that isn't a number, the budget is 0 seconds and just the
    // fixed seeds run.
    end_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds ? std::atoi(seconds) : 0);
  }
  bool more() const { return std::chrono::steady_clock::now() < end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Runs checked tables for 100 frames each with the stage moving on and the
// players coming and going; they must neither crash nor hang nor read
// outside (the sanitizer build watches the reads).
class SpawnFuzz : public SpawnTest {
 protected:
  // The table must fit in kEsetBufferSize, since the copy has no bound of its own; both callers
  // skip larger ones.
  void runFrames(const Bytes& table, std::mt19937& rng) {
    std::vector<uint8_t> buffer(kEsetBufferSize, 0);
    std::copy(table.begin(), table.end(), buffer.begin());
    Task_init();
    Task_restart(&Head, hits_test::noStep);
    // The progress in pixels sits in the upper 16 bits: 40 is stored as 0x280000.
    Game_Work.stageProgress = (static_cast<uint16_t>(rng() % 50)) << 16;
    Spawn_script_set(buffer.data(), static_cast<uint16_t>(rng() % 2 ? 0 : rng() % 1500));
    for (int f = 0; f < 100; ++f) {
      // Moves on by 0 to 39 a frame, about 1950 over the run, which usually passes the last
      // chain's position.
      Game_Work.stageProgress = (static_cast<uint16_t>(Stage_progress() + rng() % 40)) << 16;
      Players_in_play_mask = static_cast<uint8_t>(rng() % 4);
      Pos_stamp_toggle();
      runPass();
    }
  }
};

TEST_F(SpawnFuzz, RandomValidTablesPassTheCheckAndRun) {
  // Drives the frames, not the tables, and runs on from seed to seed, so one seed alone repeats
  // its table but not its run.
  std::mt19937 rng(2305);
  const FuzzBudget budget;
  for (uint32_t seed = 1; seed <= 1000 || budget.more(); ++seed) {
    TableMaker maker(seed);
    const std::string text = maker.table();
    const Bytes table = mkdisc::writeEset(text, "random.txt", mkdisc::SpawnWords::kAny);
    if (table.size() > kEsetBufferSize) continue;
    SpawnFault fault{};
    ASSERT_TRUE(Spawn_table_fault(table.data(), static_cast<uint32_t>(table.size()), &fault))
        << "seed " << seed << ": " << fault.rule << " at " << fault.offset << "\n"
        << text;
    runFrames(table, rng);
  }
  // The tables spawn, and run reinforcements that spawn in turn.
  EXPECT_GT(std::count_if(logLines().begin(), logLines().end(),
                          [](const std::string& l) { return l.rfind("Spawning enemy", 0) == 0; }),
            1000);
  // Shows that reinforcements really started, which a passing check alone wouldn't.
  EXPECT_TRUE(hits_test::logged("(commonly known as Hoju_Task"));
}

TEST_F(SpawnFuzz, DamagedTablesAreRefusedOrRunSafely) {
  std::mt19937 rng(1712);
  int refused = 0, ran = 0;
  const FuzzBudget budget;
  for (uint32_t seed = 1; seed <= 4000 || budget.more(); ++seed) {
    TableMaker maker(seed);
    Bytes table = mkdisc::writeEset(maker.table(), "random.txt", mkdisc::SpawnWords::kAny);
    if (table.size() > kEsetBufferSize) continue;
    // Overwrites one to three bytes. A quarter of the new values are below 16, to hit opcodes and
    // short lengths more often; a byte may also get its old value again.
    for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips)
      table[rng() % table.size()] = static_cast<uint8_t>(rng() % 4 ? rng() : rng() % 16);
    // One table in eight is also cut short, to anything from 0 bytes to one less than its size.
    if (rng() % 8 == 0) table.resize(rng() % table.size());
    SpawnFault fault{};
    if (!Spawn_table_fault(table.data(), static_cast<uint32_t>(table.size()), &fault)) {
      ++refused;
      // The damage is random, so no offset or rule can be foretold; a refusal must just name some
      // rule.
      EXPECT_NE(fault.rule, nullptr);
      continue;
    }
    ++ran;
    runFrames(table, rng);
  }
  // Both roads are taken.
  EXPECT_GT(refused, 400);
  // With both counts above 400, a check that refused or accepted everything would fail the test.
  EXPECT_GT(ran, 400);
}

}  // namespace
