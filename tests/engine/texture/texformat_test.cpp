// Tests of the texture formats and names.
#include "engine/graphics/texformat.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/debug.h"

namespace {

// Checks the lookups by texture format, the rules for sizes and shapes, and the counted pool of
// texture names. The format and size tests run tables of cases through plain functions. The name
// tests share one pool that belongs to the engine, so their fixture sets it up anew before each
// test; the counts they expect hold only from an empty pool.
TEST(TextureFormats, NamesKindsAndGroups) {
  struct Case {
    uint32_t format;
    const char* name;
  };
  const Case cases[] = {{1, "paletted (24)"},     {16, "(unknown format)"},  {20, "Render texture"},
                        {29, "PSP 32-bit"},       {33, "PSP Paletted (32)"}, {35, "PSP paletted (4)"},
                        {36, "(unknown format)"}, {44, "PS3 DXT1"},          {45, "(unknown format)"}};
  // Numbers without a name give a fixed text, not a null pointer, so callers can print the result
  // as it is.
  for (const Case& c : cases) EXPECT_STREQ(getTextureFormatName(c.format), c.name) << c.format;
  for (uint32_t f : {21u, 24u, 25u, 27u, 38u}) EXPECT_EQ(getTextureKind(f), 2) << f;
  for (uint32_t f : {20u, 29u, 33u}) EXPECT_EQ(getTextureKind(f), 0) << f;
  EXPECT_TRUE(isFormatGroupA(0));
  EXPECT_TRUE(isFormatGroupA(17));
  EXPECT_FALSE(isFormatGroupA(2));
  EXPECT_TRUE(isFormatGroupB(14));
  EXPECT_FALSE(isFormatGroupB(13));
  EXPECT_TRUE(isGcPalettedFormat(19));
  EXPECT_FALSE(isGcPalettedFormat(17));
}

TEST(TextureFormats, DataSizesCountLevelsPalettesAndCubeFaces) {
  struct Case {
    uint32_t format;
    int32_t w, h, levels, bytes;
  };
  // levels counts the halvings after the first image, so 0 still means one image. For format 30
  // with 2 levels, two bytes for each of 16 x 16, 8 x 8 and 4 x 4 texels give 2 * 336 = 672.
  const Case cases[] = {
      {33, 64, 64, 1, 1024 + 4096 + 1024},  // the 8-bit example: palette, level 0, level 1
      {29, 16, 8, 0, 512},
      {30, 16, 16, 2, 2 * (256 + 64 + 16)},
      {35, 32, 32, 0, 64 + 512},
      {2, 8, 8, 0, 1024 + 128},
      {24, 4, 4, 0, 6 * 64},  // a cube map: six faces
      {20, 512, 512, 0, 0},
      {36, 8, 8, 0, 0},            // not a format the table sizes
      {29, 4, 4, 9, 64 + 16 + 4},  // levels past 1 x 1 add nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(textureDataSize(c.format, c.w, c.h, c.levels), c.bytes) << c.format << " " << c.w << "x" << c.h;
  // A negative side gives 0, not a negative size.
  EXPECT_EQ(textureDataSize(29, -4, 4, 0), 0);
}

TEST(TextureFormats, SizeRulesAndTheirMessages) {
  struct Case {
    int32_t w, h;
    int ok;
    const char* message;
  };
  // When a size breaks several rules, the table fixes which message wins. 0 x 16 is also out of
  // range but reports the power of 2, and 2048 x 8 reports the range although its width is not
  // twice its height either. Equal sides pass below a width of 128, as 16 x 16 shows.
  const Case cases[] = {
      {64, 32, 1, ""},
      {32, 64, 0, "must have width greater than height (if width is less than 128)"},
      {128, 32, 0, "width must be exactly twice the height (if height is less than 64)"},
      {128, 64, 1, ""},
      {48, 48, 0, "must be a power of 2"},
      {4, 4, 0, "must be from 8 ... 1024"},
      {2048, 8, 0, "must be from 8 ... 1024"},
      {16, 16, 1, ""},
      {0, 16, 0, "must be a power of 2"},
  };
  for (const Case& c : cases) {
    char message[128] = "";
    EXPECT_EQ(checkTextureSize(c.w, c.h, message, sizeof message), c.ok) << c.w << "x" << c.h;
    EXPECT_STREQ(message, c.message) << c.w << "x" << c.h;
    // A caller that wants only the verdict may pass no buffer.
    EXPECT_EQ(checkTextureSize(c.w, c.h, nullptr, 0), c.ok);
  }
  // This rule is looser than checkTextureSize: 4 x 4 is refused above but passes here, and so does
  // a height of 96, which is no power of 2.
  EXPECT_TRUE(isValidTextureShape(4, 4));
  EXPECT_TRUE(isValidTextureShape(16, 96));  // six times the width
  EXPECT_FALSE(isValidTextureShape(16, 3));
  EXPECT_FALSE(isValidTextureShape(1024, 16));
  EXPECT_FALSE(isValidTextureShape(64, 1024));
  EXPECT_TRUE(wantsMipmaps(29, 64, 64, 1));
  // Each of these three changes one argument of the accepted call above: the format, the width,
  // then the last flag.
  EXPECT_FALSE(wantsMipmaps(24, 64, 64, 1));
  EXPECT_FALSE(wantsMipmaps(29, 32, 64, 1));
  EXPECT_FALSE(wantsMipmaps(29, 64, 64, 0));
}

class TextureNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The EXPECT_THROW checks below rely on fatal errors arriving as FatalError.
    setFatalHandler(throwingFatalHandler);
    initTextureStructs();
  }
};

