// What the screens call of the core parts that are built by other work: the
// credit captions, the text layer's clears, the credit state, the music
// stream the release of the game's background textures and the OK button of the
// game settings. Until those
// parts land these stand in: the clears write the text cells, the captions
// keep a flag, the credit state comes from the kit's coin record, and the
// background call does nothing; the music calls are the core's.
#pragma once
#include <cstdint>

namespace screen_link {

void Credit_msg_on();
void Credit_msg_off();
// 1 while the captions are on (tests).
bool Credit_msg_shown();
void Fix_clear();
void Fix_fill_black();
// 0 none, 4 or 5 a game can start, 6 free play; bits 0 and 1: credits present.
uint8_t Credit_state();
void Bgm_play(int16_t track);
void Bgm_stop();
void Bgm_fade(int32_t step);
void Bg_tex_release();
// Player n's OK button as the game settings assign it: the first button.
uint32_t Ok_button(int n);
// What confirms the mode and the character select: the OK button or the
// second (square or cross as the shell maps the pad). The shell's extra
// press makes cross the OK button for one press after START only; the
// in-play character choice takes both.
uint32_t Select_ok_buttons(int n);

}  // namespace screen_link
