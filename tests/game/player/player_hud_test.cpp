// The HUD: the mission time's digits, sign and beeps, the playing side's
// cells redrawn only where they changed, the vehicle bar's swing and blink,
// the weapon slots, prisoners and gauge, the choice's and the continue's
// seconds, and the faces of the choice.
#include "game/player/player_hud.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/frame.h"
#include "game/core/hooks.h"
#include "game/core/overlay.h"
#include "game/core/shared.h"
#include "game/core/sys_work.h"
#include "game/core/system.h"
#include "game/core/textlayer.h"
#include "game/data/hud_data.h"
#include "game/player/player_entry.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;

class HudTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Player_entry_start();
    Fix_clear();
  }
  void TearDown() override {
    Debug_flags = 0;
    Horyo_count[0] = Horyo_count[1] = HORYO_COUNT{};
    PlayerTest::TearDown();
  }
  static uint16_t cell(int index) { return Fix_cells[index]; }
  // A plain character of the HUD's font as the layer holds it.
  static constexpr uint16_t ch(char c) { return static_cast<uint16_t>(kHudAttribute << 8 | static_cast<uint8_t>(c)); }
  static uint16_t at(uint16_t index, int columns) { return cell(index + 32 * columns); }
  // Player 1 rides a vehicle with these hit points (max 0: none).
  static inline int16_t gHp = 0, gMax = 0;
  static void ride(int16_t hp, int16_t max) {
    gHp = hp, gMax = max;
    gCoreHooks.Pchr_ride_status_get = [](int n, RIDE_STATUS* s) {
      if (n != 0 || gMax == 0) return;
      s->kind = 1, s->hp = gHp, s->maxHp = gMax;
    };
  }
  static void blink(bool visible) { Task_work<SYS_WORK>(&System_Task)->blinkPhase = visible ? 0 : 200; }
};

TEST_F(HudTest, TheTimeBeepsEvery32FramesBelowTenSecondsAndShowsTheSignAbove99) {
  Hud_time_draw(0x0500);  // hidden: nothing
  EXPECT_EQ(cell(kHudTimeTens), kFixEmpty);
  Hud_show();
  std::vector<int> beeps;
  for (int f = 0; f < 70; ++f) {
    Hud_time_draw(0x0900);
    if (Hud_beep_counter() == 31) beeps.push_back(f);
  }
  EXPECT_EQ(beeps, (std::vector<int>{0, 32, 64}));
  Hud_time_draw(0x1000);
  EXPECT_EQ(Hud_beep_counter(), 0);
  const uint16_t tens = cell(kHudTimeTens);
  Hud_time_draw(0x4200);
  EXPECT_NE(cell(kHudTimeTens), tens);  // 4 in place of 1
  Hud_time_draw(0xA000);
  EXPECT_EQ(cell(kHudTimeTens), kHudTimeSignTile);
  EXPECT_EQ(cell(kHudTimeTens + 32 * 3 + 1), kHudTimeSignTile + 3 + 16);
}

TEST_F(HudTest, ThePlayingSideRedrawsOnlyWhatChanged) {
  ENTRY_CTRL_WORK* c = Entry_ctrl(0);
  c->lives = 2;
  w(0)->ammo = -1;
  w(0)->bombs = 10;
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 0);  // hidden
  Hud_show();
  Hud_play_draw(c);
  const int full = Hud_cells_written();
  EXPECT_GT(full, 12);
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 0);
  w(0)->ammo = 15;
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 3);
  Game_Work.score[0][0] = 0x50;
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 9);
  c->lives = -1;
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 2);
  // Showing the HUD again redraws in full.
  Hud_show();
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), full);
}

TEST_F(HudTest, ChangedAmmunitionBlinksOutForOneHiddenPhase) {
  ENTRY_CTRL_WORK* c = Entry_ctrl(0);
  const uint16_t ammo = kHudLayout[0].ammo;
  w(0)->ammo = 120;
  Hud_show();
  blink(false);
  Hud_play_draw(c);  // a full draw shows it whatever the phase
  EXPECT_EQ(cell(ammo), ch('1'));
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 0);
  // A change in the visible phase: drawn, hidden in the next hidden phase,
  // shown again after it, and then left alone.
  blink(true);
  w(0)->ammo = 119;
  Hud_play_draw(c);
  EXPECT_EQ(at(ammo, 2), ch('9'));
  std::vector<int> written;
  for (bool visible : {true, false, false, true, true, false, true}) {
    blink(visible);
    Hud_play_draw(c);
    written.push_back(Hud_cells_written());
    if (visible) {
      EXPECT_EQ(at(ammo, 2), ch('9'));
    }
  }
  EXPECT_EQ(written, (std::vector<int>{0, 3, 0, 3, 0, 0, 0}));
  EXPECT_EQ(c->blinkFlags & (kAmmoBlink | kAmmoHidden), 0);
  // A change in the hidden phase hides at once.
  blink(false);
  w(0)->ammo = -1;
  Hud_play_draw(c);
  EXPECT_EQ(cell(ammo), ch(' '));
  blink(true);
  Hud_play_draw(c);
  EXPECT_EQ(cell(ammo), ch('*'));
}

