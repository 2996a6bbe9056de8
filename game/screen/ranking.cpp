// The ranking record: its places, history, defaults and backup.
#include "game/screen/ranking.h"

#include <cstring>

#include "game/common/menu_sprite.h"
#include "game/screen/select.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"

// Keeps a table of best scores and a ring of recent final scores for two groups of play modes, and
// turns a player's result into a place in them. Ranking_register is the main path: it pushes the
// score into the history, looks for a place, inserts the row and writes the whole record to
// backup. The half worked on follows Play_mode at the moment of each call, so the mode must not
// change between finding a place and inserting at it.
RANKING_RECORD Ranking_record;
PLAYER_RESULT Player_results[2];
int32_t Ranking_new_place[2] = {-1, -1};
uint8_t Name_entry_bytes[2];

namespace {

struct DefaultRow {
  uint32_t score;
  const char* name;
  uint8_t face;
};
constexpr DefaultRow kDefaultRows[kRankRows] = {
    {107400, "APE", 1}, {98410, "BAT", 2}, {89330, "CAT", 3}, {76300, "DOG", 4}, {60740, "EEL", 5},
    {59630, "FOX", 6},  {49890, "GNU", 1}, {33960, "HEN", 2}, {29430, "IMP", 3}, {15640, "JAY", 4},
    {9630, "KIT", 5},   {8590, "LEO", 6},  {7960, "MOA", 1},  {6430, "NAG", 2},  {5640, "OWL", 3},
    {4630, "PIG", 4},   {3890, "QUA", 5},  {2960, "RAM", 6},  {1930, "SOL", 1},  {640, "TIT", 2},
};
constexpr uint32_t kDefaultHistory[kRankHistory] = {
    25310, 21350, 31530, 54350, 25400, 3120,  34510, 24350, 34150, 21540, 79830, 18740, 45150,
    85410, 55440, 54350, 98530, 3540,  48310, 31020, 5310,  35840, 46230, 1230,  48350, 53150,
    51530, 81350, 13210, 1300,  46450, 23030, 5310,  54510, 53130, 15330, 54310, 5450,  34810,
    35130, 43110, 51310, 78630, 64510, 34130, 84310, 31320, 53310, 54310, 15180};
// Indexed by character and not in plain order: character 2 gets face 4, character 3 gets face 3.
constexpr uint8_t kFaces[6] = {1, 2, 4, 3, 6, 5};

// Fills from the last byte backwards, two digits to a byte: 107400 becomes 00 00 10 74 00.
void bcdOf(uint32_t value, uint8_t out[5]) {
  for (int i = 4; i >= 0; --i) {
    out[i] = static_cast<uint8_t>(value % 10 | (value / 10 % 10) << 4);
    value /= 100;
  }
}

const RANKING_RECORD& defaultRecord() {
  static const RANKING_RECORD record = [] {
    RANKING_RECORD r{};
    for (RANKING_HALF& h : r.half) {
      for (int i = 0; i < kRankHistory; ++i) bcdOf(kDefaultHistory[i], h.history[i]);
      for (int i = 0; i < kRankRows; ++i) {
        bcdOf(kDefaultRows[i].score, h.rows[i].score);
        // Three bytes leave out the terminator, for which the row has no room.
        std::memcpy(h.rows[i].name, kDefaultRows[i].name, 3);
        h.rows[i].face = kDefaultRows[i].face;
      }
      h.historyNext = 0;
    }
    return r;
  }();
  return record;
}

// The result's score most significant byte first, as the rows keep it.
void reversed(const PLAYER_RESULT* result, uint8_t out[5]) {
  for (int i = 0; i < 5; ++i) out[i] = result->score[4 - i];
}

// Ten digits do not fit 32 bits; they compare whole.
uint64_t valueOf(const PLAYER_RESULT* result) {
  uint8_t s[5];
  reversed(result, s);
  return Bcd_value(s, 5);
}

// Compares addresses, so a copy of player 1's result would count as player 2's.
int playerOf(const PLAYER_RESULT* result) { return result == &Player_results[0] ? 0 : 1; }

}  // namespace

RANKING_HALF& Ranking_half() { return Ranking_record.half[Play_mode == 1 ? 0 : 1]; }

uint32_t Ranking_shown(const uint8_t score[5]) {
  const uint64_t v = Bcd_value(score, 5);
  return v > 999999999u ? 999999999u : static_cast<uint32_t>(v);
}

void Ranking_set_default() { Ranking_record = defaultRecord(); }

void Ranking_write() { sxaSramWrite(kRankingSlot, &Ranking_record, sizeof Ranking_record); }

void Ranking_load() {
  // Zero is taken as a good read. After any other answer the defaults are also written back, so
  // that the backup holds a whole record again.
  if (sxaSramRead(kRankingSlot, &Ranking_record, sizeof Ranking_record) == 0) return;
  Ranking_set_default();
  Ranking_write();
}

