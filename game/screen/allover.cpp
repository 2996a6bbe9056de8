// The mission all-over screen (scene code 14): its picture, flashes and caption.
#include "game/screen/allover.h"

#include <utility>

#include "game/core/sound.h"
#include "game/core/task.h"
#include "game/data/menu_data.h"
#include "game/screen/charsel.h"
#include "game/screen/clear_tally.h"
#include "game/screen/menutex.h"
#include "game/screen/scene.h"
#include "game/screen/screen_links.h"
#include "game/screen/select.h"

// Runs a scene in three states: 0 loads the textures and sprite list, 1 plays the screen by a
// frame counter, and 2 waits for the music fade before handing over to the next scene. The steps
// draw nothing themselves but edit slots, cells and colours in All_over_list. In play mode 2 the
// animated picture comes before the caption; in other modes the caption starts at once. The
// finished caption starts the tally task, and the end of that task lets the leave fade begin.
MENU_SPRITE All_over_list[kMenuHideCap + 1];
void (*Allover_result_task)(TASK* task) = ALL_CLEAR_RESULT_TASK;
ALLOVER All_over;

namespace {

constexpr int kAllOverSet = 2;
constexpr int kFlashEntry[2] = {6, 7};
constexpr int kCaptionFirst = 10, kCaptionLast = 15;
// In play mode 2 the picture runs in frames 0 to 199, the caption in 200 to 399 and the leave from
// 400. Otherwise the caption has frames 0 to 199 and the leave starts at 200.
constexpr int32_t kAnimateFrames = 200, kCaptionEnd = 400;

// Texture slots of the six picture tiles by position: entry 0, entries 2
// and 5, entry 1, entry 3, entry 4.
constexpr int32_t kPictureSlots[8][5] = {
    {9, 17, 0, 1, 2},  {10, 18, 3, 4, 5}, {11, 19, 6, 7, 8}, {12, 20, 3, 4, 5},
    {13, 21, 0, 1, 2}, {14, 22, 3, 4, 5}, {15, 23, 6, 7, 8}, {16, 24, 3, 4, 5},
};
struct FLASH_CELL {
  int32_t slot;
  float u0, v0, u1, v1;
};
constexpr FLASH_CELL kFlashCells[2][4] = {
    {{25, 0, 0, 0.5f, 0.5f}, {25, 0.5f, 0, 1, 0.5f}, {25, 0, 0.5f, 0.5f, 1}, {25, 0.5f, 0.5f, 1, 1}},
    {{26, 0, 0, 1, 0.5f}, {26, 0, 0.5f, 1, 1}, {27, 0, 0, 1, 0.5f}, {27, 0, 0.5f, 1, 1}},
};
constexpr int16_t kSoundRows[3][2] = {{310, 311}, {321, 322}, {323, 324}};

MENU_SPRITE gTemplate[kMenuHideCap + 1];

void setUp() {
  ALLOVER& a = All_over;
  MenuTex_release(Menu_tex_set(0));
  MenuTex_load_set(Menu_tex_set(kAllOverSet), kAllOverSet);
  Menu_list_fetch(kListAllOver, gTemplate);
  Menu_copy_list(All_over_list, gTemplate, kMenuHideCap, true);
  // The empty sprite closes the list; the extra array element leaves room for it when the list is
  // full.
  All_over_list[Menu_length(gTemplate, kMenuHideCap)] = MENU_SPRITE{};
  All_over_list[8].right = 640, All_over_list[8].bottom = 16;
  All_over_list[9].right = 640, All_over_list[9].bottom = 482;
  a.state = 1;
  Leave_fade = FADE5{1, 0, 50, 30, 500};
  Leave_fade_done = 0;
  a.frame = 0;
  if (Play_mode == 2) {
    screen_link::Bgm_play(18);
    Allover_show_init();
    Allover_flash_init();
  }
  // Must follow the list copy, which would overwrite the swapped coordinates.
  Allover_caption_flip();
  // 1 means the tally has not been started, which also lets the caption steps run.
  a.resultFlag = 1;
}

// From the caption's end on: once the tally has ended, the leave fade, then
// the leave.
void leaveWhenDone() {
  if (Task_alive(Task_from(All_over.result))) return;
  // Called again each frame until Leave_fade_done becomes 1; only then does the state change.
  Select_leave_fade();
  if (Leave_fade_done != 1) return;
  screen_link::Fix_clear();
  Allover_leave();
  All_over.resultFlag = 1;
}

void running() {
  ALLOVER& a = All_over;
  if (Play_mode == 2) {
    if (a.frame < kAnimateFrames) {
      Allover_show_step();
    } else if (a.frame < kCaptionEnd) {
      if (a.resultFlag) Allover_caption_step();
      // The counter equals 200 for a single frame, so the change from the first sound to the
      // second happens once.
      if (a.frame == kAnimateFrames) {
        Se_stop(kSoundRows[0][0]);
        Se_req(kSoundRows[0][1], 0);
      }
    } else {
      leaveWhenDone();
    }
    // Runs after the picture step, so a flash started in this frame is already visible in it.
    Allover_flash_step();
  } else if (a.frame < kAnimateFrames) {
    if (a.resultFlag) Allover_caption_step();
  } else {
    leaveWhenDone();
  }
  ++a.frame;
}

}  // namespace

