// Tests of the sprite display list and the renderer.
#include "game/core/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "frontend/profile.h"
#include "game/core/game_work.h"
#include "game/core/grouplists.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/shared.h"
#include "glue/kit_textures.h"
#include "tests/game/core/core_fixture.h"
#include "tests/glue/fake_render.h"
#include "tools/mkdisc/lib/objbank.h"

namespace {

using mkdisc::CompositionCell;
using mkdisc::CompositionPart;

// Gives a bank a textureData that is not null; a bank where it is null draws nothing.
const uint8_t kLoaded[1] = {1};

// Fills the display list by hand or by rendering cells of small banks built in memory, then reads
// the entries back. Entries are numbered from 1 in the order they were added, while their drawing
// order exists only after Sprite_list_close. Positions go in as game pixels and come out as screen
// pixels, twice as large, on a 640 x 480 screen. The list, the view, the camera and the bank table
// are shared state, so SetUp resets them before each test.
class SpriteTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    View_reset();
    // A squash of 0 draws no shadows, so the entry counts hold sprites only until a test sets
    // another value.
    View.shadowSquash = 0;
    Base_draw_color = 0xFFC0C0C0;
    Sprite_list_reset();
    Sprite_list_flush(0);
    Game_Work.area = 1;
    Camera_x = Camera_y = 0;
    Shake_offset = 0;
  }
  void TearDown() override {
    // The rows point into compositions_, which goes away with the fixture, so they are cleared
    // while the bytes still exist.
    for (int b = 0; b < kObjBankRows; ++b) Obj_bank_row_clear(b);
    CoreTest::TearDown();
  }

  // Bank b as loaded with a composition of these cells.
  void bank(int b, const std::vector<CompositionCell>& cells) {
    // The map owns the bytes and the bank row only points at them. Adding another bank does not
    // move them, but writing the same bank again replaces them, so the row is set afresh below.
    compositions_[b] = mkdisc::writeComposition(cells);
    Obj_bank_row_clear(b);
    Obj_Bank_Table[b].textureData = kLoaded;
    Obj_Bank_Table[b].spriteData = compositions_[b].data();
    Obj_Bank_Table[b].spriteSize = static_cast<uint32_t>(compositions_[b].size());
  }

  // A quad with its corners at (x0, y0) and (x1, y1).
  static void quad(KitVertex v[4], float x0, float y0, float x1, float y1) {
    // The corners go top left, bottom left, top right, bottom right, so checks on v[0] and v[3]
    // cover opposite corners. After x, y and z come u and v, 0 or 1 by side, then the colour.
    v[0] = {x0, y0, 1, 0, 0, 0};
    v[1] = {x0, y1, 1, 0, 1, 0};
    v[2] = {x1, y0, 1, 1, 0, 0};
    v[3] = {x1, y1, 1, 1, 1, 0};
  }
  static uint8_t add(uint16_t key, bool pending = false, float x = 100) {
    KitVertex v[4];
    quad(v, x, 100, x + 32, 132);
    // The key is passed as the tile too, so drawn() can tell the entries apart. The result is 255
    // when the entry was taken and 0 when it was dropped.
    return Sprite_entry_add(5, key, false, 0, v, pending, key);
  }
  // The entries' keys (their tiles) in drawing order.
  static std::vector<uint16_t> drawn() {
    std::vector<uint16_t> tiles;
    // Sprite_order gives the number of the i-th entry to draw, which then has to be looked up for
    // its tile.
    for (uint16_t i = 0; i < Sprite_order_count(); ++i) tiles.push_back(Sprite_entry(Sprite_order(i)).tile);
    return tiles;
  }
  // Renders cell `cell` of bank b with the anchor at (100, 100).
  static void render(int b, uint16_t cell, bool mirrorX = false, int16_t zoom = 256, uint8_t rotation = 0,
                     uint8_t layer = 1, TASK* task = nullptr) {
    // A zoom of 256 is full size and 256 rotation steps make a full turn. Palette 3 and key 0x40
    // are fixed here because the tests look for them in the entries.
    Sprite_render(Obj_cell(static_cast<uint16_t>(b), cell), 100, 100, 0, 0, static_cast<uint16_t>(b), 3, mirrorX, false,
                  zoom, zoom, rotation, layer, false, 0x40, task);
  }

  std::map<int, std::vector<uint8_t>> compositions_;
};

