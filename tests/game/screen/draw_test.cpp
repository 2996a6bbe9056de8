// Drawing a sprite list through the recording kit: colours and blend kinds,
// the state markers, the caps, depth, truncation; the frame draw's lists by
// scene code; the history graph's pen; the texture sets' tables.
#include <gtest/gtest.h>

#include <vector>

#include "game/data/menu_tex_sets.h"
#include "game/screen/menutex.h"
#include "game/screen/scene.h"
#include "game/screen/score_rank.h"
#include "game/screen/screen_hooks.h"
#include "game/screen/select.h"
#include "tests/game/screen/screen_fixture.h"

namespace {

using screen_test::KitRecord;

// A 64 x 64 sprite with a depth other than 0, since the kit draws nothing at depth 0. Tests change
// only the state, colour, blend kind and slot that matter to them.
MENU_SPRITE entry(int32_t state, uint32_t color, int32_t blend = 0, int32_t slot = 3) {
  MENU_SPRITE e;
  e.state = state;
  e.left = 100, e.top = 50, e.right = 164, e.bottom = 114;
  e.depth = -2.5f;
  e.slot = slot;
  e.u0 = 0, e.v0 = 0, e.u1 = 0.25f, e.v1 = 0.5f;
  e.color = color;
  e.blend = blend;
  return e;
}

class DrawTest : public screen_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    KitRecord::get().install();
  }
  static std::vector<std::string> calls() { return KitRecord::get().lines; }
};

TEST_F(DrawTest, ColoursBlendKindsAndMarkers) {
  std::vector<MENU_SPRITE> list = {
      entry(0, 0xFFFFFFFFu),    entry(-1, 0xFF0000FFu),   entry(2, 0x80FF8040u),       entry(-16, 0xFF00FF00u),
      entry(4, 0x40112233u, 1), entry(5, 0x20445566u, 2), entry(6, 0xFF00FF00u, 2, 7), MENU_SPRITE{},
      entry(8, 0xFFFFFFFFu)};
  MenuSprite_draw_list(list.data());
  const std::vector<std::string> quads = KitRecord::get().starting("quad");
  ASSERT_EQ(quads.size(), 5u) << "-1 and -16 are skipped, -2 ends the list";
  // The colour is the last word of the last corner; taking 8 digits drops the closing bracket.
  auto colorOf = [](const std::string& q) { return q.substr(q.rfind(' ') + 1, 8); };
  EXPECT_EQ(colorOf(quads[0]), "ffc0c0c0") << "white takes the draw colour";
  // The draw colour is ffc0c0c0, so the alpha 80 stays, ff gives c0, 80 gives 128 * 192 / 255 = 96
  // (60) and 40 gives 64 * 192 / 255 = 48 (30).
  EXPECT_EQ(colorOf(quads[1]), "80c06030") << "each channel times the draw colour's / 255";
  EXPECT_EQ(colorOf(quads[2]), "40112233") << "additive: its own colour";
  EXPECT_EQ(colorOf(quads[3]), "20445566");
  // Kind 0 sets its blend pair again for every sprite and kind 1 sets the additive pair. Kind 2
  // sets none, so it draws with whatever the sprite before it left, here the additive pair. The
  // end of the list puts kind 0's pair back.
  const std::vector<std::string> want = {"blend 0 8", "blend 1 6", "texture 3", "quad",       "blend 0 8", "blend 1 6",
                                         "texture 3", "quad",      "blend 0 2", "blend 1 10", "texture 3", "quad",
                                         "texture 3", "quad",      "texture 7", "quad",       "blend 0 8", "blend 1 6"};
  const std::vector<std::string> have = calls();
  ASSERT_EQ(have.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(have[i].substr(0, want[i].size()), want[i]) << i;
}

TEST_F(DrawTest, CornersTruncateAndConvertWithTheirCells) {
  MENU_SPRITE e = entry(0, 0xFFFFFFFFu);
  // The fractions are cut off before the conversion: 100.7 becomes 100 and 100 / 128 - 2.5 =
  // -1.71875, while 50.9 becomes 50 and gives 1.4859375.
  e.left = 100.7f, e.right = 164.2f, e.top = 50.9f, e.bottom = 114.5f;
  e.depth = 0;
  std::vector<MENU_SPRITE> list = {e, MENU_SPRITE{}};
  MenuSprite_draw_list(list.data());
  const std::vector<std::string> quads = KitRecord::get().starting("quad");
  ASSERT_EQ(quads.size(), 1u);
  // X = x / 128 - 2.5, Y = 1.8765625 - y / 128, corners (l,t) (l,b) (r,t) (r,b).
  EXPECT_EQ(quads[0],
            "quad mode 0 count 4 alpha 255 (-1.71875 1.4859375 0 0 0 ffc0c0c0) (-1.71875 0.98593748 0 0 0.5 ffc0c0c0) "
            "(-1.21875 1.4859375 0 0.25 0 ffc0c0c0) (-1.21875 0.98593748 0 0.25 0.5 ffc0c0c0)")
      << "depth 0 goes to the kit, which draws nothing";
  EXPECT_FLOAT_EQ(Menu_point_to_kit(640, 0), 2.5f);
  EXPECT_FLOAT_EQ(Menu_point_to_kit(480, 1), -1.8734375f);
  // The second argument picks the axis, 0 for x and 1 for y; 2 gives 0 whatever the point.
  EXPECT_EQ(Menu_point_to_kit(10, 2), 0.0f);
}

TEST_F(DrawTest, AListWithoutItsEndDrawsFourHundredEntries) {
  std::vector<MENU_SPRITE> list(450, entry(1, 0xFFFFFFFFu));
  MenuSprite_draw_list(list.data());
  EXPECT_EQ(KitRecord::get().starting("quad").size(), 400u);
}

TEST_F(DrawTest, TheGraphPenCutsTheLine) {
  for (int i = 0; i < kGraphPoints; ++i)
    Score_graph_points[i] = GRAPH_POINT{129 + 9.142857f * i, 432.0f - (i % 2) * 40, -2.4985f};
  Score_graph_pen = 0;
  Score_graph_draw();
  std::vector<std::string> strips = KitRecord::get().starting("strip");
  ASSERT_EQ(strips.size(), 2u);
  EXPECT_EQ(strips[0], "strip 2 (-1.4921875 -1.4984375 -2.4985001) (-1.4921875 -1.4984375 -2.4985001)")
      << "point 0 and a zero-length first segment";
  EXPECT_EQ(strips[1], "strip 2 (-1.4796875 -1.5109376 -2.4990001) (-1.4796875 -1.5109376 -2.4990001)") << "the shadow";
  EXPECT_EQ(KitRecord::get().starting("line colour"),
            (std::vector<std::string>{"line colour ff888840", "line colour cc222222"}));

  KitRecord::get().lines.clear();
  // The expected cut fits segments of 448 / 50 = 8.96 pen units: 13.44 is one and a half of them,
  // and the 4.48 left over is what goes on from point 1. Points 0 and 1 and the cut make the strip
  // of 3.
  Score_graph_pen = 13.44f;  // one whole segment and half of the next
  Score_graph_draw();
  strips = KitRecord::get().starting("strip");
  EXPECT_EQ(strips[0].substr(0, 7), "strip 3");
  EXPECT_NE(strips[0].find("(-1.390625 -1.334375"), std::string::npos)
      << "point 2 cut at x 138.14 + 4.48 (142) and y 392 + 40 x 4.48 / 9.14 (411)";

  KitRecord::get().lines.clear();
  Score_graph_pen = 448;
  Score_graph_draw();
  // The full pen reaches the last point, and the strip stops at the graph's 50 points with no cut
  // point added.
  EXPECT_EQ(KitRecord::get().starting("strip")[0].substr(0, 8), "strip 50");
}

TEST_F(DrawTest, TheFrameDrawsTheListsOfTheCurrentScene) {
  Scene_init_list();
  KitRecord::get().lines.clear();
  Scene_step = 3;  // code 4
  Select_list[0] = entry(0, 0xFFFFFFFFu);
  Select_list[1] = MENU_SPRITE{};
  MenuSprite_draw_frame();
  std::vector<std::string> quads = KitRecord::get().starting("quad");
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].substr(0, 11), "quad mode 2") << "the character select's depth mode";
  // The depth mode must go back to 0 after the list, or later sprites would be drawn in the
  // character select's mode.
  EXPECT_EQ(sprite3DMode, 0);

  KitRecord::get().lines.clear();
  Scene_step = 13;  // code 6: the list, the row cells clipped, the graph
  Score_rank_list[0] = entry(0, 0xFFFFFFFFu);
  Score_rank_list[1] = MENU_SPRITE{};
  Score_rank_cells[0] = entry(0, 0xFFFFFFFFu);
  Score_rank_cells[1] = MENU_SPRITE{};
  MenuSprite_draw_frame();
  quads = KitRecord::get().starting("quad");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].substr(0, 11), "quad mode 0");
  EXPECT_EQ(quads[1].substr(0, 11), "quad mode 1");
  // Two strips are one graph, the line and its shadow.
  EXPECT_EQ(KitRecord::get().starting("strip").size(), 2u);

  KitRecord::get().lines.clear();
  Scene_step = 12;  // code 15: the demo draws no front-end list
  // The lists filled above are still there, so an empty record shows that the scene code alone
  // keeps them from being drawn, blend and texture calls included.
  MenuSprite_draw_frame();
  EXPECT_TRUE(KitRecord::get().lines.empty());
}

