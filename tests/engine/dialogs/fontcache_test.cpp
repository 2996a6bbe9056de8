// The system font string cache and the text labels: texture sizes, the
// 64-slot cache and its release by frame, drawing passes, label layout.
#include "engine/psp/fontcache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/psp/textlabel.h"
#include "tests/engine/dialogs/dialogs_fixture.h"

namespace {

using dialogtest::PlatformTest;
using dialogtest::Sprite;

// Follows a text through the string cache: measured, rendered into a slot's 4-bit bitmap, drawn
// with an optional shadow pass, and given back by frame number. Labels are then tested as users of
// that cache, each with its own copy of a text and at most one slot. The cache is a global that
// session opens and closes, so a scale or colour set in a body stays for the steps after it, and
// bodies that change the scale set it back to 1. SetUp skips the tests when the system font's
// files are absent.
class FontCacheTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    if (!haveFonts()) GTEST_SKIP() << "the system font's files are not installed";
  }
};

// 4-bit pixel of a slot's bitmap.
int pixel(const StringSlot& s, int x, int y) {
  const auto* b = static_cast<const uint8_t*>(s.buffer);
  // Two pixels share a byte, the even x in the low half: x 5 is the high half of byte 2 in its
  // row.
  return (b[y * s.bytesPerLine + x / 2] >> ((x & 1) * 4)) & 0xF;
}

TEST_F(FontCacheTest, OpenSetsUpTheFontAndCloseTakesItAllDown) {
  session([&] {
    EXPECT_NE(gFontCache.fontLib, 0u);
    EXPECT_NE(gFontCache.font, 0u);
    EXPECT_GT(gFontCache.fontInfo.maxGlyphHeight, 0);
    EXPECT_FLOAT_EQ(gFontCache.getScale(), 1.0f);
    EXPECT_EQ(gFontCache.textColor, 0xFFFFFFFFu);
    EXPECT_GE(fontModuleId(0), 0);
    EXPECT_GE(fontModuleId(1), 0);
    EXPECT_EQ(labelTextHeap.size(), kLabelTextHeapSize);
    // Leaves a slot in use, so that close has a bitmap to free; the byte count must still drop to
    // 0.
    gFontCache.cacheString("left over");
    EXPECT_EQ(gFontCache.close(), 0);
    EXPECT_EQ(gFontCache.getCacheBytes(-1), 0);
    EXPECT_EQ(gFontCache.font, 0u);
    EXPECT_EQ(fontModuleId(0), -1);
    EXPECT_EQ(hh::font::openLibraryCount(), 0);
    gFontCache.open();  // the session's end closes it again
  });
  EXPECT_TRUE(dialogtest::logged("Using font index 0\n"));
}

TEST_F(FontCacheTest, AMissingFontIsFatal) {
  // Opening the font fails before the body is reached, so the body is empty and the error comes
  // out through session.
  hh::font::setFontFiles({"/nonexistent/font.ttf"});
  try {
    session([] {});
    FAIL() << "open went through";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Couldn't find optimum font (0x80460005)");
  }
}

TEST_F(FontCacheTest, TexturesAreSizedFromTheMeasuredText) {
  session([&] {
    const float h = gFontCache.fontInfo.maxGlyphHeight;
    // The sizes below assume that one line fits 32 rows; a font with taller glyphs stops the test
    // here.
    ASSERT_LT(h, 32);
    struct Case {
      const char* text;
      float low, high;  // the text's width at scale 1 lies between
      int w, h;
    };
    // Declared outside the table because the table keeps a pointer into it.
    const std::string wide(80, 'W');  // far wider than 512
    // Both sides go up to the next power of two, from 32: a width between 33 and 63 gives 64, and
    // three lines of about 19 give 57 rows, so 64. Text over 512 is held at 512 and gets 64 rows
    // more.
    const Case cases[] = {
        {"ii", 0, 31.5f, 32, 32},
        {"WWW", 33, 63, 64, 32},
        {"WWW\nW\nW", 33, 63, 64, 64},  // three lines of ~19 pixels
        {wide.c_str(), 513, 10000, 512, 32 + 64},
    };
    for (const Case& c : cases) {
      const float w = gFontCache.measureWidth(c.text, true);
      // Checks the width first, so that an unexpected font shows up as a wrong range and not as a
      // wrong texture size.
      ASSERT_GT(w, c.low) << c.text;
      ASSERT_LT(w, c.high) << c.text;
      const int slot = gFontCache.cacheString(c.text);
      EXPECT_EQ(gFontCache.slots[slot].bufWidth, c.w) << c.text;
      EXPECT_EQ(gFontCache.slots[slot].bufHeight, c.h) << c.text;
      EXPECT_EQ(gFontCache.slots[slot].bytesPerLine, c.w / 2);
      // At half a byte per pixel a 64 by 32 texture takes 1024 bytes.
      EXPECT_EQ(gFontCache.getCacheBytes(slot), c.w * c.h / 2);
    }
    EXPECT_FLOAT_EQ(gFontCache.measureWidthClamped(wide.c_str(), true), 512.0f);
    // Two line feeds make three lines, and the height is lines times glyph height times scale.
    EXPECT_FLOAT_EQ(gFontCache.measureHeight("a\nb\nc"), 3 * h);
    gFontCache.setScale(0.5f);
    EXPECT_FLOAT_EQ(gFontCache.measureHeight("a\nb\nc"), 1.5f * h);
    EXPECT_FLOAT_EQ(gFontCache.getLineHeight(), 0.5f * h);
    gFontCache.setScale(1.0f);
  });
}

