// The game-clear tally's title, columns and names.
#include "game/screen/clear_tally.h"

#include <cstring>
#include <string>

#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/core/textlayer.h"
#include "game/data/prisoner_names.h"
#include "game/player/player_entry.h"
#include "game/screen/name_entry.h"
#include "game/screen/ranking.h"
#include "game/screen/result_kit.h"
#include "game/screen/select.h"

namespace {

// Shows the final tally as a tree of tasks driven by timers. The tally task has the title typed
// and slid up, then makes one column task per player, and a column makes a name task. Children
// answer through their parent's message[0]: title and name tasks write 255, while columns add one
// each, so the tally goes on at 2. A shown column's result is registered once, by its name task or
// by the fallback for a task that could not be made. After both columns the music fades and
// Stage_next_advance is called.
constexpr uint16_t kCountAttr = 0x461;
constexpr int kColumnShift = 18;  // player 2's column lies this many columns right
constexpr int kTitleColumn = 4, kTitleRow = 15, kTitleTopRow = 5;
constexpr uint16_t kCountMost = 999;
constexpr uint8_t kReported = 255;
// The two differ by 576, which is 32 for each of the 18 columns of kColumnShift.
constexpr int16_t kEntryColumn[2] = {216, 792};

const char* const kTitleAllOver = "\\p\x04\\cAMISSION\\c0 \\cAALL\\c0 \\cAOVER!";
const char* const kTitleResult = "\\p\x04\\cA MISSION\\c0 \\cARESULT";
// Has to cover the longer title, MISSION ALL OVER!, which takes 17 cells, or up_title_task would
// leave letters behind.
const char* const kTitleBlank = "\\p\x04\\cA                 ";
const char* const kCharacterNames[6] = {"TOBIN", "RUSK ", "YSA  ", "NEL  ", "BROM ", "HALE "};

ALL_CLEAR_RESULT_WORK* tally(TASK* task) { return Task_work<ALL_CLEAR_RESULT_WORK>(task); }
RESULT_COLUMN_WORK* column(TASK* task) { return Task_work<RESULT_COLUMN_WORK>(task); }
NAME_TASK_WORK* naming(TASK* task) { return Task_work<NAME_TASK_WORK>(task); }

uint16_t at(int column, int row) { return Fix_index(column, row); }
uint16_t columnAt(const RESULT_COLUMN_WORK* w, int col, int row) {
  return at(col + ((w->player & 1) ? kColumnShift : 0), row);
}
void print(const char* text, uint16_t index) { Fix_print_fn(text, Fix_put_sjis, index, 0); }

// A timer of counted frames: true on the frame it runs out.
bool ranOut(int16_t* timer) {
  // An uncounted frame leaves the timer alone, but a timer already at 0 answers true on it as
  // well.
  if (Result_frame() && *timer > 0) --*timer;
  return *timer <= 0;
}

uint16_t bcdOf(uint16_t value) {
  // Only three digits are drawn, so larger counts show as 999. A count of 437 becomes 0x437, one
  // digit in four bits.
  if (value > kCountMost) value = kCountMost;
  return static_cast<uint16_t>((value / 100) << 8 | (value / 10 % 10) << 4 | value % 10);
}

// The three digits, least significant byte first.
void drawCount(uint16_t shown, uint16_t index) {
  // 0x437 is stored as 0x37, 0x04, and the print is started from the second byte, which holds the
  // hundreds.
  const uint8_t digits[2] = {static_cast<uint8_t>(shown), static_cast<uint8_t>(shown >> 8)};
  Fix_print_bcd_fn(&digits[1], Fix_put_sjis, index, kCountAttr, false, 3);
}

// A column's player's result takes the score and the character the game
// ends with.
void resultTake(int n) {
  PLAYER_RESULT& r = Player_results[n & 1];
  std::memcpy(r.score, Game_Work.score[n & 1], sizeof r.score);
  r.character = player::Entry_ctrl(n)->character;
}

// Whether player 2's score beats player 1's, all ten digits.
bool secondAhead() {
  // score[4] holds the highest digits, so the first byte that differs from the top down decides.
  // Equal scores answer false, which puts player 1's column first.
  for (int i = 4; i >= 0; --i)
    if (Player_results[0].score[i] != Player_results[1].score[i])
      return Player_results[1].score[i] > Player_results[0].score[i];
  return false;
}

uint16_t continuesOf(int n) {
  uint16_t continues = 0, prisoners = 0;
  player::Prisoner_count_get(n, &continues, &prisoners);
  return continues;
}
uint16_t prisonersOf(int n) {
  uint16_t continues = 0, prisoners = 0;
  player::Prisoner_count_get(n, &continues, &prisoners);
  return prisoners;
}

// ---- the name ----

enum : uint16_t { kNameStart, kNameRegister, kNameWait };

void nameReport(TASK* task) {
  // Registered before the parent is told, because the column ends on that message and the tally
  // may then move on.
  Ranking_register(&Player_results[naming(task)->player & 1]);
  task->parent->message[0] = kReported;
  Task_exit(task);
}

// ---- a column ----

enum : uint16_t {
  kColumnHeader,
  kColumnContinueCaption,
  kColumnContinueSound,
  kColumnContinues,
  kColumnPrisonerCaption,
  kColumnPrisonerSound,
  kColumnPrisoners,
  kColumnScore,
  kColumnName,
  kColumnWait,
};

void columnDone(TASK* task) {
  // The tally waits for a count of 2, so a column that has nothing to show must add its one as
  // well.
  ++task->parent->message[0];
  Task_exit(task);
}

// One frame of a count-up; true once it has shown the count.
bool countUp(RESULT_COLUMN_WORK* w, uint16_t count, uint16_t index) {
  // From a timer of 30, the counted frames pass 29 to 1 with random numbers, and the tick sounds
  // at 25, 17, 9 and 1. At 0 the true count replaces them.
  if (Result_frame() && w->timer > 0) {
    --w->timer;
    if (w->timer > 0) {
      if (w->timer % 8 == 1) Se_req(42, 0);
      w->shown = bcdOf(Rand_range(1000));
    }
  }
  if (w->timer <= 0) w->shown = bcdOf(count);
  drawCount(w->shown, index);
  return w->timer <= 0;
}

void drawHeader(const RESULT_COLUMN_WORK* w) {
  const int n = w->player & 1;
  print(n ? "\\p\x04\\ca2P RESULT" : "\\p\x04\\ca1P RESULT", columnAt(w, 3, 10));
  const uint8_t character = Player_results[n].character;
  // A character outside the table prints five spaces, the width of the padded names.
  const std::string name = std::string("\\p\x04\\ca") + (character < 6 ? kCharacterNames[character] : "     ");
  print(name.c_str(), columnAt(w, 13, 10));
}

void drawPrisonerCaption(const RESULT_COLUMN_WORK* w) {
  if (Game_Work.language == 3)
    print(("\\p\x0a\\cX" + Prisoner_text(kHeadingJapanese, 0)).c_str(), columnAt(w, 3, 16));
  else
    print("\\c0RECAPTURED\\nPRISONER", columnAt(w, 3, 16));
}

}  // namespace