TEST_F(SpriteTest, TheListDrawsByKeyAndKeepsTheOrderOfEqualKeys) {
  // Tiles tell the entries apart: key k, added n-th, has tile 10 k + n.
  const uint16_t keys[] = {5, 3, 5, 1};
  for (int n = 0; n < 4; ++n) {
    KitVertex v[4];
    quad(v, 10, 10, 20, 20);
    // The tiles come out as 50, 31, 52 and 13, so 50 before 52 in the result shows that the two
    // entries of key 5 kept their order.
    Sprite_entry_add(5, static_cast<uint16_t>(10 * keys[n] + n), false, 0, v, false, keys[n]);
  }
  Sprite_list_close();
  EXPECT_EQ(drawn(), (std::vector<uint16_t>{13, 31, 50, 52}));
  EXPECT_EQ(Sprite_group_key(), 0);
}

TEST_F(SpriteTest, APendingGroupSortsAmongItselfAtTheKeyItWasOpenedWith) {
  Sprite_list_flush(7);
  KitVertex v[4];
  quad(v, 10, 10, 20, 20);
  Sprite_entry_add(5, 1, false, 0, v, false, 7);  // before the group closes
  Sprite_entry_add(5, 2, false, 0, v, true, 9);
  Sprite_entry_add(5, 3, false, 0, v, true, 2);
  Sprite_entry_add(5, 4, false, 0, v, false, 8);
  // Closes the group opened with key 7. Its entries are sorted by their own keys first, tile 3
  // (key 2) before tile 2 (key 9), and then join key 7 as a block: after tile 1, added earlier,
  // and before tile 5, added later. Tile 4 has key 8 and comes last.
  Sprite_list_flush(0);
  Sprite_entry_add(5, 5, false, 0, v, false, 7);  // after
  Sprite_list_close();
  EXPECT_EQ(drawn(), (std::vector<uint16_t>{1, 3, 2, 5, 4}));
  EXPECT_EQ(Sprite_entry(Sprite_order(1)).key, 7) << "the group's entries take its key";
}

// The draw mode's top byte 0xC0 marks the entries added meanwhile to be
// added onto the picture; its low byte, and any other top byte, do not.
TEST_F(SpriteTest, EntriesAddedInTheAdditiveDrawModeAreMarked) {
  KitVertex v[4];
  quad(v, 10, 10, 40, 40);
  for (uint16_t mode : {0x0000, 0xC000, 0xC0FF, 0x8000, 0x00C0}) {
    SCOPED_TRACE(mode);
    Sprite_list_reset();
    // The mode is read when an entry is added, so it has to be set before the call.
    Draw_mode = mode;
    ASSERT_EQ(Sprite_entry_add(5, 1, false, 0, v, false, 1), 255);
    EXPECT_EQ(Sprite_entry(1).additive, (mode & 0xFF00) == 0xC000 ? 1 : 0);
  }
  Draw_mode = 0;
  Sprite_list_reset();
}

TEST_F(SpriteTest, EntriesOffScreenOrPastTheLimitAreDropped) {
  KitVertex v[4];
  quad(v, -10, 10, -10, 400);
  EXPECT_EQ(Sprite_entry_add(5, 1, false, 0, v, false, 1), 0) << "every corner at x = -10";
  quad(v, -500, -500, 0, 0);
  EXPECT_EQ(Sprite_entry_add(5, 1, false, 0, v, false, 1), 255) << "one corner at (0, 0)";
  quad(v, -100, -100, 700, 600);
  // The test for being on screen looks at the corners alone, so even a quad that fills the screen
  // is dropped when all four lie outside.
  EXPECT_EQ(Sprite_entry_add(5, 1, false, 0, v, false, 1), 0) << "covering the screen with no corner on it";
  quad(v, 639.5f, 479.5f, 700, 600);
  EXPECT_EQ(Sprite_entry_add(5, 1, false, 0, v, false, 1), 255);
  while (Sprite_entry_count() < kSpriteMaxEntries) ASSERT_EQ(add(1), 255);
  // Numbers start at 1, so the list is full with 2,047 entries, and a refused one leaves the count
  // as it was.
  EXPECT_EQ(add(1), 0) << "the 2,048th entry";
  EXPECT_EQ(Sprite_entry_count(), 2047);
  Sprite_list_reset();
  Sprite_list_close();
  EXPECT_EQ(Sprite_order_count(), 0);
  EXPECT_EQ(Sprite_group_key(), 0);
}

