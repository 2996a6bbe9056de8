// The soldiers' bank data against the tables the soldiers' behaviour rests
// on: the lengths and events of bank 25's animations, and its nine damage-box
// variants as the program data loads them.
#include "tests/game/soldier/soldier_banks.h"

#include <sstream>
#include <utility>
#include <vector>

#include "game/data/hit_def.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

struct Timeline {
  int length = -1;                         // units to the end, or to the loop's start
  std::vector<std::pair<int, int>> calls;  // (unit, call row)
  std::vector<std::pair<int, int>> boxes;  // (unit, hit-box set)
};

// Reads a script's mnemonics as the interpreter would time them, up to its
// end or its first loop.
Timeline timeline(const std::string& script) {
  std::istringstream in(script);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  Timeline out;
  int at = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string& m = t[i];
    auto arg = [&](size_t k) { return std::stoi(t[i + k]); };
    if (m == "wait") {
      at += arg(1);
      i += 1;
    } else if (m == "call") {
      out.calls.push_back({at, arg(1)});
      i += 1;
    } else if (m == "hitbox") {
      out.boxes.push_back({at, arg(1)});
      i += 1;
    } else if (m == "end" || m == "loop") {
      out.length = at;
      break;
    } else if (m == "cell") {
      i += 4;
    } else if (m == "pick" || m == "set8" || m == "set32") {
      i += 2;
    } else if (m == "branch") {
      i += 3;
    } else if (m == "switch") {
      i += 2 + 2 * static_cast<size_t>(arg(2));
    }
  }
  return out;
}

using Calls = std::vector<std::pair<int, int>>;

TEST(SoldierBanks, TheSoldiersAnimationsHaveTheirLengthsAndEvents) {
  struct Row {
    int animation, length;
    Calls calls;
  };
  // Events: palette routines 59-62, weapons 69-74, flips (row 0), the ladder
  // routines 54-56 and the knife 57, at their units.
  const Row rows[] = {
      {8, 29, {{0, 59}, {10, 72}}},
      {9, 40, {{0, 60}, {24, 69}}},
      {10, 42, {{0, 60}, {24, 70}}},
      {12, 42, {{0, 62}, {38, 73}}},
      {13, 49, {{0, 62}, {22, 74}}},
      {23, 6, {{4, 0}}},
      {24, 16, {{4, 0}, {8, 0}}},
      {76, 24, {{0, 0}}},
      {68, 50, {{12, 57}}},
      {70, 91, {{36, 57}}},
      {26, 44, {{0, 61}}},
      {72, 16, {{8, 0}}},
      {44, 18, {{0, 54}}},
      {45, 20, {{0, 54}}},
      {46, 34, {{0, 54}, {0, 55}}},
      {47, 44, {{0, 54}, {42, 56}}},
      {11, 44, {{0, 60}, {36, 70}}},
      {213, 66, {{0, 60}, {36, 69}}},
      {52, 80, {{0, 60}, {52, 71}}},
      {1, 34, {}},
      {14, 12, {}},
      {31, 12, {}},
      {40, 22, {}},
      {73, 72, {}},
      {74, 58, {}},
      {5, 17, {}},
      {6, 10, {}},
      {7, 10, {}},
      {15, 16, {}},
      {17, 36, {}},
      {18, 53, {}},
      {19, 84, {}},
      {20, 32, {}},
      {28, 24, {}},
      {30, 2, {}},
      {48, 20, {}},
      {49, 20, {}},
      {32, 24, {}},
      {33, 12, {}},
      {36, 60, {}},
      {65, 32, {}},
      {67, 4, {}},
      {75, 24, {}},
  };
  const std::map<int, std::string> bank = soldierBank25();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.animation);
    ASSERT_TRUE(bank.count(r.animation));
    const Timeline t = timeline(bank.at(r.animation));
    EXPECT_EQ(t.length, r.length);
    EXPECT_EQ(t.calls, r.calls);
  }
}

TEST(SoldierBanks, TheAnimationsSetTheirDamageBoxVariants) {
  struct Row {
    int animation;
    Calls boxes;
  };
  const Row rows[] = {
      {5, {{0, 2}, {5, 3}, {11, 4}}},
      {15, {{0, 4}, {8, 2}, {14, 1}}},
      {14, {{0, 2}, {6, 1}}},
      {10, {{0, 4}, {24, 2}, {28, 4}}},
      {73, {{0, 2}}},
      {6, {{0, 4}}},
      {7, {{0, 4}}},
      {30, {{0, 4}}},
      {72, {{0, 4}}},
      {45, {{0, 5}}},
      {48, {{0, 5}}},
      {17, {{0, 1}}},
      {26, {{0, 1}}},
      {2, {{0, 1}}},
      {28, {}},  // the crouch walk keeps the variant it had
  };
  const std::map<int, std::string> bank = soldierBank25();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.animation);
    EXPECT_EQ(timeline(bank.at(r.animation)).boxes, r.boxes);
  }
  // The ladder top: no damage box (variable 9 cleared) until 28.
  EXPECT_NE(bank.at(46).find("set8 9 0 wait 28 hitbox 1"), std::string::npos);
}

using SoldierBankLoadTest = Tk01Test;

TEST_F(SoldierBankLoadTest, TheNineDamageBoxVariantsLoadAsTheirDefinitions) {
  const HIT_BOX want[9] = {{-24, 0, 48, 48},  {-10, 4, 20, 32}, {-10, 0, 20, 24},  {-16, 16, 32, 12}, {-16, 0, 32, 10},
                           {-10, 10, 20, 34}, {-8, -10, 8, 10}, {-12, 16, 24, 20}, {-16, 0, 32, 32}};
  ASSERT_EQ(Hit_def_count(), 9u + prisonerHitRows().size()) << "the soldiers' and the prisoners' two";
  for (uint32_t k = 0; k < 9; ++k) {
    const HIT_DEF* d = Hit_def_get(k);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->key, 6);
    EXPECT_EQ(d->sideFlags, 2);
    EXPECT_EQ(d->fixedDamage, 0);
    EXPECT_EQ(d->mode, 0);
    EXPECT_EQ(d->factors, nullptr);
    EXPECT_EQ(d->bounds.x, want[k].x) << k;
    EXPECT_EQ(d->bounds.y, want[k].y) << k;
    EXPECT_EQ(d->bounds.w, want[k].w) << k;
    EXPECT_EQ(d->bounds.h, want[k].h) << k;
  }
  // A standing soldier takes the usual variant from its animation.
  TASK* t = spawn(soldier::Tk01_Task, 200, 8, {0, 300, 0, -1, 7, 0, 0});
  frame();
  frame();
  ASSERT_NE(t->hitDef, nullptr);
  EXPECT_EQ(t->hitDef->bounds.h, 32);
}

}  // namespace
}  // namespace tk01_test
