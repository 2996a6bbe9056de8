// The select screen's frame, the mode select and the services both selects share.
#include "game/screen/select.h"

#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/sound.h"
#include "game/data/menu_data.h"
#include "game/screen/charsel.h"
#include "game/screen/menutex.h"
#include "game/screen/scene.h"
#include "game/screen/screen_links.h"

// Runs the select screen as nested state machines, one step per call. The scene step loads
// textures and lists, then hands every running frame to the mode select or, once Select_stage is
// 2, to the character select. The mode select moves a cursor, confirms it by button or by time
// running out, plays a flash and passes on the stage. Both work by copying entries from
// Select_templates over Select_list and then adjusting them, so an adjustment must follow the
// copy. The input, confirm, glow and countdown helpers choose their behaviour from the stage or
// from the player's side.
int32_t Select_screen_state = 0;
int32_t Select_stage = 1;
int32_t Select_side = 0;
int32_t Mode_state = 0;
int32_t Mode_pick_state = 0;
int32_t Mode_cursor = 2;
int32_t Mode_timer = 1200;
int32_t Play_mode = 2;
SELECT_PLAYER Select_players[2];
FADE5 Select_flash;
float Select_fade_level = 0;
MENU_SPRITE Select_list[kMenuDrawCap + 1];
MENU_SPRITE Select_templates[kMenuDrawCap + 1];

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGreen = 0xFFB2FFB2u;
constexpr uint32_t kYellow = 0xFFFFFF99u;

// The confirmed pick's colours dim towards their floor, one step a frame.
void dim(uint32_t& color, uint32_t step, uint32_t floor) {
  // The whole colour word is compared, so the highest differing channel decides. Yellow lands
  // exactly on its floor after 11 steps (0xFF - 11 x 0x0F = 0x5A). Green is still above its floor
  // after 11, takes a twelfth and rests at 0xFF2E4B2E.
  if (color > floor) color -= step;
}

// Returns the new cursor and moves Mode_pick_state itself. State 0 sets the colours and returns
// the default cursor 2, state 1 reads the pad, state 2 runs the confirm flash, and state 3 sends
// the mode select to its leaving step.
int32_t modeInput(int32_t cursor, int32_t side, int32_t pickState) {
  SELECT_PLAYER& p1 = Select_players[0];
  switch (pickState) {
    case 0:
      Mode_pick_state = 1;
      p1.pickColor = kGreen;
      Select_players[1].pickColor = kYellow;
      p1.portraitColor = Select_players[1].portraitColor = kWhite;
      return 2;
    case 1: {
      // side must be 1 or 2 here, since 0 would index port -1; modeSetUp sees to that.
      const uint32_t repeat = Port_input[side - 1].repeat;
      if (repeat & 0x4)
        cursor = Menu_cursor_step(cursor, 1, 2, 100, -1, false);
      else if (repeat & 0x8)
        cursor = Menu_cursor_step(cursor, 1, 2, 100, 1, false);
      // Runs after the cursor has moved, so a direction and the OK button in the same frame
      // confirm the new choice.
      Select_confirm(cursor, 1, side);
      return cursor;
    }
    case 2:
      // flash is 50 just on the first frame after the confirm, so the screen flash starts once.
      // The count then runs down to -1, which takes 51 frames, and the next frame moves to state
      // 3. Player 1's counter serves whichever side is choosing.
      if (p1.flash == 50) Select_flash = FADE5{3, 2, 0, 0, 0};
      if (p1.flash < 0) {
        Mode_pick_state = 3;
      } else {
        --p1.flash;
        dim(p1.pickColor, 0x000B0F0B, 0xFF375A37);
        dim(Select_players[1].pickColor, 0x000F0F09, 0xFF5A5A36);
      }
      return cursor;
    case 3: Mode_state = 2; return cursor;
    default: return cursor;
  }
}

void modeSetUp() {
  if (Player_mode[0])
    Select_side = 1;
  else if (Player_mode[1])
    Select_side = 2;
  else
    Select_side = 1;  // neither has started: player 1's port, never port -1
  Play_mode = 2;
  Mode_cursor = 2;
  Mode_pick_state = 0;
  Mode_timer = 1200;
  // With pick state 0 this call sets the pick colours, moves Mode_pick_state to 1 and returns 2.
  // It must come after the reset of Mode_pick_state above, which would otherwise undo that move.
  Mode_cursor = Select_input(2, 1, Select_side, 0, 0);
  Menu_show(Select_list, 0, 16);
  Select_template(8, 8);
  Select_template(9, 9);
  Select_template(10, 7);
  Select_list[16].state = kMenuHidden;
  Select_template(89, 120);
  Select_template(90, 121);
  Mode_state = 1;
  Select_timer_show(1200);
}