TEST_F(SpriteTest, CellsBecomeTileQuadsZoomedMirroredAndRotated) {
  CompositionCell cell;
  // A part is x, y, columns, rows and its tiles row by row. A tile is 16 game pixels wide, 32 on
  // screen, so with the anchor at 100 tile 5 has its left edge at (100 - 16) * 2 = 168 and its top
  // at (100 - 32) * 2 = 136.
  cell.parts = {CompositionPart{-16, -32, 2, 1, {5, 6}}};
  CompositionCell withGap;
  withGap.parts = {CompositionPart{0, 0, 2, 2, {7, 0, 0, 8}}};
  bank(5, {cell, withGap});
  struct Corner {
    float x, y;
  };
  struct Case {
    const char* what;
    bool mirror;
    int16_t zoom;
    uint8_t rotation;
    Corner first[2], second[2];  // (left, top) and (right, bottom) of each tile
  } cases[] = {
      {"as placed", false, 256, 0, {{168, 136}, {200, 168}}, {{200, 136}, {232, 168}}},
      {"mirrored in x", true, 256, 0, {{232, 136}, {200, 168}}, {{200, 136}, {168, 168}}},
      {"zoomed twice", false, 512, 0, {{136, 72}, {200, 136}}, {{200, 72}, {264, 136}}},
      // A quarter turn: (X, Y) from the anchor goes to (Y, -X) in screen space.
      {"a quarter turn", false, 256, 64, {{136, 232}, {168, 200}}, {{136, 200}, {168, 168}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sprite_list_reset();
    render(5, 0, c.mirror, c.zoom, c.rotation);
    ASSERT_EQ(Sprite_entry_count(), 2);
    const SPRITE_ENTRY& a = Sprite_entry(1);
    const SPRITE_ENTRY& b = Sprite_entry(2);
    EXPECT_EQ(a.tile, 5);
    EXPECT_EQ(b.tile, 6);
    EXPECT_EQ(a.palette, 3);
    EXPECT_EQ(a.key, 0x40);
    // The engine's sine is a polynomial: a turned corner is near, not exact.
    constexpr float kNear = 0.5f;
    EXPECT_NEAR(a.v[0].x, c.first[0].x, kNear);
    EXPECT_NEAR(a.v[0].y, c.first[0].y, kNear);
    EXPECT_NEAR(a.v[3].x, c.first[1].x, kNear);
    EXPECT_NEAR(a.v[3].y, c.first[1].y, kNear);
    EXPECT_NEAR(b.v[0].x, c.second[0].x, kNear);
    EXPECT_NEAR(b.v[0].y, c.second[0].y, kNear);
    EXPECT_NEAR(b.v[3].x, c.second[1].x, kNear);
    EXPECT_NEAR(b.v[3].y, c.second[1].y, kNear);
    EXPECT_EQ(a.v[0].color, 0xFFC0C0C0u);
    // Bank 5 belongs to no group, so its entries carry 0 and 1 for the edges until the list is
    // drawn.
    EXPECT_EQ(a.v[3].u, 1.0f) << "markers: the far edge";
  }
  Sprite_list_reset();
  render(5, 0, false, 0);
  EXPECT_EQ(Sprite_entry_count(), 0) << "zoom 0 shows nothing";
  render(5, 1);
  EXPECT_EQ(Sprite_entry_count(), 2) << "tile 0 is no tile";
  EXPECT_EQ(Sprite_entry(2).tile, 8);
  // The zeros in the tile list take up their places in the grid without taking entries, so tile 8
  // still stands at (100 + 16) * 2 = 232.
  EXPECT_FLOAT_EQ(Sprite_entry(2).v[0].x, 232);  // column 1, row 1
  EXPECT_FLOAT_EQ(Sprite_entry(2).v[0].y, 232);
}

TEST_F(SpriteTest, ACellThatWouldPassTheListLimitDrawsNoneOfThatPart) {
  CompositionCell big;
  std::vector<uint16_t> forty(40, 9);
  big.parts = {CompositionPart{0, 0, 1, 1, {3}}, CompositionPart{0, 0, 5, 8, forty}, CompositionPart{0, 0, 1, 1, {4}}};
  bank(5, {big});
  while (Sprite_entry_count() < 2009) add(1);
  // The first tile makes 2,010 entries; 40 more would make 2,050, over the 2,047 that fit. Room is
  // checked for a whole part at once and the cell ends there, so tile 4 is left out although it
  // alone would fit.
  render(5, 0);
  EXPECT_EQ(Sprite_entry_count(), 2010) << "the first part fits, the 40 tiles do not, nor what follows";
  EXPECT_EQ(Sprite_entry(2010).tile, 3);
}

TEST_F(SpriteTest, CellsOutsideTheCompositionDrawNothingAndSaySoOnce) {
  CompositionCell one;
  one.parts = {CompositionPart{0, 0, 1, 1, {3}}};
  bank(5, {one});
  render(5, 1);
  render(5, 900);
  EXPECT_EQ(Sprite_entry_count(), 0);
  EXPECT_EQ(kz6test::timesLogged("Obj_cell - bank 5"), 1) << "once per bank";
  EXPECT_TRUE(core_test::logged("Obj_cell - bank 5: cell 1 lies outside its composition"));
  // A part whose tiles run past the end of the composition.
  std::vector<uint8_t>& bytes = compositions_[5];
  // The bytes are all still there; only the recorded size is one short. The bounds check must
  // therefore go by spriteSize.
  Obj_Bank_Table[5].spriteSize = static_cast<uint32_t>(bytes.size() - 1);
  render(5, 0);
  EXPECT_EQ(Sprite_entry_count(), 0);
  EXPECT_TRUE(core_test::logged("Sprite_render - bank 5: a cell runs past the end of its composition"));
  // A bank that is not loaded draws nothing either.
  Obj_Bank_Table[5].spriteSize = static_cast<uint32_t>(bytes.size());
  // The size was put back first, so the missing texture data is the only reason left to draw
  // nothing.
  Obj_Bank_Table[5].textureData = nullptr;
  render(5, 0);
  EXPECT_EQ(Sprite_entry_count(), 0);
}

TEST_F(SpriteTest, DepthFollowsTheDrawLayerWhileLayerDepthIsOn) {
  CompositionCell one;
  one.parts = {CompositionPart{0, 0, 1, 1, {3}}};
  bank(5, {one});
  // Layers 4 to 6 lie 512 beyond layers 0 to 2, so 256 becomes 768, and layers 3 and 7 share the
  // 1,280 of layer 1. Depth therefore does not simply grow with the layer number.
  const std::pair<uint8_t, float> layers[] = {{0, 256}, {1, 1280}, {2, 2304}, {3, 1280},
                                              {4, 768}, {5, 1792}, {6, 2816}, {7, 1280}};
  for (const auto& [layer, z] : layers) {
    Sprite_list_reset();
    render(5, 0, false, 256, 0, layer);
    EXPECT_EQ(Sprite_entry(1).v[2].z, z) << int(layer);
  }
  Layer_depth_off();
  Sprite_list_reset();
  render(5, 0, false, 256, 0, 6);
  EXPECT_EQ(Sprite_entry(1).v[0].z, 1.0f);
}

TEST_F(SpriteTest, TheViewsMoveWorldSpritesAndScreenFixedOnesOnlyByTheGlobalView) {
  CompositionCell one;
  one.parts = {CompositionPart{0, 0, 1, 1, {3}}};
  bank(0, {one});
  bank(5, {one});
  View.stageZoomX = 1.5f;
  render(0, 0);
  render(5, 0);
  ASSERT_EQ(Sprite_entry_count(), 2);
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[0].x, 200) << "bank 0 is screen-fixed";
  // A view zoom of 1.5 doubles distances from the centre: 200 lies 120 left of 320 and goes to 320
  // - 240 = 80. The zooms tested here all fit a scale of 1 / (2 - zoom).
  EXPECT_FLOAT_EQ(Sprite_entry(2).v[0].x, 320 - 120 / 0.5f * 1) << "200 about 320 at zoom 1.5";
  // Shake moves world sprites only.
  Shake_offset = 4;
  View.stageZoomX = 1.0f;
  Sprite_list_reset();
  render(0, 0);
  render(5, 0);
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[0].y, 200);
  // The shake is in game pixels, so 4 moves the sprite 8 screen pixels up, from 200 to 192.
  EXPECT_FLOAT_EQ(Sprite_entry(2).v[0].y, 192);
  Shake_offset = 0;
  // At global zoom 1.5 about 320, 480 goes to 640: everything follows it.
  View.globalZoomX = 1.5f;
  KitVertex v[4];
  // All four corners share one point, so checking v[0] is enough to follow it through the view.
  quad(v, 480, 0, 480, 0);
  View_apply(v, true);
  EXPECT_FLOAT_EQ(v[0].x, 640);
  // A global quarter turn about the centre.
  View.globalZoomX = 1.0f;
  // The view counts 65,536 steps to a full turn, unlike a sprite's 256. The point 100 right of the
  // centre ends 100 above it.
  View.globalRotation = 16384;
  quad(v, 420, 240, 420, 240);
  View_apply(v, true);
  EXPECT_NEAR(v[0].x, 320, 0.5);
  EXPECT_NEAR(v[0].y, 140, 0.5);
  EXPECT_TRUE(View_global_active());
  // The visible bounds of a stage zoom.
  View.globalRotation = 0;
  View.requestedZoomX = 1.5f;
  View.requestedZoomY = 0.5f;
  // The requested zooms take effect only here, together with the visible bounds. In x the scale of
  // 2 leaves 160 of 320 pixels about 160, so 80 to 240; in y a zoom of 0.5 shows 240 * 1.5 = 360
  // about 120, so -60 to 300. The top is the larger number because y grows upwards here.
  View_zoom_apply();
  EXPECT_EQ(View.visibleLeft, 80);
  EXPECT_EQ(View.visibleRight, 240);
  EXPECT_EQ(View.visibleBottom, -60);
  EXPECT_EQ(View.visibleTop, 300);
  EXPECT_EQ(View.stageZoomX, 1.5f);
}

