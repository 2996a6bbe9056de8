// The ranking: for each play mode the twenty best final scores with a name
// and a face, and a history of the last fifty final scores, in one 862-byte
// record that the kit's backup memory keeps in slot 2.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kRankRows = 20;
constexpr int kRankHistory = 50;
constexpr int kRankingSlot = 2;

struct RANKING_ROW {
  uint8_t score[5];  // ten BCD digits, most significant byte first
  uint8_t name[3];
  uint8_t face;  // 1-6
};
struct RANKING_HALF {
  uint8_t history[kRankHistory][5];
  RANKING_ROW rows[kRankRows];
  int8_t historyNext;  // 0-49: the entry the next final score overwrites
};
struct RANKING_RECORD {
  RANKING_HALF half[2];  // play mode 1, then every other mode
};
static_assert(sizeof(RANKING_ROW) == 9 && sizeof(RANKING_HALF) == 431 && sizeof(RANKING_RECORD) == 862);
static_assert(offsetof(RANKING_HALF, rows) == 250 && offsetof(RANKING_HALF, historyNext) == 430);
static_assert(offsetof(RANKING_RECORD, half[1]) == 431);

// A player's entry in the game state, 16 bytes apart.
struct PLAYER_RESULT {
  uint8_t score[5];  // ten BCD digits, least significant byte first
  uint8_t name[3];
  uint8_t character;  // 0-5
  uint8_t spare[7];
};
static_assert(sizeof(PLAYER_RESULT) == 16);

extern RANKING_RECORD Ranking_record;
extern PLAYER_RESULT Player_results[2];
// The row each player's last registration took, -1 none.
extern int32_t Ranking_new_place[2];
// The two name-entry bytes after player 1's entry (255 while it runs).
extern uint8_t Name_entry_bytes[2];

// What the score rank screen shows of a row.
struct RANKING_DISPLAY {
  uint8_t name[3];
  uint32_t value;  // at most 999,999,999
  uint8_t face;
};

void Ranking_set_default();
void Ranking_write();
void Ranking_load();
void Ranking_history_push(const PLAYER_RESULT* result);
uint8_t Ranking_find_rank(const PLAYER_RESULT* result);
void Ranking_insert(const PLAYER_RESULT* result, uint32_t place);
uint8_t Ranking_register(const PLAYER_RESULT* result);
uint16_t Ranking_place_check();
void Ranking_unpack(RANKING_DISPLAY* rows, uint32_t* history);
void Name_entry_clear();
// The half of the current play mode.
RANKING_HALF& Ranking_half();
// A score's decimal value, as shown (at most 999,999,999).
uint32_t Ranking_shown(const uint8_t score[5]);

void Ranking_state_reset();
