// The menus' textures and backgrounds, with the game-mode menu's animated scene and its sounds.
#include "frontend/background.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "frontend/qx_menu.h"

// Holds the menu textures and draws from them, above all the game-mode menu's scene of moving
// vehicles. Nearly everything that moves is computed from menuClock alone, so a frame can be drawn
// for any time without stepping through earlier ones. The state kept between frames is the sound
// handles in gSoundSlots: runner() draws a vehicle, learns whether it is on screen, and starts or
// stops its sound to match. loadMenuTextures() fills the cache entries that the drawing uses, and
// forgetMenuTextures() gives them up.
STextureRef menuTextures[kMenuTextureCount] = {
    {0, 0, "Mule_UI_01.tif"}, {0, 0, "Mule_UI_02.tif"}, {0, 0, "Mule_UI_03.tif"}, {0, 0, "Mule_UI_04.tif"},
    {0, 0, "Mule_UI_05.tif"}, {0, 0, "Mule_UI_06.tif"}, {0, 0, "Mule_UI_07.tif"}, {0, 0, "Mule_UI_08.tif"},
    {0, 0, "Mule_UI_01.tif"}, {0, 0, "white.tif"},
};

float menuClock = 0.0f;
uint8_t menuBackgroundSounds = 1;

namespace {

constexpr const char* kSite = "qx_menu";
constexpr int kRunnerTexture = 8;

// Slots count from 1. Silent runners pass slot 0, which runnerSound never reaches because it
// returns on a null sound first.
int gSoundSlots[kBackgroundSoundSlots + 1] = {};

float width() { return static_cast<float>(CMini3D::screenWidth); }
float height() { return static_cast<float>(CMini3D::screenHeight); }

void blit(int texture, SSpriteRect source, SSpriteRect destination, int flags = 0) {
  selectTexture(menuTextures[texture], 0);
  CMini3D::drawSprite(&source, &destination, flags);
}

enum class Runner { A, B, C, D };

// run is the time a crossing takes, rest the pause before the next one, and offset shifts the
// cycle so that runners do not move in step.
struct RunnerCall {
  Runner runner;
  int direction;  // +1 left to right, -1 right to left
  float y;
  float run, rest, offset;
  const char* sound;  // null: none
  int slot;
  const char* startLog;
  const char* stopLog;
};

// Draws a runner where its time puts it; whether it is on screen.
bool drawRunner(const RunnerCall& c) {
  const float t = menuClock + c.offset;
  // With run 6.1 and rest 5.3 the cycle is 11.4 seconds: a clock of 13.4 gives e = 2.0, on screen,
  // while 8.0 falls in the rest. A NaN also counts as off screen.
  const float e = std::fmod(t, c.run + c.rest);
  if (!(e < c.run)) return false;
  int w = 0, h = 0, texture = kRunnerTexture;
  SSpriteRect source{};
  bool mirrored = false;
  switch (c.runner) {
    case Runner::A: {
      w = 94, h = 61;
      int g = static_cast<int>(e * 20) % 3;
      source = {129 + 94 * g, 381, w, h};
      // Runner A is mirrored when it travels left; the other three are mirrored when they travel
      // right.
      mirrored = c.direction < 1;
      break;
    }
    case Runner::B:
      w = 175, h = 80;
      texture = 1;
      source = {15, 320, w, h};
      mirrored = c.direction >= 0;
      break;
    case Runner::C: {
      w = 64, h = 48;
      int g = static_cast<int>(e * 10) % 3;
      source = {1 + 64 * g, 332, w, h};
      mirrored = c.direction >= 0;
      break;
    }
    case Runner::D: {
      w = 42, h = 36;
      int f = static_cast<int>(e * 20) % 7;
      // Frames 0 to 3 fill two rows of two at x 411 and 454; frames 4 to 6 fill a third row at x
      // 368, 411 and 454. The min() keeps frame 6, whose f / 2 is 3, on that third row.
      int sx = f > 3 ? 43 * f + 196 : 411 + 43 * (f % 2);
      source = {sx, 381 + 39 * std::min(f / 2, 2), w, h};
      mirrored = c.direction >= 0;
      break;
    }
  }
  const float W = width();
  // Runs from just off the left edge to just off the right one. With W = 480, w = 64 and half the
  // run gone, x is 272 - 64 = 208, the centre. The next line reflects this for leftward travel.
  int x = static_cast<int>((W + static_cast<float>(w)) * e / c.run + 0.5f) - w;
  if (c.direction < 0) x = static_cast<int>(W) - x - w;
  // Heights are given for a 272-line screen; the position scales with the real height but the
  // sprite size does not.
  const int y = static_cast<int>(c.y * (height() / 272.0f));
  if (c.runner == Runner::B) CMini3D::setColor(0xEEFFFFFF);
  blit(texture, source, {x, y, w, h}, mirrored ? 1 : 0);
  if (c.runner == Runner::B) CMini3D::setColor(0xFFFFFFFF);
  return true;
}

void runnerSound(const RunnerCall& c, bool visible, CMenu* menu) {
  if (!c.sound) return;
  int& slot = gSoundSlots[c.slot];
  if (menuBackgroundSounds && visible) {
    // A start that returns 0 leaves the slot empty, so the next frame tries again; a held handle
    // keeps the sound from starting twice.
    if (slot == 0 && menu) {
      slot = menu->playMenuSound(c.sound, true);
      if (slot != 0 && c.startLog) debugPrintf("%s", c.startLog);
    }
  } else if (slot != 0) {
    // Reached when the runner leaves the screen and also when menuBackgroundSounds is turned off.
    // The slot is emptied even if no stop function is set.
    if (menuSound().stopSfx) menuSound().stopSfx(slot);
    slot = 0;
    if (c.stopLog) debugPrintf("%s", c.stopLog);
  }
}

void runner(const RunnerCall& c, CMenu* menu) { runnerSound(c, drawRunner(c), menu); }

constexpr const char* kTank = "UI_tank_1.wav";
constexpr const char* kHelicopter = "UI_helicopter_1.wav";

}  // namespace

