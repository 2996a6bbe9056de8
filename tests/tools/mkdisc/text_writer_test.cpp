// Tests of the message list and ini writers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tools/mkdisc/lib/ini.h"
#include "tools/mkdisc/lib/msglist.h"

// Pins down the exact text of the message list and ini writers and the input they refuse. Quoting
// is tested alone first, then as part of a whole list, whose font name and pairs go through the
// same form. The ini tests compare sections and keys as written, then try lines that would read
// back as something else. Both writers report bad input with std::invalid_argument.
TEST(MessageListWriter, QuotesWithTheListsEscapes) {
  struct Case {
    std::string text, quoted;
  };
  // The literals are escaped for C++ as well: the second text is the three characters a\b, and its
  // quoted form doubles the backslash.
  const Case cases[] = {
      {"Yes", "\"Yes\""},
      {"a\\b", "\"a\\\\b\""},
      {"line\nnext", "\"line\\nnext\""},
      {"tab\there", "\"tab\\there\""},
      {"it's", "\"it's\""},
      {"\xE3\x81\xAF\xE3\x81\x84", "\"\xE3\x81\xAF\xE3\x81\x84\""},  // UTF-8 passes as it is
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(mkdisc::quoteMessage(c.text), c.quoted) << c.text;
}

TEST(MessageListWriter, RefusesWhatTheListCannotHold) {
  for (const std::string& bad :
       {std::string("say \"hi\""), std::string("bell\a"), std::string("cr\r"), std::string(1024, 'x')}) {
    EXPECT_THROW(mkdisc::quoteMessage(bad), std::invalid_argument) << bad.substr(0, 20);
  }
  // 1023 characters are the most accepted; one more is refused above.
  EXPECT_NO_THROW(mkdisc::quoteMessage(std::string(1023, 'x')));
  mkdisc::MessageList list;
  // The list has no pairs, so the font name alone causes both refusals.
  list.fontName = "bad\"font";
  EXPECT_THROW(mkdisc::writeMessageList(list), std::invalid_argument);
  list.fontName = "";
  EXPECT_THROW(mkdisc::writeMessageList(list), std::invalid_argument);
}

TEST(MessageListWriter, WritesSixHeaderLinesThenOnePairPerLine) {
  mkdisc::MessageList list;
  list.number = 12;
  list.fontName = "Gothic";
  list.pairs = {{"Yes", "Oui"}, {"No", "Non"}};
  const std::string text = mkdisc::writeMessageList(list);
  EXPECT_EQ(text,
            "Localized message list\n0\nNumber\n12\nFont\n\"Gothic\"\n"
            "\"Yes\", \"Oui\"\n\"No\", \"Non\"\n");
}

TEST(IniWriter, WritesSectionsAndKeepsBlanks) {
  // Blanks around the key and value are kept, and "Width" and "width " stay two entries in the
  // order given.
  const std::string text =
      mkdisc::writeIni({{"Video", {{"Width", "640"}, {"width ", " 320"}}}, {"Audio", {{"Width", "1"}}}});
  EXPECT_EQ(text, "[Video]\nWidth=640\nwidth = 320\n[Audio]\nWidth=1\n");
}

TEST(IniWriter, RefusesLinesTheReaderWouldMisread) {
  using Sections = std::vector<mkdisc::IniSection>;
  // An empty key, a key holding '=' or opening with '[', and a line break in a value or section
  // name would each change how the line reads.
  const Sections bad[] = {
      {{"Video", {{"", "1"}}}},   {{"Video", {{"a=b", "1"}}}},
      {{"Video", {{"[x", "1"}}}}, {{"Video", {{"k", "two\nlines"}}}},
      {{"Vid\neo", {}}},          {{"Video", {{"k", std::string(254, 'v')}}}},  // 256 characters with "k="
  };
  for (const Sections& sections : bad) EXPECT_THROW(mkdisc::writeIni(sections), std::invalid_argument);
  // With "k=" this line has 255 characters, the longest that passes.
  EXPECT_NO_THROW(mkdisc::writeIni({{"Video", {{"k", std::string(253, 'v')}}}}));
}
