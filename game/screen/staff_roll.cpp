// The staff roll (scene code 7): the rising credits, the bands and the closing pictures.
#include "game/screen/staff_roll.h"

#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/palette.h"
#include "game/core/sound.h"
#include "game/data/menu_data.h"
#include "game/screen/charsel.h"
#include "game/screen/menutex.h"
#include "game/screen/scene.h"
#include "game/screen/screen_links.h"
#include "glue/kit_textures.h"

// Plays the staff roll in phases chosen by Staff_roll.type, with Staff_roll.state as the step
// inside a phase. Type 0 sets up the lists, scrolls credits and two bands of tiles until the step
// count runs out or start is held, then waits for the music to fade. Types 2 and 3 fade closing
// pictures in and out, and any later type leaves the scene. Credits and pictures are copied from
// gTemplate into the drawn list, so the template stays unchanged and must be fetched first.
MENU_SPRITE Staff_roll_list[kRollEntries + 1];
STAFF_ROLL Staff_roll;

namespace {

constexpr int kRollSet = 3;
// Four 256-wide tiles per band make 1024, enough to cover the 640-wide screen while one tile is
// being moved to the other end.
constexpr int kUpperBand = 8, kLowerBand = 12;
constexpr float kTileWidth = 256;
constexpr uint32_t kCreditColor = 0xFFB2FFCCu;  // alpha 255, red 178, green 255, blue 204
// One step is taken per frame normally and four while the speed-up button is held, so the roll
// lasts 7700 frames, or 1925 at full speed.
constexpr int32_t kRollSteps = 7700;
constexpr uint32_t kStartButton = 0x8000;
// The three closing pictures' six pieces each follow the roll list in the
// template (types 1-3).
constexpr int kPieceBase = kRollTemplateEntries - 18;

MENU_SPRITE gTemplate[kMenuDrawCap + 1];

void rollSetUp() {
  STAFF_ROLL& r = Staff_roll;
  MenuTex_release(Menu_tex_set(0));
  MenuTex_load_set(Menu_tex_set(kRollSet), kRollSet);
  if (const uint8_t* block = Roll_tex_block()) {
    njSelectTextureList(&Menu_texture_list);
    njReLoadTexturePartNum(15, block, 0, static_cast<int32_t>(kTitleTexBlockBytes));
  }
  Menu_list_fetch(kListStaffRoll, gTemplate);
  MENU_SPRITE* l = Staff_roll_list;
  for (int i = 0; i < kRollEntries; ++i) l[i].state = kMenuHidden;
  l[kRollEntries] = MENU_SPRITE{};
  // The copy stops at the roll list's end, whatever the template's length.
  Menu_copy_list(l, gTemplate, kMenuHideCap, false);
  l[6].right = l[7].right = 640;
  l[6].bottom = 16;
  l[7].bottom = 482;
  r.counter = kRollSteps;
  r.multiplier = 1;
  r.bandSpeed[0] = -5, r.bandSpeed[1] = 5;
  r.color = kCreditColor;
  for (int e = kUpperBand; e < kLowerBand + 4; ++e) l[e].color = r.color;
  Roll_schedule_fetch(r.schedule);
  // Adds up the gaps, including that of the end entry, since the test for entry 0 follows the
  // addition. The schedule therefore needs kRollCredits + 1 elements.
  uint32_t sum = 0;
  for (int n = 0; n <= kRollCredits; ++n) {
    sum += r.schedule[n].gap;
    if (r.schedule[n].entry == 0) break;
  }
  // The factor is 1/7360: the speed is set so that the summed gaps scroll past in 7360 of the 7700
  // steps, whatever the schedule's length. Gaps adding up to 7360 give a speed of 1 a step. The
  // countdown then puts the first credit about 64 steps after the start.
  r.speed = static_cast<float>(sum) * 0.00013586956f;
  r.countdown = 64 * r.speed;
  r.next = 0;
  for (ROLL_SLOT& s : r.slots) s = ROLL_SLOT{};
  screen_link::Bgm_play(13);
  r.state = 1;
}

// Moves every tile first and wraps afterwards, so a wrapped tile is joined to its neighbour's
// position for this step and leaves no gap. At speeds of -5 and 5 the upper band goes left and the
// lower band right by half a unit a step.
void bandsStep() {
  STAFF_ROLL& r = Staff_roll;
  MENU_SPRITE* l = Staff_roll_list;
  for (int e = kUpperBand; e < kLowerBand + 4; ++e) {
    l[e].left += r.bandSpeed[e < kLowerBand ? 0 : 1] * 0.1f;
    l[e].right = l[e].left + kTileWidth;
  }
  for (int e = kUpperBand; e < kLowerBand; ++e)
    if (l[e].right < 0) {
      l[e].left = l[Roll_chain(e)].right;
      l[e].right = l[e].left + kTileWidth;
    }
  for (int e = kLowerBand; e < kLowerBand + 4; ++e)
    if (l[e].left > 640) {
      l[e].right = l[Roll_chain(e)].left;
      l[e].left = l[e].right - kTileWidth;
    }
}

// Slot k always draws through list entry kRollFirstSlotEntry + k, so live credits can't share an
// entry. If every slot is taken, the credit is not shown, while the caller still moves on in the
// schedule.
void creditStart(int entry) {
  STAFF_ROLL& r = Staff_roll;
  for (int k = 0; k < kRollSlots; ++k) {
    ROLL_SLOT& s = r.slots[k];
    if (s.active) continue;
    s.entry = kRollFirstSlotEntry + k;
    MENU_SPRITE& e = Staff_roll_list[s.entry];
    e = gTemplate[entry];
    e.state = s.entry;
    e.color = r.color;
    s.active = 1;
    return;
  }
}

void creditsStep() {
  STAFF_ROLL& r = Staff_roll;
  r.countdown -= r.speed;
  if (r.countdown <= 0 && r.next < kRollCredits && r.schedule[r.next].entry != 0) {
    creditStart(r.schedule[r.next].entry);
    ++r.next;
    // Adding to the countdown instead of setting it keeps the overshoot, so spacing doesn't drift:
    // at -0.5 with a gap of 30 the next wait is 29.5. The gap read belongs to the credit about to
    // come, as next has already advanced.
    r.countdown += r.schedule[r.next].gap;
  }
  for (ROLL_SLOT& s : r.slots) {
    if (!s.active) continue;
    MENU_SPRITE& e = Staff_roll_list[s.entry];
    e.top -= r.speed;
    e.bottom -= r.speed;
    // A credit gives its slot back once it is wholly above the screen.
    if (e.bottom < 0) {
      e.color = 0xFF000000u;
      s.active = 0;
    }
  }
}

void rollRunning() {
  STAFF_ROLL& r = Staff_roll;
  const uint32_t held = Port_input[0].held | Port_input[1].held;
  const uint32_t speedUp = Game_Work.language == 3 ? 0x40 : 0x20;
  const int steps = held & speedUp ? 4 : 1;
  // Speeding up repeats whole steps instead of enlarging one, so wraps and credit starts happen
  // just as at normal speed. The return drops the remaining steps once the roll has ended.
  for (int n = 0; n < steps; ++n) {
    bandsStep();
    creditsStep();
    r.counter -= r.multiplier;
    if (r.counter < 1 || (held & kStartButton)) {
      screen_link::Bgm_fade(-4);
      r.state = 2;
      return;
    }
  }
}

void hideDrawn() {
  // Entries with a negative state are left as they are.
  for (int i = 0; i < kMenuHideCap && Staff_roll_list[i].state != kMenuEnd; ++i)
    if (Staff_roll_list[i].state >= 0) Staff_roll_list[i].state = kMenuHidden;
}

void picture() {
  STAFF_ROLL& r = Staff_roll;
  switch (r.state) {
    case 0:
      Leave_fade = FADE5{60, 60, 180, 60, 0};
      Leave_fade_done = 0;
      Pal_fade(-31, -31, -31, 0);
      r.state = 1;
      break;
    case 1:
      Fade_sequence_pal();
      if (Leave_fade_done) {
        r.state = 2;
        break;
      }
      // The six pieces are copied again on each frame until the fade is done. Type 2 takes pieces
      // 6-11 after kPieceBase and type 3 takes 12-17.
      for (int i = 0; i < 6; ++i) Staff_roll_list[i] = gTemplate[kPieceBase + 6 * (r.type - 1) + i];
      break;
    case 2:
      hideDrawn();
      // Type 2 leads to 3, and 3 leads to 4, which Scene_staff_roll handles as the way out.
      ++r.type;
      r.state = 0;
      break;
  }
}

}  // namespace

int32_t Scene_staff_roll() {
  STAFF_ROLL& r = Staff_roll;
  switch (r.type) {
    case 0:
      if (r.state == 0) {
        rollSetUp();
      } else if (r.state == 1) {
        // State 2 holds the last roll picture until the music fade begun by rollRunning is over,
        // then goes straight to type 2.
        rollRunning();
      } else if (!Bgm_fading()) {
        hideDrawn();
        r.type = 2;
        r.state = 0;
      }
      break;
    case 2:
    case 3: picture(); break;
    default:
      r.state = Scene_next(r.state, Staff_roll_list);
      // Back to the roll phase, so that the next showing starts with the credits.
      r.type = 0;
      MenuTex_release(Menu_tex_set(kRollSet));
      break;
  }
  return r.state;
}

void Staff_roll_state_reset() {
  Staff_roll = STAFF_ROLL{};
  Staff_roll_list[0] = MENU_SPRITE{};
}