TEST(MenuTexSets, SlotOrderKindsAndFiles) {
  const MENU_TEX_SET* set0 = Menu_tex_set(0);
  EXPECT_EQ(Menu_tex_records(set0), 56);
  EXPECT_STREQ(set0[0].number, "22");
  EXPECT_STREQ(set0[16].number, "12");
  EXPECT_STREQ(set0[26].number, "38");
  EXPECT_STREQ(set0[32].number, "00");
  EXPECT_STREQ(set0[44].number, "44");
  // A record of kind 0 ends a set, so the one after the 56 counted has to be it.
  EXPECT_EQ(set0[56].kind, 0);
  struct Case {
    int set, slot;
    uint32_t attribute;
  };
  // Most pairs lie on either side of a change of kind: in set 0 slot 7 still gives 768 and slot 8
  // already 770, and in set 3 the change comes between 44 and 45.
  for (const Case& c : {Case{0, 8, 770}, Case{0, 7, 768}, Case{0, 0, 769}, Case{1, 16, 770}, Case{1, 6, 768},
                        Case{1, 0, 769}, Case{2, 28, 770}, Case{2, 6, 769}, Case{3, 45, 770}, Case{3, 44, 769}})
    EXPECT_EQ(Menu_tex_attribute(Menu_tex_set(c.set)[c.slot].kind), c.attribute) << c.set << " slot " << c.slot;
  EXPECT_EQ(Menu_tex_records(Menu_tex_set(1)), 31);
  EXPECT_EQ(Menu_tex_records(Menu_tex_set(3)), 46);
  EXPECT_STREQ(Menu_tex_file(2), "kz6_allo.pvm");
  EXPECT_EQ(Menu_tex_set(4), nullptr);
}

}  // namespace