int menuBackgroundSoundSlot(int32_t slot) { return slot >= 1 && slot <= kBackgroundSoundSlots ? gSoundSlots[slot] : 0; }

void loadMenuTextures() {
  cacheDefaultTextures();
  cacheTextureOrFail(menuTextures[0]);
  cacheTextureOrFail(menuTextures[1]);
  // Must follow the caching of texture 0, whose entry it copies; the runners draw through index 8.
  menuTextures[8].cacheIndex = menuTextures[0].cacheIndex;
}

void forgetMenuTextures() {
  // Index 9 names the renderer's own white texture, which must stay.
  uncacheTexture(menuTextures[0]);
  uncacheTexture(menuTextures[1]);
  // Index 8 shares the entry of index 0, so it is only forgotten here; uncaching it as well would
  // release one entry twice.
  for (STextureRef& ref : menuTextures) ref.cacheIndex = -1;
}

void drawOptionBackground(int32_t index, int32_t kind, const SSpriteRect* destination) {
  if (index < 0 || index > 9 || kind < 0 || kind > 2 || !destination)
    FATAL_ERROR(kSite, "Invalid parameters for drawOptionBackground(%d, %d, 0x%x)\n", index, kind,
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(destination)));
  static const SSpriteRect kSources[3] = {{1, 0, 295, 208}, {1, 209, 295, 208}, {304, 0, 208, 295}};
  CMini3D::setColor(0xDDFFFFFF);
  selectTexture(menuTextures[index], 0);
  CMini3D::drawSprite(&kSources[kind], destination, kind == 2 ? 4 : 0);
  // Later sprites would otherwise keep the tint.
  CMini3D::setColor(0xFFFFFFFF);
}

