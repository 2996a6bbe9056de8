// The stage result: the windows, the tally of rescued prisoners, the bonus and the verdict.
#include "game/screen/stage_bonus.h"

#include <string>

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/input.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/position.h"
#include "game/core/render.h"
#include "game/core/score.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/core/textlayer.h"
#include "game/data/prisoner_names.h"
#include "game/screen/result_kit.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace {

constexpr uint16_t kCountAttr = 0x541;
constexpr uint16_t kTitleAttr = 1024;
constexpr uint8_t kSkip = 255, kArrived = 255;
constexpr int kWindowShift = 17;  // player 2's window lies this many columns right

// The tally uses bit to test specialMask, frames as the wait before the next launch, picture as
// the animation shown meanwhile, and bonus as the points paid on arrival.
struct SpecialPrisoner {
  uint8_t bit;
  int16_t frames;
  uint16_t picture;
  uint32_t bonus;  // BCD
};
// The order matters: specialKind is an index into this table, and launchPrisoner only ever moves
// it upwards.
constexpr SpecialPrisoner kSpecials[kSpecialPrisoners] = {
    {0x01, 60, 0x45, 0x30000}, {0x02, 60, 0x48, 0x30000}, {0x04, 60, 0x46, 0x30000},
    {0x08, 60, 0, 0x30000},    {0x10, 60, 0, 0x50000},
};

STAGE_BONUS_WORK* bonus(TASK* task) { return Task_work<STAGE_BONUS_WORK>(task); }
BONUS_WINDOW_WORK* window(TASK* task) { return Task_work<BONUS_WINDOW_WORK>(task); }

uint16_t at(int column, int row) { return Fix_index(column, row); }
uint16_t windowAt(const BONUS_WINDOW_WORK* w, int column, int row) {
  return at(column + (w->player ? kWindowShift : 0), row);
}
void print(const char* text, uint16_t index, uint16_t attribute) { Fix_print_fn(text, Fix_put_sjis, index, attribute); }

// Adding 7 instead of 1 carries a low digit of 9 into the tens: 0x19 + 7 = 0x20. The count stays
// at 0x99 rather than wrapping to 0.
uint8_t bcdIncrement(uint8_t v) {
  if (v >= 0x99) return 0x99;
  return static_cast<uint8_t>((v & 0x0F) == 9 ? v + 7 : v + 1);
}

// ---- the window ----

void drawTotal(const BONUS_WINDOW_WORK* w) {
  // total keeps its lowest digits first, so the six digits shown are bytes 0 to 2 and the pointer
  // is to the highest pair.
  Fix_print_bcd_fn(&w->total[2], Fix_put_sjis, windowAt(w, 7, 14), kCountAttr, false, 6);
}
void drawTallied(const BONUS_WINDOW_WORK* w, int column) {
  Fix_print_bcd_fn(&w->tallied, Fix_put_sjis, windowAt(w, column, 11), kCountAttr, true, 2);
}

// Amounts are BCD, so 0x10000 is 10,000 points. The same amount goes to the window's own total and
// to the player's score, which takes a player mask (1 or 2) and not an index.
void addBonus(TASK* task, uint32_t amount) {
  BONUS_WINDOW_WORK* w = window(task);
  w->last = amount;
  Score_add_bcd(amount, w->total);
  Score_add(amount, static_cast<uint8_t>(1u << w->player));
  drawTotal(w);
}

// line and widths form a ring that starts at firstLine. With firstLine 3, the sixth row (k = 5)
// reads slot (3 + 5) % 7 = 1. Each row is blanked first, because a shorter name would leave the
// end of the previous one behind.
void drawList(const BONUS_WINDOW_WORK* w) {
  for (int k = 0; k < w->lines; ++k) {
    const int slot = (w->firstLine + k) % kBonusLines;
    const BONUS_LINE& l = w->line[slot];
    const std::string name = Prisoner_text(l.nameList, l.name), title = Prisoner_text(l.titleList, l.title);
    const int row = 19 + k, width = w->widths[slot];
    Fix_fill(windowAt(w, 4, row), kFixBlack, 15, 1);
    if (w->english) {
      print(title.c_str(), windowAt(w, 4, row), 0x6b);
      print(name.c_str(), windowAt(w, 8, row), 0x68);
    } else {
      // Japanese names are set flush right against column 14: a width of 6 starts at 4 + (10 - 6)
      // = 8. A width of 10 or more starts at column 4.
      print(name.c_str(), windowAt(w, 4 + (width < 10 ? 10 - width : 0), row), 0x6b);
      print(title.c_str(), windowAt(w, 15, row), 0x68);
    }
  }
}

