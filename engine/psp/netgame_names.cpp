// Peer nicknames as the lobby shows them: banned words masked, long names cut
// to eleven characters and "...". Names come from the network, so neither
// routine reads past a name's terminator, whatever bytes it holds.
#include <strings.h>

#include <cstring>
#include <string>

#include "engine/psp/netgame.h"

const char* const kBannedWords[32] = {
    "arse",    "bastard", "bitch",   "bloody", "bollocks", "bugger", "crap",   "cretin", "damn",   "dick",   "dimwit",
    "dork",    "douche",  "dumbass", "git",    "idiot",    "jerk",   "loser",  "moron",  "nitwit", "noob",   "numpty",
    "pillock", "piss",    "prat",    "scum",   "shit",     "slag",   "tosser", "turd",   "twit",   "wanker",
};
const int32_t kBannedWordCount = 32;

const char kNameMaskTable[57] = "!@#$%^&*!@#$%^&*!@#$%^&*!@#$%^&*!@#$%^&*!@#$%^&*!@#$%^&*";

namespace {

constexpr size_t kShortenAt = 14;  // characters (and bytes) from which a name is cut
constexpr int kKeptCharacters = 11;
// The table covers 'A' to 'x'; 'y' and 'z' (and anything else) take this.
constexpr char kMaskBeyondTable = '*';

char maskFor(unsigned char c) {
  int i = static_cast<int>(c) - 'A';
  return i >= 0 && i < 56 ? kNameMaskTable[i] : kMaskBeyondTable;
}

// Bytes of the UTF-8 character at p; a malformed or cut-off sequence counts as
// one byte. Stops at the terminator, which is never a continuation byte.
size_t characterLength(const unsigned char* p) {
  size_t need;
  if (*p < 0x80) {
    return 1;
  } else if (*p >= 0xc2 && *p <= 0xdf) {
    need = 1;
  } else if (*p >= 0xe0 && *p <= 0xef) {
    need = 2;
  } else if (*p >= 0xf0 && *p <= 0xf4) {
    need = 3;
  } else {
    return 1;
  }
  for (size_t i = 1; i <= need; ++i)
    if ((p[i] & 0xc0) != 0x80) return 1;
  return need + 1;
}

}  // namespace

void CPSPNetGame::filterBannedWords(char* name) {
  if (!name) return;
  size_t length = std::strlen(name);
  if (length < 3) return;
  // Matched against the name as it came, so overlapping words are all found.
  const std::string original(name, length);
  for (size_t at = 0; at + 3 <= length; ++at) {
    for (int32_t w = 0; w < kBannedWordCount; ++w) {
      const char* word = kBannedWords[w];
      size_t n = std::strlen(word);
      if (at + n > length || strncasecmp(original.c_str() + at, word, n) != 0) continue;
      for (size_t i = at; i < at + n; ++i) name[i] = maskFor(static_cast<unsigned char>(original[i]));
    }
  }
}

void CPSPNetGame::shortenName(char* name) {
  if (!name || std::strlen(name) < kShortenAt) return;
  auto p = reinterpret_cast<unsigned char*>(name);
  size_t at = 0;
  size_t cut = 0;
  size_t characters = 0;
  while (p[at] && characters < kShortenAt) {
    if (characters == kKeptCharacters) cut = at;
    at += characterLength(p + at);
    ++characters;
  }
  if (characters < kShortenAt) return;
  // Eleven characters take at most the bytes before the last three, so the
  // dots fit where the name was.
  std::memcpy(name + cut, "...", 4);
}
