// The menu screens: the layout values, the word wrapper, the quit screen's
// answer, the option backgrounds' checks, the sprite movie's cells and the
// game-mode background's vehicle sounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/platform/debug.h"
#include "frontend/background.h"
#include "frontend/menuscreen.h"
#include "frontend/modemenu.h"
#include "tests/frontend/menus/menu_fixture.h"

using namespace menutest;

namespace {

class Screens : public MenuFixture {};

TEST_F(Screens, TheMenuAreaIsTheWholeDisplay) {
  run([] {
    EXPECT_EQ(getMenuWidth(), 480);
    EXPECT_EQ(getMenuHeight(), 272);
    // The left edge is 8 although the width is the full 480, so adding the two does not give the
    // right edge of the display.
    EXPECT_EQ(getMenuLeft(), 8);
    EXPECT_EQ(getMenuTop(), 0);
  });
}

TEST(WordWrap, BreaksAtTheLastBlankThatKeepsTheLineShort) {
  struct Case {
    const char* text;
    int length;
    const char* wrapped;
  };
  // With 5, "ab cd" would fit exactly but more text follows, so the break comes after "ab"; "cd
  // ef" is just as long and stays whole because the text ends there. A newline in the text starts
  // the count afresh, a word longer than the limit is left in one piece, and a length of 0 turns
  // wrapping off.
  const Case cases[] = {
      {"ab cd ef", 5, "ab\ncd ef"},
      {"abcdefghijkl", 5, "abcdefghijkl"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"ab\ncd ef gh", 5, "ab\ncd\nef gh"},
      {"short", 0, "short"},
      {"", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The wrapper changes the text it is given, so each case works on a copy and not on the
    // literal. Breaks take the place of blanks, so the text does not grow.
    char buffer[64];
    std::strcpy(buffer, c.text);
    EXPECT_STREQ(wordWrap(buffer, c.length), c.wrapped);
  }
}

TEST_F(Screens, TheQuitScreenAnswersWhenStartIsPressedOnAnyPad) {
  run([] {
    // Flips 1 and 2 belong to the first call, which answers false, and 3 and 4 to the second,
    // which sees start. The limit of 20 keeps the loop from hanging if the press is missed.
    script({{1, 0}, {4, kStart}});
    int calls = 0;
    while (!qxRenderQuitScreen("A network error has occurred.\nUnable to connect to opponent.\n") && calls < 20)
      ++calls;
    // Each call flips twice; the press arrives with the fourth flip.
    EXPECT_EQ(calls, 1);
    // One stop for each of the two calls, so the sounds are silenced again every time the screen
    // is drawn.
    EXPECT_EQ(gSounds.stopAll, 2);
    gSounds.stopAll = 0;
    EXPECT_FALSE(screenOverlayFlag);
    // A peer's name inside the text is shown, never formatted.
    script({{1, kStart}});
    // Start is down from the first flip here, so a single call is enough to get the answer.
    EXPECT_TRUE(qxRenderQuitScreen("%s%n%x has paused the game."));
    EXPECT_THROW(qxRenderQuitScreen(""), FatalError);
  });
}

TEST_F(Screens, InvalidOptionBackgroundsAreFatal) {
  run([] {
    SSpriteRect destination{0, 0, 100, 100};
    // Every row has one bad argument and two good ones: the index at 10 and -1, the kind at 3 and
    // -1, and a null destination. A check that was dropped would therefore show up in its own row.
    for (auto [index, kind, dest] : {std::tuple{10, 0, &destination},
                                     {0, 3, &destination},
                                     {0, -1, &destination},
                                     {-1, 0, &destination},
                                     {0, 0, static_cast<SSpriteRect*>(nullptr)}}) {
      EXPECT_THROW(drawOptionBackground(index, kind, dest), FatalError) << index << " " << kind;
    }
  });
}

TEST(SpriteMovie, FramesLieInSixteenCellsPerTexture) {
  struct Case {
    int frame, texture, x, y;
  };
  // Cells are 128 wide, four to a row and four rows to a texture. Frame 38 is 2 * 16 + 6, so it
  // lies in texture 2; cell 6 is row 1, column 2, which gives x 256 and y 128.
  for (const Case& c : {Case{0, 0, 0, 0}, {5, 0, 128, 128}, {15, 0, 384, 384}, {16, 1, 0, 0}, {38, 2, 256, 128}}) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(CSpriteMovie::textureOf(c.frame), c.texture);
    SSpriteRect cell = CSpriteMovie::cellOf(c.frame);
    EXPECT_EQ(cell.x, c.x);
    EXPECT_EQ(cell.y, c.y);
    EXPECT_EQ(cell.width, 128);
  }
}

TEST_F(Screens, ASpriteMovieOfMoreThanFiveTexturesAndABadFrameAreFatal) {
  run([] {
    CSpriteMovie movie;
    try {
      // At sixteen frames a texture, 81 frames need a sixth texture, while the 80 loaded below
      // fill five exactly.
      movie.load("movie_%d.tif", 81);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      // The message quotes the name pattern as it was passed, with its %d left in.
      EXPECT_STREQ(e.what(), "Sprite movie \"movie_%d.tif\" has too many textures (max 5)\n");
    }
    movie.load("movie_%d.tif", 80);
    EXPECT_EQ(movie.textureCount, 5);
    // File numbers start at 1 and array indices at 0, so the fifth entry is movie_5.
    EXPECT_STREQ(movie.textures[4].name, "movie_5.tif");
    SSpriteRect destination{0, 0, 128, 128};
    // Valid frames run from 0 to 79, which makes 80 and -1 the nearest values outside at either
    // end.
    EXPECT_THROW(movie.drawFrame(80, &destination), FatalError);
    EXPECT_THROW(movie.drawFrame(-1, &destination), FatalError);
    movie.unload();
    EXPECT_EQ(movie.frameCount, 0);
  });
}

class Background : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    addMenuTextures();
  }
};

