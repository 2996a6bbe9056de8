// The interpreter's handling of lists: faults, bounds, addresses, palettes,
// clear mode and the rasterizer's coverage rules.
#include <gmock/gmock.h>

#include <functional>
#include <random>

#include "ge_fixture.h"

namespace getest {
namespace {

using ::testing::HasSubstr;

constexpr uint32_t kOutside = 0x0E000000;  // beyond the arena of these tests

// Appends a sprite given by two opposite corners in pixels. The first corner is covered and the
// second is not, so (4, 4) to (6, 6) fills four pixels. Nothing reaches the frame buffer until the
// list runs, and the casts would wrap a negative coordinate.
void whiteSprite(List& l, int x0, int y0, int x1, int y1) {
  std::vector<ClearVertex> v = {{0xFFFFFFFF, static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), 0, 0},
                                {0xFFFFFFFF, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), 0, 0}};
  l.draw(prim::kSprites, kClearType, v);
}

// One faulty list for BrokenList. The build function appends its commands to a list whose target
// is already set up, log is a piece of the message the fault must leave, and end is how the run
// must finish. Name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct Broken {
  const char* name;
  std::function<void(List&)> build;
  const char* log;
  ListEnd end;
};

// The faults fall into two groups. A bad draw, palette load or call is logged and passed over, so
// the list still reaches kEnd. A bad place to fetch commands from, or a list that never finishes,
// stops the run with kAddress or kTooLong.
std::vector<Broken> brokenLists() {
  return {
      {"VerticesOutside",
       [](List& l) {
         // Setting the address is no fault by itself; the primitive that reads through it is. Its
         // word holds the primitive type from bit 16 up and the vertex count below.
         l.add(cmd::kVertexType, kClearType);
         l.addAddress(cmd::kVertexAddress, kOutside);
         l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);
       },
       "vertices or indices outside memory", ListEnd::kEnd},
      {"IndicesOutside",
       [](List& l) {
         // The vertices are valid here, so the index address alone can cause the fault.
         std::vector<ClearVertex> v = {{0xFFFFFFFF, 0, 0, 0, 0}, {0xFFFFFFFF, 8, 8, 0, 0}};
         l.addAddress(cmd::kVertexAddress, l.data(v.data(), v.size() * sizeof v[0]));
         l.add(cmd::kVertexType, kClearType | vtype::kIndex16);
         l.addAddress(cmd::kIndexAddress, kOutside);
         l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);
       },
       "vertices or indices outside memory", ListEnd::kEnd},
      {"IndexBeyondVertices",
       [](List& l) {
         std::vector<ClearVertex> v = {{0xFFFFFFFF, 0, 0, 0, 0}, {0xFFFFFFFF, 8, 8, 0, 0}};
         // Index 0 is in bounds and 65535 is not: at 12 bytes a vertex it lies 786420 bytes past a
         // start that is only 24 bytes from the arena's end. The bounds therefore have to follow
         // the index values, not the count of 2.
         uint16_t idx[2] = {0, 65535};
         // The vertices sit at the arena's end, so index 65535 lies outside.
         void* at = static_cast<uint8_t*>(hh::mem::base()) + hh::mem::arenaSize() - 24;
         std::memcpy(at, v.data(), 24);
         // The same number serves as the offset from the arena's host base above and as the
         // address the list uses, since list addresses count from the arena's start.
         l.addAddress(cmd::kVertexAddress, hh::mem::arenaSize() - 24);
         l.add(cmd::kVertexType, kClearType | vtype::kIndex16);
         l.addAddress(cmd::kIndexAddress, l.data(idx, sizeof idx));
         l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);
       },
       "vertices or indices outside memory", ListEnd::kEnd},
      {"TextureOutside",
       [](List& l) {
         l.add(cmd::kTextureEnable, 1);
         // Width and height are given as powers of two, so 6 and 6 make 64 by 64 texels, with 64
         // texels to a row.
         l.texture(psm::k8888, kOutside, 6, 6, 64);
         whiteSprite(l, 0, 0, 8, 8);
       },
       "texture outside memory", ListEnd::kEnd},
      {"TextureTooLarge",
       [](List& l) {
         l.add(cmd::kTextureEnable, 1);
         // The start is valid and only the extent is not. 32768 by 32768 texels of 4 bytes are
         // 2^32 bytes, which is also the size that would come out as 0 in 32-bit arithmetic.
         l.texture(psm::k8888, hh::mem::kHeapBase, 15, 15, 32768);
         whiteSprite(l, 0, 0, 8, 8);
       },
       "texture outside memory", ListEnd::kEnd},
      {"PaletteOutside", [](List& l) { l.palette(kOutside, psm::k8888, 32); }, "palette load outside memory",
       ListEnd::kEnd},
      {"FrameBufferOutside",
       [](List& l) {
         // The register takes an offset into video memory, not a full address. Like the vertex
         // address, it is found bad only when something is drawn.
         l.add(cmd::kFrameBuffer, 0x7F0000);
         whiteSprite(l, 0, 0, 8, 8);
       },
       "frame buffer outside video memory", ListEnd::kEnd},
      {"DepthWithoutBuffer",
       [](List& l) {
         // A width of 0 stands for having no depth buffer. The enabled test is what makes the
         // sprite need one.
         l.add(cmd::kDepthBufferWidth, 0);
         l.add(cmd::kDepthTestEnable, 1);
         whiteSprite(l, 0, 0, 8, 8);
       },
       "depth used without a depth buffer", ListEnd::kEnd},
      {"VertexTypeWithoutPosition",
       [](List& l) {
         // Colour alone gives the primitive nowhere to draw, so it is turned down for its vertex
         // type.
         l.add(cmd::kVertexType, vtype::kThrough | vtype::kColor8888);
         l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);
       },
       "vertex type not drawn", ListEnd::kEnd},
      {"Lines",
       [](List& l) {
         // The vertices are sound, so only the primitive type can be the reason for the message.
         std::vector<ClearVertex> v = {{0xFFFFFFFF, 0, 0, 0, 0}, {0xFFFFFFFF, 8, 8, 0, 0}};
         l.draw(prim::kLines, kClearType, v);
       },
       "points and lines are not drawn", ListEnd::kEnd},
      {"JumpOutside", [](List& l) { l.addAddress(cmd::kJump, kOutside); }, "list runs outside memory",
       ListEnd::kAddress},
      {"JumpLoop", [](List& l) { l.addAddress(cmd::kJump, l.here() + 4); }, "list stopped after", ListEnd::kTooLong},
      {"CallsItself",
       [](List& l) {
         // Each level calls the start again; past the depth limit the call is
         // skipped and the list goes on to its end.
         l.addAddress(cmd::kCall, l.address());
       },
       "calls nested deeper than 8", ListEnd::kEnd},
      {"RunsOffTheArena",
       [](List& l) {
         // Two spacers fill the last 8 bytes of the arena and no end command follows. The jump
         // itself lands on a valid word; the fault comes at the fetch after the second spacer, so
         // checking jump targets alone would not find it.
         uint32_t tail = hh::mem::arenaSize() - 8;
         uint32_t words[2] = {word(cmd::kSkip, 0), word(cmd::kSkip, 0)};
         std::memcpy(static_cast<uint8_t*>(hh::mem::base()) + tail, words, 8);
         l.addAddress(cmd::kJump, tail);
       },
       "list runs outside memory", ListEnd::kAddress},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Broken.
