// Tests of unpacking "PK" blocks.
#include "game/core/pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tools/mkdisc/lib/pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a block by hand: a 16-byte header, then data as it stands. The method goes into byte 3
// and the unpacked size into bytes 4 to 7. Neither is checked against data, so a test can state a
// size or method that does not fit.
Bytes block(int method, uint32_t size, const Bytes& data) {
  Bytes b(16 + data.size(), 0);
  b[0] = 'P';
  b[1] = 'K';
  b[3] = static_cast<uint8_t>(method);
  // Lowest byte first on any host: 600 is 0x258 and becomes 0x58, 0x02, 0, 0.
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  std::copy(data.begin(), data.end(), b.begin() + 16);
  return b;
}

// Unpacks into a target of exactly room bytes, so that the sanitizer sees
// any write past it; returns what came out (empty on 0).
Bytes unpack(const Bytes& b, uint32_t room) {
  Bytes target(room, 0xEE);
  const uint32_t n = Pack_unpack(b.data(), static_cast<uint32_t>(b.size()), target.data(), room);
  EXPECT_LE(n, room);
  target.resize(n);
  return target;
}

// Mixes random bytes with repeated words, so the data holds both noise and something to pack. Raw
// mt19937 output is the same with every standard library, so a seed gives the same bytes
// everywhere.
Bytes sample(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out;
  // The nine zeros need the counted constructor: a string made from a plain literal would end at
  // its first zero.
  const std::string words[] = {"GAME OVER ", "INSERT COIN ", "MISSION ", "\x01\x02\x03", std::string(9, '\0')};
  while (out.size() < n) {
    if (rng() % 3 == 0) {
      out.push_back(static_cast<uint8_t>(rng()));
    } else {
      const std::string& w = words[rng() % 5];
      out.insert(out.end(), w.begin(), w.end());
    }
  }
  // The last word can overshoot n by up to 11 bytes.
  out.resize(n);
  return out;
}