void Ranking_history_push(const PLAYER_RESULT* result) {
  RANKING_HALF& h = Ranking_half();
  int next = h.historyNext;
  if (next < 0 || next >= kRankHistory) next = 0;  // a record read back damaged
  reversed(result, h.history[next]);
  // After entry 49 the ring goes on at 0, so the oldest score is the one overwritten.
  h.historyNext = static_cast<int8_t>(next + 1 == kRankHistory ? 0 : next + 1);
}

// Searches from the bottom for the first row that is at least as high; the score belongs just
// below it, so a tie ranks under the older entry. Against the default rows 60000 stops at row 4
// (60740) and gives place 5, while 640 ties with the last row and gives 255, no place.
uint8_t Ranking_find_rank(const PLAYER_RESULT* result) {
  const RANKING_HALF& h = Ranking_half();
  const uint64_t value = valueOf(result);
  int atLeast = 0;
  for (int row = kRankRows - 1; row >= 0; --row)
    if (Bcd_value(h.rows[row].score, 5) >= value) {
      atLeast = row + 1;
      break;
    }
  return atLeast == kRankRows ? 255 : static_cast<uint8_t>(atLeast);
}

void Ranking_insert(const PLAYER_RESULT* result, uint32_t place) {
  // This also turns away the 255 that Ranking_find_rank gives for no place.
  if (place >= kRankRows) return;
  RANKING_HALF& h = Ranking_half();
  // Copies from the bottom up so that no row is overwritten before it has moved down; the last row
  // drops out.
  for (int row = kRankRows - 1; row > static_cast<int>(place); --row) h.rows[row] = h.rows[row - 1];
  RANKING_ROW& r = h.rows[place];
  reversed(result, r.score);
  std::memcpy(r.name, result->name, 3);
  // Any other character leaves the face that stood at this place before.
  if (result->character < 6) r.face = kFaces[result->character];
}

uint8_t Ranking_register(const PLAYER_RESULT* result) {
  Ranking_history_push(result);
  const uint8_t place = Ranking_find_rank(result);
  if (place != 255) {
    const int player = playerOf(result);
    Ranking_new_place[player] = place;
    int32_t& other = Ranking_new_place[1 - player];
    // The new row pushes the other player's row down if that stood at this place or lower. The
    // index may reach 20, which matches no row.
    if (other >= 0 && other >= place) ++other;
    Ranking_insert(result, place);
  }
  // Written even without a place, because the history has changed.
  Ranking_write();
  RANKING_RECORD backup{};
  if (place != 255 && sxaSramRead(kRankingSlot, &backup, sizeof backup) == 0) {
    // What the backup now holds, for the runs' logs.
    const RANKING_ROW& r = backup.half[Play_mode == 1 ? 0 : 1].rows[place];
    logPrintf("Ranking_register : play mode %d place %u holds %c%c%c %u\n", Play_mode, place + 1u, r.name[0], r.name[1],
              r.name[2], Ranking_shown(r.score));
  }
  return 255;
}

// Tries both results on the live rows, the higher score first, so that the second is ranked with
// the first already in the table. With the default rows, 60000 for player 1 and 59700 for player 2
// give places 5 and 6, returned as 0x0506.
uint16_t Ranking_place_check() {
  RANKING_HALF& h = Ranking_half();
  RANKING_ROW saved[kRankRows];
  std::memcpy(saved, h.rows, sizeof saved);
  const bool secondFirst = valueOf(&Player_results[0]) < valueOf(&Player_results[1]);
  const PLAYER_RESULT* first = &Player_results[secondFirst ? 1 : 0];
  const PLAYER_RESULT* second = &Player_results[secondFirst ? 0 : 1];
  const uint8_t firstPlace = Ranking_find_rank(first);
  if (firstPlace != 255) Ranking_insert(first, firstPlace);
  const uint8_t secondPlace = Ranking_find_rank(second);
  // Only the rows were touched by the trial, so putting them back leaves the half as it was.
  std::memcpy(h.rows, saved, sizeof saved);
  const uint8_t p1 = secondFirst ? secondPlace : firstPlace, p2 = secondFirst ? firstPlace : secondPlace;
  return static_cast<uint16_t>(p1 << 8 | p2);
}

void Ranking_unpack(RANKING_DISPLAY* rows, uint32_t* history) {
  const RANKING_HALF& h = Ranking_half();
  for (int i = 0; i < kRankRows; ++i) {
    std::memcpy(rows[i].name, h.rows[i].name, 3);
    rows[i].value = Ranking_shown(h.rows[i].score);
    rows[i].face = h.rows[i].face;
  }
  // The history goes out in storage order; a reader that wants the oldest first has to start at
  // historyNext.
  for (int i = 0; i < kRankHistory; ++i) history[i] = Ranking_shown(h.history[i]);
}

void Name_entry_clear() { Name_entry_bytes[0] = Name_entry_bytes[1] = 0; }

void Ranking_state_reset() {
  Ranking_record = RANKING_RECORD{};
  for (PLAYER_RESULT& r : Player_results) r = PLAYER_RESULT{};
  Ranking_new_place[0] = Ranking_new_place[1] = -1;
  Name_entry_clear();
}
