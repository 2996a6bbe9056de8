// The ranking name entry's tasks: the letters, the place and the time left.
#include "game/screen/name_entry.h"

#include <cstring>
#include <string>

#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/score.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/core/textlayer.h"
#include "game/data/rank_texts.h"
#include "game/screen/ranking.h"
#include "game/screen/result_kit.h"
#include "glue/kit_misc.h"

// A replaceable check: finish swaps the name for the default when it returns 1 or -1.
int (*Name_entry_check)(const char* name) = sxaCheckEnteredName;

namespace {

constexpr char kAlphabet[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ.?!&";
constexpr uint16_t kLetters = sizeof kAlphabet - 1;  // 31
// Cursor values 0 to 2 are the letters and 3 is the end mark; confirming there ends the entry.
constexpr uint16_t kEndCursor = 3;
constexpr uint16_t kLetterAttr = 0x441, kWideAttr = 0xA58, kPlainAttr = 3;
constexpr int kLineColumns = 11, kLetterOffset = 160, kLetterStep = 64;
constexpr uint8_t kVariant2 = 255;
constexpr uint32_t kFirst = 0x10, kSecond = 0x20, kRight = 0x08, kLeft = 0x04;
constexpr int16_t kBlinkTop = 15;
constexpr uint16_t kSteadyFrom = 36;
constexpr int kRefusedNames = 10;
constexpr char kDefaultName[] = "QRB";

NAME_ENTRY_WORK* entry(TASK* task) { return Task_work<NAME_ENTRY_WORK>(task); }
uint8_t* nameOf(const NAME_ENTRY_WORK* w) { return Name_entry_name(w->result); }
int playerOf(const NAME_ENTRY_WORK* w) { return w->player & 1; }

uint16_t indexOf(uint8_t c) {
  for (uint16_t i = 0; i < kLetters; ++i)
    if (static_cast<uint8_t>(kAlphabet[i]) == c) return i;
  // A character outside the alphabet counts as the space at index 0.
  return 0;
}

// The letter under the cursor; the end mark has none.
void takeLetter(NAME_ENTRY_WORK* w) {
  if (w->cursor < kEndCursor) w->letter = indexOf(nameOf(w)[w->cursor]);
}

// The place as shown: 1-20, 21 for none.
int shownPlace(const NAME_ENTRY_WORK* w) {
  uint16_t place = w->place;
  if (w->variant != kVariant2) {
    // The live scores must be copied first, as the place is worked out afresh on every draw.
    // Player 0's place is in the high byte and player 1's in the low one: 0x0305 shows 4 for
    // player 0 and 6 for player 1.
    Player_results_live();
    const uint16_t both = Ranking_place_check();
    place = playerOf(w) ? both & 0xFF : both >> 8;
  }
  return place < kRankRows ? place + 1 : kRankRows + 1;
}

void drawPlace(const NAME_ENTRY_WORK* w) {
  const int place = shownPlace(w);
  const std::string text = Rank_ordinal(place);
  if (text.empty()) return;
  const char* cursor = text.c_str();
  const uint8_t first = static_cast<uint8_t>(*cursor++);
  uint16_t at = static_cast<uint16_t>(w->column);
  // The first character is drawn large, and the rest of the ordinal continues in plain text from
  // the address this call returns.
  at = Fix_put_sjis(&cursor, at, place <= 11 ? kLetterAttr : kWideAttr, first);
  Fix_print_fn(cursor, Fix_put_sjis, at, kPlainAttr);
}

void putBig(uint16_t at, uint8_t c) {
  // The empty string leaves nothing to follow, so only the given character is drawn.
  const char* none = "";
  Fix_put_sjis(&none, at, kLetterAttr, c);
}

// The line: the place, then the three letters and the end mark's place.
// Gives false when the end mark was drawn (nothing more this frame).
bool drawLine(const NAME_ENTRY_WORK* w) {
  drawPlace(w);
  const uint8_t* name = nameOf(w);
  uint16_t at = static_cast<uint16_t>(w->column + kLetterOffset);
  // While blink is below 8 the cursor glyph covers the letter being chosen; the stored name is not
  // touched.
  for (uint16_t k = 0; k < kEndCursor; ++k, at = static_cast<uint16_t>(at + kLetterStep))
    putBig(at, k == w->cursor && w->blink < 8 ? kNameCursorGlyph : name[k]);
  if (w->cursor == kEndCursor) {
    putBig(at, kNameEndMark);
    return false;
  }
  // Wipes an end mark that may remain from before the cursor was moved back.
  Fix_fill(at, kFixEmpty, 2, 2);
  return true;
}

void putDigit(uint16_t at, uint8_t digit) {
  const RANK_DIGIT d = Rank_digit(digit);
  // Adding 1 to an address goes one row down, and adding kFixRows goes one column right.
  Fix_cell_set(at, d.top);
  Fix_cell_set(at + 1, d.bottom);
}

void drawTime(const NAME_ENTRY_WORK* w) {
  // Thirty counts make one shown second, so 300 shows 10 and 299 shows 9. Below ten the second
  // cell is blanked, or the 0 of the 10 would stay.
  const int seconds = w->time / 30;
  uint16_t at = static_cast<uint16_t>(w->column + (playerOf(w) ? 416 : -96));
  if (seconds < 10) {
    putDigit(at, static_cast<uint8_t>(seconds));
    putDigit(static_cast<uint16_t>(at + kFixRows), kRankBlankDigit);
    return;
  }
  putDigit(at, static_cast<uint8_t>(seconds / 10 % 10));
  putDigit(static_cast<uint16_t>(at + kFixRows), static_cast<uint8_t>(seconds % 10));
}

bool refused(const uint8_t* name) {
  for (uint8_t i = 0; i < kRefusedNames; ++i) {
    const std::string r = Rank_refused_name(i);
    // The length test comes first, so the comparison never reads beyond a shorter entry.
    if (r.size() == 3 && std::memcmp(r.data(), name, 3) == 0) return true;
  }
  return false;
}

void closing(TASK* task);

void finish(TASK* task) {
  NAME_ENTRY_WORK* w = entry(task);
  uint8_t* name = nameOf(w);
  Se_req(57, 0);
  // With no cursor position, the closing display draws neither cursor glyph nor end mark.
  w->cursor = kNameCursorNone;
  w->countdown = kNameEntryClosing;
  w->blink = 0;
  // The order matters: the default fill comes first, then the refused list, then the outside check
  // on a terminated copy, and Rank_name_fix sees whichever name is left.
  Rank_name_default(task, name);
  if (refused(name)) std::memcpy(name, kDefaultName, 3);
  const char text[4] = {static_cast<char>(name[0]), static_cast<char>(name[1]), static_cast<char>(name[2]), 0};
  const int check = Name_entry_check(text);
  if (check == 1 || check == -1) std::memcpy(name, kDefaultName, 3);
  Rank_name_fix(name);
  Fix_fill(static_cast<uint16_t>(w->column), kFixEmpty, kLineColumns, 2);
  task->step = closing;
}

// Gives true when the entry ended.
bool confirm(NAME_ENTRY_WORK* w) {
  w->blink = kBlinkTop;
  ++w->cursor;
  if (w->cursor > kEndCursor) return true;
  if (w->cursor < kEndCursor) {
    uint8_t* name = nameOf(w);
    // The next place starts with the letter just confirmed, so "A  " becomes "AA ".
    name[w->cursor] = name[w->cursor - 1];
    takeLetter(w);
  }
  return false;
}

void erase(NAME_ENTRY_WORK* w) {
  w->blink = kBlinkTop;
  uint8_t* name = nameOf(w);
  // The current letter is blanked and the cursor steps back: "ABC" at cursor 2 becomes "AB " at
  // cursor 1. From the end mark only the cursor moves, and at the first place the letter returns
  // to A.
  if (w->cursor != kEndCursor) name[w->cursor] = ' ';
  if (w->cursor == 0)
    name[0] = 'A';
  else
    --w->cursor;
  if (w->cursor == 0) w->confirmed = 0;
  takeLetter(w);
}

void step(NAME_ENTRY_WORK* w, int by) {
  if (w->cursor >= kEndCursor) return;
  w->blink = kBlinkTop;
  // Adding kLetters keeps the sum from going negative: one step left from the space gives (0 + 31
  // - 1) % 31 = 30, the & sign.
  w->letter = static_cast<uint16_t>((w->letter + kLetters + by) % kLetters);
  nameOf(w)[w->cursor] = static_cast<uint8_t>(kAlphabet[w->letter]);
}

void entering(TASK* task) {
  NAME_ENTRY_WORK* w = entry(task);
  // Until the stage has started, neither input nor time is handled for this variant.
  if (w->variant != kVariant2 && Stage_not_started()) return;
  const PORT_INPUT& in = Port_input[playerOf(w)];
  // One action is taken per frame, with confirm before erase and erase before the letter steps.
  if (in.pressed & kFirst) {
    w->confirmed = 255;
    if (confirm(w)) return finish(task);
    Se_req(56, 0);
  } else if (in.pressed & kSecond) {
    erase(w);
  } else if (in.repeat & kRight) {
    step(w, +1);
  } else if (in.repeat & kLeft) {
    step(w, -1);
  }
  // Input is read on every call, but blink and time move only on frames that Result_frame passes.
  // Running out of time ends the entry just as a final confirm does.
  if (Result_frame()) {
    if (--w->blink < 1) w->blink = kBlinkTop;
    if (w->time-- <= 1) return finish(task);
  }
  // drawLine returns false on the end mark, so the time is not redrawn there.
  if (drawLine(w)) drawTime(w);
}

// The closing display: the line blinks, then stays; no input is read.
void closing(TASK* task) {
  NAME_ENTRY_WORK* w = entry(task);
  if (!Result_frame()) return;
  --w->countdown;
  if (w->countdown > kSteadyFrom) {
    // In each cycle of six the line is drawn for four frames and wiped for two; at kSteadyFrom it
    // is drawn once more and left standing.
    if (w->blink < 4)
      drawLine(w);
    else
      Fix_fill(static_cast<uint16_t>(w->column), kFixEmpty, kLineColumns, 2);
    w->blink = static_cast<int16_t>((w->blink + 1) % 6);
  } else if (w->countdown == kSteadyFrom) {
    drawLine(w);
  } else if (w->countdown == 0) {
    // The parent learns of the end through its first message byte, and the player's entry byte is
    // cleared before the task goes.
    task->parent->message[0] = 255;
    Name_entry_bytes[playerOf(w)] = 0;
    Task_exit(task);
  }
}

void start(TASK* task, uint8_t variant) {
  NAME_ENTRY_WORK* w = entry(task);
  w->variant = variant;
  // This byte stays 255 from the first step until the closing display is over.
  Name_entry_bytes[playerOf(w)] = 255;
  w->cursor = 0;
  std::memcpy(nameOf(w), "A  ", 3);
  takeLetter(w);
  w->blink = kBlinkTop;
  Pad_repeat_set(0x2004);
  w->confirmed = 0;
  w->time = kNameEntryTime;
  task->step = entering;
}

void start2(TASK* task) { start(task, kVariant2); }

}  // namespace

void Player_results_live() {
  // Only players in mode 1 or 2 are refreshed; the others keep the score already stored in their
  // result.
  for (int n = 0; n < 2; ++n)
    if (Player_mode[n] == 1 || Player_mode[n] == 2)
      std::memcpy(Player_results[n].score, Game_Work.score[n], sizeof Player_results[n].score);
}

uint32_t Name_entry_ref(int n) { return static_cast<uint32_t>(n & 1); }
uint8_t* Name_entry_name(uint32_t ref) { return Player_results[ref == 1 ? 1 : 0].name; }
void Name_entry_default(int n) { std::memcpy(Name_entry_name(Name_entry_ref(n)), kDefaultName, 3); }

void RANK_NAME_INPUT_TASK(TASK* task) { start(task, 0); }

TASK* RANK_NAME_INPUT_TASK_2(TASK* parent, uint16_t place) {
  TASK* task = Task_make(parent, start2, 0, "RANK_NAME_INPUT_TASK_2");
  // A failed make returns the shared DummyTask, whose work must not be written. Only the place is
  // stored here, though the steps also read player, column and result.
  if (task != &DummyTask) entry(task)->place = place;
  return task;
}

TASK* Name_entry_make(TASK* parent, int n, int16_t column) {
  TASK* task = Task_make(parent, RANK_NAME_INPUT_TASK, 0, "RANK_NAME_INPUT_TASK");
  if (task == &DummyTask) {
    // Without a task nobody can enter a name, so the default is stored at once.
    Name_entry_default(n);
    return task;
  }
  NAME_ENTRY_WORK* w = entry(task);
  // These fields must be set before the task's first step, which already writes the name through
  // result.
  w->player = static_cast<uint16_t>(n & 1);
  w->column = column;
  w->result = Name_entry_ref(n);
  return task;
}