// Without it a parameter would be printed as the raw bytes of the struct.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

class BrokenList : public GeTest, public ::testing::WithParamInterface<Broken> {};

// Runs one faulty list after a sound screen setup, so the fault under test is the only one, then
// checks the way it ended, the message and the command limit. A second, sound list shows that the
// fault did not spoil later drawing.
TEST_P(BrokenList, EndsLoggedAndLeavesTheGeWorking) {
  List l;
  screen(l);
  GetParam().build(l);
  ::testing::internal::CaptureStderr();
  RunResult r = l.run();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.end, GetParam().end);
  // Matters most for JumpLoop, which has no other way to end than this limit.
  EXPECT_LE(r.commands, kMaxCommandsPerList);
  EXPECT_THAT(log, HasSubstr(GetParam().log));

  // A sound list afterwards draws as usual.
  hh::ge::reset();
  // The reset before this list drops the registers the fault left behind. After
  // DepthWithoutBuffer, for instance, the test would otherwise still be on with a width of 0.
  List ok;
  screen(ok);
  whiteSprite(ok, 4, 4, 6, 6);
  EXPECT_EQ(ok.run().end, ListEnd::kEnd);
  EXPECT_EQ(pixel(5, 5), 0xFFFF);
}

// Builds the suite from the table and names each test after its entry, as in
// Faults/BrokenList.EndsLoggedAndLeavesTheGeWorking/JumpLoop.
INSTANTIATE_TEST_SUITE_P(Faults, BrokenList, ::testing::ValuesIn(brokenLists()),
                         [](const ::testing::TestParamInfo<Broken>& i) { return std::string(i.param.name); });

// Three rounds of two unknown commands and a spacer must leave exactly two lines. The log is
// compared whole rather than searched, so a repeated line or a word about the spacer fails the
// test.
TEST_F(GeTest, UnknownCommandsAreLoggedOnceAndSpacersNotAtAll) {
  List l;
  for (int i = 0; i < 3; ++i) {
    l.raw(word(0x00, 0));
    l.raw(word(0x4F, 7));
    l.raw(word(cmd::kSkip, 0));
  }
  ::testing::internal::CaptureStderr();
  l.run();
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "ge: unknown command 0x00\nge: unknown command 0x4f\n");
}