void modeChoosing() {
  Mode_cursor = Select_input(Mode_cursor, 1, Select_side, 0, Mode_pick_state);
  Select_list[89].state = kMenuHidden;
  MENU_SPRITE* l = Select_list;
  if (Mode_cursor == 2 || Mode_cursor == 1) {
    const bool right = Mode_cursor == 2;
    // Templates 3-5 draw choice 2 and 0-2 draw choice 1. A copy replaces the entire entry, so the
    // state and colours of entry 16 are set afterwards, on every frame.
    Select_template(14, right ? 3 : 0);
    Select_template(15, right ? 4 : 1);
    Select_template(16, right ? 5 : 2);
    l[16].state = 1;
    l[11].color = right ? 0xFFA8A8A8u : kWhite;
    l[12].color = right ? kWhite : 0xFFA8A8A8u;
  } else {
    Select_template(16, 6);
  }
  Select_flash_step();
  if (Select_side == 1) {
    l[16].color = kGreen;
    Select_glow_step(89);
    l[16].color = Select_players[0].pickColor;
    Menu_set_cell(l[16], 0, 0.5f, 0.25f, 0.75f);
  } else {
    l[16].color = kYellow;
    Select_glow_step(90);
    l[16].color = Select_players[1].pickColor;
    Menu_set_cell(l[16], 0.25f, 0.5f, 0.5f, 0.75f);
  }
  Select_timer_digits(Mode_timer);
}

void modeLeaving() {
  Menu_hide(Select_list, 10, 16, kMenuNotShown);
  Select_list[11].color = Select_list[12].color = kWhite;
  // The character select takes over on the next frame. Mode_state goes back to 0 so that a later
  // visit sets the mode select up afresh.
  Select_stage = 2;
  Mode_state = 0;
  Select_timer_hide();
}

}  // namespace

void Select_template(int e, int t) { Select_list[e] = Select_templates[t]; }

// State 0 swaps texture set 0 for set 1 and fetches both lists before any step touches them. State
// 2 takes its follow-up state from Scene_next and gives set 1 back.
int32_t Scene_char_select() {
  switch (Select_screen_state) {
    case 0:
      MenuTex_release(Menu_tex_set(0));
      MenuTex_load_set(Menu_tex_set(1), 1);
      screen_link::Bgm_play(1);
      Menu_list_fetch(kListSelect, Select_list);
      Menu_list_fetch(kListSelectTemplates, Select_templates);
      Menu_show(Select_list, 0, kMenuDrawCap - 1, true);
      Spark_list_clear();
      Select_screen_state = 1;
      Select_stage = 1;
      Leave_fade_done = 0;
      break;
    case 1:
      if (Select_stage == 1)
        Mode_select_step();
      else if (Select_stage == 2)
        Char_select_step();
      // Comes after the step because modeChoosing copies templates over entries 14 and 15 each
      // frame, which would overwrite the slots chosen here.
      Select_language_cells();
      break;
    case 2:
      Select_screen_state = Scene_next(Select_screen_state, Select_list);
      MenuTex_release(Menu_tex_set(1));
      break;
  }
  return Select_screen_state;
}

void Mode_select_step() {
  switch (Mode_state) {
    case 0: modeSetUp(); break;
    case 1: modeChoosing(); break;
    case 2: modeLeaving(); break;
  }
}

// Just the mode select (stage 1) gets its cursor changed through the return value; for the
// character select the cursor comes back as it was given.
int32_t Select_input(int32_t cursor, int32_t stage, int32_t side, int32_t countFlag, int32_t pickState) {
  if (stage == 1) return modeInput(cursor, side, pickState);
  Char_select_input(side, countFlag);
  return cursor;
}

void Select_confirm(int32_t cursor, int32_t stage, int32_t side) {
  if (stage != 1) {
    Char_select_confirm(side);
    return;
  }
  const int port = side - 1;
  bool confirmed = (Port_input[port].pressed & screen_link::Select_ok_buttons(port)) != 0;
  if (!confirmed) {
    // The time runs down on frames without a press, and reaching 0 confirms the cursor's current
    // choice. From 1200 that happens on the 1200th such call.
    if (Mode_timer > 0) --Mode_timer;
    confirmed = Mode_timer <= 0;
  }
  if (!confirmed) return;
  Se_req(57, 0);
  Play_mode = cursor;
  Select_players[0].flash = 50;
  Mode_pick_state = 2;
}