TEST_F(SpriteTest, AnimationNumbersMakeSomeBanksScreenFixed) {
  CompositionCell one;
  one.parts = {CompositionPart{0, 0, 1, 1, {3}}};
  bank(21, {one});
  bank(69, {one});
  View.stageZoomX = 1.5f;
  // The task is needed for its animation number, which decides for these banks whether the stage
  // zoom applies.
  TASK* t = Task_make(&Object_Parent, core_test::noStep, 0, "t");
  const struct {
    int bank;
    uint32_t number;
    bool fixed;
  } cases[] = {{21, 17, true}, {21, 19, false}, {21, 0xFFFFFFFF, true}, {69, 70, true}, {69, 73, false}};
  for (const auto& c : cases) {
    Sprite_list_reset();
    t->anime.number = c.number;
    render(c.bank, 0, false, 256, 0, 1, t);
    ASSERT_EQ(Sprite_entry_count(), 1);
    // The stage zoom would carry a world sprite from 200 to 80, so an x still at 200 means the
    // sprite was treated as screen-fixed.
    EXPECT_EQ(Sprite_entry(1).v[0].x == 200, c.fixed) << c.bank << " " << c.number;
  }
}

uint8_t groundAt100(TASK*, int32_t, int32_t, bool, int32_t* distance, uint8_t* cellClass) {
  *distance = 100;
  *cellClass = 0;
  // Any result but 0 would do for a reader, but distance and cellClass must both be filled in when
  // ground is reported.
  return 1;
}

