// Golden pictures of the menus drawn through the real GE (headless): the
// mode menu with its background at clock 0, the lobby with two peers, the
// pause menu and its options, the control menu, a dialog and the quit screen.
// KZ6_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include "engine/graphics/mini3d.h"
#include "frontend/background.h"
#include "frontend/controlmenu.h"
#include "frontend/dialogmenu.h"
#include "frontend/lobby.h"
#include "frontend/menuscreen.h"
#include "frontend/modemenu.h"
#include "frontend/pausemenu.h"
#include "frontend/profile.h"
#include "tests/frontend/menus/menu_fixture.h"

using namespace menutest;

namespace {

class Golden : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    addMenuTextures();
  }
};

// What the pause menu darkens: a picture of the game, here our own art.
void gamePicture() {
  selectTexture(menuTextures[0], 0);
  SSpriteRect source{0, 0, 480, 272}, all{0, 0, 480, 272};
  CMini3D::drawSprite(&source, &all, 0);
}

void renderOver(CMenu& menu) {
  drawFrame([&] {
    gamePicture();
    menu.render();
  });
}

TEST_F(Golden, ModeMenuAtClockZero) {
  run([] {
    CNetworkMenu menu;
    loadMenuTextures();
    menu.init();
    menu.setActive(true);
    // The frame's process advances the clock: start it one frame early.
    menuClock = -1.0f / 30;
    menu.process(1.0f / 30);
    drawFrame([&] { menu.render(); });
    expectGolden("mode_menu", lastFrame());
    menu.kill();
  });
}

TEST_F(Golden, LobbyWithTwoPeers) {
  run([] {
    gNet.peers = {"Alice", "Bartholomew"};
    CNetworkMenu menu;
    loadMenuTextures();
    menu.init();
    menu.setActive(true);
    step(menu, tap(1, kDown) + tap(3, kCross) + tap(5, kDown), 7);
    menuClock = 2.0f;
    drawFrame([&] { menu.render(); });
    expectGolden("lobby", lastFrame());
    menu.kill();
  });
}

TEST_F(Golden, PauseMenuAndOptions) {
  run([] {
    gPlayerProfile.setMusicVolume(0.7f);
    gPlayerProfile.setSfxVolume(0.4f);
    gPlayerProfile.setDisplayMode(1);
    loadMenuTextures();
    CPauseMenu menu;
    menu.init();
    menu.setActive(true);
    step(menu, tap(1, kDown), 3);
    renderOver(menu);
    expectGolden("pause_menu", lastFrame());
    step(menu, tap(1, kCross) + tap(3, kDown) + tap(5, kDown), 7);
    renderOver(menu);
    expectGolden("pause_options", lastFrame());
    menu.kill();
  });
}

TEST_F(Golden, ControlMenu) {
  run([] {
    CControlMenu menu;
    menu.init();
    menu.setActive(true);
    step(menu, tap(1, kDown), 3);
    drawFrame([&] { menu.render(); });
    expectGolden("control_menu", lastFrame());
    step(menu, tap(1, kCross), 3);
    drawFrame([&] { menu.render(); });
    expectGolden("control_menu_waiting", lastFrame());
    menu.kill();
  });
}

TEST_F(Golden, SavePromptDialog) {
  run([] {
    loadMenuTextures();
    CDialogMenu dialog;
    dialog.setMessage("Do you wish to save tokens \nand preferences?");
    dialog.addOption("Yes");
    dialog.addOption("No");
    dialog.init();
    dialog.setActive(true);
    step(dialog, tap(1, kDown), 3);
    dialog.setHelpText("\xE2\x95\xB3 Enter");
    renderOver(dialog);
    expectGolden("dialog", lastFrame());
    dialog.kill();
  });
}

TEST_F(Golden, QuitScreen) {
  run([] {
    qxRenderQuitScreen("A network error has occurred.\nUnable to connect to opponent.");
    expectGolden("quit_screen", lastFrame());
  });
}

}  // namespace