// Moves c by d within lo..hi, stepping over skip. With wrap, 5 + 1 in 0..5 becomes 0, or 1 if 0 is
// the skipped value. Without wrap the cursor stops at the end: 2 + 1 in 1..2 stays 2. A skip value
// outside the range, such as the mode select's 100, has no effect. The sound is requested only
// when the result differs from c.
int32_t Menu_cursor_step(int32_t c, int32_t lo, int32_t hi, int32_t skip, int32_t d, bool wrap) {
  int32_t n = c + d;
  if (wrap) {
    if (n < lo || n > hi) {
      n = n < lo ? hi : lo;
      if (n == skip) n += d;
    } else if (n == skip) {
      n = c + 2 * d;
      if (n < lo) n = hi;
      if (n > hi) n = lo;
    }
  } else {
    if (n < lo || n > hi) {
      n = n < lo ? lo : hi;
      if (n == skip) n -= d;
    } else if (n == skip) {
      n = c + 2 * d;
      // If the place beyond the skipped one is out of range, the cursor stays where it was.
      if (n < lo || n > hi) n = c;
    }
  }
  if (n != c) Se_req(85, 0);
  return n;
}

void Select_glow_step(int glow) {
  const bool mode = Select_stage == 1;
  // The mode select draws its glow in entry 89 around entry 16 for either player, so there glow
  // picks just the colours. In the character select it also picks the entry and its target, 27 or
  // 28.
  MENU_SPRITE& g = Select_list[mode ? 89 : glow];
  const MENU_SPRITE& target = Select_list[mode ? 16 : (glow == 89 ? 27 : 28)];
  g.left = target.left - 32;
  g.top = target.top - 32;
  g.right = target.right + 32;
  g.bottom = target.bottom + 32;
  g.state = 1;
  // One addition fades the colour and raises alpha, through carries between the bytes: 0x1086E086
  // + 0x00F7F9F8 = 0x117EDA7E, so red and blue lose 8, green loses 6 and alpha gains 1. The low
  // alpha nibble thus counts the steps and tells when to restart.
  const uint32_t step = glow == 89 ? 0x00F7F9F8u : 0x00FAFAF8u;
  const uint32_t restart = glow == 89 ? 0x1086E086u : 0x10E0E086u;
  const int32_t pick = mode ? Mode_pick_state : Pick_state[glow == 89 ? 0 : 1];
  uint32_t c = g.color;
  auto nibble = [](uint32_t w) { return w >> 24 & 0xF; };
  if (pick != 2 && pick != 3) {
    if (c >> 28) {
      c += step;
      if (nibble(c) >= 15) c = restart;
    } else {
      c += 0x01101010u;
      if (nibble(c) >= 9) c = restart;
    }
  } else {
    // After the confirm the running cycle is finished without a restart, then the colour becomes
    // opaque black, whose alpha nibble of 15 keeps it there.
    c = nibble(c) < 15 ? c + step : 0xFF000000u;
  }
  g.color = c;
  Select_list[glow].color = Argb_alpha(Select_list[glow].color, 0xFF);
}

void Select_flash_step() { Fade5_step(Select_flash, Select_fade_level, 0xFFC0C0C0u, FadeKind::kFlash); }

void Select_digit_cell(MENU_SPRITE& e, int digit) {
  // Digits are a sixteenth of the texture wide, so 3 spans 0.1875 to 0.25. The edge between 6 and
  // 7 is set apart at 0.4325 instead of 0.4375.
  auto edge = [](int d) { return d == 7 ? 0.4325f : 0.0625f * static_cast<float>(d); };
  Menu_set_cell(e, edge(digit), 0.9325f, edge(digit + 1), 1.0f);
}

void Select_timer_show(int32_t frames) {
  Select_list[91].state = Select_list[92].state = 1;
  Select_timer_digits(frames);
}

void Select_timer_digits(int32_t frames) {
  // Rounds up, so 1200 and 1141 frames both show 20, 1140 shows 19, and 0 appears just when no
  // frame is left. Below 10 the tens entry is hidden; Select_timer_show is what turns it on again.
  const int32_t s = (frames + 59) / 60;
  if (s / 10 < 1)
    Select_list[91].state = kMenuNotShown;
  else
    Select_digit_cell(Select_list[91], s / 10 % 10);
  Select_digit_cell(Select_list[92], s % 10);
}

void Select_timer_hide() { Select_list[91].state = Select_list[92].state = kMenuNotShown; }

void Select_language_cells() {
  const bool japanese = Game_Work.language == 3;
  Select_list[18].slot = Select_list[23].slot = japanese ? 17 : 27;
  Select_list[14].slot = Select_list[15].slot = japanese ? 26 : 29;
}

void Select_state_reset() {
  Select_screen_state = 0;
  Select_stage = 1;
  Select_side = 0;
  Mode_state = Mode_pick_state = 0;
  Mode_cursor = 2;
  Mode_timer = 1200;
  Play_mode = 2;
  for (SELECT_PLAYER& p : Select_players) p = SELECT_PLAYER{};
  Select_flash = FADE5{};
  Select_fade_level = 0;
  // An end mark in the first entry empties a list for whatever walks it; the later entries keep
  // their old contents.
  Select_list[0].state = Select_templates[0].state = kMenuEnd;
}
