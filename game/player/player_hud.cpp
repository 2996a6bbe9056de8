// Drawing the players' HUD on the text layer, and the select faces.
#include "game/player/player_hud.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/overlay.h"
#include "game/core/palette.h"
#include "game/core/position.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/sprite.h"
#include "game/core/system.h"
#include "game/core/textlayer.h"
#include "game/data/hud_data.h"
#include "game/player/player_entry.h"
#include "game/player/player_work.h"

namespace player {

namespace {

// Draws each player's status on the text layer and the character faces as sprites. Hud_play_draw
// compares the current values with the copies kept in ENTRY_CTRL_WORK and writes only the fields
// that differ; a zero `drawn` clears the area and forces all fields out again. The gauge's
// coloured bars are the exception and are drawn on each visible frame. gWritten adds up the text
// cells written since the last drawing function reset it, while the clock keeps only the beep
// countdown.
constexpr int16_t kBeepFrames = 31;
constexpr int16_t kBeepSound = 41;
constexpr uint16_t kRow = 1;  // the cell below
// Text cells are numbered down the columns, so one character to the right is 32 further on and one
// row down is 1.
constexpr uint16_t kColumn = 32;
constexpr uint32_t kNoHudIcons = 0x40000000;
constexpr uint8_t kSelectBank = 0;
int8_t gBeep = 0;
int gWritten = 0;

uint16_t print(const char* text, uint16_t index) {
  const uint16_t end = Fix_print_str(text, index, kHudAttribute);
  // The printer returns the index after the last character: three characters advance it by 96,
  // which counts as 3 cells.
  gWritten += (end - index) / kColumn;
  return end;
}

uint16_t number(int value, uint16_t index, int digits) {
  const uint16_t end = Fix_print_num(static_cast<uint16_t>(value), index, kHudAttribute, false, digits);
  gWritten += (end - index) / kColumn;
  return end;
}

void cells(uint16_t index, uint16_t value, int columns, int rows) {
  Fix_fill(index, value, columns, rows);
  gWritten += columns * rows;
}

void block(uint16_t index, uint16_t first, int columns) {
  Fix_put_block(index, first, columns, 1);
  gWritten += columns;
}

// A changed count blinks out for one hidden phase of the shared blink.
void ammunition(ENTRY_CTRL_WORK* c, int16_t ammo, const HUD_LAYOUT& at, bool full) {
  const bool changed = c->ammoShown != ammo;
  c->ammoShown = ammo;
  // A full redraw cancels a blink in progress and shows the number at once.
  if (full) c->blinkFlags &= static_cast<uint8_t>(~(kAmmoBlink | kAmmoHidden));
  if (changed && !full) c->blinkFlags |= kAmmoBlink;
  bool draw = full || changed;
  if (c->blinkFlags & kAmmoBlink) {
    const bool visible = Blink_visible() != 0;
    // The first hidden phase blanks the number once and marks it hidden. The next visible phase
    // clears both flags and draws it again, with whatever the count is by then.
    if (!visible && !(c->blinkFlags & kAmmoHidden)) {
      c->blinkFlags |= kAmmoHidden;
      print("   ", at.ammo);
      return;
    }
    if (visible && (c->blinkFlags & kAmmoHidden)) {
      c->blinkFlags &= static_cast<uint8_t>(~(kAmmoBlink | kAmmoHidden));
      draw = true;
    }
    // A change that comes while the number is hidden waits for the visible phase.
    if (!visible) draw = false;
  }
  if (!draw) return;
  // A negative count stands for unlimited ammunition.
  ammo < 0 ? print(kHudUnlimitedAmmo, at.ammo) : number(ammo, at.ammo, 3);
}

void weaponSlots(ENTRY_CTRL_WORK* c, const PLAYER_WORK* w, const HUD_LAYOUT& at, bool full) {
  // Packs the slot in hand and both weapons into one value to compare: slot 2 with weapons 3 and 5
  // gives 0x050302.
  const uint32_t key = uint32_t{w->slot} | uint32_t{w->slot_weapon[1]} << 8 | uint32_t{w->slot_weapon[2]} << 16;
  if (!full && c->slotsShown == key) return;
  c->slotsShown = key;
  for (int s = 1; s <= 2; ++s) {
    const uint16_t cell = at.slots[s - 1];
    const uint8_t weapon = w->slot_weapon[s];
    if (weapon == 0) {
      cells(cell, kFixEmpty, 2, 1);
      continue;
    }
    // Icons are two tiles wide, hence twice the weapon number; the slot in hand uses the
    // highlighted set.
    block(cell, static_cast<uint16_t>(kHudWeaponIcon + 2 * weapon + (w->slot == s ? kHudHighlight : 0)), 2);
  }
}

void vehicleBar(ENTRY_CTRL_WORK* c, int n, const HUD_LAYOUT& at, bool full) {
  RIDE_STATUS ride;
  hook::Pchr_ride_status_get(n, &ride);
  if (ride.kind == 0) {
    // Without a vehicle the bar is blanked once, and then left alone until a full redraw.
    if (full || c->barOn) cells(at.bar, kFixEmpty, kHudBarCells, 1);
    c->barOn = 0;
    return;
  }
  const int32_t target = Hud_bar_target(ride.hp, ride.maxHp);
  const bool first = full || !c->barOn;
  if (!first) {
    // The flag lasts after the target stops changing, so the bar finishes its drop in the falling
    // manner. Only a higher target clears it.
    if (target < c->barTarget) c->blinkFlags |= kBarFalling;
    if (target > c->barTarget) c->blinkFlags &= static_cast<uint8_t>(~kBarFalling);
  }
  c->barTarget = static_cast<int16_t>(target);
  c->barOn = 255;
  const int16_t before = c->barShown;
  c->barShown =
      static_cast<int16_t>(first ? target : Hud_bar_step(c->barShown, target, (c->blinkFlags & kBarFalling) != 0));
  const int phase = Frame_counter & 15;
  const bool low = target <= kHudBarWarnAt;
  // A low bar that has settled blinks: drawn again at the warning's start
  // and end only.
  if (!first && c->barShown == before && !(low && (phase == 0 || phase == 12))) return;
  // A low bar shows the warning tiles for the last 4 frames of every 16.
  const uint16_t tiles = low && phase >= 12 ? kHudBarWarnTile : kHudBarTile;
  for (int i = 0; i < kHudBarCells; ++i) {
    const uint16_t cell = static_cast<uint16_t>(at.bar + i * kColumn);
    cells(cell, static_cast<uint16_t>(tiles + Hud_bar_level(c->barShown, i)), 1, 1);
  }
}

void prisoners(ENTRY_CTRL_WORK* c, int n, const HUD_LAYOUT& at, bool full) {
  // The count since the last join, not the result screens' own.
  const uint8_t shown = static_cast<uint8_t>(std::clamp<int>(Horyo_count[n & 1].shown, 0, kHudPrisonersShown));
  if (!full && c->prisonersShown == shown) return;
  c->prisonersShown = shown;
  cells(at.medal, kHudMedalTile, 1, 1);
  number(shown, at.prisoners, 2);
}

void gauge(ENTRY_CTRL_WORK* c, int n, const HUD_LAYOUT& at, bool full) {
  const uint16_t g = Player_gauge(n);
  const bool max = Player_gauge_timer(n) != 0;
  const bool visible = !max || Blink_visible();
  if (visible) {
    for (int i = 0; i < kHudGaugeSegments; ++i) {
      // The part of the gauge that lies in this segment; segments beyond the value get 0 and are
      // skipped.
      const int32_t fill = std::clamp<int32_t>(g - i * kHudGaugeSegment, 0, kHudGaugeSegment);
      if (fill == 0) continue;
      // A segment that has only just begun still shows one pixel.
      const int32_t width = std::max<int32_t>(1, kHudGaugeW * fill / kHudGaugeSegment);
      const int32_t x = kHudGaugeX + (n ? kHudGaugeSide : 0) + i * kHudGaugeStep;
      const uint32_t left = kHudGaugeColors[i], right = Hud_gauge_color(i, fill);
      // The vertical position is turned over from a distance below the top to one above the bottom
      // of the 240-line screen.
      Draw_color_quad(x, 240 - kHudGaugeY - kHudGaugeH, width, kHudGaugeH, left, left, right, right);
    }
  }
  // The multiplier doubles with each 0x1000 of gauge: 0x2000 gives 1 << 2, shown as 4. At the
  // maximum the value alternates with the blink, so the text is rewritten only when the phase
  // changes.
  const uint8_t shown = max ? (visible ? kMultiplierMax : kMultiplierOff) : static_cast<uint8_t>(1u << (g >> 12));
  if (!full && c->multiplierShown == shown) return;
  c->multiplierShown = shown;
  // Blanked first, since the new text may be shorter than the old.
  print("   ", at.multiplier);
  if (shown == kMultiplierMax) {
    print(kHudMax, at.multiplier);
  } else if (shown != kMultiplierOff) {
    const uint16_t digits = print(kHudTimes, at.multiplier);
    const uint16_t end = Fix_print_num_left(shown, digits, kHudAttribute, false, 2);
    gWritten += (end - digits) / kColumn;
  }
}

struct SELECT_WORK {
  uint8_t port;
  uint8_t first;  // the first position of the choice order shown
  uint8_t count;
  uint16_t phase;
};

// Two of them show a choosing side's faces, positions 0-3 and 4-5.
void selectSpriteTask(TASK* task) {
  SELECT_WORK* s = Task_work<SELECT_WORK>(task);
  const ENTRY_CTRL_WORK* c = Entry_ctrl(s->port);
  // The faces end themselves when the side leaves the choice, so nobody has to remove them.
  if (c->state != kCtrlChoose) Task_exit(task);
  // The animation advances even while the faces are not drawn.
  s->phase = static_cast<uint16_t>((s->phase + kSelectPhaseStep) % kSelectPhaseWrap);
  if (!Hud_word() || !Entry_choice_open(c)) return;
  for (int k = 0; k < s->count; ++k) {
    const SELECT_FACE face = Select_face(c, static_cast<uint8_t>(s->first + k), s->phase);
    // The face's palette number picks among the slots filled by selectSpriteInit, so the order of
    // kSelectFacePalette must match Select_face.
    task->palSlot = task->slotList[face.palette];
    // Adding the camera keeps the face at a fixed place on the screen.
    Pos_init_fixed(task->posLink, nullptr, Camera_x + (face.x << 16), Camera_y + ((240 - kSelectFaceY) << 16));
    Sprite_put(task, face.cell, 0, 0);
  }
}

void selectSpriteInit(TASK* task) {
  Obj_set(task, kSelectBank);
  for (const uint16_t palette : kSelectFacePalette) Pal_set(task, palette, 0);
  task->drawPriority = -1;
  task->step = selectSpriteTask;
  selectSpriteTask(task);
}

}  // namespace

int8_t Hud_beep_counter() { return gBeep; }
void Hud_reset() { gBeep = 0; }
int Hud_cells_written() { return gWritten; }

int32_t Hud_bar_target(int32_t hp, int32_t maxHp) {
  // Tested first, as it also guards the division below. Negative hit points count as 0.
  if (maxHp <= 0) return 0;
  if (hp >= maxHp) return kHudBarFull;
  return std::max<int32_t>(hp, 0) * kHudBarFull / maxHp;
}

// Halvings toward zero: arithmetic shifts would leave the bar cycling by one
// around its target.
int32_t Hud_bar_step(int32_t shown, int32_t target, bool falling) {
  // A rising bar moves by at most kHudBarStep. A falling one overshoots by about three quarters of
  // the distance and swings in on the target: from 100 to 60 it goes to 30, then 82, then 44. A
  // distance of 1 has a half of 0 and lands exactly.
  const int32_t d = target - shown;
  if (!falling) return shown + std::clamp(d, -kHudBarStep, kHudBarStep);
  const int32_t half = d / 2;
  return shown + d + half + half / 2;
}

uint16_t Hud_bar_level(int32_t shown, int cell) {
  // How many eighths of this cell are filled, rounded down. The clamp also takes care of a bar
  // that has overshot either end.
  return static_cast<uint16_t>(std::clamp<int32_t>(shown - cell * kHudBarCell, 0, kHudBarCell) * 8 / kHudBarCell);
}

// Mixes the four bytes of the colour separately, from this segment's colour at fill 0 to the next
// one's at a full segment. The colour table therefore needs one entry more than there are
// segments.
uint32_t Hud_gauge_color(int segment, int32_t fill) {
  const uint32_t a = kHudGaugeColors[segment], b = kHudGaugeColors[segment + 1];
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>(x + (y - x) * fill / kHudGaugeSegment) << shift;
  }
  return out;
}

