// The back end's state entries: clears, viewport, colours, blending, culling.
#include <cstring>

#include "tests/engine/gebackend/backend_fixture.h"

namespace {

using namespace getest;

class GeState : public Backend {};

// The colour of the sixteen clear vertices the last clear wrote.
uint32_t lastClearColor() {
  const uint8_t* list = reinterpret_cast<const uint8_t*>(geSceneList());
  uint32_t end = geSceneListBytes();
  uint32_t color;
  // A clear ends with sixteen vertices of 12 bytes, 192 in all, and six command words, 24 bytes.
  // Stepping back over both reaches the first vertex, whose first four bytes are its colour. This
  // holds only while the clear is the last thing written to the list.
  std::memcpy(&color, list + end - 24 - 192, 4);
  return color;
}

TEST_F(GeState, ClearColourComesFromTheFlags) {
  ASSERT_EQ(inSession([] {
              gFront.color = 0xFF112233;
              gFront.fog = 0x00445566;
              // The rows build on each other in one session: the third repeats the flags of the
              // first to show that the fog colour of the second is not kept. In the last, bits 4
              // and 5 are both set and the colour comes from gFront.color.
              const struct {
                int flags;
                uint32_t color;
              } kCases[] = {
                  {1, 0x00000000},     // black at start: the background colour is 0
                  {0x21, 0x00665544},  // fog colour, red and blue exchanged
                  {1, 0x00000000},     // the background again, not the fog
                  {0x31, 0x00332211},  // bit 4 wins
              };
              for (const auto& c : kCases) {
                uint32_t from = geSceneListBytes();
                EXPECT_EQ(APIDLLclear(c.flags, 0xFFFFFFFF), 1);
                Words w = wordsSince(from);
                // The 56 words are 2 for the jump over the data, 48 for the vertices and 6
                // commands, which is why the commands begin at w[50].
                ASSERT_EQ(w.size(), 56u);
                EXPECT_EQ(w[50], word(cmd::kClearMode, 1 | 1 << 8)) << c.flags;
                EXPECT_EQ(w[51], word(cmd::kVertexType, 0x80011C));
                // Primitive type 6 takes two corners per rectangle, so sixteen vertices make eight
                // rectangles.
                EXPECT_EQ(w[54], word(cmd::kPrimitive, 6 << 16 | 16));
                // Clear mode has to be switched off again, or the draws that follow would be
                // treated as clears.
                EXPECT_EQ(w[55], word(cmd::kClearMode, 0));
                EXPECT_EQ(lastClearColor(), c.color) << c.flags;  // stencil 0 merged into bit 31
              }
              APIDLLsetLightColor(5, 2.0f, 1.0f, 0.0f);  // the background colour
              // This clear still uses the old background; the new one is seen from the next clear
              // on. On the half scale 2.0 is 0xFF and 1.0 is 0x7F, which with red in the low byte
              // gives 0x7FFF.
              APIDLLclear(1, 0);
              APIDLLclear(3, 0);
              EXPECT_EQ(lastClearColor(), 0x00007FFFu);
              Words w = wordsSince(geSceneListBytes() - 24);
              // Flag value 2, added to the 1 used before, shows up as bit 10 of the clear mode.
              EXPECT_EQ(w[0], word(cmd::kClearMode, 1 | 1 << 8 | 1 << 10));
            }),
            0);
}

TEST_F(GeState, ViewportAndProjection) {
  ASSERT_EQ(inSession([] {
              uint32_t from = geSceneListBytes();
              APIDLLsetViewport(0, 0, 480, 272);
              // An odd size is halved as an integer: 101 gives 50 and 51 gives 25. The position is
              // added to the centre at 2048, so x 10 gives 2058 and y 20 gives 2068. The y scale
              // is negative because screen rows count downwards.
              APIDLLsetViewport(10, 20, 101, 51);
              EXPECT_EQ(wordsSince(from),
                        (Words{floatWord(cmd::kViewportScaleX, 240), floatWord(cmd::kViewportScaleY, -136),
                               floatWord(cmd::kViewportCenterX, 2048), floatWord(cmd::kViewportCenterY, 2048),
                               floatWord(cmd::kViewportScaleX, 50), floatWord(cmd::kViewportScaleY, -25),
                               floatWord(cmd::kViewportCenterX, 2058), floatWord(cmd::kViewportCenterY, 2068)}));
              from = geSceneListBytes();
              APIDLLsetProjection(0, 0.75f, 1.3333334f, 1, 4096);
              Words w = wordsSince(from);
              // The 34 words are 13 ahead of the projection matrix, 17 for its number and all
              // sixteen elements, and 4 for viewport and depth range. Element n therefore stands
              // at w[14 + n].
              ASSERT_EQ(w.size(), 13u + 17 + 4);
              EXPECT_EQ(w[13], word(cmd::kProjectionMatrixNumber, 0));
              EXPECT_EQ(w[14], floatWord(cmd::kProjectionMatrixData, 0.75f));
              EXPECT_EQ(w[19], floatWord(cmd::kProjectionMatrixData, 1.3333334f));
              // With near 1 and far 4096 this is (far + near) / (far - near), and element 14 is -2
              // x far x near / (far - near). Element 11 copies z into w, so z = 1 ends at -1 and z
              // = 4096 at 1 after the division.
              EXPECT_EQ(w[24], floatWord(cmd::kProjectionMatrixData, 4097.0f / 4095));
              EXPECT_EQ(w[25], floatWord(cmd::kProjectionMatrixData, 1));
              EXPECT_EQ(w[28], floatWord(cmd::kProjectionMatrixData, -2 * 4096.0f / 4095));
              // The negative scale turns depth round: nearer points get larger depth values.
              EXPECT_EQ(w[30], floatWord(cmd::kViewportScaleZ, -32768));
              EXPECT_EQ(w[33], word(cmd::kDepthRangeMax, 65535));
            }),
            0);
}

TEST_F(GeState, ColoursClampWhereTheyWouldWrap) {
  ASSERT_EQ(inSession([] {
              // Alpha is the first argument. The scale is 255 and fractions are cut off: 0.5
              // becomes 0x7F and 0.25 becomes 0x3F. Red goes into the low byte, so blue alone at 1
              // reads 0xFF0000.
              const struct {
                float a, r, g, b;
                uint32_t rgb, alpha;
              } kCases[] = {
                  {1, 1, 0.5f, 0, 0x007FFF, 0xFF},
                  {2.0f, 1.5f, -1, 0.25f, 0x3F00FF, 0xFF},  // above 1 is 255, below 0 is 0
                  {0.5f, 0, 0, 1, 0xFF0000, 0x7F},
              };
              for (const auto& c : kCases) {
                uint32_t from = geSceneListBytes();
                APIDLLsetColor(c.a, c.r, c.g, c.b);
                EXPECT_EQ(wordsSince(from),
                          (Words{word(cmd::kMaterialAmbient, c.rgb), word(cmd::kMaterialAlpha, c.alpha),
                                 word(cmd::kMaterialDiffuse, c.rgb), word(cmd::kMaterialSpecular, c.rgb)}));
              }
              // The half-scale conversions: 1.0 is 127, 2.0 and anything out of range 255.
              APIDLLsetLightColor(5, 1.0f, 2.0f, -1.0f);
              APIDLLsetLightColor(40, 1, 1, 1);  // no such state word: ignored
              APIDLLclear(1, 0);                 // the background becomes the clear colour after a clear
              APIDLLclear(1, 0);
              // Red 1.0 is 0x7F and green 2.0 is 0xFF. The blue of -1 also ends at 0xFF: this
              // conversion sends negative input to 255, whereas APIDLLsetColor sends it to 0.
              EXPECT_EQ(lastClearColor(), 0x00FFFF7Fu);
            }),
            0);
}

TEST_F(GeState, BlendModesCullingAndDepth) {
  ASSERT_EQ(inSession([] {
              // The setters are judged by the draw state they lead to. Word 0 of that state is the
              // lighting switch and word 1 the blend mode, an index that holds only while geometry
              // is unlit.
              auto blendWord = [] {
                uint32_t from = geSceneListBytes();
                applyDrawState(0, 0);
                return wordsSince(from)[1];
              };
              APIDLLsetSrcBlend(0);
              APIDLLsetDestBlend(5);
              EXPECT_EQ(blendWord(), word(cmd::kBlendMode, 2 | 10 << 4 | 2 << 8));
              // Mode 5 had also set equation 2. Going back to mode 0 must clear those bits as well
              // as change the factor, or later blending would go on subtracting.
              APIDLLsetDestBlend(0);
              EXPECT_EQ(blendWord(), word(cmd::kBlendMode, 2 | 3 << 4)) << "the add equation is back";
              // Neither value is known. Each logs its own message, and the blend word stays at
              // factors 2 and 3.
              APIDLLsetSrcBlend(7);
              APIDLLsetDestBlend(9);
              EXPECT_EQ(blendWord(), word(cmd::kBlendMode, 2 | 3 << 4));
              EXPECT_EQ(count("Unknown source blend\n"), 1);
              EXPECT_EQ(count("Unknown dest blend func\n"), 1);

              uint32_t from = geSceneListBytes();
              // Mode 2 only switches culling off and writes no direction. Modes 0 and 1 write the
              // direction before the enable, with the values 1 and 0, the reverse of the mode
              // number.
              APIDLLsetCullMode(2, 1);
              APIDLLsetCullMode(0, 1);
              APIDLLsetCullMode(1, 1);
              APIDLLsetDepthFunc(1);
              APIDLLsetDepthFunc(0);
              APIDLLsetTextureClamp(2, 0, 1);
              EXPECT_EQ(wordsSince(from),
                        (Words{word(cmd::kCullEnable, 0), word(cmd::kCullDirection, 1), word(cmd::kCullEnable, 1),
                               word(cmd::kCullDirection, 0), word(cmd::kCullEnable, 1), word(cmd::kDepthFunction, 6),
                               word(cmd::kDepthFunction, 7), word(cmd::kTextureWrap, 0x100)}));
              EXPECT_EQ(fatalOf([] { APIDLLsetCullMode(3, 1); }), "Bad cull flag: 3");
            }),
            0);
}

TEST_F(GeState, TransformsAndBones) {
  ASSERT_EQ(inSession([] {
              matrixStackEntry e{};
              // Each element holds its index plus one, so a wrong or shifted element shows at
              // once. Twelve of the sixteen are sent, without the fourth of each row: w[4] is
              // element 4 with value 5, as element 3 is passed over.
              for (int i = 0; i < 16; ++i) e.f[32 + i] = static_cast<float>(i + 1);
              uint32_t from = geSceneListBytes();
              APIDLLsetTransforms(&e);
              Words w = wordsSince(from);
              ASSERT_EQ(w.size(), 13u);
              EXPECT_EQ(w[0], word(cmd::kWorldMatrixNumber, 0));
              EXPECT_EQ(w[4], floatWord(cmd::kWorldMatrixData, 5));    // element 4
              EXPECT_EQ(w[12], floatWord(cmd::kWorldMatrixData, 15));  // element 14

              SMatrix44 bones[2]{};
              bones[1].m[3][2] = 9;
              from = geSceneListBytes();
              APIDLLsetBoneMatrices(bones, 2);
              w = wordsSince(from);
              // Each bone takes 14 words: a skip word, the matrix number and twelve values. The
              // second bone thus starts at w[14] and ends at w[27] with m[3][2].
              ASSERT_EQ(w.size(), 28u);
              EXPECT_EQ(w[14], word(cmd::kSkip, 0));
              // The bone matrix number counts single values, not bones, so bone 1 starts at 12.
              EXPECT_EQ(w[15], word(cmd::kBoneMatrixNumber, 12));
              EXPECT_EQ(w[27], floatWord(cmd::kBoneMatrixData, 9));
            }),
            0);
}

}  // namespace
