// What the sound system's units share among themselves.
#pragma once

// Effect serials and limiter start stamps back to their start values.
void resetSfxStartsForTests();
// The requested and applied reverb presets back to none.
void resetListenerStateForTests();
