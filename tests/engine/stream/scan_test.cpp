// Tests of the formatted scanning.
#include "engine/base/stream/scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"

namespace {

// A text together with a stream over it. The text is declared before the stream because members
// are built in that order and the stream's constructor takes the address of the text.
struct Input {
  explicit Input(std::string t) : text(std::move(t)), stream(text.data(), static_cast<int32_t>(text.size())) {}
  // Reads the stream to its end, which shows where a scan stopped and whether it put back the
  // character it could not use.
  std::string rest() {
    std::string out;
    for (int c; (c = stream.getc()) >= 0;) out += static_cast<char>(c);
    return out;
  }
  std::string text;
  CInStreamMemory stream;
};

TEST(Scan, IntegerConversions) {
  // The result counts the values stored: 0 means the input did not match, and -1 that it ended
  // before the first conversion. A value of 0 in those rows is the initial one, left untouched.
  // 4294967297 is 2^32 + 1 and wraps to 1, a star stores nothing, and the unknown conversion %q
  // matches the letter itself.
  struct Case {
    const char* input;
    const char* format;
    int result;
    int value;
    const char* rest;
  } cases[] = {
      {"  42 x", "%d", 1, 42, " x"},  {"-17", "%d", 1, -17, ""},   {"+5", "%d", 1, 5, ""},
      {"12A", "%d", 1, 12, "A"},      {"0x1F;", "%x", 1, 31, ";"}, {"-ff", "%X", 1, -255, ""},
      {"777 ", "%o", 1, 511, " "},    {"18", "%o", 1, 1, "8"},     {"0x10", "%i", 1, 16, ""},
      {"010", "%i", 1, 8, ""},        {"-10", "%i", 1, -10, ""},   {"123456", "%3d", 1, 123, "456"},
      {"4294967297", "%u", 1, 1, ""}, {"-3", "%u", 0, 0, "-3"},    {"beef", "%p", 1, 0xbeef, ""},
      {"x,5", "%d,%d", 0, 0, "x,5"},  {"", "%d", -1, 0, ""},       {"   ", "%d", -1, 0, ""},
      {"7", "%*d", 0, 0, ""},         {"a7", "a%d", 1, 7, ""},     {"b7", "a%d", 0, 0, "b7"},
      {"%9", "%%%d", 1, 9, ""},       {"q1", "%q%d", 1, 1, ""},
  };
  for (const Case& c : cases) {
    Input in(c.input);
    int value = 0;
    EXPECT_EQ(streamScanf(in.stream, c.format, &value), c.result) << c.input << " " << c.format;
    EXPECT_EQ(value, c.value) << c.input << " " << c.format;
    EXPECT_EQ(in.rest(), c.rest) << c.input << " " << c.format;
  }
}

TEST(Scan, SizesFloatsCharactersAndCounts) {
  Input in("-7 70000 1.5e3 -0.25 2.5 xyz end");
  short s = 0;
  long l = 0;
  float f = 0;
  double d = 0;
  long double ld = 0;
  char c[4] = {};
  int n = 0;
  // Six values are stored; %n does not count as one.
  EXPECT_EQ(streamScanf(in.stream, "%hd %ld %f %lf %Lf %3c%n", &s, &l, &f, &d, &ld, c, &n), 6);
  EXPECT_EQ(s, -7);
  EXPECT_EQ(l, 70000);
  EXPECT_EQ(f, 1500.0f);
  EXPECT_EQ(d, -0.25);
  EXPECT_EQ(ld, 2.5L);
  // %3c adds no terminator, so the length is given.
  EXPECT_EQ(std::string(c, 3), "xyz");
  EXPECT_EQ(n, 23);  // characters consumed; skipped white space is not counted

  Input floats("3. .5 1e 7e+2x");
  float a = 0, b = 0, e = 0, g = 0;
  // In "1e" the letter is consumed although no exponent follows, and the value is 1. The next
  // conversion therefore starts cleanly at 7e+2.
  EXPECT_EQ(streamScanf(floats.stream, "%f %f %f %f", &a, &b, &e, &g), 4);
  EXPECT_EQ(a, 3.0f);
  EXPECT_EQ(b, 0.5f);
  EXPECT_EQ(e, 1.0f);
  EXPECT_EQ(g, 700.0f);
  EXPECT_EQ(floats.rest(), "x");
  Input width("123.456");
  // The point counts towards the width, so four characters are "123." and the digits behind it
  // stay unread.
  EXPECT_EQ(streamScanf(width.stream, "%4f", &a), 1);
  EXPECT_EQ(a, 123.0f);
}

TEST(Scan, StringsAndSetsHonourTheirWidth) {
  // A closing bracket placed first in a set is a member of it, and the range d-a works like a-d.
  // Sets do not skip leading white space as %s does, so " lead" fails at once.
  struct Case {
    const char* input;
    const char* format;
    int result;
    const char* value;
    const char* rest;
  } cases[] = {
      {"  hello world", "%8s", 1, "hello", " world"},
      {"abcdefghijkl", "%5s", 1, "abcde", "fghijkl"},
      {"key=value;", "%7[^=]", 1, "key", "=value;"},
      {"aaaaaaaaaa", "%4[a]", 1, "aaaa", "aaaaaa"},
      {"]]x", "%9[]]", 1, "]]", "x"},
      {"dcba-z", "%9[a-d]", 1, "dcba", "-z"},
      {"dcba-z", "%9[d-a]", 1, "dcba", "-z"},
      {" lead", "%9[a-z]", 0, "", " lead"},
      {"tab\there", "%9s", 1, "tab", "\there"},
  };
  for (const Case& c : cases) {
    Input in(c.input);
    char out[16];
    // The filler shows writes beyond the expected text. The first byte is cleared so that a
    // conversion that stores nothing compares as an empty string.
    std::memset(out, '#', sizeof out);
    out[0] = '\0';
    EXPECT_EQ(streamScanf(in.stream, c.format, out), c.result) << c.input << " " << c.format;
    EXPECT_STREQ(out, c.value) << c.input << " " << c.format;
    EXPECT_EQ(out[15], '#');
    EXPECT_EQ(in.rest(), c.rest) << c.input << " " << c.format;
  }
}

TEST(Scan, FormatLineFeedsSkipTheRestOfTheLine) {
  Input in("12 junk\n34\n");
  int a = 0, b = 0;
  // The line feed in the format discards " junk" together with the end of the line, so the next
  // call starts at 34.
  EXPECT_EQ(streamScanf(in.stream, "%d\n", &a), 1);
  EXPECT_EQ(streamScanf(in.stream, "%d\n", &b), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(streamScanf(in.stream, "%d\n", &a), -1);
  CInStreamMemory closed;
  EXPECT_EQ(streamScanf(closed, "%d", &a), -1);
}

TEST(Scan, LinesQuotesAndSkipping) {
  Input lines("abcdef\r\nnext\n\nlast");
  char buffer[8];
  // Room for 4 bytes gives 3 characters and the terminator. The rest of the line is thrown away,
  // so the next call returns the second line.
  EXPECT_EQ(streamReadLine(lines.stream, buffer, 4), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(streamReadLine(lines.stream, buffer, 8), 4);
  EXPECT_STREQ(buffer, "next");
  // An empty line returns 0, which differs from the -1 at the end of the input.
  EXPECT_EQ(streamReadLine(lines.stream, buffer, 8), 0);
  EXPECT_EQ(streamReadLine(lines.stream, buffer, 8), 4);
  EXPECT_EQ(streamReadLine(lines.stream, buffer, 8), -1);
  CInStreamMemory closed;
  EXPECT_EQ(streamReadLine(closed, buffer, 8), -2);

  Input quoted("  \"hello world\" more text\nnext");
  // The text is cut to 7 characters, and everything up to the end of the line is skipped,
  // including what follows the closing quote.
  EXPECT_EQ(streamReadQuoted(quoted.stream, buffer, 8), 7);
  EXPECT_STREQ(buffer, "hello w");
  EXPECT_EQ(quoted.rest(), "next");
  // The code -2 marks input of the wrong form, such as text before the quote or a line feed inside
  // it; -1 means the input ended first.
  struct Case {
    const char* input;
    int32_t result;
  } bad[] = {{"x\"a\"", -2}, {"\"a\nb\"", -2}, {"\"open", -1}, {"", -1}, {"   ", -1}};
  for (const Case& c : bad) {
    Input in(c.input);
    EXPECT_EQ(streamReadQuoted(in.stream, buffer, 8), c.result) << c.input;
  }

  Input blanks("   ");
  // Skipping blanks succeeds even if that reaches the end; -1 is returned when there was nothing
  // to read at all.
  EXPECT_EQ(streamSkipBlanks(blanks.stream), 0);
  EXPECT_EQ(blanks.stream.eof(), 1);
  Input empty("");
  EXPECT_EQ(streamSkipBlanks(empty.stream), -1);
  Input word("  w");
  EXPECT_EQ(streamSkipBlanks(word.stream), 0);
  EXPECT_EQ(word.rest(), "w");
  Input three("a\nb\nc");
  EXPECT_EQ(streamSkipLines(three.stream, 2), 2);
  // The last line has no line feed, so it cannot be skipped as a whole line.
  EXPECT_EQ(streamSkipLines(three.stream, 1), -1);
}

TEST(Scan, CopyStreamInChunks) {
  std::string big(300000, 'z');
  // A different last character shows that the tail of a long copy lands in its place.
  big[299999] = 'e';
  CInStreamMemory in(big.data(), static_cast<int32_t>(big.size()));
  COutStreamMemory out;
  EXPECT_EQ(copyStream(in, out, 400000), 300000);
  EXPECT_EQ(out.length(), 300000);
  EXPECT_EQ(out.buffer()[299999], 'e');
  CInStreamMemory small("abc", 3);
  COutStreamMemory out2;
  EXPECT_EQ(copyStream(small, out2, 2), 2);
  EXPECT_EQ(copyStream(small, out2, 0), 0);
  // One byte is left of the five wanted and is copied; the call after it finds nothing and returns
  // -1.
  EXPECT_EQ(copyStream(small, out2, 5), 1);
  EXPECT_EQ(copyStream(small, out2, 5), -1);
  char fixed[4];
  CInStreamMemory source("abcdefgh", 8);
  COutStreamMemory full(fixed, 4);
  // The output takes 4 of the 8 bytes, and a failed write is reported as -2 instead of a partial
  // count.
  EXPECT_EQ(copyStream(source, full, 8), -2);
}

}  // namespace
