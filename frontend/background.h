// The menu textures and the backgrounds drawn from them: the option
// backgrounds and the animated background of the game-mode menu, with the
// engine sounds of its passing vehicles.
#pragma once
#include <cstdint>

#include "engine/graphics/renderapi.h"
#include "engine/graphics/texture.h"

class CMenu;

constexpr int32_t kMenuTextureCount = 10;
// Index 8 names the first texture again and shares its cache entry.
extern STextureRef menuTextures[kMenuTextureCount];

// Seconds of the game-mode menu's clock; it drives every animation here.
extern float menuClock;
// On: the background starts the vehicles' engine sounds.
extern uint8_t menuBackgroundSounds;

constexpr int32_t kBackgroundSoundSlots = 7;
// The effect handles the background keeps (slot 1 to 7; 0 when empty).
int menuBackgroundSoundSlot(int32_t slot);

// Caches the default textures and menu textures 0 and 1.
void loadMenuTextures();
// Releases what loadMenuTextures cached and forgets every reference's entry.
void forgetMenuTextures();

// Fatal for an index above 9, a kind outside 0 to 2 or no destination.
void drawOptionBackground(int32_t index, int32_t kind, const SSpriteRect* destination);

// The game-mode menu's background at the clock's time; sounds are tagged
// with the menu.
void renderModeMenuBackground(CMenu* menu);

// Back to the program-start state (tests).
void resetMenuBackgroundForTests();