TEST(Pack, TheBlocksOfTheFormatUnpackAsDescribed) {
  // Without "PK": no method, no size, nothing written.
  const Bytes plain = {'X', 'K', 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  // Only the first letter keeps this from being a stored block of 8 bytes.
  EXPECT_EQ(Pack_method(plain.data(), 24), -1);
  EXPECT_EQ(Pack_size(plain.data(), 24), 0u);
  Bytes untouched(64, 0xEE);
  EXPECT_EQ(Pack_unpack(plain.data(), 24, untouched.data(), 64), 0u);
  EXPECT_EQ(untouched, Bytes(64, 0xEE));

  // A stored block of 40 bytes copies two whole 32-byte units and says 40.
  Bytes forty(40);
  for (size_t i = 0; i < 40; ++i) forty[i] = static_cast<uint8_t>(i + 1);
  const Bytes stored = block(0, 40, forty);
  EXPECT_EQ(Pack_method(stored.data(), static_cast<uint32_t>(stored.size())), 0);
  EXPECT_EQ(Pack_size(stored.data(), static_cast<uint32_t>(stored.size())), 40u);
  Bytes target(64, 0xEE);
  EXPECT_EQ(Pack_unpack(stored.data(), static_cast<uint32_t>(stored.size()), target.data(), 64), 40u);
  Bytes want = forty;
  want.resize(64, 0);  // zeros past the block's end
  EXPECT_EQ(target, want);

  // In the second case the match reads bytes it has itself just written: one literal x, then five
  // copies from one position back, make 6. That needs a copy byte by byte from the front.
  struct Case {
    const char* what;
    Bytes block;
    Bytes out;
  } cases[] = {
      {"a literal and the end", block(2, 1, {0xA0, 0x41, 0xFF, 0xE0, 0x00}), {0x41}},
      {"a match one back, five long", block(2, 6, {0x9A, 'x', 0xFF, 0x00, 0x00, 0x00}), Bytes(6, 'x')},
      {"a pair table of plain codes", block(1, 3, {0xFF, 0x80, 0xFE, 3, 0, 0, 0, 'a', 'b', 'c'}), {'a', 'b', 'c'}},
      {"a pair expands to its two",
       block(1, 4, {0x00, 'a', 'b', 0xFF, 0x81, 0xFD, 3, 0, 0, 0, 0x00, 'a', 'c'}),
       {'a', 'b', 'a', 'c'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unpack(c.block, 64), c.out);
  }
}

TEST(Pack, WrittenBlocksOfEveryMethodUnpackToTheirData) {
  for (size_t size : {size_t{1}, size_t{31}, size_t{32}, size_t{700}, size_t{5000}, size_t{9000}}) {
    for (int method : {mkdisc::kPackStored, mkdisc::kPackPairs, mkdisc::kPackLz}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, method " + std::to_string(method));
      const Bytes data = sample(size, static_cast<unsigned>(size));
      const Bytes b = mkdisc::writePack(data, method);
      // Rounds up to whole 32-byte units, which a stored copy fills: 1 and 32 give 32, 700 gives
      // 704.
      const uint32_t room = static_cast<uint32_t>((size + 31) / 32 * 32);
      Bytes out = unpack(b, room);
      // Only the first size bytes of a stored block are compared; for the other methods the
      // returned length must match exactly too.
      if (method == mkdisc::kPackStored) out.resize(size);
      EXPECT_EQ(out, data);
      if (method != mkdisc::kPackStored && size >= 700) {
        EXPECT_LT(b.size(), size) << "packing saved nothing";
      }
    }
  }
}

TEST(Pack, FaultyBlocksGiveZero) {
  const Bytes text = sample(600, 3);
  // A stored block of 600 bytes needs 19 units, 608 bytes, so a room of exactly 600 is still
  // refused.
  struct Case {
    const char* what;
    Bytes block;
    uint32_t room;
  } cases[] = {
      {"a pair-table code past 255", block(1, 4, {0xFF, 0x80, 0xFF, 0x7F}), 64},
      {"a pair-table run past 255",
       block(1, 4, {0xFF, 0x80, 0xF8, 0xFA, 0x0A, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, 1, 2, 3, 4, 5, 6}), 64},
      {"a match before the target's start", block(2, 8, {0x00, 0xFF, 0x00, 0x00, 0x00}), 64},
      {"an LZ stream without its end", block(2, 64, {0xFF, 1, 2, 3, 4}), 64},
      {"pair bytes past the block", block(1, 8, {0xFF, 0x80, 0xFE, 200, 0, 0, 0, 'a'}), 64},
      {"more LZ output than the unpacked size", block(2, 2, {0x9A, 'x', 0xFF, 0x00, 0x00, 0x00}), 64},
      {"more pair output than the unpacked size", block(1, 2, {0xFF, 0x80, 0xFE, 3, 0, 0, 0, 'a', 'b', 'c'}), 64},
      {"an unpacked size past the room", mkdisc::writePack(text, mkdisc::kPackLz), 599},
      {"pairs past the room", mkdisc::writePack(text, mkdisc::kPackPairs), 100},
      {"a stored block past the room", mkdisc::writePack(text, mkdisc::kPackStored), 600},
      {"a stored block shorter than its size", block(0, 64, Bytes(40, 1)), 64},
      {"an unknown method", block(3, 4, Bytes(4, 1)), 64},
      {"a header cut short", Bytes{'P', 'K', 0, 2, 1}, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes target(c.room, 0xEE);
    // Only the returned 0 is checked, not what a refused block leaves in the target.
    EXPECT_EQ(Pack_unpack(c.block.data(), static_cast<uint32_t>(c.block.size()), target.data(), c.room), 0u);
  }
}

TEST(Pack, MutatedBlocksNeverWritePastTheRoom) {
  std::mt19937 rng(77);
  for (int method : {mkdisc::kPackPairs, mkdisc::kPackLz, mkdisc::kPackStored}) {
    const Bytes data = sample(3000, 11);
    const Bytes good = mkdisc::writePack(data, method);
    for (int round = 0; round < 1500; ++round) {
      Bytes bad = good;
      const int flips = 1 + static_cast<int>(rng() % 4);
      // The header is spared here. This must come before the cut below, which can leave just the
      // 16 header bytes and so make the divisor zero.
      for (int i = 0; i < flips; ++i) bad[16 + rng() % (bad.size() - 16)] = static_cast<uint8_t>(rng());
      if (round % 5 == 0) bad.resize(16 + rng() % (bad.size() - 16));        // cut short
      if (round % 7 == 0) bad[4 + rng() % 4] = static_cast<uint8_t>(rng());  // another size
      // Rooms run from 2000 to 3099 around the 3000 bytes of data, so some are too small even for
      // an unchanged block.
      const uint32_t room = 2000 + static_cast<uint32_t>(rng() % 1100);
      Bytes target(room);
      // A changed block may still unpack, so 0 is not demanded.
      EXPECT_LE(Pack_unpack(bad.data(), static_cast<uint32_t>(bad.size()), target.data(), room), room);
    }
  }
}

}  // namespace