TEST_F(FontCacheTest, WidthsFollowTheAdvancesAndTheLastGlyphRule) {
  session([&] {
    SceFontCharInfo a{}, b{};
    ASSERT_EQ(sceFontGetCharInfo(gFontCache.font, 'A', &a), 0);
    ASSERT_EQ(sceFontGetCharInfo(gFontCache.font, 'b', &b), 0);
    // Advances are in 64ths of a pixel, so 640 stands for 10 pixels. Each glyph adds one pixel of
    // spacing, the last one too.
    EXPECT_FLOAT_EQ(gFontCache.measureWidth("Ab", true), a.advanceX64 / 64.0f + 1 + b.advanceX64 / 64.0f + 1);
    // With false the last glyph counts by its own width instead of its advance.
    EXPECT_FLOAT_EQ(gFontCache.measureWidth("Ab", false), a.advanceX64 / 64.0f + 1 + b.width64 / 64.0f + 1);
    // The widest line counts; each line starts afresh, with its line feed
    // measured at its start (no glyph: one pixel of spacing).
    EXPECT_FLOAT_EQ(gFontCache.measureWidth("b\nAAA", true), gFontCache.measureWidth("AAA", true) + 1);
    // The second line, even with the pixel for its line feed, is narrower than the first, so it
    // does not show in the result.
    EXPECT_FLOAT_EQ(gFontCache.measureWidth("AAA\nb", true), gFontCache.measureWidth("AAA", true));
    gFontCache.setScale(2.0f);
    // The scale multiplies the advance but not the one pixel of spacing.
    EXPECT_FLOAT_EQ(gFontCache.measureWidth("A", true), 2 * a.advanceX64 / 64.0f + 1);
    gFontCache.setScale(1.0f);
  });
}

TEST_F(FontCacheTest, ABackslashIsDrawnAsTheFullWidthReverseSolidus) {
  session([&] {
    const int plain = gFontCache.cacheString("a\\b");
    // The literal is split because b is a hex digit: in one piece, \xBCb would be read as a single
    // escape too large for a char.
    const int full = gFontCache.cacheString(
        "a\xEF\xBC\xBC"
        "b");
    const StringSlot& p = gFontCache.slots[plain];
    const StringSlot& f = gFontCache.slots[full];
    // The sizes must agree before memcmp, which reads as many bytes from the second bitmap as the
    // first one has.
    ASSERT_EQ(p.bufWidth, f.bufWidth);
    ASSERT_EQ(p.bufHeight, f.bufHeight);
    EXPECT_EQ(std::memcmp(p.buffer, f.buffer, gFontCache.getCacheBytes(plain)), 0);
    EXPECT_FLOAT_EQ(gFontCache.measureWidth("a\\b", true), gFontCache.measureWidth("a\xEF\xBC\xBC"
                                                                                   "b",
                                                                                   true));
  });
}

TEST_F(FontCacheTest, LineFeedsStartNewLinesInTheBitmap) {
  session([&] {
    const int slot = gFontCache.cacheString("I\nI");
    const StringSlot& s = gFontCache.slots[slot];
    const int line = gFontCache.fontInfo.maxGlyphHeight;
    int top = 0, bottom = 0;
    // Counts the inked pixels above and below the first line's height. The same letter stands on
    // both lines, so the counts must match; a wrong line step would cut or shift one of them.
    for (int y = 0; y < s.bufHeight; ++y)
      for (int x = 0; x < s.bufWidth; ++x)
        if (pixel(s, x, y)) (y < line ? top : bottom) += 1;
    EXPECT_GT(top, 0);
    EXPECT_EQ(top, bottom) << "the same glyph, one line lower";
    // The last two rows must stay blank.
    for (int y = s.bufHeight - 2; y < s.bufHeight; ++y)
      for (int x = 0; x < s.bufWidth; ++x) EXPECT_EQ(pixel(s, x, y), 0) << "clipped short of the edge";
  });
}

