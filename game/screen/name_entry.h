// The ranking name entry: a player whose score takes a place enters three
// letters on the text layer at the player's side, while play may go on. The
// letters go straight into the player's PLAYER_RESULT name; when the entry
// ends it reports 255 in its parent's first message byte and the parent
// registers the result. The entry controller makes RANK_NAME_INPUT_TASK and
// the game-clear tally RANK_NAME_INPUT_TASK_2 (with the place to show).
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

struct PLAYER_RESULT;

constexpr uint16_t kNameCursorNone = 0xFFFF;
constexpr uint16_t kNameEntryTime = 600;
constexpr uint16_t kNameEntryClosing = 60;
constexpr uint8_t kNameEndMark = 127, kNameCursorGlyph = 21;

struct NAME_ENTRY_WORK {
  uint16_t player;  // 0 or 1
  int16_t column;   // text-layer index where the line starts
  uint32_t result;  // which PLAYER_RESULT holds the name (Name_entry_ref)
  uint16_t place;   // RANK_NAME_INPUT_TASK_2 only: 0-19, 255 none
  uint16_t cursor;  // 0-2 a letter, 3 the end mark, kNameCursorNone once ended
  uint16_t letter;  // the alphabet index under the cursor
  int16_t blink;    // 15 down to 1; after the end the closing blink's phase 0-5
  uint16_t countdown;
  uint16_t time;
  uint8_t variant;  // 0, or 255 for RANK_NAME_INPUT_TASK_2
  uint8_t spare[2];
  uint8_t confirmed;  // 255 once the first button was pressed
};
// Rank_name_default reads the confirmed byte here.
static_assert(offsetof(NAME_ENTRY_WORK, confirmed) == 23);

// The reference a work area keeps to player n's result.
uint32_t Name_entry_ref(int n);
// The name bytes a reference names (player 1's for anything else).
uint8_t* Name_entry_name(uint32_t ref);

// The results of the players still in the game (modes 1 and 2) take their
// live scores, as the ranking checks expect.
void Player_results_live();
// Gives player n's result the default name (an entry that never ran).
void Name_entry_default(int n);

void RANK_NAME_INPUT_TASK(TASK* task);
// Made under the parent with reserve 0; the caller fills in player, column and
// result. The dummy when the pool is short.
TASK* RANK_NAME_INPUT_TASK_2(TASK* parent, uint16_t place);
// The entry controller's form: made under the controller for player n at the
// column, its work filled in; the dummy when the pool is short.
TASK* Name_entry_make(TASK* parent, int n, int16_t column);

// The board's check of an entered name (1 or -1 refuse it); tests replace it.
extern int (*Name_entry_check)(const char* name);
