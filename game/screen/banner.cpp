// The mission banners and their flying letters (Moji_Task).
#include "game/screen/banner.h"

#include "game/common/wrap.h"
#include "game/core/input.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/position.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/sprite.h"
#include "game/data/banner_data.h"

namespace {

// Spells a mission banner out of separate letter sprites. A banner task checks that it may show,
// makes its letter tasks a frame or two apart, then holds, blinks, scatters and waits for them to
// end, moving between these stages by changing its step. It commands the letters through
// message[1], which they read from their parent each frame, along with its timer during the blink.
// Each letter steers and spins by itself towards its resting point.
constexpr uint16_t kBank = 21;
constexpr uint16_t kFrontPalette = 938, kBackPalette = 958;
constexpr uint16_t kBrightPalette = 512, kDarkPalette = 513;
constexpr int16_t kHoldFrames = 48, kBlinkFrames = 32;

struct BannerRow {
  int32_t numberCell;
  int16_t sound;
};
// Complete: rows 0-4 by mission; start: rows 0-4 by mission, row 5 spells
// the complete banner's first row.
constexpr BannerRow kRows[kBanners][6] = {
    {{178, 30}, {179, 30}, {180, 30}, {181, 30}, {182, 30}, {0, 0}},
    {{178, 25}, {179, 26}, {180, 27}, {181, 28}, {182, 29}, {178, 30}},
};

BANNER_WORK* banner(TASK* task) { return Task_work<BANNER_WORK>(task); }
MOJI_WORK* moji(TASK* task) { return Task_work<MOJI_WORK>(task); }

void bannerEnd(TASK* task) {
  // The letters read this task's message and timer through task->parent, so it stays until the
  // last of them has left the view.
  if (!Task_has_child(task)) Task_exit(task);
}

void bannerBlink(TASK* task) {
  if (--banner(task)->timer > 0) return;
  task->message[1] = kMojiScatter;
  task->step = bannerEnd;
}

void bannerHold(TASK* task) {
  BANNER_WORK* w = banner(task);
  if (--w->timer > 0) return;
  task->message[1] = kMojiBlink;
  w->timer = kBlinkFrames;
  task->step = bannerBlink;
}

void bannerSpawn(TASK* task) {
  BANNER_WORK* w = banner(task);
  const int16_t t = static_cast<int16_t>(w->timer - 1);
  w->timer = t;
  if (t > 0) return;
  // The timer starts at 0, so the first call gets t = -1 and leaves 1, the second gets 0 and
  // leaves 2, and from then on a letter comes every second frame.
  w->timer = static_cast<int16_t>(t + 2);
  TASK* letter = Task_make(task, Moji_Task, 0, "Moji_Task");
  MOJI_WORK* m = moji(letter);
  const BANNER_LETTER l = Banner_letter(w->banner, static_cast<uint8_t>(w->row), w->next);
  // Moji_Task does not touch these fields when it sets itself up, so what is written here still
  // stands on its first run.
  m->cell = l.cell;
  m->targetX = l.x;
  m->targetY = l.y;
  m->numberCell = static_cast<uint16_t>(w->numberCell);
  letter->drawPriority = task->drawPriority;
  task->drawPriority = static_cast<int16_t>(task->drawPriority + 1);
  if (++w->next < w->count) return;
  w->timer = kHoldFrames;
  task->step = bannerHold;
}

void bannerStart(TASK* task, uint8_t which) {
  task->drawPriority = 0;
  task->basePriority = 0;
  // The exits here have no return after them: the lines below count on Task_exit not coming back,
  // since row then indexes kRows.
  if (Play_phase != 2) Task_exit(task);
  BANNER_WORK* w = banner(task);
  // A first word left at 0 gives row -1 and ends the banner.
  const int16_t row = static_cast<int16_t>(w->row - 1);
  if (row < 0 || row >= kBannerRows[which]) Task_exit(task);
  const uint16_t count = Banner_letter_count(which, static_cast<uint8_t>(row));
  // Without program data there is nothing to spell.
  if (count == 0) Task_exit(task);
  w->row = row;
  w->banner = which;
  w->next = 0;
  w->count = count;
  w->numberCell = kRows[which][row].numberCell;
  w->timer = 0;
  task->message[1] = kMojiFlyIn;
  Se_req(kRows[which][row].sound, 0);
  task->step = bannerSpawn;
  bannerSpawn(task);
}

void mojiRun(TASK* task) {
  MOJI_WORK* m = moji(task);
  Disp_off(task);
  m->shown = 0;
  TASK* owner = task->parent;
  const uint8_t phase = owner->message[1];
  if (phase == kMojiScatter) {
    const int32_t x = m->x >> 16, y = m->y >> 16;
    if (x < -32 || x > 320 + 32 || y + 32 < 0 || y + 32 > 304) Task_exit(task);
    m->vx = Moji_scatter_x(m->x);
    m->vy = Moji_scatter_y(m->y);
  } else {
    m->vx = Moji_steer(m->vx, m->x, Px(m->targetX));
    m->vy = Moji_steer(m->vy, m->y, Px(m->targetY));
  }
  m->x = Add32(m->x, m->vx);
  m->y = Add32(m->y, m->vy);
  // Integer division stops the decay once spin is below 8, which Moji_look turns into angle 0, so
  // the letter rests facing front.
  m->spin -= m->spin / 8;
  // Both bits are set for timer values 28-31 and 12-15, so a letter vanishes twice, four frames
  // each, in the 32-frame blink.
  if (phase == kMojiBlink && (Task_work<BANNER_WORK>(owner)->timer & 0x0C) == 0x0C) return;

  const MOJI_LOOK look = Moji_look(m->spin);
  task->zoomByteX = task->zoomByteY = 255;
  task->zoomX = look.zoomX;
  task->zoomY = 256;
  task->drawFlags = static_cast<uint8_t>((task->drawFlags & ~1) | (look.back ? 1 : 0));
  task->palSlot = task->slotList[look.back ? 1 : 0];
  if (look.brightness >= 0)
    Pal_slot_fade(task->palSlot, kBrightPalette, static_cast<uint16_t>(look.brightness));
  else
    Pal_slot_fade(task->palSlot, kDarkPalette, static_cast<uint16_t>(-look.brightness));
  // The camera is added so that the letter keeps its place in the view while the scene scrolls.
  Pos_init_fixed(task->posLink, nullptr, Add32(Camera_x, m->x), Add32(Camera_y, m->y));
  Sprite_put(task, m->cell == kBannerNumberCell ? m->numberCell : m->cell, 0, 0);
  m->shown = 1;
}

}  // namespace

