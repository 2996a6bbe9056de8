// The character select's entry animation, picks and late join.
#include "game/screen/charsel.h"

#include <initializer_list>

#include "game/core/input.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/screen/scene.h"
#include "game/screen/screen_kit.h"
#include "game/screen/screen_links.h"
#include "game/screen/select.h"
#include "glue/kit_misc.h"

// Runs the character choice as a state machine on Char_phase: 3 plays the entry, 0 resets the
// picks, 1 takes them, 2 fades out and puts the phase back to 3, and 4 flashes for a late joiner
// before going to 3. Each player passes through Pick_state 0 to 3: unplaced, choosing, confirmed
// with the flash running down, finished. Drawing means editing shared sprite lists whose entries
// are addressed by number. The entry's sparks live in a ring that Spark_step moves and copies into
// a list of their own.
int32_t Char_phase = 3;
int32_t Entry_step = 0;
int32_t Pick_timer = 1200;
int32_t Pick_state[2];
// 100 lies outside 1-6 and stands for no cursor, so playerPieces skips the name, caption and
// letters for it.
int32_t Pick_cursor[2] = {100, 100};
uint8_t Pick_choice[2];
FADE5 Join_flash;
FADE5 Leave_fade;
uint8_t Leave_fade_done = 0;
ENTRY_ROW Entry_schedule[7];
SPARK Spark_ring[kSparks];
int32_t Spark_index = 0;
MENU_SPRITE Spark_list[kSparks + 1];