TEST_F(TextureNames, CountsReferencesAndReleasesAtZero) {
  TextureStruct* a = allocTextureStruct("Menu.tif");
  // Names are compared without case, so this returns the first record with its count raised to 2.
  TextureStruct* b = allocTextureStruct("menu.TIF");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount, 2);
  EXPECT_EQ(addTextureStructRef(a), a);
  EXPECT_EQ(a->refCount, 3);
  TextureStruct* other = allocTextureStruct("other.tif");
  EXPECT_NE(other, a);
  EXPECT_EQ(textureStructsInUse(), 2);
  freeTextureStruct(a);
  freeTextureStruct(a);
  EXPECT_EQ(a->refCount, 1);
  freeTextureStruct(a);
  // The count went 3, 2, 1, 0, and reaching 0 clears the name. The record stays readable in the
  // pool, which is why a can still be looked at; a further release or a new reference is fatal.
  EXPECT_EQ(a->name[0], '\0');
  EXPECT_EQ(textureStructsInUse(), 1);
  EXPECT_THROW(freeTextureStruct(a), FatalError);
  EXPECT_THROW(addTextureStructRef(a), FatalError);
  // Null is allowed in both calls: releasing it does nothing, and adding a reference gives null
  // back.
  freeTextureStruct(nullptr);
  EXPECT_EQ(addTextureStructRef(nullptr), nullptr);
  // The released record is the next one handed out.
  EXPECT_EQ(allocTextureStruct("again.tif"), a);
}

TEST_F(TextureNames, RefusesRecordsItDidNotHandOut) {
  TextureStruct* a = allocTextureStruct("a.tif");
  // This pointer lies inside a record but not at its start, while stranger below lies outside the
  // pool altogether. Both must be refused without touching any count.
  auto* misaligned = reinterpret_cast<TextureStruct*>(reinterpret_cast<char*>(a) + 2);
  EXPECT_THROW(freeTextureStruct(misaligned), FatalError);
  TextureStruct stranger{};
  EXPECT_THROW(addTextureStructRef(&stranger), FatalError);
  EXPECT_EQ(a->refCount, 1);
}

TEST_F(TextureNames, The129thNameIsFatal) {
  for (int i = 0; i < kTextureStructCount; ++i) allocTextureStruct(std::string("t").append(std::to_string(i)).c_str());
  // The pool is full here, so a name already present must be found before a free record is looked
  // for.
  EXPECT_EQ(allocTextureStruct("t5")->refCount, 2);  // a known name still counts up
  try {
    allocTextureStruct("one too many");
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "allocTextureStruct - out of slots allocating one too many");
  }
}

}  // namespace
