// Tests of the bitmap fonts.
#include "engine/graphics/bitmapfont.h"

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/texture/texfixture.h"
#include "tools/mkdisc/lib/bitmapfont.h"

namespace {

using namespace textest;

// A: 10, B: 12, '.': 2, W: 30 texels wide, all 10 high, in a 64 x 64 texture.
mkdisc::BitmapFont menuFont(int version = 2) {
  // Characters and widths are matched by position. The version picks the file layout: 2 leaves
  // texture coordinates to be worked out on loading, 1 carries its own.
  return mkdisc::blockFont({'A', 'B', '.', 'W'}, {10, 12, 2, 30}, 10, 64, 64, version);
}

// Writes a generated font and its texture under one name, then loads them as the engine would.
// Tests add their extra files before run() and do all engine work inside its body.
class BitmapFont : public TexFixture {
 protected:
  void addFont(const std::string& name, const mkdisc::BitmapFont& font) {
    addText("data/fonts/" + name + ".fnt", mkdisc::writeBitmapFont(font));
    addTex("fonts/" + name + ".tex", mkdisc::fontTexture(font, 64, 64));
  }
  // load() comes first because it sets the texture name that cacheTexture() needs. With a space
  // width of 4 and a spacing of 1, a space advances by 5 in the sums below. Destroying the
  // returned font also takes it out of the registry.
  std::unique_ptr<CBitFont> loaded(const char* name = "fonts\\menu.fnt") {
    auto f = std::make_unique<CBitFont>();
    f->load(name);
    f->cacheTexture();
    f->setSpaceWidth(4);
    return f;
  }
  void SetUp() override {
    TexFixture::SetUp();
    addFont("menu", menuFont());
  }
};

// Gives the message of the fatal error so that tests can compare its exact text; the fallback
// makes a missing error readable in the failure.
std::string fatalOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "(no fatal error)";
}

TEST_F(BitmapFont, VersionTwoPlacesGlyphsByTheTexturesSize) {
  run([&] {
    auto f = loaded();
    const CBitFont::Glyph& a = f->getGlyph('A');
    mkdisc::FontGlyph expected = menuFont().glyphs[0];
    EXPECT_EQ(a.x, expected.x);
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.height, 10);
    // Coordinates are texels divided by the texture's size, so a 10 texel glyph spans 10 / 64 =
    // 0.15625.
    EXPECT_FLOAT_EQ(a.uLeft, expected.x / 64.0f);
    EXPECT_FLOAT_EQ(a.uRight, (expected.x + 10) / 64.0f);
    EXPECT_FLOAT_EQ(a.vBottom, (expected.y + 10) / 64.0f);
    EXPECT_EQ(f->getGlyph('C').width, 0);  // unlisted
    EXPECT_EQ(f->lineHeight, 10);
    EXPECT_EQ(f->charSpacing, 1);
    EXPECT_EQ(f->lineGap, 2);
    EXPECT_EQ(f->maxGlyphWidth, 30);
    EXPECT_FLOAT_EQ(f->depth, 1.1f);
    EXPECT_STREQ(f->texture.name, "fonts\\menu.tif");
    EXPECT_EQ(registeredFontCount(), 1);
    EXPECT_EQ(f->getMemoryUsed(), static_cast<int>(sizeof(CBitFont)) + 32032 + 2000);
    f.reset();
    EXPECT_EQ(registeredFontCount(), 0);
  });
}

TEST_F(BitmapFont, VersionOneReadsItsOwnCoordinates) {
  mkdisc::BitmapFont v1 = menuFont(1);
  // A value set by hand shows that version 1 uses the file's coordinate as it stands.
  v1.glyphs[1].uLeft = 0.125f;
  addFont("old", v1);
  run([&] {
    auto f = loaded("fonts\\old.fnt");
    EXPECT_FLOAT_EQ(f->getGlyph('B').uLeft, 0.125f);
    EXPECT_EQ(f->getGlyph('B').width, 12);
    EXPECT_EQ(f->getGlyph('C').width, 0);  // inside first..last, a zero line
    EXPECT_EQ(f->getGlyph('W').width, 30);
  });
}