void renderModeMenuBackground(CMenu* menu) {
  const float W = width(), H = height();
  const float sx = W / 480.0f;
  const float T = menuClock;

  blit(0, {0, 0, 480, 272}, {0, 0, static_cast<int>(W), static_cast<int>(H)});

  int k = static_cast<int>(T * 10) % 12;
  // The remainder of a negative clock is negative in C++, so -1 becomes frame 11. At T = 0.75 the
  // frame is 7: second column, second row.
  if (k < 0) k += 12;
  blit(0, {(k % 6) * 77, k < 6 ? 273 : 302, 76, 18},
       {static_cast<int>(221 * sx), static_cast<int>(155 * sx), static_cast<int>(76 * sx), static_cast<int>(18 * sx)});

  runner({Runner::C, +1, 160, 6.1f, 5.3f, 0.0f, kTank, 1, nullptr, nullptr}, menu);
  runner({Runner::D, +1, 165, 4.2f, 1.3f, 0.2f, nullptr, 0, nullptr, nullptr}, menu);
  runner({Runner::D, -1, 175, 5.3f, 3.4f, 1.3f, nullptr, 0, nullptr, nullptr}, menu);
  runner({Runner::D, -1, 180, 7.0f, 0.7f, 2.3f, nullptr, 0, nullptr, nullptr}, menu);
  // Drawing order is depth: this strip covers the runners drawn before it and lies behind those
  // that follow. The strip after the next three runners does the same.
  blit(1, {135, 256, 275, 44}, {0, 175, 275, 44});
  runner({Runner::C, +1, 185, 4.5f, 2.3f, 0.9f, kTank, 2, "Started tank sound.\n", "Killing tank sound.\n"}, menu);
  runner({Runner::D, -1, 200, 5.2f, 1.7f, 0.7f, nullptr, 0, nullptr, nullptr}, menu);
  runner({Runner::C, -1, 197, 7.3f, 4.7f, 4.2f, kTank, 3, nullptr, nullptr}, menu);
  blit(1, {260, 0, 203, 51}, {0, 188, 203, 51});
  runner({Runner::B, -1, 20, 60.0f, 40.0f, 0.0f, nullptr, 0, nullptr, nullptr}, menu);
  runner({Runner::A, +1, 17, 4.0f, 2.9f, 0.0f, kHelicopter, 4, nullptr, nullptr}, menu);
  runner(
      {Runner::A, -1, 41, 5.0f, 2.2f, 4.2f, kHelicopter, 5, "Started Helicopter Sound\n", "Killing Helicopter Sound\n"},
      menu);
  runner({Runner::A, +1, 5, 3.5f, 5.4f, 2.7f, kHelicopter, 6, nullptr, nullptr}, menu);
  runner({Runner::A, -1, 63, 4.2f, 2.5f, 6.2f, kHelicopter, 7, nullptr, nullptr}, menu);

  // Shakes the next sprite. The casts truncate toward zero, so the horizontal shift stays between
  // -1 and 2 pixels and the vertical one between 0 and 1.
  const float s = std::sin(55.0f * T);
  blit(1, {7, 71, 23, 116},
       {static_cast<int>(W - 96) + static_cast<int>(2 * s + 0.5f),
        static_cast<int>(H - 238.02f) + static_cast<int>(s + 0.5f), 24, 124});
  blit(1, {351, 71, 160, 182}, {static_cast<int>(W - 150), static_cast<int>(H - 131.87f), 150, 131}, 0x10);
  // Placed from the right and bottom edges. On a 480 by 272 screen this gives x = 398 and y = -25,
  // so the top of the sprite is cut off.
  blit(1, {32, 66, 100, 231}, {static_cast<int>(W - 82.42f) + 1, static_cast<int>(H - 297.53f), 82, 190});

  constexpr float kPortrait = 0.824176f;
  blit(1, {156, 0, 52, 64},
       {static_cast<int>(W - 163 * kPortrait), static_cast<int>(H - 201 * kPortrait),
        static_cast<int>(52 * kPortrait * 1.3f), static_cast<int>(64 * kPortrait * 1.3f)});
}

void resetMenuBackgroundForTests() {
  menuClock = 0.0f;
  menuBackgroundSounds = 1;
  // Only the handles are cleared; no sound is stopped.
  for (int& slot : gSoundSlots) slot = 0;
  for (STextureRef& ref : menuTextures) ref.cacheIndex = 0;
}
