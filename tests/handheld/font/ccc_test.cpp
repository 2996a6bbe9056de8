// UTF-8 decoding of the character-code conversion library.
#include "handheld/font/ccc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What one call of the decoder must do: the code it returns and the number of bytes it moves the
// pointer.
struct Step {
  unsigned code;
  int consumed;
};

struct Case {
  const char* what;
  std::string bytes;  // without the terminator
  std::vector<Step> steps;
};

// U+FFFD, the character returned for bad input until another is set.
constexpr unsigned E = 0xFFFD;

// Each text is copied into a heap block of exactly its size plus the
// terminator, so a read past the terminator is caught by the sanitizer build.
TEST(DecodeUtf8, DecodesValidTextAndStepsOverInvalidSequences) {
  // A sequence that starts well and is cut short counts as one error: E2 97 before 'A' takes 2
  // bytes. A byte that cannot follow its lead is not taken with it: 80 is not allowed after E0, so
  // E0 80 AF gives three errors of 1 byte each.
  const Case cases[] = {
      {"ascii", "Ab", {{'A', 1}, {'b', 1}}},
      {"two bytes", "\xC3\xA9", {{0xE9, 2}}},
      {"three bytes", "\xE2\x97\x8B\xEF\xBC\xBC", {{0x25CB, 3}, {0xFF3C, 3}}},
      {"four bytes", "\xF0\x9F\x98\x80", {{0x1F600, 4}}},
      {"highest code", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
      {"stray continuation",
       "\x80"
       "A",
       {{E, 1}, {'A', 1}}},
      {"overlong two", "\xC0\xAF", {{E, 1}, {E, 1}}},
      {"overlong three", "\xE0\x80\xAF", {{E, 1}, {E, 1}, {E, 1}}},
      {"surrogate", "\xED\xA0\x80", {{E, 1}, {E, 1}, {E, 1}}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {{E, 1}, {E, 1}, {E, 1}, {E, 1}}},
      {"never a lead", "\xF5\xFF", {{E, 1}, {E, 1}}},
      {"cut by ascii",
       "\xE2\x97"
       "A",
       {{E, 2}, {'A', 1}}},
      {"cut by the terminator", "\xF0\x9F\x98", {{E, 3}}},
      {"lead at the end", "\xC3", {{E, 1}}},
  };
  for (const Case& c : cases) {
    auto block = std::make_unique<unsigned char[]>(c.bytes.size() + 1);
    std::copy(c.bytes.begin(), c.bytes.end(), block.get());
    block[c.bytes.size()] = 0;
    const unsigned char* p = block.get();
    // The pointer is carried from step to step, so each call resumes where the one before it
    // stopped, and a wrong length also upsets the steps after it.
    for (const Step& s : c.steps) {
      const unsigned char* before = p;
      EXPECT_EQ(sceCccDecodeUTF8(&p), s.code) << c.what;
      EXPECT_EQ(p - before, s.consumed) << c.what;
    }
    EXPECT_EQ(p, block.get() + c.bytes.size()) << c.what;
    // At the terminator: 0, and the pointer stays.
    EXPECT_EQ(sceCccDecodeUTF8(&p), 0u) << c.what;
    EXPECT_EQ(p, block.get() + c.bytes.size()) << c.what;
  }
}

// Both levels of null are covered: no pointer at all, and a pointer to a null text, which must
// stay null.
TEST(DecodeUtf8, NullTextsAndTheErrorCharacter) {
  EXPECT_EQ(sceCccDecodeUTF8(nullptr), 0u);
  const unsigned char* none = nullptr;
  EXPECT_EQ(sceCccDecodeUTF8(&none), 0u);
  EXPECT_EQ(none, nullptr);

  // The call returns the character it replaces, which here also proves the default.
  EXPECT_EQ(sceCccSetErrorCharUTF8('?'), 0xFFFDu);
  const unsigned char bad[] = {0xFE, 0};
  const unsigned char* p = bad;
  EXPECT_EQ(sceCccDecodeUTF8(&p), static_cast<unsigned>('?'));
  // Puts the default back. The setting outlasts the call, so without this a test run later in the
  // process would get '?' for bad input.
  EXPECT_EQ(sceCccSetErrorCharUTF8(0xFFFD), static_cast<unsigned>('?'));
}

}  // namespace
