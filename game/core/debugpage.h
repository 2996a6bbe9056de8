// The debug pause and its pages. The debug flag word (Debug_flags) holds the
// switches many parts of the game test; the pages set them, pick a stage,
// play sounds and music and adjust the music stream, on text-layer menus.
//
// The pause is the root task's: started with the --gpi switch 0x100 by a
// debug key (D, bit 7 of a port's buttons, with the kit's one-port cabinet)
// while the stage flow allows it. It darkens the picture, holds the ring and
// draws the held frame until Debug_pause_step lets play go on; a fresh START
// runs one frame, a held one a frame every 16. The key again opens the pages.
#pragma once
#include <cstdint>

#include "game/core/textmenu.h"

constexpr uint32_t kDebugPauseSwitch = 0x100;

// 255 while the stage flow lets the pause start.
extern uint8_t Debug_pause_allowed;

// At the root task's start: pause allowed, no pause, the pages' lines and
// sound numbers back to their start values.
void Debug_state_reset();
void Debug_pause_allow();
void Debug_pause_forbid();
// The debug-key presses of both ports (port 2's 16 bits higher); 0 unless
// the debug keys are allowed.
uint32_t Debug_keys_get();
// One frame of the pause: 0 stay paused, 1 resume, 2 run one game frame.
int Debug_pause_step();
// From the root task after its input: starts the pause on a debug key and
// holds the ring while it lasts.
void Debug_pause_serve();
bool Debug_paused();
// Tests watch the held frames here (null: nothing).
extern void (*Debug_pause_frame_hook)();
// Starts the pause for the ports (bit 0 port 1, bit 1 port 2): their held
// words remembered, the palettes darkened, the music stream paused.
void Debug_pause_begin(uint8_t ports);

// The pages (tests).
extern const MENU_DEF kDebugRootMenu;
extern const MENU_DEF kDebugDip1Menu;
extern const MENU_DEF kDebugDip2Menu;
extern const MENU_DEF kDebugDip3Menu;
extern const MENU_DEF kDebugStageMenu;
extern const MENU_DEF kDebugTestStageMenu;
extern const MENU_DEF kDebugSoundMenu;
extern const MENU_DEF kDebugAdxMenu;
// The sound test's four sound numbers and its music track.
extern uint16_t Debug_sound_numbers[4];
extern uint8_t Debug_music_track;
