// Tests of the animation-script interpreter.
#include "game/core/anime.h"

#include <gtest/gtest.h>

#include <map>

#include "game/core/anim_call.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/sprite.h"
#include "game/core/stage.h"
#include "game/core/viewsign.h"
#include "tests/game/core/core_fixture.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/objbank.h"

namespace {

// Writes short animation scripts as text, installs them as a bank's animations and steps a bound
// task through the interpreter one call at a time. What a script did is read from the sprite list,
// the call's result, the task's fields, the shared variables and the log. The later tests register
// routines for the script's calls, pass variables through a task's work bytes, and run whole task
// passes for the signs over a vehicle. Scripts must be installed before a bank row takes its
// table, and the row filled before a task is bound to it.
const uint8_t kLoaded[1] = {1};

// Bank 3's cells: cell k shows tile 10 + k. Frames are named by their cell.
constexpr uint16_t A = 10, B = 11, C = 12, D = 13;

// The bank rows, sprite list, call table and script variables are globals shared by the tests, so
// the fixture sets them up afresh and clears the rows and program data afterwards.
class AnimeTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Anim_call_table_init();
    View_reset();
    Sprite_list_reset();
    for (int32_t& v : Game_Work.animeVars) v = 0;
    std::vector<mkdisc::CompositionCell> cells(8);
    for (int k = 0; k < 8; ++k) cells[k].parts = {{0, 0, 1, 1, {static_cast<uint16_t>(10 + k)}}};
    composition_ = mkdisc::writeComposition(cells);
  }
  // The rows point into composition_ and the installed scripts, so they are cleared before either
  // goes away.
  void TearDown() override {
    for (int b = 0; b < kObjBankRows; ++b) Obj_bank_row_clear(b);
    Prog_data().clear();
    CoreTest::TearDown();
  }

  // Bank 3 with these animations, and a task bound to it playing number n.
  TASK* play(const std::vector<std::string>& scripts, uint32_t n = 0, int16_t speed = 256) {
    // Each play() installs new scripts and refills bank 3's row, so the tests finish with one task
    // before they play the next.
    kz6test::ProgDataFixture f;
    f.scripts[3] = scripts;
    const std::string error = f.install();
    EXPECT_EQ(error, "");
    Obj_bank_row_clear(3);
    OBJ_BANK_ROW& row = Obj_Bank_Table[3];
    row.textureData = kLoaded;
    row.spriteData = composition_.data();
    row.spriteSize = static_cast<uint32_t>(composition_.size());
    // Looked up only after install(), which supplies the scripts this table is made from.
    row.animTable = Obj_anime_table(3);
    TASK* task = Task_make(&Object_Parent, core_test::noStep, 0, "player of scripts");
    Obj_set(task, 3);
    Obj_pos_init(task, nullptr, 100, 100);
    // The two slots differ so that the palette of a drawn entry tells the normal colours, 1, from
    // the flash, 2.
    task->palSlot = 1;
    task->flashSlot = 2;
    // Comes after Obj_set because the number is looked up in the table of the task's bank.
    Anime_set(task, n, speed);
    return task;
  }

  // One call: the tiles drawn (0 for none) and the result.
  struct Call {
    uint16_t tile;
    uint8_t result;
  };
  // Empties the list first, so entry 1, the first in a list counted from 1, belongs to this call.
  // Tiles start at 10, which leaves 0 free to mean that nothing was drawn.
  static Call run(TASK* task) {
    Sprite_list_reset();
    const uint8_t result = Anime_exec(task);
    const uint16_t tile = Sprite_entry_count() ? Sprite_entry(1).tile : 0;
    return Call{tile, result};
  }
  static std::vector<uint16_t> frames(TASK* task, int calls) {
    std::vector<uint16_t> shown;
    for (int i = 0; i < calls; ++i) shown.push_back(run(task).tile);
    return shown;
  }

  // The bank row keeps a bare pointer into this vector, so it must not be resized or refilled
  // while a row uses it.
  std::vector<uint8_t> composition_;
};