TEST_F(HudTest, TheVehicleBarAimsByHitPointsAndFallsPastItsTargetToSettle) {
  struct Target {
    int32_t hp, max, bar;
  } targets[] = {{50, 100, 0x1800}, {100, 100, 0x3000}, {150, 100, 0x3000}, {5, 0, 0}, {-3, 100, 0}, {1, 3, 4096}};
  for (const Target& t : targets) EXPECT_EQ(Hud_bar_target(t.hp, t.max), t.bar) << t.hp << "/" << t.max;
  // Rising or not falling: at most 512 a frame, landing on the target.
  EXPECT_EQ(Hud_bar_step(0, 0x3000, false), 512);
  EXPECT_EQ(Hud_bar_step(0x2F00, 0x3000, false), 0x3000);
  EXPECT_EQ(Hud_bar_step(0x3000, 0, false), 0x3000 - 512);
  // Falling: 1.75 times the difference, the error three quarters with its
  // sign alternating, and at last exactly on the target (an odd error of
  // one, where shifts would swing between -1 and +1 for ever).
  int32_t shown = 0x3000;
  const int32_t target = 1000;
  int32_t error = target - shown;
  int frames = 0;
  while (shown != target && frames < 100) {
    shown = Hud_bar_step(shown, target, true);
    const int32_t next = target - shown;
    if (next != 0) {
      EXPECT_LT(next * error, 0) << frames;  // past the target
      EXPECT_LE(std::abs(next), std::abs(error) * 3 / 4 + 1) << frames;
    }
    error = next;
    ++frames;
  }
  EXPECT_EQ(shown, target);
  EXPECT_LT(frames, 40);
  EXPECT_EQ(Hud_bar_step(target + 1, target, true), target);
  EXPECT_EQ(Hud_bar_step(target - 1, target, true), target);
  // The six cells of 2048 as eighths.
  struct Level {
    int32_t shown;
    int cell;
    uint16_t level;
  } levels[] = {{0x3000, 5, 8}, {2048, 0, 8}, {2048, 1, 0}, {2304, 1, 1}, {1023, 0, 3}, {-500, 0, 0}};
  for (const Level& l : levels) EXPECT_EQ(Hud_bar_level(l.shown, l.cell), l.level) << l.shown << " " << l.cell;
}

TEST_F(HudTest, TheVehicleBarDrawsOnChangeBlinksWhenLowAndClearsOnceWithoutAVehicle) {
  ENTRY_CTRL_WORK* c = Entry_ctrl(0);
  const uint16_t bar = kHudLayout[0].bar;
  Hud_show();
  ride(100, 100);
  Frame_counter = 1;
  Hud_play_draw(c);
  for (int i = 0; i < kHudBarCells; ++i) EXPECT_EQ(at(bar, i), kHudBarTile + 8) << i;  // full at once
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 0);
  // A hit: down to a low target (20 of 100: 2457), falling and swinging.
  gHp = 20;
  Hud_play_draw(c);
  EXPECT_TRUE(c->blinkFlags & kBarFalling);
  EXPECT_EQ(c->barTarget, 2457);
  EXPECT_EQ(c->barShown, 0x3000 + (2457 - 0x3000) * 7 / 4 + 1);  // halvings toward zero
  EXPECT_EQ(Hud_cells_written(), kHudBarCells);
  for (int f = 0; f < 60 && c->barShown != c->barTarget; ++f) Hud_play_draw(c);
  ASSERT_EQ(c->barShown, 2457);
  EXPECT_EQ(at(bar, 0), kHudBarTile + 8);
  EXPECT_EQ(at(bar, 1), kHudBarTile + 1);  // 409 of 2048
  EXPECT_EQ(at(bar, 2), kHudBarTile);
  // Settled and low: drawn again only at phases 0 and 12, in the warning
  // tiles from 12 to 15.
  std::vector<int> drawn;
  for (int f = 0; f < 32; ++f) {
    Frame_counter = static_cast<uint16_t>(f);
    Hud_play_draw(c);
    if (Hud_cells_written()) drawn.push_back(f);
    if (f == 12 || f == 15) {
      EXPECT_EQ(at(bar, 0), kHudBarWarnTile + 8);  // and not redrawn in between
    }
    if (f == 16) {
      EXPECT_EQ(at(bar, 0), kHudBarTile + 8);
    }
  }
  EXPECT_EQ(drawn, (std::vector<int>{0, 12, 16, 28}));
  // A repair rises by 512 a frame and clears the falling mark.
  gHp = 60;
  Hud_play_draw(c);
  EXPECT_FALSE(c->blinkFlags & kBarFalling);
  EXPECT_EQ(c->barShown, 2457 + 512);
  // Out of the vehicle: cleared once.
  ride(0, 0);
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), kHudBarCells);
  EXPECT_EQ(at(bar, 0), kFixEmpty);
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 0);
}