namespace {

// Rows 4 and 5 share the countdown 60 and so appear together. Row 6 has no sprites, only the 120
// frames after which the entry ends, and its -1 indexes must not reach the list.
constexpr ENTRY_ROW kSchedule[7] = {{29, 77, 35, 83, 8},  {30, 78, 36, 84, 16}, {31, 79, 37, 85, 24},
                                    {32, 80, 38, 86, 32}, {33, 81, 39, 87, 60}, {34, 82, 40, 88, 60},
                                    {-1, -1, -1, -1, 120}};
constexpr int32_t kBurstX[6] = {112, 208, 304, 400, 16, 496};
constexpr int kBurstPattern[6] = {1, 0, 1, 0, 0, 1};

// Each X spawns one spark. Pattern 0 holds 45 and pattern 1 holds 44; with three bursts of each,
// an entry makes 267, which fits the ring of 400 without overwriting a live spark.
const char* const kPatterns[2][16] = {
    {".X.X.X..", ".XX..XX.", "....XXX.", "XX.XX.XX", ".X......", "X.X..XX.", ".XX..X..", "..XX..XX", ".X...XX.",
     "XXXX..X.", "..XXXXX.", ".XXX.X..", "........", "........", "........", "........"},
    {"........", "........", ".XX..X..", ".X.X.XXX", "X.....X.", ".X.X.X..", "XXX..XX.", ".XX...XX", "XX.XXX.X",
     "....XX..", ".X.XX..X", "...X....", "XX..XX.X", ".X.XXX..", "........", "........"},
};
// Both tables peak near the middle of the burst: column 4, row 7 gives (4 + 8) * 3 = 36 before the
// random part of the size, while column 0, row 15 gives 0.
constexpr int kColumnSize[8] = {0, 1, 2, 3, 4, 3, 2, 1};
constexpr int kRowSize[16] = {1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// What belongs to cursor k (1-6).
struct CursorRow {
  int frame, confirmedTemplate, idleSlot, group, groupTemplate, cursorTemplate;
  float name[4], caption[4];
  int16_t sound;
};
// Entry 0 is empty because cursors count from 1. Cursors 5 and 6 use frames 40 and 39, so a frame
// cannot be computed from its cursor number. In rows 1-6 the confirmed template is frame + 78 and
// the group template is group + 36.
constexpr CursorRow kCursors[7] = {
    {},
    {35, 113, 10, 41, 77, 23, {0, 0, 1, 0.125f}, {0, 0, 0.5f, 0.125f}, 1},
    {36, 114, 10, 47, 83, 24, {0, 0.125f, 1, 0.25f}, {0, 0.125f, 0.5f, 0.25f}, 2},
    {37, 115, 10, 53, 89, 26, {0, 0.375f, 1, 0.5f}, {0, 0.25f, 0.5f, 0.375f}, 3},
    {38, 116, 10, 59, 95, 25, {0, 0.25f, 1, 0.375f}, {0.5f, 0.25f, 1, 0.375f}, 4},
    {40, 118, 12, 71, 107, 27, {0, 0.625f, 1, 0.75f}, {0.5f, 0.125f, 1, 0.25f}, 6},
    {39, 117, 12, 65, 101, 28, {0, 0.5f, 1, 0.625f}, {0.5f, 0, 1, 0.125f}, 5},
};

constexpr uint32_t kWhite = 0xFFFFFFFFu;

bool takesPart(int player, int32_t side) { return side == 3 || side == player + 1; }
bool confirmed(int32_t state) { return state == 2 || state == 3; }

MENU_SPRITE* list() { return Select_list; }

// Puts the frames and the six letter groups back to their plain templates. choosing does this each
// frame before playerPieces, which then overrides the entries under a cursor; in the other order
// the highlights would be lost.
void letterLayout() {
  for (int e : {39, 40}) Select_template(e, e);
  for (int e = 65; e <= 76; ++e) Select_template(e, e);
  for (int e = 35; e <= 38; ++e) Select_template(e, e);
  for (int e = 41; e <= 64; ++e) Select_template(e, e);
}

void sideFromModeBytes() {
  // The mode bytes win over an earlier Select_side, which is kept only when neither player has a
  // mode and it is already 1, 2 or 3.
  if (Player_mode[0] && Player_mode[1])
    Select_side = 3;
  else if (Player_mode[0])
    Select_side = 1;
  else if (Player_mode[1])
    Select_side = 2;
  else if (Select_side < 1 || Select_side > 3)
    Select_side = 1;  // neither has started and no side was chosen: player 1's port
}

void entryRunning() {
  MENU_SPRITE* l = list();
  for (int row = 0; row < 6; ++row) {
    ENTRY_ROW& r = Entry_schedule[row];
    // n is the value before the decrement: row 0 starts at 8, so its flash and burst come on the
    // second running frame, the portrait on the third, and the flash is hidden on the seventh.
    // Later values match no case.
    const int32_t n = r.countdown--;
    switch (n) {
      case 7:
        l[r.a].state = l[r.c].state = 1;
        l[r.c].color = 0x80808073u;
        Spark_burst(kBurstX[row], 112, kBurstPattern[row]);
        Se_req(104, 0);
        break;
      case 6:
        l[r.portrait].state = l[r.b].state = 1;
        l[r.c].color = 0xFFFFFFE6u;
        // An arriving portrait can also move earlier ones to other slots: entry 29 takes slot 25
        // with row 0, 24 with row 1 and 6 with row 5.
        switch (row) {
          case 0: l[29].slot = 25; break;
          case 1: l[29].slot = l[30].slot = 24; break;
          case 2: l[30].slot = l[31].slot = 7; break;
          case 3: l[31].slot = 6, l[32].slot = 24; break;
          case 4: l[32].slot = 7, l[33].slot = 6; break;
          case 5: l[29].slot = 6, l[34].slot = 7; break;
        }
        break;
      case 4: l[r.a].color = l[r.c].color = 0xFF808073u; break;
      case 3:
        l[r.c].color = 0x88808080u;
        l[r.a].color = 0xFF808080u;
        break;
      case 2:
        l[r.a].state = l[r.c].state = kMenuNotShown;
        l[r.a].color = l[r.c].color = kWhite;
        break;
      default: break;
    }
  }
  Spark_step();
  if (--Entry_schedule[6].countdown == 0) {
    Char_phase = 0;
    Entry_step = 0;
    // The later phases do not call Spark_step, so sparks still flying are dropped here, from the
    // list and from the ring.
    Spark_list_clear();
    for (SPARK& s : Spark_ring) s.active = 0;
  }
}

void entryAnimation() {
  if (Entry_step == 0) {
    sideFromModeBytes();
    for (int e = 35; e <= 40; ++e) Select_template(e, e);
    Spark_index = 0;
    Menu_hide(list(), 10, kMenuDrawCap - 1, kMenuNotShown);
    list()[8].state = list()[9].state = kMenuHidden;
    // Copied because entryRunning counts the rows down in place, and a late join plays the entry
    // again from the starting values.
    for (int i = 0; i < 7; ++i) Entry_schedule[i] = kSchedule[i];
    Entry_step = 1;
    return;
  }
  entryRunning();
}

void setUp() {
  // A late join comes back through here too, so the player who was still choosing starts over with
  // a full timer. The picks are cleared before Select_input, whose handling depends on Pick_state.
  Pick_cursor[0] = Pick_cursor[1] = 100;
  Pick_choice[0] = Pick_choice[1] = 0;
  Pick_state[0] = Pick_state[1] = 0;
  Pick_timer = 1200;
  Select_input(0, 2, Select_side, 1, 0);
  Select_flash = FADE5{};
  Menu_show(list(), 17, kMenuDrawCap - 1);
  Select_template(8, 11);
  Select_template(9, 12);
  Select_template(10, 10);
  for (int e = 35; e <= 40; ++e) Select_template(e, e);
  Select_template(89, 120);
  Select_template(90, 121);
  Menu_hide(list(), 17, 28, kMenuNotShown);
  Menu_hide(list(), 77, 88, kMenuNotShown);
  letterLayout();
  Char_phase = 1;
  Select_timer_show(1200);
}

uint32_t portraitColor(SELECT_PLAYER& p) {
  // The flash count dims the portrait at the odd values from 13 down to 5; between and after them
  // the last colour stays in p.portraitColor.
  switch (p.flash) {
    case 13: p.portraitColor = 0xFFDDDDDDu; break;
    case 11: p.portraitColor = 0xFFCCCCCCu; break;
    case 9: p.portraitColor = 0xFFAAAAAAu; break;
    case 7: p.portraitColor = 0xFF999999u; break;
    case 5: p.portraitColor = 0xFF888888u; break;
    default: break;
  }
  return p.portraitColor;
}

void playerPieces(int player) {
  const int32_t k = Pick_cursor[player];
  if (k >= 1 && k <= 6) {
    const CursorRow& c = kCursors[k];
    MENU_SPRITE* l = list();
    MENU_SPRITE& name = l[player == 0 ? 18 : 23];
    MENU_SPRITE& caption = l[player == 0 ? 20 : 25];
    Menu_set_cell(name, c.name[0], c.name[1], c.name[2], c.name[3]);
    Menu_set_cell(caption, c.caption[0], c.caption[1], c.caption[2], c.caption[3]);
    if (confirmed(Pick_state[player])) {
      Select_template(c.frame, c.confirmedTemplate);
      l[c.frame].color = portraitColor(Select_players[player]);
    } else {
      l[c.frame].slot = c.idleSlot;
    }
    for (int i = 0; i < 6; ++i) Select_template(c.group + i, c.groupTemplate + i);
    Select_template(player == 0 ? 27 : 28, c.cursorTemplate);
  }
  Select_glow_step(player == 0 ? 89 : 90);
}

void choosing() {
  Select_input(0, 2, Select_side, 1, 0);
  MENU_SPRITE* l = list();
  l[89].state = l[90].state = kMenuHidden;
  const bool p1 = takesPart(0, Select_side), p2 = takesPart(1, Select_side);
  if (p1) {
    Menu_show(l, 17, 21);
    Menu_show(l, 27, 27);
  }
  if (p2) {
    Menu_show(l, 22, 26);
    Menu_show(l, 28, 28);
  }
  letterLayout();
  if (p1) playerPieces(0);
  if (p2) playerPieces(1);
  l[27].color = Select_players[0].pickColor;
  l[28].color = Select_players[1].pickColor;
  Select_flash_step();
  // State 2 is not enough: the fade waits until the flash of each player taking part has run out
  // and the state is 3.
  const bool done = (Select_side == 3 && Pick_state[0] == 3 && Pick_state[1] == 3) ||
                    (Select_side == 1 && Pick_state[0] == 3) || (Select_side == 2 && Pick_state[1] == 3);
  if (done) {
    Char_phase = 2;
    gScreenKit.setBackgroundColor(0, 0, 0);
    screen_link::Bgm_fade(-4);
    Leave_fade = FADE5{Select_side == 1 ? 2 : 1, 0, 50, 30, 500};
    return;
  }
  // Once the last pick is confirmed the digits are no longer redrawn, though Char_select_input
  // goes on lowering Pick_timer.
  if ((p1 && Pick_state[0] < 2) || (p2 && Pick_state[1] < 2)) Select_timer_digits(Pick_timer);
}

void leaving() {
  Select_leave_fade();
  if (Leave_fade_done != 1) return;
  Select_screen_state = 2;
  // Readies the next visit to begin with the entry animation; left at 2, the next step would come
  // straight back here.
  Char_phase = 3;
  Select_timer_hide();
  njClearFade();
  screen_link::Credit_msg_off();
  screen_link::Fix_clear();
  Menu_hide(list(), 0, kMenuDrawCap - 1, kMenuNotShown);
}

void playerInput(int player, int32_t hi) {
  SELECT_PLAYER& p = Select_players[player];
  int32_t& cursor = Pick_cursor[player];
  switch (Pick_state[player]) {
    case 0:
      // The first call only places the cursor, at 1 for player 1 and 4 for player 2, so the two
      // start apart. Buttons are first read on the next call.
      Pick_state[player] = 1;
      p.pickColor = player == 0 ? 0xFFB2FFB2u : 0xFFFFFF99u;
      cursor = player == 0 ? 1 : 4;
      break;
    case 1: {
      const uint32_t repeat = Port_input[player].repeat;
      const int32_t other = Pick_cursor[1 - player];
      if (repeat & 0x4)
        cursor = Menu_cursor_step(cursor, 1, hi, other, -1, true);
      else if (repeat & 0x8)
        cursor = Menu_cursor_step(cursor, 1, hi, other, 1, true);
      Select_confirm(0, 2, player + 1);
      break;
    }
    case 2:
      // Char_select_confirm sets flash to 100. The first call here starts the screen flash, 101
      // calls bring the count to -1, and the 102nd sets state 3.
      if (p.flash == 100) Select_flash = FADE5{3, 2, 0, 0, 0};
      if (p.flash < 0) {
        Pick_state[player] = 3;
      } else {
        --p.flash;
        const uint32_t step = player == 0 ? 0x000B0F0Bu : 0x000F0F09u;
        const uint32_t floor = player == 0 ? 0xFF375A37u : 0xFF5A5A36u;
        // The colour is compared as one number. Player 2's goes from FFFFFF99 to exactly the floor
        // in 11 steps; player 1's is at FF395A39 after 11, still above its floor, and takes a
        // twelfth to FF2E4B2E.
        if (p.pickColor > floor) p.pickColor -= step;
      }
      break;
    default: break;
  }
}

}  // namespace

void Char_select_step() {
  switch (Char_phase) {
    case 3: entryAnimation(); break;
    case 0: setUp(); break;
    case 1: choosing(); break;
    case 2: leaving(); break;
    case 4:
      if (Fade5_step(Join_flash, Select_fade_level, 0xFFEFEFEFu, FadeKind::kFlash)) Char_phase = 3;
      break;
  }
}

void Char_select_input(int32_t side, int32_t countFlag) {
  // Without countFlag, cursors 5 and 6 are out of reach.
  const int32_t hi = countFlag ? 6 : 4;
  for (int player = 0; player < 2; ++player)
    if (takesPart(player, side)) playerInput(player, hi);
  // Lowered once a call, not once a player, so two players choosing do not use up the time faster.
  if (Pick_timer > 0) --Pick_timer;
}

void Char_select_confirm(int32_t side) {
  for (int player = 0; player < 2; ++player) {
    if (!takesPart(player, side)) continue;
    // At timer 0 the character under the cursor is taken without a button press.
    if (!(Port_input[player].pressed & screen_link::Select_ok_buttons(player)) && Pick_timer > 0) continue;
    Select_players[player].flash = 100;
    Pick_state[player] = 2;
    const int32_t k = Pick_cursor[player];
    Pick_choice[player] = static_cast<uint8_t>(k);
    if (k >= 1 && k <= 6) Se_req(kCursors[k].sound, 0);
  }
}

int32_t Spark_burst(int32_t x, int32_t y, int pattern) {
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 8; ++column)
      if (kPatterns[pattern][row][column] == 'X') Spark_spawn(x, y, column, row);
  return 1;
}