// The called list draws white and the caller then draws red beside it. The red sprite proves that
// the run went on behind the call. The scene sets no target of its own and draws with the
// registers its caller set up.
TEST_F(GeTest, CallRunsTheCalledListToItsReturn) {
  List scene;
  whiteSprite(scene, 0, 0, 4, 4);
  scene.add(cmd::kReturn);
  // Not reached through the call, because kReturn goes back to the caller first.
  scene.add(cmd::kEnd);
  List direct;
  screen(direct);
  direct.addAddress(cmd::kCall, scene.address());
  std::vector<ClearVertex> v = {{0xFF0000FF, 10, 0, 0, 0}, {0xFF0000FF, 14, 4, 0, 0}};
  direct.draw(prim::kSprites, kClearType, v);
  EXPECT_EQ(direct.run().end, ListEnd::kEnd);
  EXPECT_EQ(pixel(1, 1), 0xFFFF);
  EXPECT_EQ(pixel(11, 1), 0x001F);
}

// Sets bit 30 on the texture, vertex and list addresses in turn; each must still reach the same
// arena bytes. The green texel 0xFF00FF00 becomes 0x07E0 in the 16-bit target, which has red in
// its low five bits.
TEST_F(GeTest, UncachedAddressBitIsIgnored) {
  uint32_t texel = 0xFF00FF00;
  uint32_t tex = arenaCopy(&texel, 4);
  List l;
  screen(l);
  l.add(cmd::kTextureEnable, 1);
  l.texture(psm::k8888, tex | 0x40000000, 0, 0, 1);
  std::vector<SpriteVertex> v = {{0, 0, 2, 2, 0}, {1, 1, 6, 6, 0}};
  uint32_t at = l.data(v.data(), v.size() * sizeof v[0]);
  l.add(cmd::kVertexType, kSpriteType);
  l.addAddress(cmd::kVertexAddress, at | 0x40000000);
  l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);
  // Ended by hand, since the list is started through hh::ge::run with the altered address instead
  // of through List::run.
  l.end();
  EXPECT_EQ(hh::ge::run(l.address() | 0x40000000).end, ListEnd::kEnd);
  EXPECT_EQ(pixel(3, 3), 0x07E0);
}

// Loads a red palette in one list, turns entry 0 green in memory, then draws in a second list. Red
// must appear, so the load keeps its own copy, and that copy lasts from one run to the next.
TEST_F(GeTest, PaletteLoadTakesTheEntriesAsTheyWereThen) {
  std::vector<uint32_t> pal(16, 0xFF0000FF);  // red
  uint32_t palAddr = arenaCopy(pal.data(), 64);
  uint8_t index = 0;
  uint32_t tex = arenaCopy(&index, 1);
  List load;
  // The count is in blocks of 32 bytes: 2 blocks are 64 bytes, or 16 entries of 4 bytes.
  load.palette(palAddr, psm::k8888, 2);
  load.run();
  *static_cast<uint32_t*>(hh::mem::ptr(palAddr, 4)) = 0xFF00FF00;  // changed after the load
  List l;
  screen(l);
  l.add(cmd::kTextureEnable, 1);
  l.texture(psm::kIndex8, tex, 0, 0, 1);
  std::vector<SpriteVertex> v = {{0, 0, 0, 0, 0}, {1, 1, 4, 4, 0}};
  l.draw(prim::kSprites, kSpriteType, v);
  l.run();
  EXPECT_EQ(pixel(1, 1), 0x001F);
}

// A load copies what the memory holds then, whether or not the palette held
// those bytes already; a shorter load replaces only its blocks.
TEST_F(GeTest, PaletteLoadedAgainShowsTheBytesOfEachLoad) {
  std::vector<uint32_t> pal(256, 0xFF0000FF);  // red
  uint32_t palAddr = arenaCopy(pal.data(), 1024);
  auto* entries = static_cast<uint32_t*>(hh::mem::ptr(palAddr, 1024));
  // Entry 200 lies in block 25 at 8 entries a block, so a load of all 32 blocks replaces it and a
  // load of 2, entries 0 to 15, does not.
  uint8_t texels[2] = {0, 200};
  uint32_t tex = arenaCopy(texels, 2);
  List l;
  screen(l);
  l.add(cmd::kTextureEnable, 1);
  l.texture(psm::kIndex8, tex, 1, 0, 2);
  // Set once for the whole test. The draw helper writes only the vertex address and the primitive,
  // and the lists in the loop rely on the texture and target registers set here.
  l.add(cmd::kVertexType, kSpriteType);
  auto draw = [&](int16_t y) {
    std::vector<SpriteVertex> v = {{0, 0, 0, y, 0}, {2, 1, 2, static_cast<int16_t>(y + 1), 0}};
    l.addAddress(cmd::kVertexAddress, l.data(v.data(), v.size() * sizeof v[0]));
    l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);
  };
  l.palette(palAddr, psm::k8888, 32);
  draw(0);
  l.end();
  EXPECT_EQ(hh::ge::run(l.address()).end, ListEnd::kEnd);
  struct Step {
    const char* what;
    uint32_t entry0, entry200;  // memory before the load
    int blocks;
    uint16_t want0, want200;
  };
  // The order counts, since each step starts from the palette the one before it left. In the last
  // step memory holds white at entry 200, but only entries 0 to 15 are loaded, so the green of the
  // fourth step must still show.
  const Step steps[] = {
      {"other bytes", 0xFF00FF00, 0xFF00FF00, 32, 0x07E0, 0x07E0},
      {"the first bytes again", 0xFF0000FF, 0xFF0000FF, 32, 0x001F, 0x001F},
      {"the same bytes", 0xFF0000FF, 0xFF0000FF, 32, 0x001F, 0x001F},
      {"others past the first block", 0xFF0000FF, 0xFF00FF00, 32, 0x001F, 0x07E0},
      {"two blocks of others", 0xFFFF0000, 0xFFFFFFFF, 2, 0xF800, 0x07E0},
  };
  for (const Step& step : steps) {
    List next;
    entries[0] = step.entry0;
    entries[200] = step.entry200;
    next.palette(palAddr, psm::k8888, step.blocks);
    // Each step draws over the same two pixels, x = 0 from entry 0 and x = 1 from entry 200, so a
    // step that drew nothing would leave the colours of the step before.
    std::vector<SpriteVertex> v = {{0, 0, 0, 4, 0}, {2, 1, 2, 5, 0}};
    next.draw(prim::kSprites, kSpriteType, v);
    next.run();
    // Changed after the load: not seen.
    entries[0] = entries[200] = 0xFFFFFFFF;
    // Memory is white by now and white is in neither list of wanted colours, so a palette read
    // late would give 0xFFFF and fail.
    EXPECT_EQ(pixel(0, 4), step.want0) << step.what;
    EXPECT_EQ(pixel(1, 4), step.want200) << step.what;
  }
}