SELECT_FACE Select_face(const ENTRY_CTRL_WORK* c, uint8_t position, uint16_t phase) {
  const uint8_t character = Character_order(position);
  // The side's own choice is tested first, so it keeps palette 1 even when its position is marked
  // as taken.
  const uint8_t palette = character == c->character ? 1 : (Characters_taken() & (1u << position)) ? 2 : 0;
  return {static_cast<uint16_t>(kSelectFaceCell + character + kSelectFaceFrameCells[(phase / 256) % 6]), palette,
          kSelectFaceX[c->port & 1] + kSelectFaceStep * position};
}

void Select_sprites_make(TASK* controller) {
  const uint8_t port = Task_work<ENTRY_CTRL_WORK>(controller)->port;
  // First position and count for each task.
  const uint8_t ranges[2][2] = {{0, 4}, {4, 2}};
  for (const auto& range : ranges) {
    TASK* t = Task_make_child(controller, selectSpriteInit, 0, "SELECT_SPRITE_TASK");
    if (t == &DummyTask) continue;
    SELECT_WORK* s = Task_work<SELECT_WORK>(t);
    s->port = port;
    s->first = range[0];
    s->count = range[1];
  }
}

void Hud_time_draw(uint16_t time) {
  if (!Hud_word()) return;
  // Above 99 seconds, in decimal-coded digits, a sign replaces the number; the beep countdown is
  // left as it is.
  if (time > 0x99FF) {
    Fix_put_block(kHudTimeTens, kHudTimeSignTile, 4, 2);
    return;
  }
  if (time < 0x0A00) {
    // From 0 the first call below ten seconds beeps at once, then every 32nd call does. The reset
    // in the other branch makes this so.
    if (--gBeep < 0) {
      gBeep = kBeepFrames;
      Se_req(kBeepSound, 0);
    }
  } else {
    gBeep = 0;
  }
  const uint8_t seconds = static_cast<uint8_t>(time >> 8);
  // The high byte holds one decimal digit in each half: 0x34 shows 3 and 4.
  Fix_put_big(kHudTimeTens, kHudAttribute, static_cast<uint8_t>('0' + (seconds >> 4)));
  Fix_put_big(kHudTimeUnits, kHudAttribute, static_cast<uint8_t>('0' + (seconds & 15)));
}

