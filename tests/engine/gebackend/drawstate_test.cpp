// applyDrawState writes exactly the commands its recorded state asks for.
#include <functional>

#include "tests/engine/gebackend/backend_fixture.h"

namespace {

using namespace getest;

// The parts are joined in argument order and the tests compare whole lists, so each expected list
// also fixes the order of the groups: lighting, blend mode, blend and alpha test switches, depth,
// texture mapping.
Words concat(std::initializer_list<Words> parts) {
  Words out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Words kLightingOff = {word(cmd::kLightingEnable, 0)};
// The blend word holds the source factor in bits 0 to 3, the destination factor from bit 4 and the
// equation from bit 8. Here 2 | 3 << 4 is 0x32 with equation 0, which adds.
const Words kBlendDefault = {word(cmd::kBlendMode, 2 | 3 << 4), word(cmd::kBlendFixedA, 0), word(cmd::kBlendFixedB, 0)};
const Words kNoBlending = {word(cmd::kBlendEnable, 0), word(cmd::kAlphaTestEnable, 0)};
const Words kDepthOff = {word(cmd::kDepthTestEnable, 0), word(cmd::kDepthMask, 0)};
const Words kMapping = {word(cmd::kTextureMapMode, 0), word(cmd::kTextureShadeSources, 0x100)};

// The light block for the fixture's record (identity camera): each light's
// direction negated, light 0 in colour 0x7F7F7F, lights 1 and 2 black.
Words lightBlock(const matrixStackEntry& e) {
  Words w = {word(cmd::kLightingEnable, 1)};
  for (int i = 0; i < 3; ++i) {
    // The light directions start at float 20 of the entry and lie four floats apart, so light 1 is
    // read from 24 to 26 and light 2 from 28 to 30.
    const float* d = e.f + 20 + 4 * i;
    w.push_back(word(static_cast<uint8_t>(cmd::kLightType0 + i), 0));
    // Negating a zero component gives -0.0f, whose bit pattern differs from 0.0f, so the
    // expectation is formed by the same negation instead of being written as plain zeros.
    for (int k = 0; k < 3; ++k) w.push_back(floatWord(static_cast<uint8_t>(cmd::kLightVector0 + 3 * i + k), -d[k]));
    w.push_back(floatWord(static_cast<uint8_t>(cmd::kLightAttenuation0 + 3 * i), 1.0f));
    w.push_back(floatWord(static_cast<uint8_t>(cmd::kLightAttenuation0 + 3 * i + 1), 0.0f));
    w.push_back(floatWord(static_cast<uint8_t>(cmd::kLightAttenuation0 + 3 * i + 2), 0.0f));
    w.push_back(word(static_cast<uint8_t>(cmd::kLightAmbient0 + 3 * i), 0));
    // The colour 1, 1, 1 set for light 0 goes through the half-scale conversion, where 1.0 becomes
    // 127, or 0x7F. Lights 1 and 2 get no colour in the setup.
    uint32_t color = i == 0 ? 0x7F7F7F : 0;
    w.push_back(word(static_cast<uint8_t>(cmd::kLightDiffuse0 + 3 * i), color));
    w.push_back(word(static_cast<uint8_t>(cmd::kLightSpecular0 + 3 * i), color));
  }
  // The ambient 0x3F comes from 0.5 on the same half scale, about 63.5 cut to 63. Material ambient
  // and alpha are expected twice, so dropping the repeat as redundant would break the comparison.
  // With 30 words for the lights and the enable word in front, the block has 46 words.
  Words tail = {
      floatWord(cmd::kSpecularPower, 32.0f),  word(cmd::kAmbientColor, 0x3F3F3F), word(cmd::kAmbientAlpha, 0xFF),
      word(cmd::kMaterialAmbient, 0xFFFFFF),  word(cmd::kMaterialAlpha, 0xFF),    word(cmd::kLightMode, 1),
      word(cmd::kMaterialAmbient, 0xFFFFFF),  word(cmd::kMaterialAlpha, 0xFF),    word(cmd::kMaterialDiffuse, 0xFFFFFF),
      word(cmd::kMaterialSpecular, 0xFFFFFF), word(cmd::kMaterialSources, 7),     word(cmd::kLightEnable0, 1),
      word(cmd::kLightEnable0 + 1, 1),        word(cmd::kLightEnable0 + 2, 1),    word(cmd::kLightEnable0 + 3, 0)};
  w.insert(w.end(), tail.begin(), tail.end());
  return w;
}

// A stack entry with the identity camera (unscaled matrix) and light 0 along +z.
matrixStackEntry gEntry;
void makeEntry() {
  gEntry = {};
  // The matrix starts at float 32; a step of 5 walks its diagonal through 32, 37, 42 and 47.
  for (int i = 0; i < 4; ++i) gEntry.f[32 + 5 * i] = 1;
  gEntry.f[22] = 1;
}

// Each case runs setup, then applyDrawState with flags and lit. The expected words come from a
// function because some depend on gEntry or gFront.projector, which are filled only while the case
// runs; plain values would be computed when the table is built, too early.
struct Case {
  const char* name;
  std::function<void()> setup;
  uint32_t flags;
  uint8_t lit;
  std::function<Words()> expected;
};

class DrawState : public Backend {};

TEST_F(DrawState, WritesWhatItsStateAsksFor) {
  const std::vector<Case> cases = {
      {"defaults", [] {}, 0, 0,
       [] {
         return concat({kLightingOff, kBlendDefault, kNoBlending, kDepthOff, kMapping});
       }},
      {"depth test, writes off", [] {}, 0x40, 0,
       [] {
         // Flag 0x40 alone turns the depth test on. A mask value of 1 blocks depth writes, so the
         // 1 here means no writes.
         return concat({kLightingOff,
                        kBlendDefault,
                        kNoBlending,
                        {word(cmd::kDepthTestEnable, 1), word(cmd::kDepthMask, 1)},
                        kMapping});
       }},
      {"depth test and writes", [] {}, 0xC0, 0,
       [] {
         // Bit 0x80 added to 0x40 allows depth writes, which clears the mask to 0.
         return concat({kLightingOff,
                        kBlendDefault,
                        kNoBlending,
                        {word(cmd::kDepthTestEnable, 1), word(cmd::kDepthMask, 0)},
                        kMapping});
       }},
      {"blending with an alpha reference", [] { gFront.alphaBlend = 1, APIDLLsetAlphaRef(60, 0); }, 0, 0,
       [] {
         // The alpha test word packs function 6 in the low byte, the reference 60 (0x3C) in the
         // next and the compare mask 0xFF above them, together 0xFF3C06.
         return concat({kLightingOff,
                        kBlendDefault,
                        {word(cmd::kBlendEnable, 1), word(cmd::kAlphaTest, 6 | 60 << 8 | 0xFF << 16),
                         word(cmd::kAlphaTestEnable, 1)},
                        kDepthOff,
                        kMapping});
       }},
      {"blending without one", [] { gFront.alphaBlend = 1; }, 0, 0,
       [] {
         return concat({kLightingOff,
                        kBlendDefault,
                        {word(cmd::kBlendEnable, 1), word(cmd::kAlphaTestEnable, 0)},
                        kDepthOff,
                        kMapping});
       }},
      {"additive and reverse subtract", [] { APIDLLsetSrcBlend(1), APIDLLsetDestBlend(5); }, 0, 0,
       [] {
         // Both factors are 10, which takes the fixed colours, and both fixed colours are white,
         // so source and destination count in full. Equation 2 in bits 8 and up makes it a reverse
         // subtract; the word is 0x2AA.
         return concat({kLightingOff,
                        {word(cmd::kBlendMode, 10 | 10 << 4 | 2 << 8), word(cmd::kBlendFixedA, 0xFFFFFF),
                         word(cmd::kBlendFixedB, 0xFFFFFF)},
                        kNoBlending,
                        kDepthOff,
                        kMapping});
       }},
      {"lighting on, unlit geometry", [] { APIDLLsetLighting(1, 0), APIDLLsetTransforms(&gEntry); }, 0, 0,
       [] {
         // The lighting switch alone is not enough: with lit at 0 the result is the same as for
         // the defaults, and no light words are written.
         return concat({kLightingOff, kBlendDefault, kNoBlending, kDepthOff, kMapping});
       }},
      {"lighting on, lit geometry",
       [] {
         APIDLLsetLighting(1, 0);
         APIDLLsetTransforms(&gEntry);
         APIDLLsetLightColor(0, 1, 1, 1);
         APIDLLsetAmbient(1, 0.5f, 0.5f, 0.5f);
       },
       0, 1,
       [] {
         return concat({lightBlock(gEntry), kBlendDefault, kNoBlending, kDepthOff, kMapping});
       }},
      {"a texture override stops lighting",
       [] {
         APIDLLsetLighting(1, 0);
         APIDLLsetTransforms(&gEntry);
         int texture = 0;
         APIDLLsetTexture(&texture, 0, nullptr);
       },
       0, 1,
       [] {
         // Here lit is 1 and the lighting switch is on, so without the override a light block
         // would be expected in place of the single off word.
         return concat({kLightingOff, kBlendDefault, kNoBlending, kDepthOff, kMapping});
       }},
      {"texture projection", [] { gFront.projector.m[3][0] = 5; }, 0x400, 0,
       [] {
         Words w = {word(cmd::kTexGenMatrixNumber, 0)};
         const float* f = &gFront.projector.m[0][0];
         // Indices 3, 7, 11 and 15 are left out: the hardware matrix takes three values from each
         // row of four. The 5 stored in m[3][0] is element 12 and so becomes the tenth data word.
         for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) w.push_back(floatWord(cmd::kTexGenMatrixData, f[i]));
         w.push_back(word(cmd::kTextureMapMode, 1));
         w.push_back(word(cmd::kTextureShadeSources, 0x100));
         return concat({kLightingOff, kBlendDefault, kNoBlending, kDepthOff, w});
       }},
      {"a texture matrix leaves the mapping", [] { APIDLLsetTextureMatrix(&gFront.projector, 0); }, 0, 0,
       [] {
         // The mapping words are missing altogether, not written with other values: with a texture
         // matrix set, applyDrawState must not touch the map mode.
         return concat({kLightingOff, kBlendDefault, kNoBlending, kDepthOff});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The back end, the fake front end and the entry are all renewed before the session starts, so
    // no case depends on its place in the table.
    geResetForTests();
    gFront = FakeFrontEnd{};
    makeEntry();
    ASSERT_EQ(inSession([&] {
                // The back end's own defaults: source alpha, one minus source alpha.
                APIDLLsetSrcBlend(0);
                APIDLLsetDestBlend(0);
                c.setup();
                // The mark is taken after setup, so words written by the setters themselves are
                // not counted as output of applyDrawState.
                uint32_t from = geSceneListBytes();
                applyDrawState(c.flags, c.lit);
                EXPECT_EQ(wordsSince(from), c.expected());
                // The longest case is the lit one with 46 + 9 = 55 words, well below the 160.
                EXPECT_LE(geSceneListBytes() - from, 160u * 4) << "within the room primitives ask for";
              }),
              0);
  }
}

// Both calls write the same state words, so these cancel in the difference and only the binding
// remains. A second binding of the same texture would make the difference 0.
TEST_F(DrawState, BindsTheCurrentTextureOnce) {
  ASSERT_EQ(inSession([] {
              STextureDesc d{29, 8, 8, 0, 0};
              int h = APIDLLallocateTexture(&d, 0);
              ASSERT_EQ(APIDLLselectTexture(h, 0), 1);
              uint32_t from = geSceneListBytes();
              applyDrawState(0, 0);
              Words first = wordsSince(from);
              EXPECT_EQ(geBoundTexture(), h);
              from = geSceneListBytes();
              applyDrawState(0, 0);
              Words second = wordsSince(from);
              EXPECT_EQ(first.size() - second.size(), 12u)
                  << "the binding: flush, mode, format, flush, one level, environment";
            }),
            0);
}

}  // namespace