// Between sprites, a few register writes. In one list only the parts of the
// states whose registers changed are decoded again; a list cut after every
// sprite decodes them whole at its start. Both draw the same bytes.
struct Between {
  const char* name;
  // Runs after the first of three sprites, so the change shows in the second and third. It is
  // called once for the whole list and once for the cut one and must append the same commands both
  // times.
  std::function<void(List&)> change;
};

// The arguments are arena addresses. The lambdas capture them by value, because they run after
// this function has returned.
std::vector<Between> changesBetweenSprites(uint32_t texels, uint32_t otherTexels, uint32_t otherPalette) {
  return {
      {"NothingButTheSameValues",
       [=](List& l) {
         // The same texture as the surrounding list already set, so these registers are written
         // without changing.
         l.texture(psm::kIndex8, texels, 4, 4, 16);
         l.add(cmd::kTextureFilter, tfx::kLinear | tfx::kLinear << 8);
         l.add(cmd::kPaletteFormat, psm::k8888 | 0xFF << 8);
       }},
      {"FourBitTexels", [](List& l) { l.add(cmd::kTextureFormat, psm::kIndex4); }},
      {"SixteenBitIndicesAlone",
       [=](List& l) {
         // Drawn with a new palette and one level first: the tables and
         // levels the format alone leads to are not yet there.
         l.palette(otherPalette, psm::k8888, 32);
         // The levels are made smaller because 16-bit indices take two bytes a texel: 8 by 8 needs
         // 128 and 4 by 4 needs 32 of the 256 bytes each block of texels has.
         l.level(0, texels, 3, 3, 8);
         l.level(1, otherTexels, 2, 2, 4);
         l.add(cmd::kTextureFilter, tfx::kLinearMipLinear | tfx::kLinear << 8);
         l.add(cmd::kTextureLevelMode, tfx::kLevelConst | 8 << 16);
         // Drawn at x = 200, clear of the three compared sprites, which end at x = 117.
         std::vector<SpriteVertex> v = {{0, 0, 200, 0, 0}, {16, 16, 216, 16, 0}};
         l.draw(prim::kSprites, kSpriteType, v);
         // Comes after the draw, so the format is the only register that differs when the next
         // sprite is drawn.
         l.add(cmd::kTextureFormat, psm::kIndex16);
       }},
      {"LevelCountAlone",
       [=](List& l) {
         // Level 1 is described and a sprite drawn while the texture still has one level. The
         // kTextureMode write at the end then changes the level count and nothing else.
         l.level(1, otherTexels, 3, 3, 8);
         l.add(cmd::kTextureFilter, tfx::kLinearMipLinear | tfx::kLinear << 8);
         l.add(cmd::kTextureLevelMode, tfx::kLevelConst | 8 << 16);
         std::vector<SpriteVertex> v = {{0, 0, 200, 0, 0}, {16, 16, 216, 16, 0}};
         l.draw(prim::kSprites, kSpriteType, v);
         l.add(cmd::kTextureMode, 1 << 16);
       }},
      {"PaletteFormatShiftMaskStart",
       [](List& l) { l.add(cmd::kPaletteFormat, psm::k5650 | 2 << 2 | 0x3F << 8 | 1 << 16); }},
      {"PaletteStart", [](List& l) { l.add(cmd::kPaletteFormat, psm::k8888 | 0xFF << 8 | 3 << 16); }},
      {"PaletteFromElsewhere", [=](List& l) { l.palette(otherPalette, psm::k8888, 32); }},
      {"Filter", [](List& l) { l.add(cmd::kTextureFilter, tfx::kNearest); }},
      {"Wrap", [](List& l) { l.add(cmd::kTextureWrap, 1 | 1 << 8); }},
      {"FunctionAndColour",
       [](List& l) {
         l.add(cmd::kTextureFunction, tfx::kBlend);
         l.add(cmd::kTextureEnvColor, 0x3080F0);
       }},
      {"OtherTexels", [=](List& l) { l.level(0, otherTexels, 4, 4, 16); }},
      {"LevelSizeAndBufferWidth", [=](List& l) { l.level(0, texels, 3, 2, 12); }},
      {"TwoLevels",
       [=](List& l) {
         l.add(cmd::kTextureMode, 1 << 16);
         l.level(1, otherTexels, 3, 3, 8);
         l.add(cmd::kTextureFilter, tfx::kLinearMipLinear | tfx::kLinear << 8);
         l.add(cmd::kTextureLevelMode, tfx::kLevelConst | 8 << 16);
       }},
      {"BlendingOff", [](List& l) { l.add(cmd::kBlendEnable, 0); }},
      {"TargetMoved", [](List& l) { l.add(cmd::kFrameBuffer, kTarget0 + 4 * kStride * 2); }},
      {"FunctionChangedWhileTheTextureIsOutside",
       [=](List& l) {
         // The function changes while the texture cannot be read, and the level then goes back to
         // its old address. The next sprite must still pick up the new function, although the draw
         // in between failed and the address looks unchanged.
         l.level(0, 0x0E000000, 4, 4, 16);
         l.add(cmd::kTextureFunction, tfx::kReplace | 1 << 8);
         std::vector<SpriteVertex> v = {{0, 0, 200, 0, 0}, {16, 16, 216, 16, 0}};
         l.draw(prim::kSprites, kSpriteType, v);  // not drawn
         l.level(0, texels, 4, 4, 16);
       }},
      {"FilterChangedWhileUntextured",
       [](List& l) {
         // The untextured sprite uses up the change of the enable bit, and the filter changes
         // while texturing is off. Once it is on again, the new filter must be in effect.
         l.add(cmd::kTextureEnable, 0);
         std::vector<SpriteVertex> v = {{0, 0, 200, 0, 0}, {16, 16, 216, 16, 0}};
         l.draw(prim::kSprites, kSpriteType, v);
         l.add(cmd::kTextureFilter, tfx::kNearest);
         l.add(cmd::kTextureEnable, 1);
       }},
  };
}

