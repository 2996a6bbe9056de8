// The players' entry controllers (static ring records Entry_Tasks): waiting
// for the start, the character choice, the graphics load, a player task for
// each life, the continue offer, the ranking and "GAME OVER"; around them the
// taken characters, the enemy clone's character and the HUD switch.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

struct ENTRY_CTRL_WORK {
  uint8_t port;
  uint8_t state;  // 0 waiting, 1 choosing, 2 playing, 3 continue, 4 name entry, 5 game over
  uint8_t character;
  int8_t lives;  // after the current one; negative: unlimited
  int16_t captionCell, labelCell, panelCell;
  int16_t timer;
  uint16_t credits;
  uint16_t padLast;  // the pad's held word of the last frame (newly pressed buttons)
  uint8_t drawn;     // 0: the next HUD draw is a full one
  // The HUD's values as last drawn.
  int16_t livesShown, ammoShown;
  uint8_t bombsShown, bombKindShown;
  uint8_t scoreShown[5];
  uint8_t captionShown;  // the caption drawn last, as an index; 255 none
  // The vehicle bar as drawn and as aimed at (0 to 0x3000).
  int16_t barShown, barTarget;
  uint8_t barOn;       // 255 while the bar shows a vehicle
  uint8_t blinkFlags;  // bit 0: the ammunition blinks; bit 1: it is hidden; bit 3: the bar falls
  uint8_t prisonersShown;
  uint8_t absentShown;
  uint8_t multiplierShown;  // 1-16, or kMultiplierMax / kMultiplierOff
  uint8_t secondsShown;     // the choice's or the continue's seconds; 255 none
  uint32_t slotsShown;      // slot, weapons of slots 1 and 2
};

constexpr uint8_t kCtrlWait = 0, kCtrlChoose = 1, kCtrlPlay = 2, kCtrlContinue = 3, kCtrlRank = 4, kCtrlOver = 5;
constexpr int16_t kGameOverFrames = 90;

constexpr uint8_t kAmmoBlink = 0x01, kAmmoHidden = 0x02, kBarFalling = 0x08;

ENTRY_CTRL_WORK* Entry_ctrl(int n);
// Whether the side's choice runs (the countdown not held, joining open).
bool Entry_choice_open(const ENTRY_CTRL_WORK* c);
// The character at a position of the choice order (also a character's position).
uint8_t Character_order(uint8_t position);

void Player_entry_start();
uint8_t Player_entry_idle();
uint8_t Player_playing_mask();
void Continue_disable();

// The taken characters, by position in the choice order 0, 2, 1, 3, 4, 5.
uint8_t Character_pick_free(uint8_t start);
uint8_t Character_step(uint8_t character, int step);
void Character_release(uint8_t character);
uint8_t Characters_taken();
// Moves player n to another free character (after a capture): the side's
// clone slot gets the current one; gives the new character.
uint8_t Character_swap(int n);
// The select screen's choice 1-6 as a character; -1 for one that did not join.
int Select_character(uint8_t choice);
// The slot Sys_play_start calls with the choice - 1.
void Character_pick_choice(int n, uint8_t start);

void Clone_character_pick();
// The clone character, -1 for none; the second side's value, 255 none.
int Clone_character_get(uint8_t* second);

void Hud_show();
void Hud_hide();
uint32_t Hud_word();

void Prisoner_count_get(int n, uint16_t* continues, uint16_t* prisoners);
void Prisoner_count_add(int n);

// What the controllers call of the prisoners: a join clears the side's shown
// rescue count (empty: nothing is cleared).
struct PlayerEntryLinks {
  void (*Horyo_count_clear)(int n) = nullptr;
};
extern PlayerEntryLinks gPlayerEntryLinks;

// The controller's states.
void Player_ctrl_init(TASK* task);
void Player_ctrl_wait_start(TASK* task);
void Player_ctrl_choose(TASK* task);
void Player_ctrl_ready(TASK* task);
void Player_ctrl_join(TASK* task);
void Player_ctrl_out(TASK* task);
void Player_ctrl_rank(TASK* task);

}  // namespace player