// Runs once for each arrival. A special prisoner takes its texts from specialKind, even in kind 4.
// The others take the next entry of a shuffled index list, whose read position is global and so
// carries on between windows.
void addPrisoner(TASK* task) {
  BONUS_WINDOW_WORK* w = window(task);
  BONUS_LINE line{};
  if (w->specialKind >= 0) {
    const uint8_t k = static_cast<uint8_t>(w->specialKind);
    line = {w->english ? kSpecialNamesEnglish : kSpecialNamesJapanese, k,
            w->english ? kSpecialTitlesEnglish : kSpecialTitlesJapanese, k};
  } else if (w->kind == 4) {
    w->nameIndex = Name_index_b[Name_read_b];
    Name_read_b = static_cast<uint8_t>((Name_read_b + 1) % 20);
    line = {kCodeWords, static_cast<uint8_t>(w->nameIndex), kCodeNames, static_cast<uint8_t>(w->nameIndex)};
  } else {
    w->nameIndex = Name_index_a[Name_read_a];
    Name_read_a = static_cast<uint8_t>((Name_read_a + 1) % 77);
    const uint8_t n = static_cast<uint8_t>(w->nameIndex);
    line = {w->english ? kNamesEnglish : kNamesJapanese, n, w->english ? kTitlesEnglish : kTitlesJapanese,
            Prisoner_title_of(n)};
  }
  // The slot is worked out before firstLine moves. In a full ring (firstLine + 7) % 7 is firstLine
  // itself, the oldest line, which is overwritten and then becomes the last row.
  const int slot = (w->firstLine + w->lines) % kBonusLines;
  if (w->lines == kBonusLines)
    w->firstLine = static_cast<uint16_t>((w->firstLine + 1) % kBonusLines);
  else
    ++w->lines;
  w->line[slot] = line;
  w->widths[slot] = Bonus_name_width(Prisoner_text(line.nameList, line.name).c_str());
  drawList(w);
  // Both counters are unsigned, so they are tested before the decrement to stop at 0. shown is the
  // one that both windows watch to know when the tally is over.
  if (w->remaining) --w->remaining;
  if (Horyo_count[w->player].shown) --Horyo_count[w->player].shown;
  w->tallied = bcdIncrement(w->tallied);
  drawTallied(w, 9);
}

// Starts the next flight and sets the wait until the one after. With nobody left it only sets the
// wait, so the window looks again every 15 counts while the other player's tally goes on.
void launchPrisoner(TASK* task) {
  BONUS_WINDOW_WORK* w = window(task);
  w->timer = 15;
  task->message[0] = 0;
  if (w->remaining == 0) return;
  Child_make_waited(task, HORYO_FLY_TASK, 0, "HORYO_FLY_TASK", &task->message[0], kArrived);
  // The specials come last. With remaining 5 and specials 2, the launches at 5, 4 and 3 are
  // ordinary and those at 2 and 1 are special.
  if (w->remaining > w->specials) return;
  // The search starts after the last special shown, so each bit of the mask is used once, from the
  // lowest up.
  int k = w->specialKind + 1;
  while (k < kSpecialPrisoners && !(w->specialMask & kSpecials[k].bit)) ++k;
  if (k >= kSpecialPrisoners) return;
  w->specialKind = static_cast<int8_t>(k);
  w->timer = kSpecials[k].frames;
  Pal_release(task);
  Anime_set(task, kSpecials[k].picture, 256);
}

// The window's picture stays put in the view.
void drawPicture(TASK* task) {
  // The stored position is relative to the view. The camera is added only for the drawing and the
  // old values are put back, otherwise its offset would add up with each call.
  TASK_POS* p = task->posLink;
  const int32_t x = p->x, y = p->y;
  p->x = Add32(x, Camera_x);
  p->y = Add32(y, Camera_y);
  Pos_calc(p);
  Shadow_off();
  Layer_depth_off();
  Anime_exec(task);
  p->x = x;
  p->y = y;
  Pos_calc(p);
}