// For each change the same commands are built as one list and as a list cut after every sprite,
// and the two pictures must match byte for byte. This is repeated for the reference rasterizer and
// for the fast one with one and with four threads.
TEST_F(GeTest, StatesDecodedInPartsDrawWhatStatesDecodedWholeDraw) {
  // A fixed seed gives the same texels and palettes in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<uint8_t> bytes(256);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  uint32_t texels = arenaCopy(bytes.data(), bytes.size());
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  uint32_t otherTexels = arenaCopy(bytes.data(), bytes.size());
  uint32_t palettes[3];
  for (uint32_t& at : palettes) {
    std::vector<uint32_t> entries(256);
    for (auto& e : entries) e = static_cast<uint32_t>(rng());
    at = arenaCopy(entries.data(), 1024);
  }
  // Sprites scaled and off the texture's edge, so that filters and wrapping
  // show, at a new place each.
  auto sprite = [](List& l, int16_t x) {
    // Texel columns run from -6 to 22 on a texture 16 wide, which passes both edges. 28 texels
    // spread over 37 pixels, so the samples fall between texels. Sprites start 40 pixels apart and
    // do not overlap.
    std::vector<SpriteVertex> v = {{static_cast<uint16_t>(-6), 0, x, 0, 0},
                                   {22, 16, static_cast<int16_t>(x + 37), 27, 0}};
    l.draw(prim::kSprites, kSpriteType, v);
  };
  for (const Between& between : changesBetweenSprites(texels, otherTexels, palettes[1])) {
    // Cut: the addresses the lists after the first start at.
    auto build = [&](List& l, bool cut, std::vector<uint32_t>& starts) {
      blendedTextureTarget(l, 0xC0E0FF, 0xE0);
      l.palette(palettes[0], psm::k8888, 32);
      l.texture(psm::kIndex8, texels, 4, 4, 16);
      for (int i = 0; i < 3; ++i) {
        if (i == 1) between.change(l);
        sprite(l, static_cast<int16_t>(40 * i));
        if (cut) {
          l.end();
          // The next command after the end is where the next piece starts. The third address
          // pushed leads straight to the final end below, so running it draws nothing.
          starts.push_back(l.here());
        }
      }
      l.end();
    };
    List whole, cut;
    std::vector<uint32_t> none, starts;
    build(whole, false, none);
    build(cut, true, starts);
    // Tables left by a list before do not fit the lists drawn.
    List scrub;
    // Differs from the compared lists in palette, index format, size and texels, so decoded data
    // kept by mistake from an earlier list would change the picture.
    scrub.add(cmd::kTextureEnable, 1);
    scrub.palette(palettes[2], psm::k8888, 32);
    scrub.texture(psm::kIndex16, otherTexels, 3, 3, 8);
    sprite(scrub, 0);
    scrub.end();
    // Makes one picture from a known start: the scrub list fills the tables, the reset clears the
    // registers, and video memory is zeroed because blending reads what is already there. The
    // pieces of the cut list then run without a reset between them, as they rely on each other's
    // registers.
    auto drawn = [&](const RasterConfig& c, bool isCut) {
      hh::ge::reset();
      hh::ge::configureRaster(c);
      hh::ge::run(scrub.address());
      hh::ge::reset();
      std::memset(hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize), 0, hh::mem::kVramSize);
      hh::ge::run(isCut ? cut.address() : whole.address());
      if (isCut)
        for (uint32_t at : starts) hh::ge::run(at);
      const auto* rows = vram<uint8_t>(kTarget0);
      // 32 rows are enough: the sprites end before row 27, and before row 29 when the target is
      // moved down by two.
      return std::vector<uint8_t>(rows, rows + 4 * kStride * 32);
    };
    for (RasterConfig c : {RasterConfig{true, 1}, RasterConfig{false, 1}, RasterConfig{false, 4}}) {
      // The cut picture comes from the same configuration as the whole one, so the rasterizers are
      // not compared with each other here.
      std::vector<uint8_t> want = drawn(c, true);
      // Two blank pictures would be equal too, so the wanted one must contain something.
      ASSERT_NE(want, std::vector<uint8_t>(want.size(), 0)) << between.name;
      EXPECT_EQ(drawn(c, false), want) << between.name << (c.reference ? ", reference" : ", fast ") << c.threads;
    }
  }
  // The last configuration used four threads; this goes back to the fast rasterizer with one.
  hh::ge::configureRaster({false, 1});
}

