// The players' nine-digit BCD scores, which saturate at nine nines, the kill
// score with its bonus item spray, and the ranking name entry's two helpers.
#pragma once
#include <cstdint>

struct TASK;

// Adds eight BCD digits to a 5-byte score (lowest two digits first).
void Score_add_bcd(uint32_t value, uint8_t* score);
void Score_add_bcd2(uint32_t value, uint8_t* score);
// To player 1's score for bit 0 of mask, player 2's for bit 1.
void Score_add(uint32_t value, uint8_t mask);
void Score_clear(int n);
// The kill score for the players in mask; a kill by a player whose gauge is
// full scores 16 times and sprays bonus items from the victim.
void Score_award(uint32_t value, uint8_t mask, uint32_t key, TASK* victim);

void Rank_name_fix(uint8_t* name);
void Rank_name_default(TASK* task, uint8_t* name);
