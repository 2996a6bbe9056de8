// Primitives: data blocks behind jumps, their commands, long lists in parts,
// sprites, rectangles, and a scene list that is full.
#include <cstring>

#include "tests/engine/gebackend/backend_fixture.h"

namespace {

using namespace getest;

class Prims : public Backend {};

// Takes a byte offset from the start of the current list, which must be a multiple of 4. After a
// flip it would read the other list.
uint32_t wordAt(uint32_t byteOffset) { return geSceneList()[byteOffset / 4]; }

// The arena address an address command pair (base, command) names.
uint32_t addressOf(uint32_t baseWord, uint32_t commandWord) {
  // Bits 16 to 23 of the base word become the top byte of the address, and the command supplies
  // the low 24 bits. A base word 0x10080000 with a command word 0x02001234 names 0x08001234.
  return ((baseWord >> 16) & 0xFF) << 24 | (commandWord & 0xFFFFFF);
}

TEST_F(Prims, ThreeDimensionalListLayout) {
  ASSERT_EQ(inSession([] {
              colorVertex v[4] = {{0, 0, 1, 0, 0xFF112233, 0, 0.25f, 0.5f},
                                  {1, 0, 1, 0, 0, 0, 0, 0},
                                  {1, 1, 1, 0, 0, 0, 0, 0},
                                  {0, 1, 1, 0, 0, 0, 0, 0}};
              uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
              // This call only measures the draw state. The list call writes the same state again,
              // so its own data begins at twice that size.
              applyDrawState(0, 0);
              uint32_t stateBytes = geSceneListBytes();
              EXPECT_EQ(APIDLLpolyList3D(v, 4, indices, 2, 0), 1);
              uint32_t total = geSceneListBytes() - 2 * stateBytes;
              // In order: a jump pair of 8 bytes, six 16-bit indices, a second jump pair, four
              // vertices of 24 bytes and six command words.
              EXPECT_EQ(total, 8u + 12 + 8 + 96 + 24);
              uint32_t at = 2 * stateBytes;
              // The jump must land just behind the indices, on the next jump pair. If it fell
              // short, the hardware would read index data as commands.
              EXPECT_EQ(addressOf(wordAt(at), wordAt(at + 4)), hh::mem::addr(geSceneList()) + at + 8 + 12);
              const uint8_t* vertex = reinterpret_cast<const uint8_t*>(geSceneList()) + at + 8 + 12 + 8;
              float uv[2];
              uint32_t color;
              // Vertices are stored in another order than in colorVertex: texture coordinates
              // first, then the colour at byte 8, then the position.
              std::memcpy(uv, vertex, 8);
              std::memcpy(&color, vertex + 8, 4);
              EXPECT_EQ(uv[0], 0.25f);
              EXPECT_EQ(color, 0xFF332211u) << "red and blue exchanged";
              Words commands = wordsSince(geSceneListBytes() - 24);
              EXPECT_EQ(commands[0], word(cmd::kVertexType, 0x00119F));
              // Each address command follows its base word, so the order is type, index pair,
              // vertex pair, primitive. Type 3 draws triangles, here with 6 indices for two of
              // them.
              EXPECT_EQ(commands[2] >> 24, cmd::kIndexAddress);
              EXPECT_EQ(commands[4] >> 24, cmd::kVertexAddress);
              EXPECT_EQ(commands[5], word(cmd::kPrimitive, 3 << 16 | 6));

              uint32_t before = geSceneListBytes();
              // With no triangles both calls return 0, but the 3D list has already written its
              // draw state by then, while the screen list returns before writing anything.
              EXPECT_EQ(APIDLLpolyList3D(v, 4, indices, 0, 0), 0);
              EXPECT_EQ(geSceneListBytes() - before, stateBytes) << "the draw state only";
              before = geSceneListBytes();
              screenVertex s[3]{};
              EXPECT_EQ(APIDLLpolyListScreen(s, 3, indices, 0, 0), 0);
              EXPECT_EQ(geSceneListBytes(), before) << "nothing at all";
            }),
            0);
}

TEST_F(Prims, LongTriangleListsAreDrawnInParts) {
  ASSERT_EQ(inSession([] {
              // One primitive command can count at most 65535 vertices, which is 21845 whole
              // triangles. The 150000 indices therefore split into 65535, 65535 and 18930.
              constexpr int kTriangles = 50000;
              std::vector<uint16_t> indices(3 * kTriangles);
              for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint16_t>(i % 3);
              colorVertex v[3] = {{0, 0, 5, 0, 0xFFFFFFFF, 0, 0, 0},
                                  {1, 0, 5, 0, 0xFFFFFFFF, 0, 0, 0},
                                  {0, 1, 5, 0, 0xFFFFFFFF, 0, 0, 0}};
              geSetState(9, 0);  // untextured
              uint32_t from = geSceneListBytes();
              EXPECT_EQ(APIDLLpolyList3D(v, 3, indices.data(), kTriangles, 0), 1);
              Words w = wordsSince(from);
              std::vector<uint32_t> counts, indexAddresses;
              // The scan passes over the data blocks too. Index words have a top byte of 0, and
              // the vertex values give 0, 0x3F, 0x40 or 0xFF, so they are not taken for the
              // commands sought. Other test values could break this.
              for (size_t i = 0; i < w.size(); ++i) {
                if (w[i] >> 24 == cmd::kPrimitive && i > 0) counts.push_back(w[i] & 0xFFFF);
                if (w[i] >> 24 == cmd::kIndexAddress) indexAddresses.push_back(addressOf(w[i - 1], w[i]));
              }
              EXPECT_EQ(counts, (std::vector<uint32_t>{65535, 65535, 18930}));
              ASSERT_EQ(indexAddresses.size(), 3u);
              // Each part starts 21845 triangles further on, at 6 bytes of indices per triangle.
              // The parts share one index block.
              EXPECT_EQ(indexAddresses[1] - indexAddresses[0], 21845u * 6);
              EXPECT_EQ(indexAddresses[2] - indexAddresses[1], 21845u * 6);
              // A part that ended inside a triangle would shift the corners of every triangle
              // after it.
              for (uint32_t c : counts) EXPECT_EQ(c % 3, 0u);
              hh::ge::Stats before = hh::ge::stats();
              // Nothing runs before the flip. It makes the hardware side walk the whole list,
              // jumps included, and the unchanged skip count shows that no data was met as
              // commands.
              APIDLLtoggle("", 1);
              hh::ge::Stats after = hh::ge::stats();
              EXPECT_EQ(after.skipped, before.skipped);
              EXPECT_GE(after.primitives - before.primitives, 3u);
            }),
            0);
}

TEST_F(Prims, ScreenListsScaleTexelsByTheCurrentTexture) {
  ASSERT_EQ(inSession([] {
              screenVertex v[3] = {{0, 0, 2, 0.5f, 0xFF0000FF, 0, 0.5f, 0.25f},
                                   {10, 0, 2, 0.5f, 0, 0, 1, 1},
                                   {0, 10, 2, 0.5f, 0, 0, 0, 0}};
              uint16_t indices[3] = {0, 1, 2};
              auto firstVertex = [&] {
                uint32_t from = geSceneListBytes();
                EXPECT_EQ(APIDLLpolyListScreen(v, 3, indices, 1, 0xC0), 1);
                const uint8_t* end = reinterpret_cast<const uint8_t*>(geSceneList()) + geSceneListBytes();
                // A screen vertex has 20 bytes: two 16-bit texel coordinates, the colour and three
                // floats, of which the depth is the last, at byte 16.
                const uint8_t* vertices = end - 24 - 3 * 20;  // before the six command words
                (void)from;
                uint16_t uv[2];
                float depth;
                std::memcpy(uv, vertices, 4);
                std::memcpy(&depth, vertices + 16, 4);
                EXPECT_EQ(depth, 500.0f);
                return std::pair<int, int>(uv[0], uv[1]);
              };
              // With no texture the coordinates are scaled by 512: 0.5 gives 256 and 0.25 gives
              // 128. With one, the scale is its size less one, and the result is rounded up.
              EXPECT_EQ(firstVertex(), (std::pair<int, int>(256, 128))) << "no texture: 512";
              STextureDesc d{29, 64, 32, 0, 0};
              APIDLLselectTexture(APIDLLallocateTexture(&d, 0), 0);
              EXPECT_EQ(firstVertex(), (std::pair<int, int>(32, 8))) << "ceil(0.5 x 63), ceil(0.25 x 31)";
            }),
            0);
}

TEST_F(Prims, SpritesMirrorAndExchangeCorners) {
  ASSERT_EQ(
      inSession([] {
        const SSpriteRect src{1, 2, 10, 20}, dst{100, 50, 30, 40};
        // The source spans u 1 to 11 and v 2 to 22, the target x 100 to 130 and y 50 to 90. Bits 0
        // and 1 exchange u and v. Bit 2 exchanges y, bit 3 both x and y, and bit 4 only x, which
        // is what 0x18 gives.
        const struct {
          int flags;
          uint16_t u0, v0, u1, v1;
          int16_t x0, y0, x1, y1;
        } kCases[] = {
            {0, 1, 2, 11, 22, 100, 50, 130, 90},    {1, 11, 2, 1, 22, 100, 50, 130, 90},
            {2, 1, 22, 11, 2, 100, 50, 130, 90},    {0x18, 1, 2, 11, 22, 130, 50, 100, 90},  // bit 4 wins over bit 3
            {0x08, 1, 2, 11, 22, 130, 90, 100, 50}, {0x04, 1, 2, 11, 22, 100, 90, 130, 50},
        };
        for (const auto& c : kCases) {
          drawSprite(&src, &dst, c.flags);
          const uint8_t* end = reinterpret_cast<const uint8_t*>(geSceneList()) + geSceneListBytes();
          Words commands = wordsSince(geSceneListBytes() - 16);
          EXPECT_EQ(commands[0], word(cmd::kVertexType, 0x800102));
          EXPECT_EQ(commands[3], word(cmd::kPrimitive, 0x060002));
          uint16_t u[2][5];
          // The two corners are five 16-bit values each, u, v, x, y and a fifth that is not
          // compared, and stand just before the four command words.
          std::memcpy(u, end - 16 - 20, 20);
          EXPECT_EQ(u[0][0], c.u0) << c.flags;
          EXPECT_EQ(u[0][1], c.v0) << c.flags;
          EXPECT_EQ(u[1][0], c.u1) << c.flags;
          EXPECT_EQ(u[1][1], c.v1) << c.flags;
          EXPECT_EQ(static_cast<int16_t>(u[0][2]), c.x0) << c.flags;
          EXPECT_EQ(static_cast<int16_t>(u[0][3]), c.y0) << c.flags;
          EXPECT_EQ(static_cast<int16_t>(u[1][2]), c.x1) << c.flags;
          EXPECT_EQ(static_cast<int16_t>(u[1][3]), c.y1) << c.flags;
        }
        EXPECT_EQ(fatalOf([&] { drawSprite(nullptr, &dst, 0); }), "Arguments not supplied for drawSprite()");
      }),
      0);
}

TEST_F(Prims, APointFillsOnePixel) {
  ASSERT_EQ(inSession([] {
              gFront.color = 0xFF00FF00;
              // Normally the right and bottom edges are left out, so equal corners would cover
              // nothing; an extent of zero is widened to one pixel. The line below is widened in
              // height only and still stops before x 33.
              fillRect(10, 20, 10, 20);
              fillRect(30, 40, 33, 40);  // a line one pixel high
              APIDLLtoggle("", 1);
              EXPECT_NE(pixel(0, 10, 20), 0);
              EXPECT_EQ(pixel(0, 11, 20), 0);
              EXPECT_EQ(pixel(0, 10, 21), 0);
              EXPECT_EQ(pixel(0, 9, 20), 0);
              for (int x = 30; x < 33; ++x) EXPECT_NE(pixel(0, x, 40), 0) << x;
              EXPECT_EQ(pixel(0, 33, 40), 0);
              EXPECT_EQ(pixel(0, 31, 41), 0);
            }),
            0);
}

TEST_F(Prims, AFullSceneListDropsDrawsWithoutWritingPastIt) {
  ASSERT_EQ(inSession([] {
              constexpr uint32_t kCapacity = 4096;
              geSetSceneListCapacityForTests(kCapacity);
              auto* list = const_cast<uint32_t*>(geSceneList());
              // The marker starts at word 1023, the last within the capacity, which must stay free
              // for the return word. The real list is far larger than 4096 bytes, so the marked
              // words beyond the limit still lie inside it.
              for (uint32_t i = kCapacity / 4 - 1; i < kCapacity / 4 + 256; ++i) list[i] = 0xDEADBEEF;
              colorVertex v[3] = {};
              uint16_t indices[3] = {0, 1, 2};
              const uint32_t palette[16] = {};
              // Each of these calls writes to the list in its own way, and fifty rounds go well
              // past the capacity, so each of them has to cope with a full list.
              for (int i = 0; i < 50; ++i) {
                fillRect(0, 0, 5, 5);
                APIDLLpolyList3D(v, 3, indices, 1, 0);
                APIDLLclear(1, 0);
                setClut(16, 32, palette);
                APIDLLsetColor(1, 1, 1, 1);
                EXPECT_LE(geSceneListBytes(), kCapacity - 4);
              }
              for (uint32_t i = kCapacity / 4 - 1; i < kCapacity / 4 + 256; ++i)
                ASSERT_EQ(list[i], 0xDEADBEEF) << "word " << i;
              EXPECT_EQ(count("RENDPSP: Scene list full"), 1) << "one line per frame";
              // The end is read before the flip, since afterwards the current list is the other
              // one; list still points at the closed one.
              uint32_t end = geSceneListBytes();
              EXPECT_EQ(APIDLLtoggle("", 1), 1);
              EXPECT_EQ(list[end / 4], word(cmd::kReturn, 0)) << "the return word always fits";

              // The next frame may log once more; a list too large for any frame is dropped whole.
              geSetSceneListCapacityForTests(0);
              // The indices alone take 360000 x 2 = 720000 bytes, more than the 655360 of an empty
              // list. The call must return 0 and leave neither draw state nor a first part behind.
              std::vector<uint16_t> many(3 * 120000, 0);
              uint32_t before = geSceneListBytes();
              EXPECT_EQ(APIDLLpolyList3D(v, 3, many.data(), 120000, 0), 0);
              EXPECT_EQ(geSceneListBytes(), before);
              EXPECT_EQ(count("RENDPSP: Scene list full"), 2);
              hh::ge::Stats s0 = hh::ge::stats();
              APIDLLtoggle("", 1);
              EXPECT_EQ(hh::ge::stats().skipped, s0.skipped);
            }),
            0);
}

}  // namespace
