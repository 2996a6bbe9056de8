// Tests of the text lists.
#include "engine/base/text/strlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/base/text/textutil.h"
#include "engine/platform/debug.h"

namespace {

// Checks the growing text list and the free functions that trim, compare, hash, match and parse C
// strings. List tests build their input with of() and compare whole contents through all(), so a
// wrong order or a lost entry shows at once. Index errors are fatal in the list, and the fixture's
// handler turns them into exceptions, whereas the parsing functions report bad input by their
// return value. Results that depend on a position are worked out from the state left by the calls
// before them, so the order of statements in a test matters.
class Texts : public ::testing::Test {
 protected:
  void SetUp() override { setFatalHandler(throwingFatalHandler); }
  // Copies the entries into std::string so that they compare by content, not by pointer.
  static std::vector<std::string> all(const CStrList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.count(); ++i) out.emplace_back(list.get(i));
    return out;
  }
  static CStrList of(std::initializer_list<const char*> texts) {
    CStrList list;
    for (const char* t : texts) list.add(t);
    return list;
  }
};

TEST_F(Texts, ListGrowsByTwentyAndChecksItsIndices) {
  CStrList list;
  list.add("x");
  // A full list grows to the needed count plus 20: the first entry gives 1 + 20 = 21, and the 22nd
  // gives 22 + 20 = 42.
  EXPECT_EQ(list.capacity(), 21);
  for (int i = 1; i < 21; ++i) list.addf("%d", i);
  EXPECT_EQ(list.capacity(), 21);
  list.add("22nd");
  EXPECT_EQ(list.capacity(), 42);
  // Inserting at count() appends; one further is out of range.
  list.insert(list.count(), "end");
  EXPECT_STREQ(list.get(list.count() - 1), "end");
  EXPECT_THROW(list.insert(list.count() + 1, "no"), FatalError);
  // Both ends of a range are included, as the later remove(0, count() - 1) emptying the list
  // shows, so a first index above the last is an error.
  EXPECT_THROW(list.remove(3, 2), FatalError);
  EXPECT_THROW(list.set(list.count(), "no"), FatalError);
  EXPECT_THROW(list.swap(0, list.count()), FatalError);
  // Asks for less room than the 23 entries already held.
  EXPECT_THROW(list.allocate(1), FatalError);
  list.sort(500, 500);  // first == last: nothing, even out of range
  EXPECT_THROW(list.sort(0, list.count()), FatalError);
  std::string tooLong(1024, 'a');
  EXPECT_THROW(list.addf("%s", tooLong.c_str()), FatalError);

  // The copy has to own its entries, as it must still hold 23 after the original is emptied.
  CStrList copy(list);
  EXPECT_EQ(all(copy), all(list));
  list.remove(0, list.count() - 1);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(copy.count(), 23);
}

TEST_F(Texts, SortedInsertionSearchAndDuplicates) {
  CStrList list = of({"a", "B", "c"});
  // With true, an equal entry is not added again: "B" is found ignoring case and its index 1
  // returned. With false, the new text goes in just before its equal.
  EXPECT_EQ(list.insertSorted("b", true), 1);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.insertSorted("b", false), 1);
  EXPECT_EQ(all(list), (std::vector<std::string>{"a", "b", "B", "c"}));
  EXPECT_EQ(list.insertSorted("d", true), 4);
  EXPECT_EQ(list.insertSorted("0", true), 0);
  // Inserting "0" at the front moved "c" from index 3 to 4.
  EXPECT_EQ(list.findSorted("C"), 4);
  EXPECT_EQ(list.findSorted("zz"), -1);
  EXPECT_EQ(CStrList().findSorted("a"), -1);

  CStrList unsorted = of({"x", "y", "X"});
  // The equal entries "x" and "X" are not neighbours here, so each text must be compared with more
  // than the one before it; the first of them is kept.
  unsorted.removeDuplicates(false);
  EXPECT_EQ(all(unsorted), (std::vector<std::string>{"x", "y"}));
  CStrList sorted = of({"a", "A", "b", "B", "b"});
  sorted.removeDuplicates(true);
  EXPECT_EQ(all(sorted), (std::vector<std::string>{"a", "b"}));

  CStrList mixed = of({"pear", "Apple", "fig"});
  mixed.sortAll();
  EXPECT_EQ(all(mixed), (std::vector<std::string>{"Apple", "fig", "pear"}));
  EXPECT_EQ(mixed.indexOf("FIG"), 1);
  mixed.set(1, mixed.get(1) + 1);  // a text from inside the entry itself
  EXPECT_STREQ(mixed.get(1), "ig");
  // The list is its own source: the three entries are inserted as they were before the call, even
  // though the insertion moves them.
  mixed.insertList(1, mixed);
  EXPECT_EQ(all(mixed), (std::vector<std::string>{"Apple", "Apple", "ig", "pear", "ig", "pear"}));
}