void Hud_caption(const ENTRY_CTRL_WORK* c, const char* text) {
  gWritten = 0;
  // The old caption is blanked first, and a null text leaves it blank.
  print(kCaptionEmpty, static_cast<uint16_t>(c->captionCell));
  if (text) print(text, static_cast<uint16_t>(c->captionCell));
}

void Hud_choice_seconds(ENTRY_CTRL_WORK* c, uint16_t countdown) {
  gWritten = 0;
  const uint8_t seconds = static_cast<uint8_t>(countdown >> 8);
  // Only one digit has room, so nothing is shown until the countdown is below ten seconds.
  if (!Hud_word() || seconds > 9 || c->secondsShown == seconds) return;
  c->secondsShown = seconds;
  number(seconds, static_cast<uint16_t>(c->captionCell + 15 * kColumn), 1);
}

void Hud_continue_seconds(ENTRY_CTRL_WORK* c, int16_t timer) {
  gWritten = 0;
  const uint8_t seconds = static_cast<uint8_t>(std::max<int16_t>(timer, 0) >> 8);
  if (!Hud_word() || c->secondsShown == seconds) return;
  c->secondsShown = seconds;
  const uint16_t at = static_cast<uint16_t>(c->captionCell + kRow);
  // Both columns are cleared because going from 10 to 9 leaves one digit fewer.
  cells(at, kFixEmpty, 2, kHudTallRows);
  // A 16-bit timer gives at most 127 seconds, so three digits and the terminator fit.
  char text[4];
  std::snprintf(text, sizeof text, "%u", seconds);
  const uint16_t end = Fix_print_fn(text, Fix_put_sjis, at, kHudTallAttribute);
  gWritten += (end - at) / kColumn * kHudTallRows;
}