int32_t Scene_all_over() {
  ALLOVER& a = All_over;
  switch (a.state) {
    case 0: setUp(); break;
    case 1: running(); break;
    case 2:
      // Allover_leave started this fade; textures and list stay in place until it has ended.
      if (Bgm_fading()) break;
      Leave_fade = FADE5{};
      Leave_fade_done = 0;
      a.resultFlag = 1;
      a.state = Scene_next(a.state, All_over_list);
      MenuTex_release(Menu_tex_set(kAllOverSet));
      break;
  }
  return a.state;
}

void Allover_show_init() {
  ALLOVER& a = All_over;
  a.position = 0, a.delay = 40, a.period = 1, a.mark = 0, a.played = 0, a.soundRow = 0;
}

void Allover_show_step() {
  ALLOVER& a = All_over;
  // The first picture change waits 40 calls and comes on the 41st. After that a delay of 1 gives
  // one change every second call.
  if (a.delay > 0) {
    --a.delay;
    return;
  }
  MENU_SPRITE* l = All_over_list;
  const int32_t* row = kPictureSlots[a.position & 7];
  l[0].slot = row[0];
  l[2].slot = l[5].slot = row[1];
  l[1].slot = row[2];
  l[3].slot = row[3];
  l[4].slot = row[4];
  // Even positions start flash 1 and odd ones flash 0, so each restarts every four calls, just as
  // its four frames run out.
  Allover_flash_start(a.position & 1 ? 0 : 1);
  // The position wraps after 7, so the played count is what keeps the sound from repeating on each
  // round.
  if (a.position == 2 && a.played == 0) {
    Se_req(kSoundRows[a.soundRow][0], 0);
    ++a.played;
  }
  if (a.mark == 0 && a.position == 1) a.mark = 1;
  a.position = (a.position + 1) % 8;
  a.delay = a.period;
}

void Allover_flash_init() {
  ALLOVER& a = All_over;
  a.flashCount[0] = a.flashCount[1] = 0;
  a.flashCell[0] = a.flashCell[1] = 0;
  MENU_SPRITE& fa = All_over_list[kFlashEntry[0]];
  fa.left = 0, fa.top = 16, fa.right = 256, fa.bottom = 272;
  MENU_SPRITE& fb = All_over_list[kFlashEntry[1]];
  fb.left = 128, fb.top = 16, fb.right = 640, fb.bottom = 272;
}

void Allover_flash_start(int flash) {
  All_over.flashCount[flash] = 4;
  // Advanced before use: after the init to cell 0, the first flash shows cell 1.
  All_over.flashCell[flash] = (All_over.flashCell[flash] + 1) & 3;
}

void Allover_flash_step() {
  ALLOVER& a = All_over;
  for (int f = 0; f < 2; ++f) {
    MENU_SPRITE& e = All_over_list[kFlashEntry[f]];
    // Black adds nothing: the quad is not seen.
    e.color = 0xFF000000u;
    int32_t& count = a.flashCount[f];
    if (count <= 0) continue;
    const FLASH_CELL& c = kFlashCells[f][a.flashCell[f] & 3];
    e.color = 0xFFFFFFFFu;
    Menu_set_cell(e, c.u0, c.v0, c.u1, c.v1);
    // Flash 0 has all its cells in slot 25; only flash 1 alternates between two slots.
    if (f == 1) e.slot = c.slot;
    // The last of the four frames is dimmed: 127.5 is cut to 127, giving 0x7F7F7F.
    if (count == 1) e.color = static_cast<uint32_t>(static_cast<int32_t>(count * 127.5) % 256) * 0x010101u;
    --count;
  }
}

// Swapping both axes turns the first three caption entries by 180 degrees; a second call would
// undo it.
void Allover_caption_flip() {
  for (int e = kCaptionFirst; e <= kCaptionFirst + 2; ++e) {
    MENU_SPRITE& s = All_over_list[e];
    std::swap(s.u0, s.u1);
    std::swap(s.v0, s.v1);
  }
}

void Allover_caption_step() {
  ALLOVER& a = All_over;
  for (int e = kCaptionFirst; e <= kCaptionLast; ++e) {
    MENU_SPRITE& s = All_over_list[e];
    // The top byte rises by one per call. An entry starting at 0x00FFFFFF stops at 0x7FFFFFFF
    // after 127 calls, and the next call starts the tally.
    if (s.color <= 0x7FFFFFFEu) {
      s.color += 0x01000000u;
    } else if (a.resultFlag) {
      a.result = Task_ref(Task_make_child(&Object_Parent, Allover_result_task, 16, "ALL_CLEAR_RESULT_TASK"));
      // Cleared inside the loop so that the remaining entries do not start a second tally. It also
      // ends the caption steps, so the first entry to finish stops the others where they are.
      a.resultFlag = 0;
    }
  }
}

void Allover_leave() {
  screen_link::Bgm_fade(-4);
  All_over.state = 2;
}

void All_over_state_reset() {
  All_over = ALLOVER{};
  All_over_list[0] = MENU_SPRITE{};
}