TEST_F(AnimeTest, FramesTimeOutAsTheScriptSays) {
  struct Case {
    const char* what;
    std::vector<std::string> scripts;
    // With the even waits below, a call at speed 256 uses up two units and one at 512 uses four:
    // "wait 4" runs out in the second call at 256, but shows for a single call at 512.
    int16_t speed;
    std::vector<uint16_t> shown;
    // Runs parallel to shown, whose length sets the number of calls, so it needs at least as many
    // entries.
    std::vector<uint8_t> results;
  } cases[] = {
      {"A, B, C, D of 1, 1, 4 units: B's time is caught up",
       {"cell 4 0 0 0 wait 1 cell 4 1 0 0 wait 1 cell 4 2 0 0 wait 4 cell 4 3 0 0 hold"},
       256,
       {A, C, B, C, C, D},
       {0, 0, 0, 0, 0, 0}},
      {"2 units show for one call", {"cell 4 0 0 0 wait 2 cell 4 1 0 0 hold"}, 256, {A, B, B}, {0, 0, 0}},
      {"an end alone", {"end"}, 256, {0, 0}, {255, 255}},
      {"speed 0 freezes", {"cell 4 0 0 0 wait 1 cell 4 1 0 0 hold"}, 0, {A, A, A}, {0, 0, 0}},
      // The call in which the last frame runs out says 255; the frame stays
      // the current one and runs out again.
      {"the last frame stays", {"cell 4 0 0 0 wait 4 end"}, 256, {A, A, A, A}, {0, 255, 0, 255}},
      {"a loop of 3",
       {"loop 3 cell 4 0 0 0 wait 2 next cell 4 1 0 0 wait 2 cell 4 2 0 0 hold"},
       256,
       {A, A, A, B, C},
       {0, 0, 0, 0, 0}},
      {"a loop of 0", {"loop 0 cell 4 0 0 0 wait 2 next cell 4 1 0 0 hold"}, 256, {A, A, A, A}, {0, 0, 0, 0}},
      {"double speed", {"cell 4 0 0 0 wait 4 cell 4 1 0 0 hold"}, 512, {A, B}, {0, 0}},
      {"no cell", {"cell 4 none 0 0 cell 4 1 0 0 hold"}, 256, {B}, {0}},
      {"a go-to", {"cell 4 0 0 0 wait 2 goto 1", "cell 4 2 0 0 hold"}, 256, {A, C, C}, {0, 0, 0}},
      {"a go-to a missing animation", {"cell 4 0 0 0 wait 2 goto 1", "null"}, 256, {A, 0, 0}, {0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TASK* task = play(c.scripts, 0, c.speed);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      const Call call = run(task);
      EXPECT_EQ(call.tile, c.shown[i]) << "call " << i;
      EXPECT_EQ(call.result, c.results[i]) << "call " << i;
    }
    // The row is picked by the start of its label; rewording that label would silently drop this
    // check.
    if (std::string(c.what).rfind("2 units", 0) == 0) {
      EXPECT_EQ(task->anime.timer, 0) << "the next frame starts at 0";
    }
  }
}

TEST_F(AnimeTest, VariablesBranchPickAndSwitch) {
  int32_t* v = Game_Work.animeVars;
  struct Case {
    const char* what;
    // Read "switch 0 2 5 1 7 on" as variable 0 against two pairs: 5 leads to animation 1, 7 goes
    // on in this script. "pick 0 2" chooses one of the two cells after it, and a value of 2 falls
    // through to whatever follows them.
    std::string script;
    int32_t value;  // variable 0 before the call
    uint16_t shown;
  } cases[] = {
      {"branch on a set low byte", "branch 0 1 1 cell 4 0 0 0 hold", 1, B},
      {"0x100 counts as zero", "branch 0 1 1 cell 4 0 0 0 hold", 0x100, A},
      {"branch on a clear byte", "branch 0 0 1 cell 4 0 0 0 hold", 0, B},
      {"pick row 1", "pick 0 2 cell 4 2 0 0 cell 4 3 0 0 hold", 1, D},
      {"pick past its rows", "pick 0 2 cell 4 2 0 0 cell 4 3 0 0 cell 4 0 0 0 hold", 2, A},
      {"switch without a match", "switch 0 2 5 1 7 on cell 4 0 0 0 hold", 3, A},
      {"switch to go on", "switch 0 2 5 1 7 on cell 4 0 0 0 hold", 7, A},
      {"switch to an animation", "switch 0 2 5 1 7 on cell 4 0 0 0 hold", 5, B},
      {"switch on the low 16 bits", "switch 0 1 5 1 cell 4 0 0 0 hold", 0x10005, B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Animation 1 is the same in every case, so tile B means that the script jumped. The value
    // 0x10005 jumps on 5 because its low 16 bits are 5, while 0x100 has a low byte of 0 and does
    // not count as set.
    TASK* task = play({c.script, "cell 4 1 0 0 hold"});
    v[0] = c.value;
    EXPECT_EQ(run(task).tile, c.shown);
  }
  // Setting and counting down, committed once each.
  TASK* task = play({"set8 1 200 set16 2 0x8001 set32 3 -2 dec 4 cell 4 0 0 0 wait 2 dec 4 hold"});
  v[4] = 10;
  run(task);
  EXPECT_EQ(v[1], 200);
  EXPECT_EQ(v[2], 0x8001);
  EXPECT_EQ(v[3], -2);
  EXPECT_EQ(v[4], 9);
  // The first call took variable 4 from 10 to 9 and stopped at the two-unit wait. This one passes
  // the wait, makes it 8 and reaches the hold; the next call stays on the hold and leaves 8.
  run(task);
  run(task);
  EXPECT_EQ(v[4], 8) << "the second decrement runs once, the hold after it every call";
}

TEST_F(AnimeTest, CellsFollowFlashFlipsZoomAndEvenFrames) {
  struct Case {
    const char* what;
    // A positive count is lowered before it picks the palette: 4 becomes 3 and shows the flash
    // slot, 5 becomes 4 and shows the normal one. Counts of 0 and -1 stay as they are.
    int8_t flash;
    // With the value 8 the task is drawn on even frames only: nothing at counter 7, a normal entry
    // at counter 8.
    uint8_t drawFlags2;
    uint16_t frameCounter;
    int16_t zoom;
    uint8_t palette;  // of the entry; 0 for none drawn
    int8_t flashAfter;
  } cases[] = {
      {"flash 5 becomes 4: normal", 5, 0, 0, 256, 1, 4},
      {"flash 4 becomes 3: flashing", 4, 0, 0, 256, 2, 3},
      {"flash 1 becomes 0: the flash is over", 1, 0, 0, 256, 1, 0},
      {"flash 0 stays 0", 0, 0, 0, 256, 1, 0},
      {"no flash", -1, 0, 0, 256, 1, -1},
      {"even frames, an odd frame", -1, 8, 7, 256, 0, -1},
      {"even frames, an even frame", -1, 8, 8, 256, 1, -1},
      {"zoom 0", -1, 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TASK* task = play({"cell 4 0 0 0 hold"});
    task->flashCount = c.flash;
    task->drawFlags2 = c.drawFlags2;
    Frame_counter = c.frameCounter;
    task->zoomX = task->zoomY = c.zoom;
    Sprite_list_reset();
    Anime_exec(task);
    EXPECT_EQ(Sprite_entry_count() ? Sprite_entry(1).palette : 0, c.palette);
    EXPECT_EQ(task->flashCount, c.flashAfter);
  }
  // Selectors 0-3 take the held slots; the record's offsets and mirrors.
  TASK* task = play({"cellf 1 0 11 -8 hold"});
  // 9 is neither the task's normal slot nor its flash slot, so finding it in the entry proves that
  // selector 1 read this list.
  task->slotList[1] = 9;
  // 255 leaves the cell at full size, which the width of 32 checked below depends on; 63 further
  // down gives a zoom of 64.
  task->zoomByteX = 255;
  Sprite_list_reset();
  Anime_exec(task);
  ASSERT_EQ(Sprite_entry_count(), 1);
  const SPRITE_ENTRY& e = Sprite_entry(1);
  EXPECT_EQ(e.palette, 9);
  // x 11: 5 pixels and mirrored; y -8: 4 pixels up; the anchor at 100, 140.
  EXPECT_FLOAT_EQ(e.v[0].x, 2 * (100 + 5));
  EXPECT_FLOAT_EQ(e.v[0].y, 2 * (140 + 4));
  // A one-tile cell is 16 pixels wide and coordinates are doubled, so the mirrored cell runs from
  // 210 to 178.
  EXPECT_FLOAT_EQ(e.v[2].x, 2 * (100 + 5) - 32) << "mirrored: the far edge lies to the left";
  // The task's flip turns the offset and the mirror about.
  task->drawFlags |= 1;
  Sprite_list_reset();
  Anime_exec(task);
  // The offset of 5 now counts to the left, giving 190, and the flip cancels the record's own
  // mirror, so the far edge is to the right at 222.
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[0].x, 2 * (100 - 5));
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[2].x, 2 * (100 - 5) + 32);
  // Zoom bytes set the zoom before the cells.
  task->zoomByteX = 63;
  Sprite_list_reset();
  Anime_exec(task);
  EXPECT_EQ(task->zoomX, 64);
}

TEST_F(AnimeTest, CallsRunTheirRoutinesAndUnbuiltOnesSkipTheirBytes) {
  // Row 2 (a player routine, 2 bytes) is not built: its bytes are skipped.
  TASK* task = play({"call 2 5 6 call 0 call 23 1 2 3 4 5 6 call 27 7 8 call 1 cell 4 0 0 0 hold"});
  // Tile A appears only if each call's operand bytes were stepped over exactly; otherwise the
  // interpreter would take an operand for the next opcode.
  EXPECT_EQ(run(task).tile, A);
  EXPECT_EQ(task->drawFlags & 3, 3) << "flip x and flip y";
  run(task);
  EXPECT_EQ(task->drawFlags & 3, 3) << "calls commit: they run once";
  EXPECT_EQ(kz6test::timesLogged("Anim_call_2 not built"), 1);
  // Registered, row 2 reads its two operands.
  static int seen[2];
  // The count of 2 has to agree with the row's own. The array is static so that the lambda can
  // fill it without a capture.
  Anim_call_register(2, kOwnerPlayers, "Player_upper_offset", 2, [](TASK*, AnimOperands& in) {
    seen[0] = in.s8();
    seen[1] = in.u8();
  });
  TASK* other = play({"call 2 -3 200 cell 4 1 0 0 hold"});
  EXPECT_EQ(run(other).tile, B);
  EXPECT_EQ(seen[0], -3);
  EXPECT_EQ(seen[1], 200);
}

TEST_F(AnimeTest, ACycleWithoutAnEndOfFrameStopsTheGameNamingIt) {
  // "loop 0" repeats without end and nothing inside it ends the frame, so a single call would
  // never return but for the opcode limit.
  TASK* task = play({"null", "loop 0 nop next"}, 1);
  EXPECT_EQ(core_test::fatalOf([&] { Anime_exec(task); }),
            "Anime_run - bank 3, animation 1: 4096 opcodes without an end of frame");
  // A task without a table has no animation.
  TASK* bare = Task_make(&Object_Parent, core_test::noStep, 0, "bare");
  // This task was never bound to a bank, so there is no table to look in, and the call reports 255
  // as for a finished animation.
  Anime_set(bare, 0, 256);
  EXPECT_EQ(Anime_exec(bare), 255);
  // A number past the bank's table says so, once per bank.
  TASK* again = play({"hold"});
  Anime_set(again, 9, 256);
  // Number 10 is missing too, but bank 3 has already been reported, so the shorter text counted
  // below still appears just once.
  Anime_set(again, 10, 256);
  EXPECT_EQ(Anime_exec(again), 255);
  EXPECT_EQ(kz6test::timesLogged("Anime_set - bank 3 has no animation 9"), 1);
  EXPECT_EQ(kz6test::timesLogged("Anime_set - bank 3"), 1);
}

TEST_F(AnimeTest, RegistrationOwnsEachRowOnce) {
  auto routine = [](TASK*, AnimOperands&) {};
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing; each is run by
    // fatalOf, which hands back the message it stopped with.
    void (*call)();
    const char* message;
  } cases[] = {
      {"another's row", [] { Anim_call_register(2, kOwnerCore, "mine", 2, [](TASK*, AnimOperands&) {}); },
       "Anim_call_register - mine: row 2 belongs to the player characters, not to the runtime core"},
      {"a second time", [] { Anim_call_register(0, kOwnerCore, "again", 0, [](TASK*, AnimOperands&) {}); },
       "Anim_call_register - again: row 0 already runs Anime_flip_x"},
      {"another count", [] { Anim_call_register(3, kOwnerPlayers, "shot", 4, [](TASK*, AnimOperands&) {}); },
       "Anim_call_register - shot: row 3 takes 6 operand bytes, not 4"},
      {"no known count", [] { Anim_call_register(140, kOwnerSoldiers, "sld", 2, [](TASK*, AnimOperands&) {}); },
       "Anim_call_register - sld: row 140 has no known operand count"},
      {"the alias", [] { Anim_call_register(78, kOwnerSoldiers, "pal", 0, [](TASK*, AnimOperands&) {}); },
       "Anim_call_register - pal: row 78 runs row 60's routine"},
      {"a kind on a plain row",
       [] {
         Anim_call_register_kind(
             60, kOwnerSoldiers, "pal", 0, [](TASK*, AnimOperands&) {}, [](const TASK*) { return true; });
       },
       "Anim_call_register_kind - pal: row 60 runs one routine for every task"},
  };
  for (const Case& c : cases) EXPECT_EQ(core_test::fatalOf(c.call), c.message) << c.what;
  (void)routine;

  // Row 78 runs row 60's routine.
  static int runs = 0;
  // The refused attempts above left row 60 free, so this one succeeds. The script calls it once
  // through row 78 and once directly, which makes two runs.
  Anim_call_register(60, kOwnerSoldiers, "Hei_pal_532", 0, [](TASK*, AnimOperands&) { ++runs; });
  TASK* task = play({"call 78 call 60 hold"});
  run(task);
  EXPECT_EQ(runs, 2);

  // Rows 155-167 run by the task's kind; a task of neither kind skips them.
  static int clone = 0, likeness = 0;
  // Row 156 holds one routine per owner, each with a test that says which tasks it serves, so two
  // owners can share the row while a second routine from the same owner is refused.
  Anim_call_register_kind(
      156, kOwnerAliens, "BlackPlayer_cap", 2, [](TASK*, AnimOperands& in) { clone += in.u8(); },
      [](const TASK* t) { return t->kindClass == 1; });
  Anim_call_register_kind(
      156, kOwnerLater, "Tk345_cap", 2, [](TASK*, AnimOperands& in) { likeness += in.u8(); },
      [](const TASK* t) { return t->kindClass == 2; });
  EXPECT_EQ(core_test::fatalOf([] {
              Anim_call_register_kind(
                  156, kOwnerLater, "twice", 2, [](TASK*, AnimOperands&) {}, [](const TASK*) { return true; });
            }),
            "Anim_call_register_kind - twice: row 156 already runs Tk345_cap for the later enemies");
  // Kind 1 adds its operand 4 to clone and kind 2 adds 4 to likeness, so a total of 4 in each
  // shows that neither routine saw the other's task. Kind 3 matches neither: its two bytes are
  // skipped, A is still drawn and the log gets its one line.
  for (uint8_t kind : {1, 2, 3}) {
    TASK* t = play({"call 156 4 0 cell 4 0 0 0 hold"});
    t->kindClass = kind;
    EXPECT_EQ(run(t).tile, A);
  }
  EXPECT_EQ(clone, 4);
  EXPECT_EQ(likeness, 4);
  EXPECT_EQ(kz6test::timesLogged("Anim_call_156 not built"), 1);

  // A routine that reads past its count stops the game.
  Anim_call_register(66, kOwnerSoldiers, "Hei_pick", 1, [](TASK*, AnimOperands& in) {
    // The row declares one operand: this read takes the 3, and the next one goes past the count
    // and stops the game.
    in.u8();
    in.u8();
  });
  TASK* greedy = play({"call 66 3 hold"});
  EXPECT_EQ(core_test::fatalOf([&] { Anime_exec(greedy); }), "Hei_pick - read past its 1 operand bytes");
}