// Tells the screen that this window is still working. bonusWindows clears the byte each pass and
// closes the screen when it finds it still 0, so each step before windowRest must call this.
void windowBusy(TASK* task) {
  ++task->parent->message[0];
  drawPicture(task);
}

bool inPlay(int n) {
  TASK* player = nullptr;
  return Player_in_play(n, &player) != 0;
}

bool skipping(TASK* task) { return task->parent->message[1] == kSkip; }
// The timer moves only when Result_frame() allows it, and the result says whether it moved.
// Callers that act on exact timer values must stop on false, or they would act twice on one value.
bool counted(BONUS_WINDOW_WORK* w) {
  if (!Result_frame()) return false;
  --w->timer;
  return true;
}

// The final step draws without calling windowBusy. Once the windows have all come to rest here,
// the screen's byte stays 0 and bonusWindows ends the screen.
void windowRest(TASK* task) { drawPicture(task); }

void windowWait(TASK* task) {
  BONUS_WINDOW_WORK* w = window(task);
  windowBusy(task);
  counted(w);
  if (w->timer <= 0) task->step = windowRest;
}

// The first matching bit wins. With kVerdictShown alone, as for the player with fewer prisoners,
// the text is empty.
const char* verdictText(uint8_t verdict) {
  if (verdict & kVerdictGreat) return " GREAT!";
  if (verdict & kVerdictDraw) return "\\ca \\cA DRAW! ";
  if (verdict & kVerdictNone) return "\\ca  NO PRISONER ";
  return "";
}

void windowVerdict(TASK* task) {
  BONUS_WINDOW_WORK* w = window(task);
  windowBusy(task);
  if (!counted(w)) return;
  if (w->timer > 0) {
    // The text changes at multiples of 8: 88 / 8 = 11 is odd and blanks it, 80 / 8 = 10 is even
    // and prints it. The last change, at 8, is a blank, so the text is printed once more after the
    // countdown.
    if (w->timer % 8 == 0) print((w->timer / 8) & 1 ? "       " : verdictText(w->verdict), windowAt(w, 4, 16), 0);
    return;
  }
  if (w->verdict & kVerdictGreat) {
    addBonus(task, 0x100000);
    Se_req(42, 0);
  }
  print(verdictText(w->verdict), windowAt(w, 4, 16), 0);
  w->timer = 60;
  task->step = windowWait;
}

// Without kVerdictShown, as for a lone player with 1 to 9 prisoners, the blinking is passed over
// and the window just waits 60 counts.
void verdictStart(TASK* task) {
  BONUS_WINDOW_WORK* w = window(task);
  // What the window added, for the runs' logs.
  logPrintf("STAGE_BONUS_TASK : player %u adds %x%02x%02x, prisoners left %u and %u\n", w->player + 1u, w->total[2],
            w->total[1], w->total[0], Horyo_count[0].shown, Horyo_count[1].shown);
  if (!(w->verdict & kVerdictShown)) {
    w->timer = 60;
    task->step = windowWait;
    return;
  }
  if (w->verdict & kVerdictGreat) Se_req(24, 0);
  w->timer = 90;
  task->step = windowVerdict;
}

// A window whose player brought no vehicle also waits here if the other player did, so both reach
// the verdict together. Only the owner is paid.
void windowVehicle(TASK* task) {
  BONUS_WINDOW_WORK* w = window(task);
  windowBusy(task);
  counted(w);
  if (w->timer > 0) return;
  if (w->verdict & kVerdictOwnVehicle) {
    addBonus(task, Vehicle_bonus(w->vehicle));
    Se_req(42, 0);
  }
  verdictStart(task);
}

void tallyDone(TASK* task) {
  BONUS_WINDOW_WORK* w = window(task);
  drawTallied(w, 10);
  if (w->verdict & kVerdictOwnVehicle) {
    Task_make(task, MINI_TANK_TASK, 0, "MINI_TANK_TASK");
    Se_req(45, 0);
  }
  // miniTank reads this timer through its parent: the little vehicle stays at full size until the
  // count falls below 12, then shrinks away.
  w->timer = 73;
  if (!(w->verdict & kVerdictVehicleWait)) {
    verdictStart(task);
    return;
  }
  task->step = windowVehicle;
}

