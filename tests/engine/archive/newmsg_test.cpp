// Tests of the message table and its lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/archive/archive_fixture.h"
#include "tools/mkdisc/lib/msglist.h"

using namespace archive_test;

namespace {

// A list as the writer makes it, so malformed pair lines can follow its header.
std::string header(int version = 0, const std::string& font = "Sans") {
  return "Localized message list\n" + std::to_string(version) + "\nNumber\n5\nFont\n\"" + font + "\"\n";
}

}  // namespace

class MessageTable : public ArchiveTest {
 protected:
  // The fatal message the load of text raised, or "" when it loaded.
  std::string loadFailure(const std::string& text) {
    // Starts from an empty disc, because a test may call this several times and each call adds a
    // file of the same name.
    disc = mkdisc::Disc{};
    disc.addText("msglist_XX.txt", text);
    writeDisc();
    try {
      // A fatal error raised inside the session comes back out of onHandheld as an exception,
      // which is what lets the handler below return its text.
      onHandheld([] { loadMessageFile("msglist_XX.txt"); });
    } catch (const FatalError& error) {
      return error.what();
    }
    return "";
  }
};

TEST_F(MessageTable, LooksUpTheLanguagesTexts) {
  mkdisc::MessageList list;
  list.number = 42;
  list.fontName = "Rounded";
  // The keys are in no sorted order, and one pair holds line breaks, a tab, a backslash and
  // quotes, so the list has to survive the writer's quoting and the loader's unquoting unchanged.
  list.pairs = {{"Yes", "Oui"},
                {"No", "Non"},
                {"Two\nlines", "Deux\nlignes\tet \\ 'quote'"},
                {"Save", "Sauver"},
                {"Cancel", "Annuler"}};
  disc.addMessageList("msglist_FR.txt", list);
  writeDisc();
  onHandheld([] {
    loadMessageFile("msglist_FR.txt");
    EXPECT_TRUE(logged("Loading localized string table msglist_FR.txt..."));
    EXPECT_TRUE(logged("    Loaded 5 strings from msglist_FR.txt OK."));
    EXPECT_EQ(messageCount(), 5);
    EXPECT_EQ(messageFileVersion(), 0);
    EXPECT_EQ(messageNumber(), 42);
    EXPECT_STREQ(messageFontName(), "Rounded");
    EXPECT_STREQ(lookupMessage("Yes"), "Oui");
    EXPECT_STREQ(lookupMessage("Cancel"), "Annuler");
    EXPECT_STREQ(lookupMessage("Two\nlines"), "Deux\nlignes\tet \\ 'quote'");
    const char* key = "yes";
    // Both sides are char pointers, so this compares addresses and not texts: a miss returns the
    // caller's own pointer, which lives only as long as the caller keeps it.
    EXPECT_EQ(lookupMessage(key), key);  // case matters; the key itself comes back
    freeMessages();
    // Freeing also resets the list's number, and lookups go back to returning their keys.
    EXPECT_EQ(messageCount(), 0);
    EXPECT_EQ(messageNumber(), 0);
    EXPECT_STREQ(lookupMessage("Yes"), "Yes");
  });
}

TEST_F(MessageTable, MissingListLeavesTheKeys) {
  writeDisc();
  onHandheld([] {
    loadMessageFile("msglist_DE.txt");
    EXPECT_EQ(messageCount(), 0);
    EXPECT_FALSE(logged("Loading localized string table"));
    const char* key = "Yes";
    EXPECT_EQ(lookupMessage(key), key);
  });
  disc.addText("msglist_EN.txt", "");  // an empty list is treated as missing
  writeDisc();
  onHandheld([] {
    loadMessageFile("msglist_EN.txt");
    // The log is cleared in SetUp and not between sessions, so this covers the first load as well
    // as this one.
    EXPECT_FALSE(logged("Loading localized string table"));
  });
}

// The list's bytes are compared as unsigned: UTF-8 texts pass.
TEST_F(MessageTable, JapaneseListLoads) {
  mkdisc::MessageList list;
  list.fontName = "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
  // The first byte of the Japanese texts, 0xE3, is 227 as an unsigned value but -29 as a signed
  // char, where a check for control characters would refuse it. The second pair has such bytes in
  // its key, so searching is tested as well as loading.
  list.pairs = {{"Yes", "\xE3\x81\xAF\xE3\x81\x84"}, {"\xE6\x97\xA5\xE6\x9C\xAC", "Japan"}};
  disc.addMessageList("msglist_JA.txt", list);
  writeDisc();
  onHandheld([&] {
    loadMessageFile("msglist_JA.txt");
    EXPECT_EQ(messageCount(), 2);
    EXPECT_STREQ(lookupMessage("Yes"), "\xE3\x81\xAF\xE3\x81\x84");
    EXPECT_STREQ(lookupMessage("\xE6\x97\xA5\xE6\x9C\xAC"), "Japan");
    EXPECT_STREQ(messageFontName(), list.fontName.c_str());
  });
}