// Reports water everywhere and leaves both outputs unwritten.
uint8_t inWater(TASK*, int32_t*, int32_t*) { return 255; }

TEST_F(SpriteTest, ShadowsFallOnTheGroundFoundBelowAndWaterHalvesTheSprite) {
  CompositionCell one;
  // The offset of -16 stands the tile on the anchor, so its lower edge is at 100 game pixels and
  // the ground at 200, or 400 on screen.
  one.parts = {CompositionPart{0, -16, 1, 1, {3}}};
  bank(5, {one});
  gCoreHooks.Map_shadow_ground = groundAt100;
  TASK* t = Task_make(&Object_Parent, core_test::noStep, 0, "t");
  View.shadowSquash = 4.0f;
  render(5, 0, false, 256, 0, 1, t);
  ASSERT_EQ(Sprite_entry_count(), 2);
  const SPRITE_ENTRY& shadow = Sprite_entry(2);
  EXPECT_EQ(shadow.key, 1) << "behind every sprite above priority 1";
  // Ground 100 px below: the line at 200 game px, faded by half the height.
  const uint32_t a = 255 - 100 / 2 - 32;
  EXPECT_EQ(shadow.v[0].color, (0xFFu * a / 255) << 24);
  EXPECT_EQ(shadow.v[1].color, (0xFFu * ((a + 32) & 255) / 255) << 24);
  // The tile's 32 screen pixels are divided by the squash of 4, so the sprite's top corner falls 8
  // pixels below the line, at 408.
  EXPECT_NEAR(shadow.v[0].y, 400 + 32 / 4.0f, 1e-3) << "flattened by the squash, mirrored";
  EXPECT_NEAR(shadow.v[1].y, 400, 1e-3);
  // No shadow with shadows off, with no squash, or for bank 0.
  const struct {
    const char* what;
    void (*set)();
  } off[] = {{"off", [] { Shadow_off(); }}, {"no squash", [] { View.shadowSquash = 0; }}};
  for (const auto& o : off) {
    Sprite_list_reset();
    o.set();
    render(5, 0, false, 256, 0, 1, t);
    EXPECT_EQ(Sprite_entry_count(), 1) << o.what;
    // Both switches go back on after each case, so that the next one tests a single reason for the
    // missing shadow.
    Shadow_on();
    View.shadowSquash = 4.0f;
  }
  // Half opacity under water in areas 0 and 4.
  gCoreHooks.Map_shadow_ground = nullptr;
  gCoreHooks.Water_surface_below = inWater;
  Game_Work.area = 4;
  Sprite_list_reset();
  render(5, 0, false, 256, 0, 1, t);
  // Only the alpha byte is halved, from 0xFF to 0x80; the colour stays.
  EXPECT_EQ(Sprite_entry(1).v[0].color, 0x80C0C0C0u);
  Game_Work.area = 2;
  Sprite_list_reset();
  render(5, 0, false, 256, 0, 1, t);
  EXPECT_EQ(Sprite_entry(1).v[0].color, 0xFFC0C0C0u);
}