TEST_F(BitmapFont, MeasuresWidthsAndHeights) {
  run([&] {
    auto f = loaded();
    // Spacing counts between glyphs but not after the last: 10 + 1 + 12 = 23. With a space in the
    // middle it is 23 + 1 + 4 + 1 + 23 = 52, and for several lines the widest one counts.
    EXPECT_FLOAT_EQ(f->getTextWidth("AB"), 23);
    EXPECT_FLOAT_EQ(f->getTextWidth("A\nAB\nB"), 23);
    EXPECT_FLOAT_EQ(f->getTextWidth("AB AB"), 52);
    EXPECT_FLOAT_EQ(f->getTextWidth(""), 0);
    EXPECT_EQ(f->getTextHeight("A\nB"), 10 + 2 + 10);
    // The offset of 3 on B adds to the line's height: 10 + 3 = 13.
    f->setYOffsets(3, 'B');
    EXPECT_EQ(f->getTextHeight("AB"), 13);
    // A code outside the glyph table measures 0.
    EXPECT_FLOAT_EQ(f->getCharWidth(300), 0);
    f->setBaseSize(12);
    // The scale is size over base size, 24 / 12 = 2, and it applies to glyphs and spacing alike: 2
    // * 23 = 46. The line gap becomes a third of the line height, 8 here and 6 at height 18.
    f->setSize(24);
    EXPECT_FLOAT_EQ(f->scale, 2.0f);
    EXPECT_EQ(f->lineHeight, 24);
    EXPECT_EQ(f->lineGap, 8);
    EXPECT_FLOAT_EQ(f->getTextWidth("AB"), 46);
    f->setScale(1.5f);
    EXPECT_EQ(f->lineHeight, 18);
    EXPECT_EQ(f->lineGap, 6);
    f->setSize(-3);
    EXPECT_EQ(f->lineHeight, 0);
    debugPrintf("\n");  // the message ends no line of its own
    EXPECT_TRUE(logged("FONT: Negative size font."));
    // Base sizes below 1 are raised to 1, which bounds the scale that comes from dividing by it.
    f->setBaseSize(0.5f);
    EXPECT_FLOAT_EQ(f->baseSize, 1.0f);
    f->setScale(1);
    // Doubles the stored glyph sizes and spacing themselves, and leaves the scale at 1.
    f->doubleSize();
    EXPECT_EQ(f->getGlyph('A').width, 20);
    EXPECT_EQ(f->charSpacing, 2);
    EXPECT_EQ(f->maxGlyphWidth, 60);
  });
}