// The background at each clock value, with the sounds it started and stopped.
TEST_F(Background, TheFirstTankSoundStartsOnceStopsAt61AndStartsAgainAt114) {
  run([] {
    CNetworkMenu menu;
    loadMenuTextures();
    menu.setActive(true);
    // Sets the global clock directly and draws one frame, so the test can jump to a moment instead
    // of stepping there. What the background does depends on the clock and on the sounds still
    // held in its slots.
    auto at = [&](float t) {
      menuClock = t;
      drawFrame([&] { renderModeMenuBackground(&menu); });
    };
    at(0);
    const int first = menuBackgroundSoundSlot(1);
    EXPECT_NE(first, 0);
    EXPECT_EQ(gSounds.tagOf("UI_tank_1.wav"), &menu);
    at(3);
    // The same handle at clock 3 shows that the sound is still the one from clock 0 and was not
    // started anew by the second frame.
    EXPECT_EQ(menuBackgroundSoundSlot(1), first);
    at(6.1f);
    EXPECT_EQ(menuBackgroundSoundSlot(1), 0);
    // An empty slot alone would also fit a handle that was merely forgotten; finding it in the
    // stopped list proves that the sound was really ended.
    EXPECT_NE(std::find(gSounds.stopped.begin(), gSounds.stopped.end(), first), gSounds.stopped.end());
    at(11.4f);
    EXPECT_NE(menuBackgroundSoundSlot(1), 0);
    // A different handle means a new start, not the old sound put back in the slot.
    EXPECT_NE(menuBackgroundSoundSlot(1), first);
  });
}

TEST_F(Background, WithTheSwitchOffNothingStartsAndPlayingSoundsStop) {
  run([] {
    CNetworkMenu menu;
    loadMenuTextures();
    menu.setActive(true);
    menuClock = 0.5f;
    drawFrame([&] { renderModeMenuBackground(&menu); });
    const size_t started = gSounds.started.size();
    EXPECT_GT(started, 0u);
    // The clock stays at 0.5, so the switch is the one thing that differs from the frame before.
    menuBackgroundSounds = 0;
    drawFrame([&] { renderModeMenuBackground(&menu); });
    // Drawn twice on purpose: the second frame finds the slots already empty and must not stop
    // anything again, which keeps the stops equal to the starts.
    drawFrame([&] { renderModeMenuBackground(&menu); });
    EXPECT_EQ(gSounds.started.size(), started);
    EXPECT_EQ(gSounds.stopped.size(), started);
    // Slots are numbered from 1, so the loop includes kBackgroundSoundSlots itself.
    for (int slot = 1; slot <= kBackgroundSoundSlots; ++slot) EXPECT_EQ(menuBackgroundSoundSlot(slot), 0);
  });
}

TEST_F(Background, TheSecondTankAndHelicopterLogTheirSounds) {
  run([] {
    CNetworkMenu menu;
    loadMenuTextures();
    menu.setActive(true);
    for (float t : {0.0f, 4.0f}) {
      menuClock = t;
      drawFrame([&] { renderModeMenuBackground(&menu); });
    }
    // The counts are exact over both frames, so a line is logged when a sound starts or ends and
    // not for each frame in which it plays.
    EXPECT_EQ(Background::countLogged("Started tank sound."), 1);
    EXPECT_EQ(Background::countLogged("Killing tank sound."), 1);
    EXPECT_EQ(Background::countLogged("Started Helicopter Sound"), 1);
  });
}

}  // namespace