TEST_F(AnimeTest, LocalVariablesComeFromAndGoBackToTheWorkArea) {
  TASK* task = play({"set8 0 9 set8 1 4 set8 2 250 hold"});
  uint8_t* w = task->work;
  w[11] = 0xFD;  // -3
  w[24] = 7;
  w[28] = 200;
  Game_Work.animeVars[3] = 77;
  // Switched on first, so that the 0 checked after the call shows that the local run turned the
  // shadows off.
  Shadow_on();
  EXPECT_EQ(Anime_exec_local(task), 0);
  // The script's 9, 4 and 250 come back in bytes 28, 26 and 11. Variable 1 is read from byte 24 on
  // the way in but returns to byte 26.
  EXPECT_EQ(w[28], 9);
  EXPECT_EQ(w[26], 4);
  EXPECT_EQ(w[11], 250);
  EXPECT_EQ(View.shadowsOn, 0);
  // Before the run: variable 2 signed from 11, 1 from 24 (through 26), 0 from 28.
  TASK* reader = play({"switch 2 1 0xFFFD 1 hold", "cell 4 1 0 0 hold"});
  // Sign-extended, 0xFD is -3, whose low 16 bits are the 0xFFFD in the switch, so the script jumps
  // to tile B. Taken as unsigned it would be 0x00FD and not match.
  reader->work[11] = 0xFD;
  Sprite_list_reset();
  Anime_exec_local(reader);
  EXPECT_EQ(Game_Work.animeVars[2], -3);
  EXPECT_EQ(Sprite_entry(1).tile, B);
}