TEST_F(HudTest, TheSlotsPrisonersAndGaugeShowTheirValues) {
  ENTRY_CTRL_WORK* c = Entry_ctrl(0);
  const HUD_LAYOUT& l = kHudLayout[0];
  Hud_show();
  w(0)->slot = 2;
  w(0)->slot_weapon[1] = 3;
  w(0)->slot_weapon[2] = 7;
  Horyo_count[0].shown = 120;
  Prisoner_count_add(0);  // the result screens' own count, not shown
  Debug_queues_clear();
  Hud_play_draw(c);
  EXPECT_EQ(cell(l.slots[0]), kHudWeaponIcon + 6);
  EXPECT_EQ(at(l.slots[0], 1), kHudWeaponIcon + 7);
  EXPECT_EQ(cell(l.slots[1]), kHudWeaponIcon + 14 + kHudHighlight);  // the current slot
  EXPECT_EQ(cell(l.medal), kHudMedalTile);
  EXPECT_EQ(cell(l.prisoners), ch('9'));  // 120 shown as 99
  EXPECT_EQ(at(l.prisoners, 1), ch('9'));
  EXPECT_EQ(cell(l.multiplier), ch('X'));
  EXPECT_EQ(at(l.multiplier, 1), ch('1'));  // an empty gauge: 1 << 0
  EXPECT_EQ(Color_quads_queued(), 0);
  // The slot changes: only the icons again.
  w(0)->slot = 1;
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 4);
  EXPECT_EQ(cell(l.slots[0]), kHudWeaponIcon + 6 + kHudHighlight);
  // An emptied slot is blank.
  w(0)->slot_weapon[2] = 0;
  Hud_play_draw(c);
  EXPECT_EQ(cell(l.slots[1]), kFixEmpty);
  // A gauge of 2.5 segments: three quads, multiplier 4.
  w(0)->gauge = 0x2800;
  Debug_queues_clear();
  Hud_play_draw(c);
  EXPECT_EQ(Color_quads_queued(), 3);
  EXPECT_EQ(at(l.multiplier, 1), ch('4'));
  EXPECT_EQ(Hud_cells_written(), 5);  // cleared, "x4"

  Debug_queues_clear();
  Hud_play_draw(c);  // the quads every frame, the text on change only
  EXPECT_EQ(Color_quads_queued(), 3);
  EXPECT_EQ(Hud_cells_written(), 0);
  // Full: "MAX" and the segments blink.
  w(0)->gauge = kGaugeFull;
  w(0)->gauge_full_timer = 10;
  for (bool visible : {true, false, true}) {
    blink(visible);
    Debug_queues_clear();
    Hud_play_draw(c);
    EXPECT_EQ(Color_quads_queued(), visible ? 4 : 0);
    EXPECT_EQ(cell(l.multiplier), ch(visible ? 'M' : ' ')) << visible;
  }
  // The gauge's colours run along the gradient.
  EXPECT_EQ(Hud_gauge_color(1, kHudGaugeSegment), kHudGaugeColors[2]);
  EXPECT_EQ(Hud_gauge_color(1, 0), kHudGaugeColors[1]);
  // The debug switch: no slot icons, no gauge.
  Debug_flags = 0x40000000;
  Hud_show();
  Debug_queues_clear();
  Hud_play_draw(c);
  EXPECT_EQ(Color_quads_queued(), 0);
  EXPECT_EQ(cell(l.slots[0]), kFixEmpty);
  EXPECT_EQ(cell(l.multiplier), kFixEmpty);
}

