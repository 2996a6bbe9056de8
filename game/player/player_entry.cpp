// The entry controllers' states: waiting, the character choice, the lives, the continue and game over.
#include "game/player/player_entry.h"

#include <cstring>

#include "game/common/result_frames.h"
#include "game/core/boot.h"
#include "game/core/credit.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/input.h"
#include "game/core/objbank.h"
#include "game/core/objload.h"
#include "game/core/pad.h"
#include "game/core/palette.h"
#include "game/core/route_point.h"
#include "game/core/sprite.h"
#include "game/core/stage.h"
#include "game/core/system.h"
#include "game/data/hud_data.h"
#include "game/player/player_hud.h"
#include "game/player/player_pad.h"
#include "game/player/player_services.h"
#include "game/player/player_work.h"
#include "glue/kit_input.h"

namespace player {

namespace {

// Turns a character into its position in the choice order and a position back into a character, so
// one table serves both ways. Just 1 and 2 trade places: character 1 sits at position 2.
constexpr uint8_t kOrder[6] = {0, 2, 1, 3, 4, 5};  // its own inverse
// Indexed by the select screen's choice; entry 0 stands for a side that did not join. Choice 3
// gives character 3, choice 4 gives character 2.
constexpr int kSelectCharacter[7] = {-1, 0, 1, 3, 2, 5, 4};
// Row and column are the two sides' characters, folded by 4 and 8. For characters 0 to 5 an entry
// equals neither of the two, which an edit has to preserve. Characters 0 and 3 give 1.
constexpr uint8_t kClonePairs[4][8] = {
    {3, 3, 3, 1, 3, 3, 3, 1}, {2, 2, 0, 2, 2, 2, 0, 2}, {1, 0, 1, 1, 1, 0, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0}};
constexpr uint16_t kCtrlBank = 21, kCtrlPalette = 5375;
constexpr uint16_t kConfirm = kFire | kJump | kGrenade;
constexpr uint8_t kLivesAt = 8, kContinuesAt = 9;
constexpr int16_t kEntrySkipBelow = 4608;

// State that both controllers share, set back as a whole by Player_entry_start. The bits of taken
// stand for positions, not characters: character 1 is bit 2, so convert through kOrder first. 255
// in clone or clone2 means none.
struct Shared {
  uint8_t taken = 0;  // by position
  uint8_t clone = 255, clone2 = 255;
  bool hud = false;
  bool noContinues = false;
  uint16_t prisoners[2] = {}, continues[2] = {};
} gShared;

ENTRY_CTRL_WORK* ctrl(TASK* task) { return Task_work<ENTRY_CTRL_WORK>(task); }
TASK* playerOf(const ENTRY_CTRL_WORK* c) { return &Player_Tasks[c->port & 1]; }
uint8_t bitOf(const ENTRY_CTRL_WORK* c) { return static_cast<uint8_t>(1u << (c->port & 1)); }

// State and step change together because they have different readers: the task runs step, while
// Player_entry_idle, Player_playing_mask and the other side's ctrlContinue look at state. The new
// step is not run from here.
void go(TASK* task, uint8_t state, TaskFn step) {
  ctrl(task)->state = state;
  task->step = step;
}

// The character is held twice, by the controller and by the player task's work. Player_ctrl_join
// writes the player's copy once more after restarting that task.
void setCharacter(ENTRY_CTRL_WORK* c, uint8_t character) {
  c->character = character;
  Player_work(playerOf(c))->character = character;
}

void clearScore(ENTRY_CTRL_WORK* c) {
  std::memset(Game_Work.score[c->port & 1], 0, kScoreBytes);
  gShared.prisoners[c->port & 1] = gShared.continues[c->port & 1] = 0;
}

// The side's buttons pressed this frame that were not held in the last one.
uint16_t newlyPressed(ENTRY_CTRL_WORK* c) {
  // With 0x01 held in the last frame and 0x03 now, 0x02 comes back. A call replaces padLast, so a
  // second one in the same frame finds nothing new. Setting padLast to 0xFFFF makes the next call
  // return 0.
  const uint16_t held = Player_pad[c->port & 1].held;
  const uint16_t fresh = static_cast<uint16_t>(held & ~c->padLast);
  c->padLast = held;
  return fresh;
}

// The caption when it differs from the one drawn (a full redraw forgets it).
void caption(ENTRY_CTRL_WORK* c, const char* text) {
  // The order gives the index kept in captionShown. The search compares addresses, not letters, so
  // text has to be one of these constants; other text ends at index 7.
  static const char* const kAll[] = {kCaptionEmpty, kCaptionPleaseWait, kCaptionPressStart, kCaptionContinue,
                                     kCaptionReady, kCaptionGameOver,   kCaptionCoinError};
  // Leaves captionShown alone while the HUD is off, so that it still names the caption really
  // drawn last.
  if (!Hud_word()) return;
  uint8_t index = 0;
  while (index < 7 && kAll[index] != text) ++index;
  if (c->drawn && c->captionShown == index) return;
  c->captionShown = index;
  c->drawn = 255;
  Hud_caption(c, text == kCaptionEmpty ? nullptr : text);
}

// The caption that blinks with the shared phase.
void blinking(ENTRY_CTRL_WORK* c, const char* text) { caption(c, Blink_visible() ? text : kCaptionEmpty); }

// Waiting leads to the choice once the side's mode is 1, the choice to the graphics load, and the
// load to a join. Play returns to the join when the player task ends, and the join goes to
// Player_ctrl_out when no life is left. That offers the continue or goes to the ranking. A
// continue leads back to the choice; the ranking leads to game over and then to waiting.
void ctrlWait(TASK* task);
void ctrlChooseHeld(TASK* task);
void ctrlChooseTimed(TASK* task);
void ctrlLoadWait(TASK* task);
void ctrlPlay(TASK* task);
void ctrlContinue(TASK* task);
void ctrlOver(TASK* task);

void ctrlWait(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  const int n = c->port & 1;
  if (Player_mode[n] == 1) return Player_ctrl_choose(task);
  // A side that may not join counts as held, so it is told to wait whatever the countdown does.
  const bool held = (Joinable_mask & bitOf(c)) ? Countdown_held() != 0 : true;
  if (held) return blinking(c, kCaptionPleaseWait);
  const uint8_t credit = Credit_state_get(n);
  blinking(c, credit == 0 || credit == 4   ? kCaptionEmpty
              : credit == 5 || credit == 6 ? kCaptionPressStart
                                           : kCaptionCoinError);
}

void chooseTimed(TASK* task) {
  Countdown_restart();
  ctrl(task)->padLast = 0xFFFF;  // a press still held from the start is no choice
  task->step = ctrlChooseTimed;
}

// A choosing player is in mode 1, which is never joinable: the choice waits
// for the players-allowed bit (joining open) instead.
bool choiceOpen(const ENTRY_CTRL_WORK* c) { return !Countdown_held() && (Players_allowed & bitOf(c)); }

uint8_t takeBit(uint8_t position) { return static_cast<uint8_t>(1u << position); }

// Until the choice opens, the buttons are not read and no seconds are drawn.
void ctrlChooseHeld(TASK* task) {
  if (choiceOpen(ctrl(task))) chooseTimed(task);
}

void ctrlChooseTimed(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  const uint16_t pressed = newlyPressed(c);
  // Confirming, or the end of the countdown, wins over a direction pressed in the same frame: the
  // character already set is the one played.
  if (Countdown_get() == 0 || (pressed & kConfirm)) return Player_ctrl_ready(task);
  // Left and right pressed in one frame cancel out: the step left frees the old position and the
  // step right finds it again.
  if (pressed & kLeft) setCharacter(c, Character_step(c->character, -1));
  if (pressed & kRight) setCharacter(c, Character_step(c->character, +1));
  Hud_choice_seconds(c, Countdown_get());
}

void ctrlLoadWait(TASK* task) {
  // Player_ctrl_ready cleared this byte; it stays 0 until the load has reported.
  if (!task->message[0]) return;
  ENTRY_CTRL_WORK* c = ctrl(task);
  // Read as signed: a negative setting means unlimited lives. 0 is raised to 1, since a join with
  // 0 lives would go straight to Player_ctrl_out. With 3, the join that follows leaves 2.
  const int8_t setting = static_cast<int8_t>(Main_data[kLivesAt]);
  c->lives = setting == 0 ? 1 : setting;
  Player_ctrl_join(task);
}

void ctrlPlay(TASK* task) {
  // The end of the player task is the sign of a lost life. Player_ctrl_join starts the next one
  // or, with none left, leaves play.
  if (!Task_alive(playerOf(ctrl(task)))) return Player_ctrl_join(task);
  Hud_play_draw(ctrl(task));
}

// Player_mode decides how the offer ends: 1 is a continue, 3 leads to the ranking. When the time
// runs out, this step just sets mode 3 and changes state on its next run.
void ctrlContinue(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  const int n = c->port & 1, other = n ^ 1;
  const uint8_t otherBit = static_cast<uint8_t>(1u << other);
  // Keeps the other side from joining during this offer, unless it is in mode 1 or has an offer of
  // its own. The bit is given back below when this side continues.
  if (Player_mode[other] != 1 && Entry_ctrl(other)->state != kCtrlContinue) Joinable_mask &= ~otherBit;
  if (Player_mode[n] == 3) return Player_ctrl_rank(task);
  if (Player_mode[n] == 1) {
    Joinable_mask |= otherBit;
    uint8_t& digit = Game_Work.continueDigit[n];
    // The digit sits in the low four bits and stops at 9; the count in gShared goes on.
    if ((digit & 15) < 9) ++digit;
    ++gShared.continues[n];
    return Player_ctrl_choose(task);
  }
  const uint16_t credits = Credit_get(n);
  // A rise in credits starts the time afresh. The stored value follows a fall too, so after going
  // from 2 to 1, a return to 2 counts as a rise.
  if (credits > c->credits) Entry_timer_start(static_cast<uint8_t>(n));
  c->credits = credits;
  if (gShared.noContinues || Entry_timer_get(static_cast<uint8_t>(n)) <= 0) {
    Player_mode_set(n, 3);
    return;
  }
  (Joinable_mask & bitOf(c)) ? caption(c, kCaptionContinue) : blinking(c, kCaptionPleaseWait);
  Hud_continue_seconds(c, Entry_timer_get(static_cast<uint8_t>(n)));
  // Read before the tests, so that a button pressed too early and still held is not a fresh press
  // once skipping is allowed.
  const uint16_t pressed = newlyPressed(c);
  if ((Joinable_mask & bitOf(c)) && Entry_timer_get(static_cast<uint8_t>(n)) < kEntrySkipBelow && pressed)
    Entry_timer_skip(static_cast<uint8_t>(n));
}

void ctrlOver(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  const int n = c->port & 1;
  // Mode 1 passes through waiting as well: the score is cleared there, and ctrlWait then sees the
  // mode and opens the choice.
  if (Player_mode[n] == 0 || Player_mode[n] == 1) return Player_ctrl_wait_start(task);
  caption(c, kCaptionGameOver);
  // The counter stands still while the side could start. Otherwise mode 0 is set after
  // kGameOverFrames runs, and the next run goes back to waiting.
  if (!Player_can_start(n) && c->timer > 0 && --c->timer == 0) Player_mode_set(n, 0);
}

// A score without a place, or a name entered, is registered; then "GAME OVER".
void rankDone(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  hook::Ranking_player_register(c->port & 1);
  c->timer = kGameOverFrames;
  c->drawn = 0;
  go(task, kCtrlOver, ctrlOver);
}

void ctrlRankWait(TASK* task) {
  // The wait ends on 255 alone, not on other nonzero values.
  if (task->message[0] != 255) return;
  Task_kill_children(task);
  rankDone(task);
}

}  // namespace

ENTRY_CTRL_WORK* Entry_ctrl(int n) { return ctrl(&Entry_Tasks[n & 1]); }
bool Entry_choice_open(const ENTRY_CTRL_WORK* c) { return choiceOpen(c); }
uint8_t Character_order(uint8_t position) { return kOrder[position % 6]; }

// ---- characters ----
uint8_t Character_pick_free(uint8_t start) {
  // With all six positions taken the search below would not end, so start comes back unchanged.
  if ((gShared.taken & 0x3F) == 0x3F) return start;
  // The search runs in choice order from start's own position and wraps after 5. With just
  // character 1 taken (position 2), start 1 gives position 3, character 3. The result is marked as
  // taken until Character_release.
  uint8_t p = kOrder[start % 6];
  while (gShared.taken & (1u << p)) p = static_cast<uint8_t>((p + 1) % 6);
  gShared.taken |= static_cast<uint8_t>(1u << p);
  return kOrder[p];
}

// The own position is freed first, so the sixth step comes back to it and the character stays when
// the others are taken. Adding 6 keeps the sum from going negative: step -1 from position 0 gives
// 5.
uint8_t Character_step(uint8_t character, int step) {
  Character_release(character);
  uint8_t p = kOrder[character % 6];
  for (int k = 0; k < 6; ++k) {
    p = static_cast<uint8_t>((p + 6 + step) % 6);
    if (!(gShared.taken & (1u << p))) break;
  }
  gShared.taken |= static_cast<uint8_t>(1u << p);
  return kOrder[p];
}

void Character_release(uint8_t character) { gShared.taken &= static_cast<uint8_t>(~(1u << kOrder[character % 6])); }
uint8_t Characters_taken() { return gShared.taken; }

uint8_t Character_swap(int n) {
  ENTRY_CTRL_WORK* c = Entry_ctrl(n);
  uint8_t& slot = (n & 1) ? gShared.clone2 : gShared.clone;
  if (slot != 255) Character_release(slot);
  const uint8_t current = c->character;
  // Marked again because the release above may just have cleared this bit, when the slot held the
  // same character.
  gShared.taken |= takeBit(kOrder[current % 6]);
  slot = current;
  if ((gShared.taken & 0x3F) == 0x3F) return current;
  // The walk starts at the position numbered like the character, which
  // holds another one for characters 1 and 2.
  const int step = (current & 1) ? 1 : 5;
  // Odd characters walk up and even ones down, as adding 5 is a step of -1 among six. With no
  // other character taken, 1 and 2 turn into each other, and 0 goes to position 5.
  uint8_t p = static_cast<uint8_t>(current % 6);
  while (gShared.taken & takeBit(p)) p = static_cast<uint8_t>((p + step) % 6);
  gShared.taken |= takeBit(p);
  setCharacter(c, kOrder[p]);
  return kOrder[p];
}

int Select_character(uint8_t choice) { return choice <= 6 ? kSelectCharacter[choice] : -1; }

// The cast wraps a start of 255 to choice 0, which gives -1, and the side keeps its character.
// Start 3 is choice 4, character 2, or the next free one if that is taken.
void Character_pick_choice(int n, uint8_t start) {
  const int c = Select_character(static_cast<uint8_t>(start + 1));
  if (c < 0) return;
  setCharacter(Entry_ctrl(n), Character_pick_free(static_cast<uint8_t>(c)));
}

void Clone_character_pick() {
  const int a = Player_mode[0] == 1 ? Entry_ctrl(0)->character : -1;
  const int b = Player_mode[1] == 1 ? Entry_ctrl(1)->character : -1;
  gShared.clone2 = 255;
  if (gShared.clone != 255) Character_release(gShared.clone);
  // A single side in mode 1 serves as both row and column; with neither, the entry for 0 and 0
  // gives 3. Just one side with character 2 reads row 2, column 2, which is 1.
  const int row = a >= 0 ? a : b >= 0 ? b : 0, column = b >= 0 ? b : a >= 0 ? a : 0;
  gShared.clone = kClonePairs[row % 4][column % 8];
  // Marked so that the free search and the stepping pass over the clone's character.
  gShared.taken |= static_cast<uint8_t>(1u << kOrder[gShared.clone]);
}

int Clone_character_get(uint8_t* second) {
  *second = gShared.clone2;
  return gShared.clone == 255 ? -1 : gShared.clone;
}

// ---- shared switches ----
void Player_entry_start() {
  // This clears the taken bits too, so Character_pick_choice has to come after this function or
  // its mark is lost.
  gShared = Shared{};
  Game_Work.continueDigit[0] = Game_Work.continueDigit[1] = 0;
  Hud_reset();
  for (int n = 0; n < 2; ++n) {
    Task_restart(&Entry_Tasks[n], Player_ctrl_init);
    ctrl(&Entry_Tasks[n])->port = static_cast<uint8_t>(n);
  }
}

// Gives 255 when both sides are waiting or at game over, otherwise 0.
uint8_t Player_entry_idle() {
  for (int n = 0; n < 2; ++n) {
    const uint8_t s = Entry_ctrl(n)->state;
    if (s != kCtrlWait && s != kCtrlOver) return 0;
  }
  return 255;
}

// The graphics load counts as playing, since Player_ctrl_ready sets kCtrlPlay before the join
// starts a player task.
uint8_t Player_playing_mask() {
  uint8_t m = 0;
  for (int n = 0; n < 2; ++n)
    if (Task_alive(&Entry_Tasks[n]) && Entry_ctrl(n)->state == kCtrlPlay) m |= static_cast<uint8_t>(1u << n);
  return m;
}

// Also ends an offer that is already running, at the next run of ctrlContinue. It holds until
// Player_entry_start.
void Continue_disable() { gShared.noContinues = true; }
void Hud_show() {
  gShared.hud = true;
  Hud_redraw_all();
}
void Hud_hide() { gShared.hud = false; }
uint32_t Hud_word() { return gShared.hud ? 255 : 0; }

void Prisoner_count_get(int n, uint16_t* continues, uint16_t* prisoners) {
  *continues = gShared.continues[n & 1];
  *prisoners = gShared.prisoners[n & 1];
}
void Prisoner_count_add(int n) { ++gShared.prisoners[n & 1]; }

PlayerEntryLinks gPlayerEntryLinks;

// ---- the states ----
void Player_ctrl_init(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  const int n = c->port & 1;
  Obj_set(task, kCtrlBank);
  Pal_set(task, kCtrlPalette, 0);
  task->basePriority = 0xFFFF;
  task->drawPriority = static_cast<int16_t>(0xFFFF);
  Disp_off(task);
  c->captionCell = n ? 706 : 66;
  c->labelCell = n ? 962 : 66;
  c->panelCell = n ? 706 : 322;
  // A side with a choice from the select screen skips the waiting and choosing states and goes
  // straight to the load.
  const int character = Select_character(hook::Pick_choice(n));
  if (character < 0) return Player_ctrl_wait_start(task);
  // Sys_play_start's slot took it already.
  setCharacter(c, static_cast<uint8_t>(character));
  clearScore(c);
  Player_ctrl_ready(task);
}

void Player_ctrl_wait_start(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  // A preset that is not marked as taken; Player_ctrl_choose starts its search from it.
  setCharacter(c, (c->port & 1) ? 3 : 0);
  clearScore(c);
  c->drawn = 0;
  go(task, kCtrlWait, ctrlWait);
}

void Player_ctrl_choose(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  // With no character free there is nothing to choose, and the player goes on with the one already
  // set.
  if ((gShared.taken & 0x3F) == 0x3F) return Player_ctrl_ready(task);
  // After a continue this gives the old character back if it is still free, because
  // Player_ctrl_out released it but left it in the controller.
  setCharacter(c, Character_pick_free(c->character));
  c->secondsShown = 255;
  Select_sprites_make(task);
  go(task, kCtrlChoose, ctrlChooseHeld);
  if (choiceOpen(c)) chooseTimed(task);
}

void Player_ctrl_ready(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  caption(c, kCaptionReady);
  go(task, kCtrlPlay, ctrlLoadWait);
  // Cleared before the load is made: a load that cannot be made reports at once, and clearing
  // afterwards would wipe that report and leave ctrlLoadWait waiting.
  task->message[0] = 0;
  // One that cannot be made counts as done at once.
  TASK* load = Load_task_make(task, PlayerObjLoadTask, "PlayerObjLoadTask");
  if (load != &DummyTask) {
    PLAYER_OBJ_LOAD_WORK* w = Task_work<PLAYER_OBJ_LOAD_WORK>(load);
    w->slot = static_cast<uint8_t>(c->port & 1);
    w->bankOffset = c->character;
    w->stage = static_cast<uint8_t>(Game_Work.area);
    w->row = 0;
  }
}

void Player_ctrl_join(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  if (gPlayerEntryLinks.Horyo_count_clear) gPlayerEntryLinks.Horyo_count_clear(c->port & 1);
  // Tested before the life is taken off. Starting from 2, two joins leave 1 and 0, and the third
  // call goes out.
  if (c->lives == 0) return Player_ctrl_out(task);
  go(task, kCtrlPlay, ctrlPlay);
  c->drawn = 0;  // the playing HUD in full
  // An unlimited (negative) count stays so.
  if (c->lives > 0) --c->lives;
  Time_reset();
  TASK* player = playerOf(c);
  Task_restart(player, Player_control_Task);
  Player_work(player)->character = c->character;
  Player_work(player)->port = static_cast<uint8_t>(c->port & 1);
  Player_reset(player);
}

void Player_ctrl_out(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  const int n = c->port & 1;
  // Released before the offer, so the other side can take this character in the meantime.
  Character_release(c->character);
  if (Main_data[kContinuesAt] == 0 || gShared.noContinues) return Player_ctrl_rank(task);
  Route_item_drop(playerOf(c), static_cast<uint8_t>(n));
  Entry_timer_start(sxaGetCabinetMode() == 1 ? static_cast<uint8_t>(n) : 255);
  // The starting values for ctrlContinue: credits already there are no rise, and a button held
  // since play is no press.
  c->credits = Credit_get(n);
  c->padLast = 0xFFFF;
  c->drawn = 0;
  c->secondsShown = 255;
  Player_mode_set(n, 2);
  go(task, kCtrlContinue, ctrlContinue);
}

void Player_ctrl_rank(TASK* task) {
  ENTRY_CTRL_WORK* c = ctrl(task);
  const int n = c->port & 1;
  // ctrlContinue arrives with mode 3 set, but Player_ctrl_out can come here without an offer, so
  // it is set for both.
  Player_mode_set(n, 3);
  if (hook::Ranking_player_place(n, Game_Work.score[n], c->character) == 255) return rankDone(task);
  TASK* entry = hook::Rank_name_entry_make(task, n, static_cast<int16_t>(c->captionCell + 64));
  // An entry that could not be made has reported at once.
  Child_wait_start(entry, &DummyTask, &task->message[0]);
  go(task, kCtrlRank, ctrlRankWait);
  // The report can already be there, in which case the wait is finished in the same frame.
  if (task->message[0]) ctrlRankWait(task);
}

}  // namespace player