TEST_F(SpriteTest, SpritePutDrawsACellAtTheTaskAndDispFlagsHideIt) {
  CompositionCell one;
  one.parts = {CompositionPart{0, 0, 1, 1, {3}}};
  bank(5, {one, one});
  TASK* t = Task_make(&Object_Parent, core_test::noStep, 0, "t");
  Obj_set(t, 5);
  Obj_pos_init(t, nullptr, 60, 40);
  // The camera position is 16.16 fixed point, so this is 10 whole pixels.
  Camera_x = 10 << 16;
  t->zoomByteX = 127;
  t->drawPriority = 0x123;
  Sprite_put(t, 1, 5, 8);
  ASSERT_EQ(Sprite_entry_count(), 1);
  // x: 5 + 60 - 10 = 55, y: 0 - 40 - 8 + 240 = 192, doubled.
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[0].x, 110);
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[0].y, 384);
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[2].x, 110 + 16) << "zoom byte 127 is half size";
  EXPECT_EQ(Sprite_entry(1).key, 0x123);
  Disp_off(t);
  // Hiding is recorded twice, as draw layer 0 and as bit 4 of drawFlags, and Disp_on has to undo
  // both.
  EXPECT_EQ(t->drawLayer, 0);
  EXPECT_EQ(t->drawFlags & 4, 4);
  Disp_on(t);
  EXPECT_EQ(t->drawLayer, 1);
  EXPECT_EQ(t->drawFlags & 4, 0);
}

// ---- drawing, on the recording back end ----

class SpriteDrawTest : public SpriteTest {
 protected:
  // The recording back end goes in before any texture is made, so the loads below reach it. The
  // bank's texture list then joins the entries and sources held by this fixture, which have to
  // stay in place until TearDown releases the list.
  void SetUp() override {
    SpriteTest::SetUp();
    Draw_layer_frame_clear();
    render_.install();
    njInitTextureEx(nullptr, 0, nullptr, 0);
    gPlayerProfile.displayMode = 1;
    // Two 64 x 64 4-bit textures for the bank's pages.
    njMakeTextureList(&list_, entries_, sources_, 2);
    for (int i = 0; i < 2; ++i) {
      njInitTextureSource(&sources_[i], texels_, 0x500, 64, 64);
      njSetTextureName(&entries_[i], &sources_[i], 0x1000 + static_cast<uint32_t>(i), 0x40800000);
    }
    nuLoadTexture(&list_);
  }
  void TearDown() override {
    // The textures are released while the back end and the fixture's sources are still in use, and
    // the shared texture state is reset only afterwards.
    njReleaseTexture(&list_);
    Group_lists_reset();
    resetKitTextures();
    SpriteTest::TearDown();
  }
  glue_test::FakeRender render_;
  TextureList list_{};
  TextureListEntry entries_[2];
  TextureSource sources_[2];
  // 64 x 64 texels at 4 bits each take 2,048 bytes; both textures share them.
  uint8_t texels_[2048] = {};
};