void Spark_spawn(int32_t x, int32_t y, int column, int row) {
  // Takes the next place in the ring whether or not its spark is still live, so the number of
  // sparks made close together has to stay within kSparks.
  SPARK& s = Spark_ring[Spark_index];
  s.active = 1;
  s.delay = Rand_range(3);
  s.cell = Rand_range(3) * 256;
  s.x = static_cast<float>(x + 16 * column + Rand_range(8) - 4);
  s.y = static_cast<float>(y + 16 * row + Rand_range(8) - 4);
  s.depth = -2.49796f;
  // The speed grows with the distance from column 4 and row 8, so the burst flies apart from its
  // middle; column 4 gets no sideways speed.
  s.vx = static_cast<float>((column - 4) * (Rand_range(4) + 2));
  s.vy = static_cast<float>((row - 8) * (Rand_range(2) + 4));
  s.size = static_cast<float>((kColumnSize[column] + kRowSize[row]) * 3 + Rand_range(10));
  s.fall = 0;
  s.life = Rand_range(30) + s.delay + 20;
  s.color = kWhite;
  Spark_index = Spark_index == kSparks - 1 ? 0 : Spark_index + 1;
}

void Spark_list_clear() {
  // The list has one entry more than the ring, so an end mark still follows the last spark when
  // all 400 are live.
  for (MENU_SPRITE& e : Spark_list) e.state = kMenuEnd;
}