TEST_F(HudTest, TheSidesKeepClearOfEachOtherTheGaugeAndTheTime) {
  // Every cell each side writes in a full draw, all pieces present.
  ride(50, 100);
  Hud_show();
  for (int n = 0; n < 2; ++n) {
    w(n)->slot_weapon[1] = w(n)->slot_weapon[2] = 1;
    w(n)->ammo = 100;
    ENTRY_CTRL_WORK* c = Entry_ctrl(n);
    c->port = static_cast<uint8_t>(n);
    c->labelCell = n ? 962 : 66;
    c->captionCell = c->panelCell = n ? 706 : 322;
  }
  std::vector<int> owner(kFixCells, -1);
  for (int n = 0; n < 2; ++n) {
    Fix_clear();
    Hud_play_draw(Entry_ctrl(n));
    for (int i = 0; i < kFixCells; ++i) {
      const int column = i / 32, row = i % 32;
      if (row == 0 || row == 31 || cell(i) == kFixEmpty || cell(i) == ch(' ')) continue;
      EXPECT_EQ(owner[i], -1) << "cell " << i << " of player " << n + 1;
      owner[i] = n;
      EXPECT_FALSE(column >= 18 && column <= 21 && row >= 2 && row <= 3) << "time " << i;
      // The gauge's pixels (x 80-117, player 2 204-241; y 16-31, rows 3-4).
      const int left = n ? 25 : 10, right = n ? 30 : 14;
      EXPECT_FALSE(column >= left && column <= right && row >= 3 && row <= 4) << "gauge " << i;
    }
  }
}

TEST_F(HudTest, TheChoiceAndTheContinueShowTheirSeconds) {
  ENTRY_CTRL_WORK* c = Entry_ctrl(0);
  c->captionCell = 66;
  c->secondsShown = 255;
  Hud_show();
  Hud_choice_seconds(c, 0x0C80);  // 12 s: not shown
  EXPECT_EQ(at(66, 15), kFixEmpty);
  Hud_choice_seconds(c, 0x0780);
  EXPECT_EQ(at(66, 15), ch('7'));
  c->secondsShown = 255;
  Hud_continue_seconds(c, 0x14FF);  // 20 s in tall digits below the caption
  const uint16_t tall2 = cell(67), tall0 = at(67, 1);
  EXPECT_EQ(cell(68), tall2 + 16);  // three cells high
  EXPECT_EQ(cell(69), tall2 + 32);
  EXPECT_NE(tall2, tall0);
  EXPECT_EQ(Hud_cells_written(), 12);  // cleared, then two tall digits
  Hud_continue_seconds(c, 0x1401);     // the same second: nothing
  EXPECT_EQ(Hud_cells_written(), 0);
  Hud_continue_seconds(c, 0x0900);  // one digit: the second column cleared
  EXPECT_EQ(at(67, 1), kFixEmpty);
  EXPECT_EQ(cell(67), tall0 + 9);
}

TEST_F(HudTest, TheFacesShowTheChoiceOrderWithTheirPalettes) {
  Player_entry_start();
  ENTRY_CTRL_WORK* c = Entry_ctrl(1);
  c->port = 1;
  c->character = Character_pick_free(2);  // position 1
  Character_pick_free(4);                 // position 4, taken by the other side
  struct Case {
    uint8_t position;
    uint16_t phase;
    uint16_t cell;
    uint8_t palette;
    int32_t x;
  } cases[] = {
      {0, 0, kSelectFaceCell + 0, 0, 192},        {1, 300, kSelectFaceCell + 2, 1, 208},
      {2, 1535, kSelectFaceCell + 1 + 6, 0, 224},  // the blink in the last frame
      {3, 1280, kSelectFaceCell + 3 + 6, 0, 240}, {4, 1279, kSelectFaceCell + 4, 2, 256},
  };
  for (const Case& k : cases) {
    const SELECT_FACE f = Select_face(c, k.position, k.phase);
    EXPECT_EQ(f.cell, k.cell) << int{k.position};
    EXPECT_EQ(f.palette, k.palette) << int{k.position};
    EXPECT_EQ(f.x, k.x) << int{k.position};
  }
}

}  // namespace