TEST_F(Texts, TabFieldsAreBounded) {
  CStrList list = of({"one\ttwo\tthree", "solo"});
  char field[16];
  list.getField(field, sizeof field, 0, 1);
  EXPECT_STREQ(field, "two");
  list.getField(field, sizeof field, 0, 5);
  EXPECT_STREQ(field, "");
  // Three bytes hold two characters and the NUL, so the field is cut, not overrun.
  list.getField(field, 3, 0, 2);
  EXPECT_STREQ(field, "th");
  std::string longKey(300, 'k');
  list.add((longKey + "\tvalue").c_str());
  // Only the part of the key before its tab is compared, and case is ignored.
  EXPECT_EQ(list.indexOfField("SOLO\tother"), 1);
  // Field 0 is compared on its first 207 characters.
  EXPECT_EQ(list.indexOfField((std::string(207, 'K') + "-differs-later").c_str()), 2);
  EXPECT_EQ(list.indexOfField("nothing"), -1);
}

TEST_F(Texts, ReadLinesCutsLongLinesAndReportsErrors) {
  // The middle line is cut to 254 characters and the rest of it dropped, not read as a further
  // line, so the count stays 3. The last line counts without a line feed.
  std::string text = "first\r\n" + std::string(300, 'x') + "\nlast";
  CInStreamMemory in(text.data(), static_cast<int32_t>(text.size()));
  CStrList list;
  EXPECT_EQ(list.readLines(in), 3);
  EXPECT_STREQ(list.get(0), "first");
  EXPECT_EQ(std::strlen(list.get(1)), 254u);
  EXPECT_STREQ(list.get(2), "last");
  CInStreamMemory closed;
  // A stream that was never opened gives -1, which tells it apart from a file without lines.
  EXPECT_EQ(list.readLines(closed), -1);
}

TEST_F(Texts, WhiteSpaceCommentsQuotesAndEscapes) {
  char a[] = "  a b  ";
  trimString(a);
  EXPECT_STREQ(a, "a b");
  char b[] = "  a b  ";
  removeWhiteSpace(b);
  EXPECT_STREQ(b, "ab");
  EXPECT_TRUE(containsWhiteSpace("a\tb"));
  EXPECT_FALSE(containsWhiteSpace("ab"));
  char c[] = "value // note";
  // Returns where the comment began, after the six characters of "value ", and ends the text
  // there; the space before it stays.
  EXPECT_EQ(stripComment(c), c + 6);
  EXPECT_STREQ(c, "value ");
  char none[] = "value";
  EXPECT_EQ(stripComment(none), nullptr);
  EXPECT_STREQ(skipWhiteSpace("  \tx"), "x");
  char q[] = "\"quoted\"";
  stripQuotes(q);
  EXPECT_STREQ(q, "quoted");
  // A single quote is both first and last character and must be removed only once.
  char lone[] = "\"";
  stripQuotes(lone);
  EXPECT_STREQ(lone, "");
  // The unknown escape \q keeps its backslash, while the known ones shrink to one character.
  char e[] = "a\\n\\q\\t\\\\\\\"";
  unescapeString(e);
  EXPECT_STREQ(e, "a\n\\q\t\\\"");
  char tail[] = "x\\";
  unescapeString(tail);
  EXPECT_STREQ(tail, "x\\");
}