// An arrival is handled before the timer and ends the pass. The bonus depends on specialKind,
// which still describes the arrived prisoner until the next launchPrisoner moves it on.
void windowTally(TASK* task) {
  BONUS_WINDOW_WORK* w = window(task);
  windowBusy(task);
  // When skipping, the next counted frame brings the timer to 0, so the launches follow one
  // another without the usual wait, and horyoFly lands each prisoner at once.
  if (skipping(task)) w->timer = 1;
  counted(w);
  if (task->message[0] == kArrived) {
    task->message[0] = 0;
    addPrisoner(task);
    addBonus(task, w->specialKind >= 0 ? kSpecials[w->specialKind].bonus : 0x10000);
    return;
  }
  if (w->timer > 0) return;
  // Both windows finish together, once neither player has prisoners left.
  if (Horyo_count[0].shown == 0 && Horyo_count[1].shown == 0) {
    // The running count was drawn from column 9 and tallyDone draws it from column 10, so the old
    // digits are cleared first. A window that began with no prisoners already used column 10.
    if (w->hadPrisoners) Fix_fill(windowAt(w, 7, 11), kFixBlack, 6, 1);
    tallyDone(task);
    return;
  }
  launchPrisoner(task);
}

// The screen must have filled in kind, player and english before this first run. The verdict and
// the vehicle are settled here, and the later steps only play them out.
void windowSetup(TASK* task) {
  BONUS_WINDOW_WORK* w = window(task);
  const int n = w->player & 1;
  Obj_pos_init(task, nullptr, n ? 184 : 48, 144);
  Fix_fill(windowAt(w, 3, 7), kFixBlack, 17, 20);
  Fix_fill(windowAt(w, 4, 18), 0x2D, 15, 1);
  print(n ? "\\cA2P" : "\\cA1P", windowAt(w, 10, 8), kCountAttr);
  w->remaining = w->hadPrisoners = Horyo_count[n].shown;
  for (int k = 0; k < kSpecialPrisoners; ++k)
    if (Horyo_count[n].special[k]) {
      ++w->specials;
      w->specialMask |= kSpecials[k].bit;
    }
  drawTallied(w, w->remaining ? 9 : 10);
  // The verdict is taken from the counts now because the tally runs both down to 0. With 5 against
  // 3, the first window gets GREAT and the other an empty verdict; a lone player needs 10.
  const uint16_t mine = Horyo_count[n].shown, other = Horyo_count[n ^ 1].shown;
  if (w->hadPrisoners == 0) {
    w->verdict = kVerdictShown | kVerdictNone;
  } else if (inPlay(0) && inPlay(1)) {
    w->verdict = kVerdictShown;
    if (mine == other)
      w->verdict |= kVerdictDraw;
    else if (mine > other)
      w->verdict |= kVerdictGreat;
  } else if (mine >= 10) {
    w->verdict = kVerdictShown | kVerdictGreat;
  }
  // An own vehicle sets both bits. The other player's sets only the wait, which keeps the two
  // windows in step.
  w->vehicle = Ride_saved_kind2(n);
  if (w->vehicle)
    w->verdict |= kVerdictOwnVehicle | kVerdictVehicleWait;
  else if (Ride_saved_kind2(n ^ 1))
    w->verdict |= kVerdictVehicleWait;
  if (w->kind == 4) {
    Obj_set(task, 70);
    Pal_set(task, 4312, 0);
    Anime_set(task, 50, 256);
    task->drawFlags |= 1;
  } else {
    Obj_set(task, 69);
    Pal_set(task, 897, 0);
    Anime_set(task, 68, 256);
  }
  // This must come before launchPrisoner, which searches from specialKind + 1; a 0 here would pass
  // over the first special and pay ordinary prisoners as specials.
  w->specialKind = -1;
  if (w->remaining)
    print(
        "\\ch\x1b"
        "10000",
        windowAt(w, 13, 12), kCountAttr);
  launchPrisoner(task);
  task->step = windowTally;
  windowBusy(task);
}

// ---- the screen ----

void bonusEnd(TASK* task) {
  STAGE_BONUS_WORK* b = bonus(task);
  if (Result_frame()) --b->timer;
  if (b->timer > 0) return;
  task->parent->message[0] = 1;
  Task_exit(task);
}

