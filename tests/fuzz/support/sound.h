// The sound system for the harnesses whose readers feed it: brought up inside
// the session as the game main brings it up (on the headless host), and taken
// down at the end of the session.
#pragma once

namespace kz6fuzz {

// The disc's sample lists must be in place. The I/O thread runs too. Taken
// down at the session's end.
void bringUpSound();
// Lets the sound system and its threads run for the virtual time given.
void runSound(int millis);

}  // namespace kz6fuzz