// Each entry carries its own number in red, so the low byte of a pixel tells which entry was
// looked up.
TEST_F(GeTest, PaletteIndexUsesShiftMaskAndStart) {
  std::vector<uint32_t> pal(256);
  for (uint32_t i = 0; i < 256; ++i) pal[i] = 0xFF000000 | i;  // red = entry number
  uint32_t palAddr = arenaCopy(pal.data(), pal.size() * 4);
  uint8_t texels[2] = {0x5A, 0xFF};
  uint32_t tex = arenaCopy(texels, 2);
  List l;
  l.add(cmd::kFrameBufferFormat, psm::k8888);
  l.add(cmd::kFrameBuffer, kTarget0);
  l.palette(palAddr, psm::k8888, 32);
  // index = ((texel >> 4) & 0x3) | 2 << 4
  l.add(cmd::kPaletteFormat, psm::k8888 | 4 << 2 | 0x3 << 8 | 2 << 16);
  l.add(cmd::kTextureEnable, 1);
  l.texture(psm::kIndex8, tex, 1, 0, 2);
  std::vector<SpriteVertex> v = {{0, 0, 0, 0, 0}, {2, 1, 2, 1, 0}};
  l.draw(prim::kSprites, kSpriteType, v);
  l.run();
  EXPECT_EQ(pixel32(0, 0, kTarget0) & 0xFF, 0x21u);  // (0x5 & 3) | 0x20
  // The second texel is 0xFF: shifted right by 4 it is 0xF, the mask leaves 3, and the start adds
  // 0x20.
  EXPECT_EQ(pixel32(1, 0, kTarget0) & 0xFF, 0x23u);
}

// The bytes 0x21 and 0x43 hold the indices 1, 2, 3, 4 when low nibbles come first, so pixel x
// shows x + 1. High nibble first would give 2, 1, 4, 3.
TEST_F(GeTest, FourBitTexelsTakeTheLowNibbleFirst) {
  std::vector<uint32_t> pal(16);
  for (uint32_t i = 0; i < 16; ++i) pal[i] = 0xFF000000 | i;
  uint8_t texels[2] = {0x21, 0x43};
  uint32_t tex = arenaCopy(texels, 2);
  List l;
  l.add(cmd::kFrameBufferFormat, psm::k8888);
  l.add(cmd::kFrameBuffer, kTarget0);
  l.palette(arenaCopy(pal.data(), 64), psm::k8888, 2);
  l.add(cmd::kTextureEnable, 1);
  l.texture(psm::kIndex4, tex, 2, 0, 4);
  std::vector<SpriteVertex> v = {{0, 0, 0, 0, 0}, {4, 1, 4, 1, 0}};
  l.draw(prim::kSprites, kSpriteType, v);
  l.run();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel32(x, 0, kTarget0) & 0xFF, static_cast<uint32_t>(x + 1)) << x;
}

