// The texture tests' fixture: its disc, log, fatal handler and renderer session.
#include "tests/engine/texture/texfixture.h"

#include "tests/support/golden.h"

namespace textest {

// Draws frames through CMini3D and reads them back as pictures to compare with the golden ones.
// drawFrame flips at its end, and lastFrame then picks one of two buffers by the low bit of the
// frame count less one, so it must follow a drawFrame.
std::vector<uint32_t> lastFrame() { return kz6test::screenPicture(((geFrameCounter() - 1) & 1) ? 0x44000 : 0); }

void expectGolden(const std::string& name, const std::vector<uint32_t>& pic) {
  kz6test::expectGoldenPicture("tests/engine/texture", name, pic);
}

void drawFrame(const std::function<void()>& body) {
  CMini3D::beginScene();
  CMini3D::setViewport(0, 0, 480, 272);
  // clear takes the current colour, so grey is set before it and white again before the body
  // draws.
  CMini3D::setColor(0xFF404040);
  CMini3D::clear(kClearColor | kClearDepth | kClearToColor);
  CMini3D::setColor(0xFFFFFFFF);
  body();
  CMini3D::endScene();
  CMini3D::toggle();
}

void sprite(int tw, int th, int x, int y, int w, int h) {
  CMini3D::setColor(0xFFFFFFFF);
  SSpriteRect source{0, 0, tw, th}, destination{x, y, w, h};
  CMini3D::drawSprite(&source, &destination, 0);
}

}  // namespace textest
