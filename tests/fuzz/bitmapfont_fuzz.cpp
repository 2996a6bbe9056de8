// Bitmap fonts: the input's first part is the font's text file in "data", the
// second (when there is one) its texture in "art", else a texture of solid
// glyph cells. The font is loaded as the front end loads its fonts, then
// measures, wraps and draws text of every code within a frame.
#include <memory>
#include <string>

#include "engine/graphics/bitmapfont.h"
#include "tests/fuzz/support/fuzz.h"
#include "tests/fuzz/support/render.h"
#include "tools/mkdisc/lib/bitmapfont.h"

namespace {

std::string defaultTexture() {
  const mkdisc::BitmapFont font = mkdisc::blockFont({'A', 'B', '.', 'W'}, {10, 12, 2, 30}, 10, 64, 64);
  const auto bytes = mkdisc::writeTex(mkdisc::fontTexture(font, 64, 64));
  return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string texture = defaultTexture();
  kz6fuzz::freshDisc();
  const auto parts = kz6fuzz::splitParts(kz6fuzz::asText(data, size), 2);
  kz6fuzz::putDiscFile("data/fonts/FUZZ.FNT", parts[0]);
  kz6fuzz::putDiscFile("art/fonts/FUZZ.TEX", parts.size() > 1 ? parts[1] : std::string_view(texture));
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::useRenderer();
    auto font = std::make_unique<CBitFont>();
    font->load("fonts\\fuzz.fnt");
    font->cacheTexture();
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string words = "A.B W\nAAAA BBBB.WWWW\tA";
    char lines[4][64];
    char wrapped[256];
    kz6fuzz::drawFrame([&] {
      for (const std::string& text : {all, words}) {
        font->getTextWidth(text.c_str());
        font->getTextHeight(text.c_str());
        font->drawText(text.c_str(), 10, 20, 0xFFFFFFFF, 0xFF000000);
        font->drawTextCentredOnScreen(100, 0xFFFFFFFF, 0, text.c_str());
        font->wrapToLines(text.c_str(), lines[0], 4, 64, 120.0f);
        font->wrapInPlace(text.c_str(), wrapped, sizeof wrapped, 90.0f);
        font->fitWithEllipsis(text.c_str(), wrapped, sizeof wrapped, 60.0f);
      }
      font->setScale(2.5f);
      font->drawText(words.c_str(), 400, 250, 0xFFFFFFFF, 0xFF000000);
      font->flush();
    });
  });
  return 0;
}