int32_t Spark_step() {
  Spark_list_clear();
  int n = 0;
  for (SPARK& s : Spark_ring) {
    if (!s.active) continue;
    MENU_SPRITE& e = Spark_list[n++];
    const double grow = 0.1 * s.size;
    e.state = 1;
    e.left = static_cast<float>(s.x - grow);
    e.top = static_cast<float>(s.y - grow);
    e.right = static_cast<float>(s.x + 42 + grow);
    e.bottom = static_cast<float>(s.y + 42 + grow);
    e.depth = s.depth;
    // For cell 0x150 the row is 1 and the frame 5: slot 21, u = 64 * 1 = 64, v = 64 * 1 + 128 =
    // 192, a 64-pixel square of a 256-pixel sheet.
    const int row = s.cell / 256, frame = s.cell >> 4 & 0xF;
    e.slot = row < 2 ? 21 : 22;
    const float u = static_cast<float>(64 * (frame % 4)), v = static_cast<float>(64 * (frame / 4) + 128 * (row % 2));
    Menu_set_cell(e, u / 256, v / 256, (u + 64) / 256, (v + 64) / 256);
    e.color = s.color;
    e.blend = 0;
    e.angle = 0;
    // A waiting spark is already drawn, but it does not move, animate or age.
    if (s.delay > 0) {
      --s.delay;
      continue;
    }
    if (s.x > 0 && s.x < 640 && s.y > 0 && s.y < 480) {
      s.vx = static_cast<float>(s.vx * 0.95);
      // Only upward speed is damped here, while fall grows by 0.3125 each step, so a rising spark
      // slows down and then drops.
      if (s.vy <= 0) s.vy = static_cast<float>(s.vy * 0.9);
      s.fall = static_cast<float>(s.fall + 0.3125);
      s.x = static_cast<float>(double{s.x} + s.vx);
      s.y = static_cast<float>(double{s.y} + s.vy + s.fall);
    } else {
      s.active = 0;
    }
    // Frames 0-6 advance by the random step; from 7 on the low byte is cleared, which restarts at
    // frame 0 and keeps the row.
    if ((s.cell >> 4 & 0xF) < 7)
      s.cell += Rand_range(4) + 6;
    else
      s.cell &= ~0xFF;
    // The last eight counts lower the alpha in four steps, DD, 88, 44 and 22, before the spark
    // ends at 0.
    switch (--s.life) {
      case 8: s.color = 0xDDFFFFFFu; break;
      case 6: s.color = 0x88FFFFFFu; break;
      case 4: s.color = 0x44FFFFFFu; break;
      case 2: s.color = 0x22FFFFFFu; break;
      case 0: s.active = 0; break;
      default: break;
    }
  }
  return 1;
}