TEST_F(FontCacheTest, SixtyFourTextsFitAndTheNextIsFatal) {
  // The try stands around the session because the fatal error leaves through it.
  try {
    session([&] {
      // The texts all differ, and an empty cache hands out its slots from 0 upwards, so text i
      // lands in slot i.
      for (int i = 0; i < kStringSlots; ++i) EXPECT_EQ(gFontCache.cacheString(std::to_string(i).c_str()), i);
      gFontCache.cacheString("one too many");
    });
    FAIL() << "the 65th text found room";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Ran out of string cache space in the font while caching one too many!");
  }
}

TEST_F(FontCacheTest, AReleasedSlotIsFreedOnlyFromTheNextFrameOn) {
  session([&] {
    const int kept = gFontCache.cacheString("kept");
    const int gone = gFontCache.cacheString("gone");
    // Kept to tell whether the slot's bitmap was freed, since the slot itself is cleared then.
    void* goneBitmap = gFontCache.slots[gone].buffer;
    gFontCache.releaseString(gone);
    // Releasing only notes the first frame in which the bitmap may go; a draw recorded in this
    // frame may still need it.
    EXPECT_EQ(gFontCache.releaseFrame[gone], screen.frame + 1);
    // Same frame: the released slot is still in use, so a new text goes elsewhere ...
    const int fresh = gFontCache.cacheString("fresh");
    EXPECT_NE(fresh, gone);
    // ... and a draw in this frame does not free it.
    gFontCache.drawString(kept, 0, 0);
    EXPECT_EQ(gFontCache.slots[gone].buffer, goneBitmap);
    screen.toggle();
    // Nothing is freed by the frame change itself. The next draw finds the release frame reached
    // and frees the slot, even though it draws another one.
    gFontCache.drawString(kept, 0, 0);
    EXPECT_EQ(gFontCache.slots[gone].buffer, nullptr);
    // This value marks a slot that nobody has released.
    EXPECT_EQ(gFontCache.releaseFrame[gone], 0xFFFFFFFFu);
    // The search takes the lowest free slot: "kept" has 0 and "fresh" has 2, so the freed 1 is
    // used again.
    EXPECT_EQ(gFontCache.cacheString("again"), gone);
  });
}

TEST_F(FontCacheTest, DrawingBindsTheBitmapWithShadowAndTextColours) {
  session([&] {
    const int slot = gFontCache.cacheString("Hello");
    const StringSlot& s = gFontCache.slots[slot];
    gFontCache.setScale(0.5f);
    gFontCache.shadowColor = 0xFF808080;
    gFontCache.textColor = 0xFF00FF00;
    // Neither 0 nor 1, so keeping the caller's value can be told from switching the blend on or
    // off.
    screen.blend = 7;
    gFontCache.drawString(slot, 100.7f, 50.2f);
    const auto drawn = screen.stringSprites();
    // The shadow is drawn first so that the text lies over it.
    ASSERT_EQ(drawn.size(), 2u);
    const Sprite& shadow = drawn[0];
    EXPECT_EQ(shadow.bitmap, s.buffer);
    EXPECT_EQ(shadow.colour, 0xFF808080u);
    EXPECT_EQ(shadow.alphaBlend, 7) << "the shadow pass keeps the caller's alpha blend";
    EXPECT_EQ(shadow.x, 101);  // 100.7 + 2 * 0.5, truncated
    // The offset is 2 pixels times the scale, here 1: 50.2 + 1 is 51.2, truncated to 51.
    EXPECT_EQ(shadow.y, 51);
    EXPECT_EQ(shadow.w, s.bufWidth / 2);
    EXPECT_EQ(shadow.h, s.bufHeight / 2);
    // The source rectangle stays the whole bitmap; only the size on the screen follows the scale.
    EXPECT_EQ(shadow.sw, s.bufWidth);
    const Sprite& text = drawn[1];
    EXPECT_EQ(text.colour, 0xFF00FF00u);
    EXPECT_EQ(text.alphaBlend, 1);
    EXPECT_EQ(text.x, 100);
    EXPECT_EQ(text.y, 50);
    EXPECT_EQ(screen.blend, 7) << "restored";

    // A shadow colour of 0 turns the pass off, so this draw adds one sprite to the two before.
    gFontCache.shadowColor = 0;
    gFontCache.drawString(slot, 0, 0);
    EXPECT_EQ(screen.stringSprites().size(), 3u) << "no shadow pass";
    gFontCache.setScale(1.0f);
  });
}

TEST_F(FontCacheTest, DrawingAnUncachedSlotIsFatal) {
  // The session has just opened the cache and nothing was cached, so slot 3 has no bitmap.
  EXPECT_THROW(session([] { gFontCache.drawString(3, 0, 0); }), FatalError);
}