bool Tally_has_column(int n) {
  // Asked when the results are taken and again when a column starts, so a change of these bytes in
  // between would show a column whose result was not taken.
  const uint8_t mode = Player_mode[n & 1];
  return mode == 1 || mode == 2 || (mode == 3 && Name_entry_bytes[n & 1] == 255);
}

void type_title_task(TASK* task) {
  FIX_PRINTER* printer = Task_work<FIX_PRINTER>(task);
  // A null format marks the first call, so the work area has to start out zeroed. That call only
  // sets the printer up; typing begins with the next counted frame.
  if (!printer->format) {
    Fix_printer_init(Play_mode == 1 ? kTitleAllOver : kTitleResult, Fix_put_sjis, nullptr, printer,
                     at(kTitleColumn, kTitleRow), 0);
    return;
  }
  if (!Result_frame()) return;
  if (Fix_printer_step(printer) == 255) {
    task->parent->message[0] = kReported;
    Task_exit(task);
  }
}

// The title's row in half rows: one row a frame in play, half a row outside.
void up_title_task(TASK* task) {
  int16_t& half = *Task_work<int16_t>(task);
  // 0 marks the first call. From 30, play needs 10 frames to reach 10, which is row 5; outside it
  // 19 frames reach 11, which also halves to row 5.
  if (half == 0) half = 2 * kTitleRow;
  // The old row is wiped before the new one is drawn, or each row passed would keep a copy of the
  // title.
  print(kTitleBlank, at(kTitleColumn, half / 2));
  half = static_cast<int16_t>(half - (Scene_kind == kScenePlayCode ? 2 : 1));
  print(Play_mode == 1 ? kTitleAllOver : kTitleResult, at(kTitleColumn, half / 2));
  if (half / 2 <= kTitleTopRow) {
    task->parent->message[0] = kReported;
    Task_exit(task);
  }
}