TEST_F(Texts, CaseInsensitiveCompareFindAndHash) {
  EXPECT_EQ(compareNoCaseN("abc", "ABD", 2), 0);
  EXPECT_EQ(compareNoCaseN("abc", "abd", 3), 1);
  EXPECT_EQ(compareNoCaseN("abd", "abc", 3), -1);
  // Null sorts before any text, on either side.
  EXPECT_EQ(compareNoCaseN(nullptr, "a", 1), -1);
  EXPECT_EQ(compareNoCaseN("a", nullptr, 1), 1);
  EXPECT_EQ(compareNoCaseN("ab", "AB", 50), 0);
  const char* text = "disc0:/HOST0/x";
  EXPECT_EQ(findNoCase(text, "host0"), text + 7);
  EXPECT_EQ(findNoCase(text, ""), text);
  EXPECT_EQ(findNoCase(text, "nope"), nullptr);
  EXPECT_EQ(findNoCase("ab", "abc"), nullptr);

  EXPECT_EQ(hashString("abc", 0), 2670266166u);
  EXPECT_EQ(hashString("ABC", 0), 2670266166u);
  EXPECT_EQ(hashString("", 77), 77u);
  EXPECT_EQ(hashString(nullptr, 5), 5u);
  // The seed counts as signed: ((-1 + 'A') * 314159821) mod (2^32 - 5).
  uint64_t expected = (static_cast<uint64_t>(-1) + 'A') * 314159821ull % 4294967291ull;
  // With 'A' as 65 the sum is 64, and 64 * 314159821 mod 4294967291 is 2926359380. An unsigned
  // seed would give another value.
  EXPECT_EQ(hashString("a", 0xFFFFFFFFu), static_cast<uint32_t>(expected));
}

TEST_F(Texts, WildcardMatching) {
  // '*' matches any run, even an empty one, and '?' exactly one character; the pattern must cover
  // the whole text. The row of repeated "*a" cannot match and would take very long in a matcher
  // that retries every split.
  struct Case {
    const char* pattern;
    const char* text;
    bool caseSensitive;
    bool match;
  } cases[] = {
      {"*.WAV", "bang.wav", false, true},
      {"*.WAV", "bang.wav", true, false},
      {"a?c", "ac", false, false},
      {"a?c", "abc", false, true},
      {"*", "", false, true},
      {"", "", false, true},
      {"", "a", false, false},
      {"?", "", false, false},
      {"a*b*c", "aXbYbZc", true, true},
      {"a*b*c", "aXbYbZ", true, false},
      {"**x", "x", false, true},
      {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true, false},
      {"snd_*_??.raw", "SND_boom_01.RAW", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchWildcard(c.pattern, c.text, c.caseSensitive), c.match) << c.pattern << " / " << c.text;
}

TEST_F(Texts, CallSyntax) {
  // A key without '=' gets an empty value, so both lists keep the same length. A quoted value may
  // hold commas but not be empty, and even one space after the closing bracket is refused.
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    std::vector<std::string> keys, values;
  } cases[] = {
      {"Load( file = \"a.tex\" , mip=2, flag)", true, "Load", {"file", "mip", "flag"}, {"a.tex", "2", ""}},
      {"Load(x", false, "Load", {}, {}},
      {"Load", true, "Load", {}, {}},
      {"  Load  ()", true, "Load", {}, {}},
      {"f(k=\"a,b\", j=c,d)", true, "f", {"k", "j", "d"}, {"a,b", "c", ""}},
      {"f(k=\"\")", false, "f", {}, {}},
      {"f(k=\"open)", false, "f", {}, {}},
      {"f(k=)", false, "f", {}, {}},
      {"f(=v)", false, "f", {}, {}},
      {"(x)", false, "", {}, {}},
      {"f(a) trailing", false, "f", {}, {}},
      {"f(a, b=1) ", false, "f", {}, {}},
  };
  for (const Case& c : cases) {
    char name[64] = "";
    CStrList keys, values;
    EXPECT_EQ(parseCall(c.text, name, keys, values), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_STREQ(name, c.name) << c.text;
    EXPECT_EQ(all(keys), c.keys) << c.text;
    EXPECT_EQ(all(values), c.values) << c.text;
  }
}

TEST_F(Texts, CallSyntaxPartsAreBounded) {
  // Names and keys may have 63 characters and values 255, quoted or not, leaving room for a NUL in
  // 64 and 256 bytes. Empty parameters between commas are accepted, but not in a text of any
  // length: 504 characters pass and 514 do not.
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {std::string(63, 'n') + "(a)", true},
      {std::string(64, 'n') + "(a)", false},
      {"f(" + std::string(63, 'k') + ")", true},
      {"f(" + std::string(64, 'k') + ")", false},
      {"f(k=" + std::string(255, 'v') + ")", true},
      {"f(k=" + std::string(256, 'v') + ")", false},
      {"f(k=\"" + std::string(256, 'v') + "\")", false},
      {"f(" + std::string(500, ',') + "a)", true},
      {"f(" + std::string(510, ',') + "a)", false},
  };
  for (const Case& c : cases) {
    char name[64];
    CStrList keys, values;
    EXPECT_EQ(parseCall(c.text.c_str(), name, keys, values), c.ok) << c.text.size();
  }
}

}  // namespace