TEST_F(FontCacheTest, LabelsKeepTheirTextWidthAndSlot) {
  session([&] {
    // Counted before any label exists, so that each check concerns this test's labels alone.
    const int before = labelTextHeap.usedBlocks();
    {
      CTextLabel label("Options");
      EXPECT_STREQ(label.text, "Options");
      // Measured with false, so the last glyph counts by its width and not its advance.
      EXPECT_FLOAT_EQ(label.width, gFontCache.measureWidth("Options", false));
      // The constructor only measures; a slot is taken later, by cache or by drawing.
      EXPECT_EQ(label.slot, -1);
      EXPECT_EQ(labelTextHeap.usedBlocks(), before + 1);

      // The width is taken at scale 1 whatever the caller's scale.
      gFontCache.setScale(0.5f);
      // setText has to set scale 1 to measure and then put the caller's 0.5 back.
      label.setText("Controls");
      EXPECT_FLOAT_EQ(gFontCache.getScale(), 0.5f);
      gFontCache.setScale(1.0f);
      EXPECT_FLOAT_EQ(label.width, gFontCache.measureWidth("Controls", false));

      label.cache();
      const int slot = label.slot;
      ASSERT_GE(slot, 0);
      void* bitmap = gFontCache.slots[slot].buffer;
      // The same text again: nothing is rendered, the slot stays.
      const std::string same = "Controls";
      // The text comes from another address, so it must be recognised by its characters and not by
      // its pointer.
      label.setText(same.c_str());
      EXPECT_EQ(label.slot, slot);
      EXPECT_EQ(gFontCache.slots[slot].buffer, bitmap);
      EXPECT_EQ(gFontCache.releaseFrame[slot], 0xFFFFFFFFu);

      // Another text keeps it cached: the old slot is released, the new text cached.
      label.setText("Sound");
      EXPECT_GE(label.slot, 0);
      EXPECT_NE(label.slot, slot);
      EXPECT_EQ(gFontCache.releaseFrame[slot], screen.frame + 1);

      // A new text taken from the old one.
      label.setText(label.text + 2);
      EXPECT_STREQ(label.text, "und");

      // An empty text is kept as none at all: no block, no slot and no width.
      label.setText("");
      EXPECT_EQ(label.text, nullptr);
      EXPECT_EQ(label.slot, -1);
      EXPECT_FLOAT_EQ(label.width, 0.0f);
      // Gives the destructor a block to free; after the empty text there would be none.
      label.setText("Last");
    }
    EXPECT_EQ(labelTextHeap.usedBlocks(), before) << "the destructor frees the text";
    // Over 127 characters the label logs a line but keeps the text whole.
    const std::string longText(130, 'x');
    CTextLabel longLabel(longText.c_str());
    EXPECT_STREQ(longLabel.text, longText.c_str());
  });
  EXPECT_TRUE(dialogtest::logged("is longer than 127.\n"));
}

TEST_F(FontCacheTest, LabelsWiderThanTheScreenAreDrawnAtHalfScale) {
  session([&] {
    struct Case {
      std::string text;
      float scale;
      bool halved;
    };
    const Case cases[] = {
        {"Narrow", 1.0f, false},
        {std::string(40, 'W'), 1.0f, true},   // ~600 pixels
        {std::string(40, 'W'), 0.5f, false},  // ~300 at half scale
    };
    for (const Case& c : cases) {
      // Made while the scale is still 1; the case's scale then applies to the drawing only.
      CTextLabel label(c.text.c_str());
      gFontCache.setScale(c.scale);
      // Without a shadow each label draws exactly one sprite.
      gFontCache.shadowColor = 0;
      screen.sprites.clear();
      label.drawCentered(240.0f, 100.0f);
      const float drawnScale = c.halved ? c.scale * 0.5f : c.scale;
      const auto drawn = screen.stringSprites();
      ASSERT_EQ(drawn.size(), 1u);
      // Drawing caches a label that has no slot yet, so the slot is read after the draw.
      const StringSlot& s = gFontCache.slots[label.slot];
      EXPECT_EQ(drawn[0].w, static_cast<int>(s.bufWidth * drawnScale)) << c.text;
      // Centred on the drawn width: a quarter of the scaled width when halved.
      const float share = c.halved ? 0.25f : 0.5f;
      // A label 600 wide at scale 1 is drawn 300 wide and starts half of that, 150, left of 240,
      // at x 90; 150 is a quarter of 600.
      EXPECT_EQ(drawn[0].x, static_cast<int>(240.0f - label.width * c.scale * share)) << c.text;
      EXPECT_FLOAT_EQ(gFontCache.getScale(), c.scale) << "restored";
      gFontCache.setScale(1.0f);
    }
    // A label without text has nothing to cache, and both draw calls must return without a sprite.
    CTextLabel empty;
    screen.sprites.clear();
    empty.draw(0, 0);
    empty.drawCentered(0, 0);
    EXPECT_TRUE(screen.sprites.empty());
  });
}

}  // namespace