// The background has four different bytes, so a write to the wrong part shows. The stencil clear
// turns 0x11223344 into 0x80223344, and the colour clear turns it into 0x11AABBCC.
TEST_F(GeTest, ClearModeWritesOnlyTheSelectedPartsOfAn8888Target) {
  for (int x = 0; x < 4; ++x) *vram<uint32_t>(kTarget0 + 4 * x) = 0x11223344;
  List l;
  l.add(cmd::kFrameBufferFormat, psm::k8888);
  l.add(cmd::kFrameBuffer, kTarget0);
  // Stencil only: the vertex colour's top byte into the alpha byte.
  std::vector<ClearVertex> s = {{0x80FFFFFF, 0, 0, 0, 0}, {0x80FFFFFF, 2, 1, 0, 0}};
  l.add(cmd::kClearMode, 0x201);
  l.draw(prim::kSprites, kClearType, s);
  // Colour only on the next two texels.
  std::vector<ClearVertex> c = {{0x00AABBCC, 2, 0, 0, 0}, {0x00AABBCC, 4, 1, 0, 0}};
  l.add(cmd::kClearMode, 0x101);
  l.draw(prim::kSprites, kClearType, c);
  l.add(cmd::kClearMode, 0);
  l.run();
  EXPECT_EQ(pixel32(0, 0, kTarget0), 0x80223344u);
  EXPECT_EQ(pixel32(1, 0, kTarget0), 0x80223344u);
  EXPECT_EQ(pixel32(2, 0, kTarget0), 0x11AABBCCu);
  EXPECT_EQ(pixel32(3, 0, kTarget0), 0x11AABBCCu);
}

// Outside clear mode the vertex's alpha of 0x20 must not reach the target: the top byte stays 0x80
// while the colour bytes become 0x102030.
TEST_F(GeTest, DrawingKeepsTheStencilOfAn8888Target) {
  *vram<uint32_t>(kTarget0) = 0x80000000;
  List l;
  l.add(cmd::kFrameBufferFormat, psm::k8888);
  l.add(cmd::kFrameBuffer, kTarget0);
  std::vector<ClearVertex> v = {{0x20102030, 0, 0, 0, 0}, {0x20102030, 1, 1, 0, 0}};
  l.draw(prim::kSprites, kClearType, v);
  l.run();
  EXPECT_EQ(pixel32(0, 0, kTarget0), 0x80102030u);
}

TEST_F(GeTest, DepthIsWrittenOnlyWithTheTestOnAndTheMaskOff) {
  struct Step {
    bool test;
    bool mask;
    uint16_t expected;
  };
  // Depth starts at 100 and the sprite brings 5000. With the test off nothing is written even
  // though the mask is off. The function is kAlways, so the comparison cannot be what prevents a
  // write.
  const Step steps[] = {{false, false, 100}, {true, true, 100}, {true, false, 5000}};
  for (const Step& st : steps) {
    hh::ge::reset();
    *vram<uint16_t>(kDepth) = 100;
    List l;
    screen(l);
    l.add(cmd::kDepthTestEnable, st.test ? 1 : 0);
    l.add(cmd::kDepthFunction, test::kAlways);
    l.add(cmd::kDepthMask, st.mask ? 1 : 0);
    std::vector<ClearVertex> v = {{0xFFFFFFFF, 0, 0, 5000, 0}, {0xFFFFFFFF, 1, 1, 5000, 0}};
    l.draw(prim::kSprites, kClearType, v);
    l.run();
    EXPECT_EQ(*vram<uint16_t>(kDepth), st.expected) << st.test << st.mask;
  }
}

TEST_F(GeTest, SpriteCoversItsStartAndNotItsEnd) {
  List l;
  screen(l);
  whiteSprite(l, 10, 20, 11, 21);
  l.run();
  // Counts over the 11 by 11 pixels around the sprite, so a row or column too many on any side is
  // noticed.
  int lit = 0;
  for (int y = 15; y < 26; ++y)
    for (int x = 5; x < 16; ++x) lit += pixel(x, y) != 0;
  EXPECT_EQ(lit, 1);
  EXPECT_EQ(pixel(10, 20), 0xFFFF);
}