TEST_F(MessageTable, MalformedListsAreFatalWithTheirLine) {
  struct Case {
    std::string text;
    const char* fatal;
  };
  const Case cases[] = {
      {header(1) + "\"a\", \"b\"\n", "Unknown message file version 1 in msglist_XX.txt (expected 0)"},
      {"x\nnot a number\nx\n0\nx\n\"f\"\n", "Unknown message file version in msglist_XX.txt: line 2 holds no number"},
      {header() + "\"a\", \"b\"\n\"c\", \"say \\\"hi\\\"\"\n",
       "Unknown character excape sequence \\\" in message file on line 8"},
      {header() + "\"a\", \"b\\q\"\n", "Unknown character excape sequence \\q in message file on line 7"},
      {header() + "a, \"b\"\n", "Error reading message file on line 7"},
      {header() + "\"a\", \"tab\there\"\n", "Error reading message file on line 7"},
      {header() + "\"a\", \"b\"\n\"unterminated\n", "Error reading message file on line 8"},
      {header() + "\"a\", \"b\"\n\"c\"", "Error reading message file on line 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty result would mean that the list loaded, so a case that is wrongly accepted fails
    // here too.
    EXPECT_EQ(loadFailure(c.text), c.fatal);
  }
}

TEST_F(MessageTable, StringsHoldAtMost1023Characters) {
  const std::string longest(1023, 'k');
  // The longest text is tried once as a value and once as a key, since both have the same limit.
  EXPECT_EQ(loadFailure(header() + "\"a\", \"" + longest + "\"\n\"" + longest + "\", \"v\"\n"), "");
  EXPECT_EQ(loadFailure(header() + "\"a\", \"b\"\n\"k\", \"" + longest + "x\"\n"), "Message too long on line 8");
  // Escapes count as the one character they stand for.
  std::string escaped;
  // Each escape is two characters in the file, so this value takes 2046 there and still fits,
  // because the limit applies to the text after unescaping.
  for (int i = 0; i < 1023; ++i) escaped += "\\n";
  EXPECT_EQ(loadFailure(header() + "\"a\", \"" + escaped + "\"\n"), "");
}

TEST_F(MessageTable, HoldsAtMost1024Pairs) {
  std::string text = header();
  for (int i = 0; i < 1024; ++i) text += "\"key" + std::to_string(i) + "\", \"value" + std::to_string(i) + "\"\n";
  disc.addText("msglist_XX.txt", text);
  writeDisc();
  onHandheld([] {
    loadMessageFile("msglist_XX.txt");
    EXPECT_EQ(messageCount(), 1024);
    // Samples both ends of the full table and some places between, where a search that is off by
    // one would miss.
    for (int i : {0, 1, 511, 1000, 1023}) {
      // The key is a temporary string that lives until the comparison is done; a failed lookup
      // would return a pointer into it, so the result must not be kept for later.
      EXPECT_EQ(lookupMessage(("key" + std::to_string(i)).c_str()), "value" + std::to_string(i));
    }
  });
  // The same 1024 pairs and one more: the 1025th is fatal and not silently dropped. The table's
  // limit is thus exact.
  EXPECT_EQ(loadFailure(text + "\"one\", \"more\"\n"), "Too many messages in msglist_XX.txt");
}

TEST_F(MessageTable, DuplicateKeysAreBothStored) {
  disc.addText("msglist_XX.txt", header() + "\"Go\", \"Un\"\n\"Go\", \"Deux\"\n\"A\", \"B\"\n");
  writeDisc();
  onHandheld([] {
    loadMessageFile("msglist_XX.txt");
    EXPECT_EQ(messageCount(), 3);
    // Which of the two equal keys answers is left open, so callers must not depend on the order of
    // duplicates in a list.
    const std::string value = lookupMessage("Go");
    EXPECT_TRUE(value == "Un" || value == "Deux") << value;
  });
}

TEST_F(MessageTable, LongFontNameIsCutToItsBuffer) {
  disc.addText("msglist_XX.txt", header(0, std::string(400, 'f')) + "\"a\", \"b\"\n");
  writeDisc();
  onHandheld([] {
    loadMessageFile("msglist_XX.txt");
    // 255 of the 400 characters are kept. The pair checked next shows that the rest of the long
    // line is still consumed and not taken for the start of the pairs.
    EXPECT_EQ(std::string(messageFontName()), std::string(255, 'f'));
    EXPECT_STREQ(lookupMessage("a"), "b");
  });
}

// Callers use looked-up texts as printf formats with the key's arguments.
TEST_F(MessageTable, TranslationsMustKeepTheirKeysConversions) {
  struct Case {
    const char* key;
    const char* value;
    // True when the lookup must give the translation, false when it must fall back to the key.
    bool kept;
  };
  // What counts is the arguments that printf would take. "%5d" and "%-3d" both take one int and
  // "%%" takes none, so those pairs agree. "%ld" wants a long where "%d" wants an int, "%*s" takes
  // an extra int for its width, and "%n" writes through a pointer. In "50% de plus" the blank is a
  // flag, so the text holds the conversion "% d", which its key lacks.
  const Case cases[] = {
      {"Unable to open file '%s'", "Impossible d'ouvrir '%s'", true},
      {"%d of %s", "%d sur %s", true},
      {"%5d items", "%-3d objets", true},  // flags and widths take no argument
      {"100%%", "100 %%", true},
      {"Score %ld", "Points %ld", true},
      {"Open '%s'", "Ouvrir '%d'", false},
      {"%d of %s", "%s de %d", false},
      {"Score", "Points %s", false},
      {"Load %s", "Charger", false},
      {"%s", "%*s", false},
      {"%d", "%ld", false},
      {"50 percent", "50% de plus", false},
      {"Name %s", "Nom %n", false},
  };
  // Keys are unique per table, so the two "%d of %s" cases go in two loads.
  auto load = [&](const std::vector<const Case*>& subset) {
    std::string list = header();
    for (const Case* c : subset) list += mkdisc::quoteMessage(c->key) + ", " + mkdisc::quoteMessage(c->value) + "\n";
    disc = mkdisc::Disc{};
    disc.addText("msglist_XX.txt", list);
    writeDisc();
    onHandheld([&] {
      loadMessageFile("msglist_XX.txt");
      for (const Case* c : subset) {
        SCOPED_TRACE(c->value);
        EXPECT_STREQ(lookupMessage(c->key), c->kept ? c->value : c->key);
      }
    });
  };
  std::vector<const Case*> first;
  std::vector<const Case*> second;
  for (const Case& c : cases) (std::strcmp(c.value, "%s de %d") == 0 ? second : first).push_back(&c);
  load(first);
  EXPECT_TRUE(logged("msglist_XX.txt line 12: the translation's conversions differ from its key's; using the key"));
  load(second);
  EXPECT_TRUE(logged("msglist_XX.txt line 7: the translation's conversions differ from its key's; using the key"));
}

TEST_F(MessageTable, ListInsideAVolumeLoads) {
  mkdisc::PodArchive archive;
  archive.version = 4;
  archive.files.push_back({"msglist_FR.txt", bytesOf(header() + "\"Yes\", \"Oui\"\n"), 0, 0});
  disc.addPod("LANGUAGE.POD", archive);
  // The loose file has the same name but another translation, so the answer shows which of the two
  // was read.
  disc.addText("msglist_FR.txt", header() + "\"Yes\", \"Si\"\n");
  writeDisc();
  onHandheld([] {
    char error[kPodErrorSize];
    ASSERT_EQ(gPod->mount("LANGUAGE.POD", error, true), 1) << error;
    loadMessageFile("msglist_FR.txt");
    EXPECT_STREQ(lookupMessage("Yes"), "Oui");
  });
}

// The volumes' error texts are looked up before they are shown.
TEST_F(MessageTable, VolumeErrorsAreLocalized) {
  disc.addText("msglist_FR.txt", header() + "\"File not found\", \"Fichier introuvable\"\n");
  writeDisc();
  onHandheld([] {
    loadMessageFile("msglist_FR.txt");
    char error[kPodErrorSize];
    // The list has to be loaded before the failing mount, because the text is translated when it
    // is put in the error buffer. Without a list the same failure reads "File not found".
    EXPECT_EQ(gPod->mount("NONE.POD", error, false), 0);
    EXPECT_STREQ(error, "Fichier introuvable");
  });
}

TEST(MessageCodes, LanguageAndPlatformCodes) {
  // These tests use no fixture, so they install the throwing handler themselves before provoking a
  // fatal error.
  setFatalHandler(throwingFatalHandler);
  const char* languages[] = {"??", "EN", "FR", "IT", "ES", "DE", "JA", "PO", "DU", "KO", "??"};
  for (int i = 0; i <= 10; ++i) EXPECT_STREQ(getLanguageCode(i), languages[i]) << i;
  EXPECT_STREQ(getLanguageCode(-1), "??");
  const char* platforms[] = {"W32", "MAC", "PS2", "XBX", "GCB", "XB2", "PSP", "EDT", "PS3", "WII"};
  // Platform numbers start at 1 and the array at 0, hence the i - 1.
  for (int i = 1; i <= 10; ++i) EXPECT_STREQ(getPlatformCode(i), platforms[i - 1]) << i;
  EXPECT_STREQ(getPlatformCode(kThisPlatform), "PSP");
  // The numbers just outside the range of 1 to 10. Unlike an unknown language, an unknown platform
  // is fatal.
  for (int bad : {0, 11}) {
    try {
      getPlatformCode(bad);
      ADD_FAILURE() << bad;
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), "Unknown platform");
    }
  }
  // 0x82 begins a two-byte character in Shift-JIS, yet it is not reported as a lead byte here.
  EXPECT_EQ(isLeadByte(0x82), 0);
}

