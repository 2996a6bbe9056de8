// Nicknames as the lobby shows them: masking and shortening.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/psp/netgame.h"

namespace {

// The mask of one character, as the table gives it ('y', 'z' and beyond: '*').
char mask(char c) {
  int i = static_cast<unsigned char>(c) - 'A';
  return i >= 0 && i < 56 ? kNameMaskTable[i] : '*';
}

std::string masked(const std::string& word) {
  std::string out;
  for (char c : word) out += mask(c);
  return out;
}

// The name in a heap block of exactly its size, so reading past it is caught.
std::string filter(const std::string& name) {
  auto block = std::make_unique<char[]>(name.size() + 1);
  std::memcpy(block.get(), name.c_str(), name.size() + 1);
  CPSPNetGame::filterBannedWords(block.get());
  return block.get();
}

std::string shorten(const std::string& name) {
  auto block = std::make_unique<char[]>(name.size() + 1);
  std::memcpy(block.get(), name.c_str(), name.size() + 1);
  CPSPNetGame::shortenName(block.get());
  return block.get();
}

TEST(NetNames, TheWordListAndMaskTableAreWhatTheFilterNeeds) {
  ASSERT_EQ(kBannedWordCount, 32);
  for (int i = 0; i < kBannedWordCount; ++i) {
    std::string w = kBannedWords[i];
    EXPECT_GE(w.size(), 3u) << w;
    EXPECT_LE(w.size(), 9u) << w;
    for (char c : w) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << w;
  }
  EXPECT_EQ(std::strlen(kNameMaskTable), 56u);
  EXPECT_EQ(std::string(kNameMaskTable, 8), "!@#$%^&*");
  EXPECT_EQ(std::string(kNameMaskTable + 48, 8), "!@#$%^&*");
}

TEST(NetNames, BannedWordsAreMaskedWhereverTheyStand) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"git", masked("git")},                                                               // exactly three letters
      {"Agitator", std::string("A").append(masked("git")).append("ator")},                  // in the middle
      {"BigMoronPrat", std::string("Big").append(masked("Moron")).append(masked("Prat"))},  // and at the end
      {"DAMN damn DaMn", masked("DAMN") + " " + masked("damn") + " " + masked("DaMn")},
      {"craprat", masked("craprat")},  // overlapping words: both
      {"nitwit", masked("nitwit")},
      {"numpty", masked("numpty")},  // 'y' lies beyond the table
      {"bloodyz", masked("bloody") + "z"},
      {"gi", "gi"},
      {"", ""},
      {"Alice", "Alice"},
      {"\xc3\xa9git\xc3\xa9", "\xc3\xa9" + masked("git") + "\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(filter(c.name), c.expected) << c.name;
  EXPECT_EQ(masked("numpty").back(), '*');
  CPSPNetGame::filterBannedWords(nullptr);
}

TEST(NetNames, LongNamesBecomeElevenCharactersAndDots) {
  std::string e = "\xc3\xa9";       // two bytes
  std::string ka = "\xe3\x81\x8b";  // three bytes
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"ThirteenBytes", "ThirteenBytes"},
      {"FourteenLetter", "FourteenLet..."},
      {"A much longer nickname than that", "A much long..."},
      {times(e, 7), times(e, 7)},      // 14 bytes but 7 characters
      {times(ka, 13), times(ka, 13)},  // 13 characters
      {times(ka, 14), times(ka, 11) + "..."},
      {"ab" + times(e, 12), "ab" + times(e, 9) + "..."},
      // Malformed bytes count one character each, and decoding stops at the end.
      {times("\xff", 20), times("\xff", 11) + "..."},
      {"abcdefghijkl\xe3\x81", "abcdefghijk..."},
      {"abcdefghijklm\xf0", "abcdefghijk..."},
      {"abcdefghijkl\xe3\x81\x8b\xe3", "abcdefghijk..."},
      {"abcdefghijk\xe3\x81\x8b\xe3", "abcdefghijk\xe3\x81\x8b\xe3"},  // 13 characters
      {times("\x80", 13), times("\x80", 13)},
  };
  for (const Case& c : cases) EXPECT_EQ(shorten(c.name), c.expected) << c.name;
  CPSPNetGame::shortenName(nullptr);
}

}  // namespace