// Message byte 0 is the windows' sign of life and byte 1 the skip request. Closing kills the
// windows, clears the text and brings the palette back before bonusEnd reports.
void bonusWindows(TASK* task) {
  STAGE_BONUS_WORK* b = bonus(task);
  if (task->message[0] == 0) {
    Task_kill_children(task);
    Fix_fill(at(3, 5), 0x820, 34, 22);
    Pal_fade(0, 0, 0, 5);
    b->timer = 15;
    task->step = bonusEnd;
    return;
  }
  task->message[0] = 0;
  if (task->message[1] == kSkip) return;
  // Only buttons of players with a bit in players count. The request is never taken back while the
  // windows run, so one press skips the rest for both.
  for (int n = 0; n < 2; ++n)
    if ((b->players & (1u << n)) && (Port_input[n].pressed & 0x30)) task->message[1] = kSkip;
}

void bonusDark(TASK* task) {
  STAGE_BONUS_WORK* b = bonus(task);
  if (Result_frame()) --b->timer;
  if (b->timer > 0) return;
  b->english = Game_Work.language == 3 ? 0 : 1;
  if (b->english)
    print("\\caRECAPTURED PRISONER", at(10, 5), kTitleAttr);
  else
    print(Prisoner_text(kHeadingJapanese, 0).c_str(), at(15, 5), kTitleAttr);
  if (b->players == 0) {
    // The stage flow waits for the report whatever the players.
    task->parent->message[0] = 1;
    Task_exit(task);
  }
  for (int n = 0; n < 2; ++n) {
    TASK* made = &DummyTask;
    if (b->players & (1u << n)) {
      made = Task_make(task, BONUS_WINDOW_TASK, 0, "BONUS_WINDOW_TASK");
      if (made != &DummyTask) {
        // The window's task reads these fields on its first run, so they are written straight
        // after it is made.
        BONUS_WINDOW_WORK* w = window(made);
        w->kind = b->kind;
        w->player = static_cast<uint16_t>(n);
        w->english = b->english;
      }
    }
    // An absent player's prisoners, and those of a window that could not be
    // made, are not tallied.
    if (made == &DummyTask) Horyo_count[n].shown = 0;
  }
  // Stands in for the windows' first report, so that bonusWindows does not find 0 and close the
  // screen before they have run.
  task->message[0] = 1;
  task->message[1] = 0;
  task->step = bonusWindows;
}

void horyoFly(TASK* task) {
  TASK* owner = task->parent;
  Pos_move(task);
  Shadow_off();
  Layer_depth_off();
  Anime_exec(task);
  // The flight starts 12 pixels below the view's top and aims 124 lower, so 136 is its goal. The
  // arrival is reported to the window, which does the counting.
  if (owner->parent->message[1] == kSkip || Sub32(task->posLink->absY, Camera_y) >= Px(136)) {
    Se_req(40, 0);
    owner->message[0] = kArrived;
    Task_exit(task);
  }
}

void miniTank(TASK* task) {
  if (window(task->parent)->timer < 12) {
    // The size falls by 24 a pass: 255, 231 and so on down to 15. At 23 or less another step would
    // go below 0, so the task ends there.
    if (task->zoomByteX <= 23) Task_exit(task);
    task->zoomByteX = task->zoomByteY = static_cast<uint8_t>(task->zoomByteX - 24);
  }
  drawPicture(task);
}

}  // namespace

// The amounts are BCD: 0x400000 is 400,000 points. A kind not listed earns 300,000.
uint32_t Vehicle_bonus(uint8_t kind) {
  switch (kind) {
    case 0: return 0;
    case 2: return 0x400000;
    case 3: return 0x200000;
    case 4: return 0x100000;
    default: return 0x300000;
  }
}

// Starts from palette 353 without an animation, and the tests replace either part. Kind 8 gets
// palette 2648 + 8 - 6 = 2650 and no animation; kind 21 matches two tests and gets 5372 with
// animation 33.
VEHICLE_PICTURE Vehicle_picture(uint8_t kind) {
  VEHICLE_PICTURE p{353, 0};
  if (kind == 1) p = {5370, 31};
  if (kind == 4) p = {5371, 32};
  if (kind == 17) p = {5371, 33};
  if (kind == 3) p.palette = 355;
  if (kind >= 6 && kind <= 11) p.palette = static_cast<uint16_t>(2648 + kind - 6);
  if (kind >= 21 && kind <= 25) p.palette = 5372;
  if (kind == 21) p.animation = 33;
  if (kind == 22) p.animation = 34;
  return p;
}