void Hud_redraw_all() {
  // Nothing is drawn here; the next Hud_play_draw does the full redraw.
  for (int n = 0; n < 2; ++n) Entry_ctrl(n)->drawn = 0;
}

void Hud_play_draw(ENTRY_CTRL_WORK* c) {
  gWritten = 0;
  // Returns before any stored value is updated, so changes made while the HUD is hidden still show
  // as differences later.
  if (!Hud_word()) return;
  const int n = c->port & 1;
  const HUD_LAYOUT& at = kHudLayout[n];
  const PLAYER_WORK* w = Player_work(&Player_Tasks[n]);
  const uint8_t absent = Player_absent(n);
  // A player joining or dropping out changes the whole area, so it counts as a full redraw.
  if (absent != c->absentShown) c->drawn = 0;
  c->absentShown = absent;
  const bool full = c->drawn == 0;
  if (full) {
    // The captions and the continue's digits give way to the playing HUD.
    cells(at.area, kFixEmpty, at.areaColumns, at.areaRows);
    // The clearing is left out of the count of written cells.
    gWritten = 0;
    print(kHudLabels[n], static_cast<uint16_t>(c->labelCell));
  }
  if (full || std::memcmp(c->scoreShown, Game_Work.score[n], kScoreBytes) != 0) {
    std::memcpy(c->scoreShown, Game_Work.score[n], kScoreBytes);
    const uint16_t end = Fix_print_bcd(c->scoreShown, at.score, kHudAttribute, false, 9);
    gWritten += (end - at.score) / kColumn;
  }
  if (full || c->livesShown != c->lives) {
    c->livesShown = c->lives;
    c->lives < 0 ? print(kHudUnlimited, at.lives) : number(c->lives, at.lives, 2);
  }
  ammunition(c, Player_ammo_get(n), at, full);
  uint8_t bombKind = 0, bombs = 0;
  Player_bomb_show(n, &bombKind, &bombs);
  if (full || c->bombsShown != bombs || c->bombKindShown != bombKind) {
    c->bombsShown = bombs;
    c->bombKindShown = bombKind;
    cells(at.bombIcon, bombKind >= 4 ? kHudVehicleBombIcon : kHudBombIcon, 1, 1);
    number(bombs, at.bombs, 2);
  }
  vehicleBar(c, n, at, full);
  prisoners(c, n, at, full);
  if (!(Debug_flags & kNoHudIcons)) {
    weaponSlots(c, w, at, full);
    gauge(c, n, at, full);
  }
  // Set last, since the helpers above all work from the `full` taken earlier.
  c->drawn = 255;
}

}  // namespace player