TEST_F(SpriteDrawTest, TilesOfOtherBanksTakeTheirPageAndEdgesWhenDrawn) {
  CompositionCell cell;
  cell.parts = {CompositionPart{0, 0, 2, 1, {3, 40}}};
  bank(5, {cell});
  Obj_Bank_Table[5].textureList = &list_;
  // A 16 x 16 tile of 4-bit texels takes 128 bytes and a 64 x 64 page holds 16 of them, so this
  // base skips exactly one page.
  Obj_Bank_Table[5].tileBase = 16 * 128;  // the bank starts on page 1
  render(5, 0, false, 256, 0, 2);
  EXPECT_EQ(Sprite_entry(1).v[3].u, 1.0f) << "still a marker in the list";
  Sprite_list_close();
  Sprite_list_draw();
  // Tile 3 of the bank is tile 19: page 1, column 3, row 0. Tile 40 would be
  // on page 3, which the bank does not have.
  ASSERT_EQ(render_.quads.size(), 1u);
  const glue_test::FakeRender::Quad& q = render_.quads[0];
  // Column 3 covers texels 48 to 64 of 64, or 192 to 256 in 256ths. Half a texel, 2 / 256, is
  // taken off at each side, giving 194 and 254, which keeps neighbouring tiles from showing at the
  // edges.
  EXPECT_FLOAT_EQ(q.vertices[0].u, 194 / 256.0f);
  EXPECT_FLOAT_EQ(q.vertices[3].u, 254 / 256.0f);
  EXPECT_FLOAT_EQ(q.vertices[0].v, 2 / 256.0f);
  EXPECT_FLOAT_EQ(q.vertices[3].v, 62 / 256.0f);
  EXPECT_NEAR(q.vertices[0].z, 2304, 0.01) << "the layer's depth, as 1 / z to the kit";
  EXPECT_EQ(q.texture, -1) << "4-bit texels bound raw";
  EXPECT_EQ(kz6test::timesLogged("Sprite_list_draw"), 1);
  EXPECT_TRUE(core_test::logged("Sprite_list_draw - bank 5: tile 40 lies past its texture pages"));
  // The page depends on the bank's tile base, so the coordinates are worked out on a copy at
  // drawing time and the list stays as it was.
  EXPECT_EQ(Sprite_entry(1).v[3].u, 1.0f) << "the entry keeps its markers";
  EXPECT_EQ(Frame_draw_calls, 1u);
}

TEST_F(SpriteDrawTest, GroupedBanksTakeTheirGroupPageAndNeverPassTheirLimit) {
  ASSERT_EQ(Bg_group_lists_init(), 255);
  CompositionCell cell;
  // For a grouped bank the high byte of the tile picks the page and the low byte the row and
  // column: 0x123 is page 1, row 2, column 3. 2047 and 2048 stand on either side of the bank's
  // limit.
  cell.parts = {CompositionPart{0, 0, 3, 1, {0x123, 2047, 2048}}};
  bank(22, {cell});
  render(22, 0);
  // Page 1, column 3, row 2, half a texel inside: coordinates when added.
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[0].u, 48.5f / 256);
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[3].u, 63.5f / 256);
  EXPECT_FLOAT_EQ(Sprite_entry(1).v[0].v, 32.5f / 256);
  Sprite_list_close();
  Sprite_list_draw();
  EXPECT_EQ(render_.quads.size(), 2u) << "tile 2048 of bank 22 is never drawn";
  EXPECT_EQ(Group_tile_limit(21), 2304);
  EXPECT_EQ(Group_tile_limit(118), 7168);
  // Banks may share one group list, while a bank outside the groups has none and gives null.
  EXPECT_EQ(Group_list_of_bank(121), Group_list_of_bank(114));
  EXPECT_EQ(Group_list_of_bank(27), nullptr);
}

}  // namespace