TEST_F(BitmapFont, BatchesQuadsWithAlignmentAndShadow) {
  run([&] {
    auto f = loaded();
    CMini3D::setAlpha(0.5f);
    // The result is the pen's advance, not a position: 10 + 1 + 12 + 1 = 24. It includes the
    // spacing after the last glyph, so it is one more than getTextWidth() gives.
    EXPECT_EQ(f->drawText("AB", 10, 20, 0xFF00FF00, 0), 24);
    ASSERT_EQ(f->vertexCount, 8);
    ASSERT_EQ(f->indexCount, 12);
    const screenVertex* v = f->pendingVertices();
    const CBitFont::Glyph& a = f->getGlyph('A');
    // Corners are shifted by half a pixel to the left and up, so 10 becomes 9.5; every expected
    // position below includes this.
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    EXPECT_FLOAT_EQ(v[2].x, 19.5f);
    EXPECT_FLOAT_EQ(v[2].y, 29.5f);
    EXPECT_FLOAT_EQ(v[0].u, a.uLeft);
    EXPECT_FLOAT_EQ(v[2].v, a.vBottom);
    EXPECT_FLOAT_EQ(v[4].x, 20.5f);  // B after A's 10 texels and the spacing
    EXPECT_FLOAT_EQ(v[0].z, 1.1f);
    // The global alpha scales the colour's own alpha and leaves red, green and blue alone.
    uint32_t alpha = 0xFFu * static_cast<uint32_t>(CMini3D::getAlphaByte()) / 255u;
    EXPECT_EQ(v[0].color, alpha << 24 | 0x00FF00);
    // Each glyph is a quad of 4 vertices drawn as two triangles, so the second glyph's indices are
    // the first's plus 4.
    EXPECT_EQ(std::vector<uint16_t>(f->pendingIndices(), f->pendingIndices() + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    f->flush();
    EXPECT_EQ(f->vertexCount, 0);
    // The alpha is static state and would otherwise dim the colours drawn after this.
    CMini3D::setAlpha(1);

    struct Aligned {
      std::function<int()> draw;
      float firstX;
    };
    // W is 30 wide. Right aligned at 100 it starts at 100 - 30 + 1 = 71, centred on 100 at 85,
    // centred between 0 and 100 at 35, and centred on a 480 wide screen at 225.
    const Aligned cases[] = {
        {[&] { return f->drawTextRight(100, 0, 0xFFFFFFFF, 0, "W"); }, 71 - 0.5f},
        {[&] { return f->drawTextCentred(100, 0, 0xFFFFFFFF, 0, "W"); }, 85 - 0.5f},
        {[&] { return f->drawTextCentredBetween(0, 100, 0, 0xFFFFFFFF, 0, "W"); }, 35 - 0.5f},
        {[&] { return f->drawTextCentredOnScreen(0, 0xFFFFFFFF, 0, "W"); }, 225 - 0.5f},
        {[&] { return f->drawTextAtf(7, 0, 0xFFFFFFFF, 0, "%c", 'W'); }, 7 - 0.5f},
    };
    CMini3D::setViewport(0, 0, 480, 272);
    for (const Aligned& c : cases) {
      c.draw();
      ASSERT_EQ(f->vertexCount, 4);
      EXPECT_FLOAT_EQ(f->pendingVertices()[0].x, c.firstX);
      // Empties the batch so that the next case finds its glyph at vertex 0.
      flushAllFonts();
    }

    f->drawText("A", 50, 60, 0xFFFFFFFF, 0x80000000);
    ASSERT_EQ(f->vertexCount, 8);
    EXPECT_FLOAT_EQ(f->pendingVertices()[0].x, 51.5f);  // the shadow first, offset (2, 1)
    EXPECT_FLOAT_EQ(f->pendingVertices()[0].y, 60.5f);
    // The shadow keeps its own alpha of 0x80, as the global alpha is back at 1.
    EXPECT_EQ(f->pendingVertices()[0].color >> 24, 0x80u);
    EXPECT_FLOAT_EQ(f->pendingVertices()[4].x, 49.5f);
    flushAllFonts();

    // A space advances without a quad; a line feed starts the next line.
    EXPECT_EQ(f->drawText("A A\nB", 0, 0, 0xFFFFFFFF, 0), 13);
    ASSERT_EQ(f->vertexCount, 12);
    // A and the space advance by 11 + 5 = 16, less the half pixel. The next line lies 10 + 2 = 12
    // lower, and drawText() returned the advance of that last line only, 12 + 1 = 13.
    EXPECT_FLOAT_EQ(f->pendingVertices()[4].x, 15.5f);
    EXPECT_FLOAT_EQ(f->pendingVertices()[8].y, 11.5f);
    f->flush();
    EXPECT_EQ(f->drawCharBatched('B', 5, 5, 0xFFFFFFFF), 13);
    EXPECT_EQ(f->drawCharBatched(' ', 5, 5, 0xFFFFFFFF), 5);
    EXPECT_EQ(f->drawCharBatched('\n', 5, 5, 0xFFFFFFFF), 0);
    // Only the B left a quad; the space and the line feed added no vertices.
    EXPECT_EQ(f->vertexCount, 4);
  });
}

TEST_F(BitmapFont, AFullBatchIsDrawnBeforeThe167thGlyph) {
  run([&] {
    auto f = loaded();
    // Exactly fills the batch without drawing it: 166 * 4 = 664 vertices and 166 * 6 = 996
    // indices.
    f->drawText(std::string(166, 'A').c_str(), 0, 0, 0xFFFFFFFF, 0);
    EXPECT_EQ(f->vertexCount, 664);
    EXPECT_EQ(f->indexCount, 996);
    SRenderStats before = CMini3D::frameStats;
    f->drawText("AB", 0, 0, 0xFFFFFFFF, 0);
    // The next glyph finds no room, so the full batch goes out in one call of 166 * 2 = 332
    // triangles, and the new batch holds just "AB".
    EXPECT_EQ(CMini3D::frameStats.drawCalls - before.drawCalls, 1);
    EXPECT_EQ(CMini3D::frameStats.polygons - before.polygons, 332);
    EXPECT_EQ(f->vertexCount, 8);
  });
}

TEST_F(BitmapFont, DrawsAlignedAndWrappedText) {
  run([&] {
    auto f = loaded();
    // One frame brings together plain, right aligned, centred, shadowed, wrapped and shortened
    // text, so that a change in any of them alters the picture.
    drawFrame([&] {
      f->drawTextAt(10, 10, 0xFFFFFFFF, 0, "AB.W");
      f->drawTextRight(470, 30, 0xFF00FFFF, 0, "WBA");
      f->drawTextCentredOnScreen(50, 0xFFFF8000, 0xFF000000, "AAA BBB");
      char lines[4][32];
      int n = f->wrapToLines("AB AB AB BA", &lines[0][0], 4, 32, 40);
      for (int i = 0; i < n; ++i) f->drawTextAt(20, 80 + 14 * i, 0xFF80FF80, 0, lines[i]);
      char dotted[32];
      f->fitWithEllipsis("WWWWWW", dotted, sizeof dotted, 100);
      f->drawTextAt(200, 140, 0xFFFFFFFF, 0, dotted);
    });
    expectGolden("font_text", lastFrame());
  });
}

TEST_F(BitmapFont, WrapsAndShortensText) {
  run([&] {
    auto f = loaded();
    struct Wrap {
      const char* text;
      float width;
      std::vector<std::string> lines;
    };
    // "AB AB" is 52 wide, so it breaks at 40 and stays whole at 60. Two A's take 21 and three take
    // 32, hence pairs at width 25.
    const Wrap wraps[] = {
        {"AB AB AB", 40, {"AB", "AB", "AB"}},
        {"AB AB AB", 60, {"AB AB", "AB"}},
        {"  AB\nB", 100, {"AB", "B"}},
        {"AAAAAA", 25, {"AA", "AA", "AA"}},  // a long word breaks inside
        {"", 40, {}},
        {"WW", 5, {"W", "W"}},  // nothing fits: one character a line, and no endless loop
    };
    for (const Wrap& w : wraps) {
      char lines[8][32];
      int n = f->wrapToLines(w.text, &lines[0][0], 8, 32, w.width);
      std::vector<std::string> got(lines, lines + n);
      EXPECT_EQ(got, w.lines) << w.text << " / " << w.width;
    }
    char buffer[64];
    EXPECT_EQ(f->wrapInPlace("AB AB AB", buffer, sizeof buffer, 40), 3);
    EXPECT_STREQ(buffer, "AB\nAB\nAB");
    EXPECT_EQ(f->wrapInPlace("WW", buffer, sizeof buffer, 5), 2);

    char lines[4][32];
    EXPECT_EQ(f->wrapLinesIndented("AB AB AB", &lines[0][0], 4, 32, 40, 2, false), 3);
    EXPECT_STREQ(lines[0], "AB");
    EXPECT_STREQ(lines[1], "AB");
    EXPECT_EQ(f->wrapLinesIndented("AB AB", &lines[0][0], 4, 32, 60, 0, false), 1);
    EXPECT_STREQ(lines[0], "AB AB");

    char line[32] = "";
    int used = 0;
    // The space is kept in the line and counted as used, so the caller can go on at character 3
    // with the next word.
    EXPECT_EQ(f->fitLine("AB AB", line, sizeof line, 40, CBitFont::kFitSkipLeading, &used), CBitFont::kFitTooWide);
    EXPECT_STREQ(line, "AB ");
    EXPECT_EQ(used, 3);
    // Appends to the "AB " left by the call before, so these two calls depend on their order.
    EXPECT_EQ(f->fitLine("B", line, sizeof line, 100, CBitFont::kFitAppend, &used), CBitFont::kFitEnd);
    EXPECT_STREQ(line, "AB B");
    // A size of 4 leaves three characters and the NUL, and the result names the full buffer, not
    // the width, as the reason for stopping.
    EXPECT_EQ(f->fitLine("ABABAB", line, 4, 100, 0, &used), CBitFont::kFitLineFull);
    EXPECT_STREQ(line, "ABA");
    EXPECT_EQ(f->fitLine("A\nB", line, sizeof line, 100, CBitFont::kFitLineFeedEnds, &used), CBitFont::kFitLineFeed);
    EXPECT_EQ(used, 2);

    struct Shorten {
      const char* text;
      int size;
      float width;
      const char* result;
      int code;
    };
    // "AB..." is 32 wide, and a further A would make it 43, over 40. The code is 1 when the width
    // leaves room for the dots alone, but 0 when the buffer size does.
    const Shorten cases[] = {
        {"AB", 64, 40, "AB", 0},
        {"ABABAB", 64, 40, "AB...", 0},
        {"ABABAB", 64, 8, "...", 1},
        {"ABABAB", 4, 100, "...", 0},  // room for the dots alone
    };
    for (const Shorten& s : cases) {
      std::vector<char> out(static_cast<size_t>(s.size));
      EXPECT_EQ(f->fitWithEllipsis(s.text, out.data(), s.size, s.width), s.code) << s.text << " " << s.width;
      EXPECT_STREQ(out.data(), s.result) << s.text << " " << s.width;
    }
  });
}

TEST_F(BitmapFont, CorruptFilesAreRefused) {
  addText("data/fonts/accent.fnt", "//\n2\n//\n1,10,2,2,1\n\xE9 1, 1, 7, 10, 0\nA 9, 1, 10, 10, 0\n");
  addTex("fonts/accent.tex", mkdisc::fontTexture(menuFont(), 64, 64));
  // These files break one rule each: a code above 255, a code below 0, an unknown version, and a
  // range of six glyphs with a line for only one.
  addText("data/fonts/high.fnt", "//\n1\n//\n1,10,2,2,1\n//\n250,300\n");
  addText("data/fonts/low.fnt", "//\n1\n//\n1,10,2,2,1\n//\n-1,5\n");
  addText("data/fonts/v3.fnt", "//\n3\n");
  addText("data/fonts/short.fnt", "//\n1\n//\n1,10,2,2,1\n//\n65,70\n1,1, 5,5, 0, 0,0, 0.1,0.1\n");
  run([&] {
    auto accent = loaded("fonts\\accent.fnt");
    EXPECT_EQ(accent->getGlyph(0xE9).width, 7);  // a code above 127 is its byte, not a negative index
    EXPECT_EQ(accent->getGlyph('A').width, 10);
    EXPECT_FLOAT_EQ(accent->getTextWidth("\xE9"), 7);

    // The same object is used after each failed load, so a refusal must leave it fit for loading
    // again.
    CBitFont f;
    EXPECT_EQ(fatalOf([&] { f.load("fonts\\high.fnt"); }), "fonts\\high.fnt is corrupt");
    EXPECT_EQ(fatalOf([&] { f.load("fonts\\low.fnt"); }), "fonts\\low.fnt is corrupt");
    EXPECT_EQ(fatalOf([&] { f.load("fonts\\v3.fnt"); }), "fonts\\v3.fnt is corrupt");
    EXPECT_EQ(fatalOf([&] { f.load("fonts\\none.fnt"); }), "Can't open fonts\\none.fnt");
    f.load("fonts\\short.fnt");  // stops where the lines end, keeping what it read
    EXPECT_EQ(f.getGlyph('A').width, 5);
    EXPECT_EQ(f.getGlyph('B').width, 0);
  });
}

TEST_F(BitmapFont, TheRegistryHoldsTwentyFonts) {
  run([&] {
    std::vector<std::unique_ptr<CBitFont>> fonts;
    for (int i = 0; i < CBitFont::kMaxFonts; ++i) fonts.push_back(loaded());
    fonts[0]->load("fonts\\menu.fnt");  // loading again does not register again
    EXPECT_EQ(registeredFontCount(), 20);
    CBitFont extra;
    EXPECT_EQ(fatalOf([&] { extra.load("fonts\\menu.fnt"); }), "Too many fonts");
    // Taken before the erase, which moves the vector's elements down.
    CBitFont* third = fonts[2].get();
    fonts.erase(fonts.begin() + 1);
    EXPECT_EQ(registeredFontCount(), 19);
    // Removing the second font closes the gap and keeps the order, so the third is now at index 1.
    EXPECT_EQ(registeredFont(1), third);
    fonts.clear();
    EXPECT_EQ(registeredFontCount(), 0);
  });
}

}  // namespace