uint8_t Bonus_name_width(const char* text) {
  uint8_t n = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c == 64) {
      // The byte after the escape is stepped over only if it isn't the terminator, so an escape at
      // the very end can't carry the loop past the string.
      if (c[1]) ++c;
      continue;
    }
    if (*c == 0xDE || *c == 0xDF) continue;
    ++n;
  }
  return n;
}

// Darkens the stage, then runs bonusDark, bonusWindows and bonusEnd in turn. The players are noted
// once here. kind is not set here, so it must already be in the work when bonusDark hands it to
// the windows.
void STAGE_BONUS_TASK(TASK* task) {
  STAGE_BONUS_WORK* b = bonus(task);
  b->players = Players_in_play_mask & 3;
  Bgm_fade(-2);
  Pal_fade(-8, -8, -8, 5);
  b->timer = 15;
  task->step = bonusDark;
}

void BONUS_WINDOW_TASK(TASK* task) { windowSetup(task); }

void HORYO_FLY_TASK(TASK* task) {
  const bool second = window(task->parent)->player != 0;
  Obj_set(task, 21);
  Pal_set(task, 5374, 0);
  Anime_set(task, 37, 256);
  const int16_t x0 = second ? 293 : 4, x1 = second ? 232 : 96;
  Obj_pos_init(task, nullptr, 0, 0);
  Pos_init_fixed(task->posLink, nullptr, Add32(Camera_x, Px(x0)), Add32(Camera_y, Px(12)));
  // The velocity points along the line to the goal, 92 pixels right for player 1 and 61 left for
  // player 2, and 124 down for both. Adding 64, a quarter turn, reads the cosine from the sine
  // table.
  const uint8_t angle = Atan_get(static_cast<int16_t>(x1 - x0), 124);
  task->posLink->vx = 16 * 256 * Sine_Table[angle + 64];
  task->posLink->vy = 16 * 256 * Sine_Table[angle];
  task->step = horyoFly;
  horyoFly(task);
}

void MINI_TANK_TASK(TASK* task) {
  const BONUS_WINDOW_WORK* w = window(task->parent);
  const VEHICLE_PICTURE picture = Vehicle_picture(w->vehicle);
  Obj_set(task, 21);
  Pal_set(task, 512, 0);
  Pal_set(task, picture.palette, 0);
  if (w->vehicle == 1 && (Scroll_flags() & 0x200)) Pal_set(task, 2170, 0);
  task->palSlot = task->slotList[0];
  // Most kinds have animation 0 and make no call here, so the picture keeps the animation it
  // already has.
  if (picture.animation) Anime_set(task, picture.animation, 256);
  Obj_pos_init(task, nullptr, w->player ? 184 : 48, 116);
  task->zoomByteX = task->zoomByteY = 255;
  task->step = miniTank;
  miniTank(task);
}

namespace {

// The special prisoners' pictures set their palettes from their scripts. The
// routine's palette replaces the one it set before, so a looping picture
// holds one slot.
template <uint16_t kPalette>
void pictureColours(TASK* task, AnimOperands&) {
  Pal_release(task);
  Pal_set(task, kPalette, 0);
}

}  // namespace

void Bonus_anim_calls_register() {
  // The palette number is a template argument, so each row has its own function and its script
  // call needs no operand bytes, hence the 0.
  Anim_call_register(35, kOwnerScreens, "Bonus_pal_2608", 0, pictureColours<2608>);
  Anim_call_register(36, kOwnerScreens, "Bonus_pal_155", 0, pictureColours<155>);
  Anim_call_register(37, kOwnerScreens, "Bonus_pal_897", 0, pictureColours<897>);
  Anim_call_register(38, kOwnerScreens, "Bonus_pal_1018", 0, pictureColours<1018>);
  Anim_call_register(39, kOwnerScreens, "Bonus_pal_2104", 0, pictureColours<2104>);
  Anim_call_register(40, kOwnerScreens, "Bonus_pal_2049", 0, pictureColours<2049>);
}