void name_task(TASK* task) {
  NAME_TASK_WORK* w = naming(task);
  const int n = w->player & 1;
  switch (w->state) {
    case kNameStart: {
      // Place 255 means that no name is asked for; the result is registered on the next run.
      if (w->place == 255) {
        w->state = kNameRegister;
        return;
      }
      TASK* entry = RANK_NAME_INPUT_TASK_2(task, w->place);
      Child_wait_start(entry, &DummyTask, &task->message[0]);
      w->state = kNameWait;
      // With no entry task, nothing would write the 255 that kNameWait waits for, so the default
      // name is set and the report made at once.
      if (Child_unmade(entry, &DummyTask)) {
        // No entry, no letters.
        Name_entry_default(n);
        return nameReport(task);
      }
      NAME_ENTRY_WORK* e = Task_work<NAME_ENTRY_WORK>(entry);
      e->player = static_cast<uint16_t>(n);
      e->column = kEntryColumn[n];
      e->result = Name_entry_ref(n);
      return;
    }
    case kNameRegister: return nameReport(task);
    default:
      if (task->message[0] == kReported) nameReport(task);
  }
}

void result_task(TASK* task) {
  RESULT_COLUMN_WORK* w = column(task);
  const int n = w->player & 1;
  switch (w->state) {
    case kColumnHeader:
      if (!Tally_has_column(n)) return columnDone(task);
      // Reads the parent's work area as the tally's, so this task can only be made as a child of
      // ALL_CLEAR_RESULT_TASK.
      w->place = tally(task->parent)->place[n];
      drawHeader(w);
      w->timer = 15;
      w->state = kColumnContinueCaption;
      return;
    case kColumnContinueCaption:
      if (!ranOut(&w->timer)) return;
      print("\\p\x04\\caCONTINUE", columnAt(w, 3, 13));
      w->timer = 8;
      w->state = kColumnContinueSound;
      return;
    case kColumnContinueSound:
    case kColumnPrisonerSound:
      if (!ranOut(&w->timer)) return;
      Se_req(42, 0);
      w->timer = 30;
      // Both sound states share this case, which works because the enum puts each count-up
      // directly after its sound state.
      ++w->state;
      return;
    case kColumnContinues:
      if (!countUp(w, continuesOf(n), columnAt(w, 15, 13))) return;
      w->timer = 15;
      w->state = kColumnPrisonerCaption;
      return;
    case kColumnPrisonerCaption:
      if (!ranOut(&w->timer)) return;
      drawPrisonerCaption(w);
      w->timer = 8;
      w->state = kColumnPrisonerSound;
      return;
    case kColumnPrisoners:
      if (!countUp(w, prisonersOf(n), columnAt(w, 15, 16))) return;
      w->timer = 15;
      w->state = kColumnScore;
      return;
    case kColumnScore:
      if (!ranOut(&w->timer)) return;
      Se_req(36, 0);
      print("\\p\x04\\caSCORE", columnAt(w, 3, 20));
      // As in drawCount, the print starts from the highest byte; five bytes hold the ten digits.
      Fix_print_bcd_fn(&Player_results[n].score[4], Fix_put_sjis, columnAt(w, 8, 20), kCountAttr, false, 10);
      w->timer = 30;
      w->state = kColumnName;
      return;
    case kColumnName: {
      if (!ranOut(&w->timer)) return;
      TASK* name = Child_make_waited(task, name_task, 0, "name_task", &task->message[0]);
      w->state = kColumnWait;
      if (Child_unmade(name, &DummyTask)) {
        // Nobody is left to register the score: it is registered here.
        Ranking_register(&Player_results[n]);
        return columnDone(task);
      }
      // name_task picks its path from place on its first run, so both fields have to be written
      // before that.
      naming(name)->player = static_cast<uint16_t>(n);
      naming(name)->place = w->place;
      return;
    }
    default:
      if (task->message[0] == kReported) columnDone(task);
  }
}

