// What the sound system's units share among themselves.
#pragma once

// Effect serials and limiter start stamps back to their start values.
void resetSfxStartsForTests();
// The requested and applied reverb presets back to none.
void resetListenerStateForTests();
// A sound file the disc lacks: one line on the console the first time it is
// asked for (the game asks again and again), the debug log every time.
void reportMissingSoundFile(const char* path);
// Every missing file may be said again.
void resetMissingSoundReportsForTests();