namespace {

// Scrambles a record as a build tool would: from byte 2 through the terminator.
std::vector<uint8_t> scrambled(const std::string& message, uint8_t mask) {
  // Byte 0 carries the starting mask in the clear, since the reader needs it to begin; byte 1
  // stays zero and is not scrambled.
  std::vector<uint8_t> record = {mask, 0};
  const std::string text = ">>>ENCRYPTED_MESSAGE[" + message;
  record.insert(record.end(), text.begin(), text.end());
  record.push_back(0);
  const std::string tail = "]ENCRYPTED_MESSAGE<<<";
  // Taken before the closing tag is added, so that tag stays readable while the terminator before
  // it is scrambled.
  const size_t end = record.size();
  record.insert(record.end(), tail.begin(), tail.end());
  for (size_t i = 2; i < end; ++i) {
    record[i] ^= mask;
    // The mask moves on once for each byte and depends only on the mask before it, so the reader
    // can repeat the sequence from byte 0 alone.
    mask = nextMessageMask(mask);
  }
  return record;
}

// Returns the text of the fatal error that body raises, or an empty string when it raises none.
std::string fatalText(const std::function<void()>& body) {
  try {
    body();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "";
}

}  // namespace

TEST(MessageRecord, DescramblesInPlace) {
  setFatalHandler(throwingFatalHandler);
  EXPECT_EQ(isMessageRecordScrambled(), 0);

  // The length of 2 is given because the literal holds a zero byte, which would otherwise end it.
  // Byte 2 is already '>', so the record counts as plain although its mask byte is not zero.
  std::string plainText = std::string("\x33\x00", 2) + ">>>ENCRYPTED_MESSAGE[hello" + std::string(1, '\0');
  std::vector<uint8_t> plain(plainText.begin(), plainText.end());
  const std::vector<uint8_t> before = plain;
  EXPECT_STREQ(decryptMessage(plain.data(), plain.size()), "hello");
  EXPECT_EQ(plain, before);

  // (A mask of 0 would leave byte 2 a '>', which reads as plain: the tool avoids it.)
  for (uint8_t mask : {0x01, 0x3e, 0x5a, 0xff}) {
    std::vector<uint8_t> record = scrambled("a secret of some length", mask);
    const char* message = decryptMessage(record.data(), record.size());
    // The opening tag is 21 characters and starts at byte 2, so the message begins at byte 23. The
    // pointer leads into the record itself and is good only as long as the record is.
    EXPECT_EQ(message, reinterpret_cast<char*>(record.data() + 23));
    EXPECT_STREQ(message, "a secret of some length");
  }

  std::vector<uint8_t> badMask = scrambled("x", 0x40);
  // Byte 2 was stored as 0x3e ^ 0x40 = 0x7e; undone with 0x41 it gives 0x3f, which is not '>', so
  // the wrong mask shows at the first byte.
  badMask[0] = 0x41;
  EXPECT_EQ(fatalText([&] { decryptMessage(badMask.data(), badMask.size()); }),
            "decryptMessage - invalid initial mask value!");
  // A terminator inside the opening tag.
  std::vector<uint8_t> cut = {0x40, 0};
  uint8_t mask = 0x40;
  for (char c : std::string(">>>ENC")) {
    cut.push_back(static_cast<uint8_t>(c) ^ mask);
    mask = nextMessageMask(mask);
  }
  cut.push_back(mask);  // the terminator, scrambled
  // Filler after the terminator, so that the record is long enough and the early terminator is
  // what gets reported.
  cut.resize(40, 0x11);
  EXPECT_EQ(fatalText([&] { decryptMessage(cut.data(), cut.size()); }), "decryptMessage - premature null terminator!");
  // No terminator inside the record.
  std::vector<uint8_t> endless = scrambled("abc", 0x40);
  // Two leading bytes, the tag of 21 and the three letters make 26 bytes; the scrambled terminator
  // was the next one and is cut off with the closing tag.
  endless.resize(2 + 21 + 3);
  EXPECT_EQ(fatalText([&] { decryptMessage(endless.data(), endless.size()); }),
            "decryptMessage - error decrypting text!");
}