MOJI_LOOK Moji_look(int32_t spin) {
  const int a = spin / 256;
  const int s = Sine_Table[(a + 64) & 255];
  MOJI_LOOK look;
  // Edge on, where s is 0, this gives 1, so the zoom never reaches 0.
  look.zoomX = static_cast<int16_t>(s > 0 ? s : 1 - s);
  look.back = ((a + 64) & 255) >= 128;
  // The index runs from 64 to 318, so the table has to reach beyond one turn of 256.
  const int c = Sine_Table[64 + 2 * ((a - 32) & 127)];
  int b = c >> 4;
  if (look.back) {
    b -= 16;
  } else {
    const int h = ((a - 24) & 127) - 64;
    // At A = 24 h is -64, q is 256 and 16 steps are added; at rest h is 40, q is 39 and nothing is
    // added.
    const int q = (h * h * h * h) >> 16;
    b += (q * q) >> 12;
  }
  look.brightness = b;
  return look;
}

int32_t Moji_steer(int32_t velocity, int32_t position, int32_t target) {
  // In pixels, a new letter at y 272 bound for 128 has d = -144 / 8 = -18 and velocity -16, so its
  // next velocity is -17.
  const int32_t d = Sub32(target, position) / 8;
  // Halved with an odd remainder rounded upward.
  return Add32(velocity, Add32(Sub32(d, velocity), 1) >> 1);
}

int32_t Moji_scatter_x(int32_t x) { return Sub32(x, Px(160)) / 8; }
int32_t Moji_scatter_y(int32_t y) {
  const int32_t dy = Sub32(y, Px(128));
  // The extra 2 pixels a frame carry away a letter at the centre height, where dy / 8 alone would
  // be 0.
  return Add32(dy / 8, dy >= 0 ? Px(2) : -Px(2));
}

void Mission_Complete_Task(TASK* task) { bannerStart(task, kBannerComplete); }
void Mission_Start_Task(TASK* task) { bannerStart(task, kBannerStart); }

void Moji_Task(TASK* task) {
  MOJI_WORK* m = moji(task);
  Obj_set(task, kBank);
  // mojiRun takes slotList[0] for the front and slotList[1] for the back, so the order of these
  // two calls matters.
  Pal_set(task, kFrontPalette, 0);
  Pal_set(task, kBackPalette, 0);
  task->drawFlags |= 0x40;
  m->x = 0;
  m->y = Px(272);
  m->vx = 0;
  m->vy = -Px(16);
  m->spin = 0x10000;
  task->step = mojiRun;
  mojiRun(task);
}