namespace {

enum : uint16_t {
  kTallyStart,
  kTallyTypeDue,
  kTallyTyping,
  kTallySlideDue,
  kTallySliding,
  kTallyColumnsDue,
  kTallyColumns,
  kTallyFade,
};

void makeColumn(TASK* task, int n) {
  TASK* made = Task_make(task, result_task, 0, "result_task");
  // A column that could not be made is done at once; its player's score is
  // registered here, with no name entered.
  if (Child_unmade(made, &DummyTask)) {
    if (Tally_has_column(n)) {
      Name_entry_default(n);
      Ranking_register(&Player_results[n]);
    }
    // No column task exists to report, so its share of the count is added here; otherwise the
    // tally would wait for 2 forever.
    ++task->message[0];
    return;
  }
  column(made)->player = static_cast<uint16_t>(n);
}

}  // namespace

void ALL_CLEAR_RESULT_TASK(TASK* task) {
  ALL_CLEAR_RESULT_WORK* w = tally(task);
  switch (w->state) {
    case kTallyStart: {
      for (int n = 0; n < 2; ++n)
        if (Tally_has_column(n)) resultTake(n);
      const uint16_t places = Ranking_place_check();
      // The places come packed, player 1's in the high byte: 0x02FF gives player 1 place 2 and
      // player 2 place 255, for which name_task asks no name.
      w->place[0] = places >> 8;
      w->place[1] = places & 0xFF;
      w->timer = 30;
      w->state = kTallyTypeDue;
      return;
    }
    case kTallyTypeDue:
      if (!ranOut(&w->timer)) return;
      if (Play_mode != 1) Se_req(31, 0);
      Child_make_waited(task, type_title_task, 0, "type_title_task", &task->message[0]);
      w->state = kTallyTyping;
      return;
    case kTallyTyping:
      if (task->message[0] != kReported) return;
      w->timer = 30;
      w->state = kTallySlideDue;
      return;
    case kTallySlideDue:
      if (!ranOut(&w->timer)) return;
      Child_make_waited(task, up_title_task, 0, "up_title_task", &task->message[0]);
      w->state = kTallySliding;
      return;
    case kTallySliding:
      if (task->message[0] != kReported) return;
      w->timer = 15;
      w->state = kTallyColumnsDue;
      return;
    case kTallyColumnsDue: {
      if (!ranOut(&w->timer)) return;
      // The title task left 255 here, which would already pass the test for 2 in kTallyColumns, so
      // the count has to start from 0 before the columns are made.
      task->message[0] = 0;
      const int first = secondAhead() ? 1 : 0;
      makeColumn(task, first);
      makeColumn(task, first ^ 1);
      w->state = kTallyColumns;
      return;
    }
    case kTallyColumns:
      if (task->message[0] < 2) return;
      Bgm_fade(-4);
      // Gives the music fade 20 counted frames before the stage advances and this task ends.
      w->timer = 20;
      w->state = kTallyFade;
      return;
    case kTallyFade:
      if (!ranOut(&w->timer)) return;
      Stage_next_advance();
      Task_exit(task);
    default: return;
  }
}