// ---- the signs over a vehicle ----

uint8_t ridden(TASK*) { return 0; }
// The answer the ride hook gives for any vehicle: -1 while nobody rides, 0 once a player is
// aboard. The test changes it between passes to make a rider come and go.
int gRider = -1;
int riderOf(TASK*) { return gRider; }

TEST_F(AnimeTest, VehicleSignsShowOverTheirVehicleUntilTheyAreNoLongerWanted) {
  // All 28 animations exist so that the signs' numbers are valid, and those not replaced below
  // show A, which sets them apart from the boarding sign's B.
  std::vector<std::string> signs(28, "cell 4 0 0 0 hold");
  signs[25] = "cell 4 1 0 0 wait 4 cell 4 2 0 0 wait 4 goto 25";
  // Six units at two a pass run out in the third pass, which is when the sign is expected to go.
  signs[27] = "cell 4 3 0 0 wait 6 end";
  kz6test::ProgDataFixture f;
  f.scripts[21] = signs;
  ASSERT_EQ(f.install(), "");
  Obj_bank_row_clear(21);
  Obj_Bank_Table[21].textureData = kLoaded;
  Obj_Bank_Table[21].spriteData = composition_.data();
  Obj_Bank_Table[21].spriteSize = static_cast<uint32_t>(composition_.size());
  Obj_Bank_Table[21].animTable = Obj_anime_table(21);
  gCoreHooks.Pchr_ride_find_parent = riderOf;
  Stage_flags = kStageActive;  // play active: the signs animate
  Pal_init();

  TASK* vehicle = Task_make(&Object_Parent, core_test::noStep, 0, "vehicle");
  Obj_pos_init(vehicle, nullptr, 50, 60);
  TASK* in = View_in_start(vehicle, 4, 30);
  ASSERT_NE(in, &DummyTask);
  runPass();
  EXPECT_EQ(in->bankNumber, 21);
  EXPECT_EQ(in->drawPriority, -15);
  // The vehicle stands at 60 and the sign was asked for 30 further, giving 90; the shift drops the
  // 16 fraction bits.
  EXPECT_EQ(in->posLink->absY >> 16, 90);
  EXPECT_EQ(Pal_node(in->palSlot).palette, 941);
  EXPECT_EQ(Sprite_entry(Sprite_entry_count()).tile, B);
  // A player boards: the sign goes in that frame.
  gRider = 0;
  runPass();
  EXPECT_FALSE(Task_alive(in));

  TASK* out = View_out_start(vehicle, 0, 30);
  runPass();
  EXPECT_EQ(Pal_node(out->palSlot).palette, 944);
  runPass();
  EXPECT_TRUE(Task_alive(out));
  runPass();  // its animation ends
  EXPECT_FALSE(Task_alive(out));
  TASK* again = View_out_start_fn(vehicle, 0, 30, [](TASK*) -> uint8_t { return 0; });
  runPass();
  // The sign has had one pass and is checked after its second, before a six-unit animation would
  // end, so its going is due to the rider leaving.
  gRider = -1;  // the rider leaves
  runPass();
  EXPECT_FALSE(Task_alive(again));
  (void)ridden;
}

}  // namespace