// Additive fans and strips into an 8888 target: a pixel hit twice or missed
// inside the shape shows.
TEST_F(GeTest, TrianglesSharingEdgesCoverEachPixelOnce) {
  List l;
  l.add(cmd::kFrameBufferFormat, psm::k8888);
  l.add(cmd::kFrameBuffer, kTarget0);
  l.add(cmd::kBlendEnable, 1);
  // Both factors are fixed at full, so source and target are added. One hit leaves 0x10 in red and
  // a second raises it above that.
  l.add(cmd::kBlendMode, blend::kFixed | blend::kFixed << 4);
  l.add(cmd::kBlendFixedA, 0xFFFFFF);
  l.add(cmd::kBlendFixedB, 0xFFFFFF);
  const uint32_t c = 0xFF000010;
  std::vector<ThroughColorVertex> fan = {{c, 100.3f, 100.7f, 0}};
  for (int i = 0; i <= 24; ++i) {
    float a = static_cast<float>(i) * 6.2831853f / 24;
    fan.push_back({c, 100.3f + 70.1f * std::cos(a), 100.7f + 70.1f * std::sin(a), 0});
  }
  // The sine and cosine of the rounded full circle are not exactly those of 0, so the last rim
  // point is replaced by the first one. Otherwise the closing edge would not be shared exactly and
  // could leave a gap or an overlap.
  fan.back() = fan[1];
  l.draw(prim::kTriangleFan, kThroughColorType, fan);
  std::vector<ThroughColorVertex> strip;
  for (int i = 0; i <= 10; ++i) {
    strip.push_back({c, 250.0f + 13.37f * i, 30.25f + 3.1f * (i % 3), 0});
    strip.push_back({c, 251.5f + 13.37f * i, 160.6f - 2.7f * (i % 2), 0});
  }
  l.draw(prim::kTriangleStrip, kThroughColorType, strip);
  l.run();
  int twice = 0, holes = 0;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x) {
      uint32_t v = pixel32(x, y, kTarget0) & 0xFF;
      twice += v > 0x10;
      // The sampling point is the pixel's centre. Radius 60 stays well inside the 24-sided rim,
      // which comes no nearer than about 69.5, so edge pixels are not mistaken for holes.
      bool insideFan = std::hypot(x + 0.5 - 100.3, y + 0.5 - 100.7) < 60;
      // This box lies inside the strip, whose top edge reaches down to 36.45 and whose bottom edge
      // reaches up to 157.9.
      bool insideStrip = x >= 256 && x < 380 && y >= 40 && y < 150;
      holes += (insideFan || insideStrip) && v == 0;
    }
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(holes, 0);
}

// Bone words are elements 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14 of a 4x4
// row-vector matrix; weights blend the bones' results.
TEST_F(GeTest, WeightsBlendTheBoneMatrices) {
  List l;
  screen(l);
  const float moveRight[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
  const float moveUp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1};
  const float* bones[2] = {moveRight, moveUp};
  for (int b = 0; b < 2; ++b) {
    l.add(cmd::kSkip);
    // The number counts words, not matrices: at 12 words a bone, bone 1 starts at 12.
    l.add(cmd::kBoneMatrixNumber, static_cast<uint32_t>(12 * b));
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) l.addFloat(cmd::kBoneMatrixData, bones[b][i]);
  }
  struct V {
    float w0, w1, x, y, z;
  };
  // With the identity projection, screen x = 240 + 240 x and y = 136 - 136 y.
  std::vector<V> v = {{0.5f, 0.5f, -0.05f, -0.05f, 0}, {0.5f, 0.5f, 0.05f, -0.05f, 0}, {0.5f, 0.5f, 0, 0.05f, 0}};
  l.draw(prim::kTriangles, vtype::kWeightFloat | vtype::weights(2) | vtype::kPositionFloat, v);
  l.run();
  // Half of each bone's 0.5 shift moves the triangle to x = 240 + 60 and y = 136 - 34, around
  // (300, 102). The middle of the screen, which it would cover unmoved, stays black.
  EXPECT_EQ(pixel(300, 103), 0xFFFF);  // moved by (0.25, 0.25)
  EXPECT_EQ(pixel(240, 136), 0);
}

TEST_F(GeTest, IndexedAndSuccessivePrimitivesReadTheRightVertices) {
  std::vector<ClearVertex> v = {
      {0xFF0000FF, 0, 0, 0, 0}, {0xFF0000FF, 2, 2, 0, 0}, {0xFF00FF00, 4, 0, 0, 0}, {0xFF00FF00, 6, 2, 0, 0}};
  uint8_t idx8[2] = {2, 3};
  List l;
  screen(l);
  uint32_t verts = l.data(v.data(), v.size() * sizeof v[0]);
  uint32_t indices = l.data(idx8, 2);
  l.add(cmd::kVertexType, kClearType);
  l.addAddress(cmd::kVertexAddress, verts);
  l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);  // vertices 0, 1
  l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);  // then 2, 3 at the moved address
  l.add(cmd::kVertexType, kClearType | vtype::kIndex8);
  // The two primitives above moved the vertex address on by four vertices, so it must be set back
  // before indices 2 and 3 can count from the first.
  l.addAddress(cmd::kVertexAddress, verts);
  l.addAddress(cmd::kIndexAddress, indices);
  l.add(cmd::kRegionStart, 0 | 10 << 10);  // moved down a row to tell it apart
  l.add(cmd::kScissorStart, 0 | 1 << 10);
  l.add(cmd::kPrimitive, prim::kSprites << 16 | 2);
  l.run();
  EXPECT_EQ(pixel(0, 0), 0x001F);
  EXPECT_EQ(pixel(4, 0), 0x07E0);
  EXPECT_EQ(pixel(4, 1), 0x07E0);
}

}  // namespace
}  // namespace getest
