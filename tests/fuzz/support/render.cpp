// Bringing the renderer up and down for the harnesses that draw.
#include "tests/fuzz/support/render.h"

#include "engine/graphics/mini3d.h"
#include "engine/graphics/platformscreen.h"
#include "engine/graphics/texture.h"
#include "engine/platform/asyncio.h"
#include "engine/psp/gebackend.h"
#include "engine/startup/psprun.h"
#include "glue/engine_services.h"
#include "tests/fuzz/support/fuzz.h"

namespace kz6fuzz {

void useRenderer(bool async) {
  // The tables the start-up and the game main install: the GE back end under
  // the renderer, the services the engine's dialogs and save data reach.
  installEngineLayers();
  installEngineServices();
  initTexture(kDefaultTextureTableSize);
  CMini3D::init();
  if (CMini3D::initRenderer() != 1) fault("the renderer does not start");
  if (async) initAsyncIO();
  atSessionEnd([async] {
    if (async) shutdownAsyncIO();
    shutdownTexture();
    // The back end is never shut down on this platform: it is reset.
    removePlatformScreen();
    CMini3D::shutdown();
    geResetForTests();
    CMini3D::resetForTests();
  });
}

void drawFrame(const std::function<void()>& body) {
  CMini3D::beginScene();
  CMini3D::setViewport(0, 0, 480, 272);
  CMini3D::setColor(0xFF404040);
  CMini3D::clear(kClearColor | kClearDepth | kClearToColor);
  CMini3D::setColor(0xFFFFFFFF);
  body();
  CMini3D::endScene();
  CMini3D::toggle();
}

void drawTexels(int w, int h) {
  CMini3D::setColor(0xFFFFFFFF);
  SSpriteRect source{0, 0, w, h}, destination{0, 0, w < 480 ? w : 480, h < 272 ? h : 272};
  CMini3D::drawSprite(&source, &destination, 0);
}

}  // namespace kz6fuzz