void Select_leave_fade() {
  if (Fade5_step(Leave_fade, Select_fade_level, 0xFF000000u, FadeKind::kLeave)) Leave_fade_done = 1;
}

void Fade_sequence_pal() {
  FADE5& f = Leave_fade;
  // The four counters run out one after another, one step a call, and the call after the last sets
  // the done flag. Pal_fade is asked for when out or in stands at exactly 60, so a counter that
  // starts lower passes without a palette fade.
  if (f.full > 0) {
    --f.full;
  } else if (f.out > 0) {
    if (f.out == 60) Pal_fade(0, 0, 0, 59);
    --f.out;
  } else if (f.hold > 0) {
    --f.hold;
  } else if (f.in > 0) {
    if (f.in == 60) Pal_fade(-31, -31, -31, 59);
    --f.in;
  } else {
    Leave_fade_done = 1;
  }
}

void Select_late_join() {
  if (Scene_current() != kSceneCharSelect || Select_stage != 2) return;
  for (int joining = 0; joining < 2; ++joining) {
    const int choosing = 1 - joining;
    // Holds only while the other player is choosing alone. Setting Select_side to 3 below makes it
    // fail from then on, so one join is not taken twice.
    if (!Player_mode[joining] || Select_side != choosing + 1) continue;
    // A confirmed pick or the leave fade keeps the joiner out. During the entry the join is only
    // put off: a later call can take it once phase 0 or 1 is reached.
    if (confirmed(Pick_state[choosing]) || Char_phase == 2 || Char_phase == 3 || Char_phase == 4) continue;
    Char_phase = 4;
    Select_side = 3;
    Join_flash = FADE5{1, 1, 1, 20, 10};
    Select_list[89].state = Select_list[90].state = kMenuHidden;
    Entry_step = 0;
  }
}

void Char_select_state_reset() {
  Char_phase = 3;
  Entry_step = 0;
  Pick_timer = 1200;
  for (int p = 0; p < 2; ++p) {
    Pick_state[p] = 0;
    Pick_cursor[p] = 100;
    Pick_choice[p] = 0;
  }
  Join_flash = Leave_fade = FADE5{};
  Leave_fade_done = 0;
  for (SPARK& s : Spark_ring) s = SPARK{};
  Spark_index = 0;
  Spark_list_clear();
}
