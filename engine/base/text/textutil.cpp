// The engine's in-place text functions: trimming, case, cutting and comparing.
#include "engine/base/text/textutil.h"

#include <cctype>
#include <cstring>

#include "engine/base/text/strlist.h"

namespace {
// Trims, filters, compares and splits NUL-terminated text. The functions that edit in place only
// ever shorten the text, so they need no buffer size. Characters are converted to unsigned char
// before they reach the ctype functions, which are undefined for other negative values. parseCall
// builds on the trimming, skipping and copying helpers to break a call such as name(key=value)
// into two parallel lists.
bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
int lowerOf(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// Copies text[0, n) into out when it fits `limit` characters.
bool copyPart(const char* text, size_t n, char* out, size_t limit) {
  // out must hold limit + 1 characters. It is left untouched when the text does not fit.
  if (n > limit) return false;
  std::memcpy(out, text, n);
  out[n] = '\0';
  return true;
}

const char* skipSpace(const char* p) {
  while (*p && space(*p)) ++p;
  return p;
}
}  // namespace

// The tail is cut first, so n is final when the rest moves down. For "  ab " n becomes 4, start is
// 2, and 3 bytes move, terminator included.
void trimString(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 0 && space(text[n - 1])) text[--n] = '\0';
  size_t start = 0;
  while (start < n && space(text[start])) ++start;
  if (start) std::memmove(text, text + start, n - start + 1);
}

void removeWhiteSpace(char* text) {
  if (!text) return;
  // out never gets ahead of p, so no character is overwritten before it is read.
  char* out = text;
  for (const char* p = text; *p; ++p)
    if (!space(*p)) *out++ = *p;
  *out = '\0';
}

bool containsWhiteSpace(const char* text) {
  if (!text) return false;
  for (; *text; ++text)
    if (space(*text)) return true;
  return false;
}

// Returns where the cut was made, or null when there was nothing to cut. Quotes are not
// considered, so a "//" inside them cuts as well.
char* stripComment(char* text) {
  if (!text) return nullptr;
  char* cut = std::strstr(text, "//");
  if (cut) *cut = '\0';
  return cut;
}

// Unlike the trimming functions, the three overloads need a non-null text.
const char* skipWhiteSpace(const char* text) { return skipSpace(text); }
char* skipWhiteSpace(char* text) { return const_cast<char*>(skipSpace(text)); }
const unsigned char* skipWhiteSpace(const unsigned char* text) {
  while (*text && std::isspace(*text)) ++text;
  return text;
}

// Each end is handled on its own, so a quote on one side only is removed too. The length is taken
// again after the move, as a lone quote leaves an empty text.
void stripQuotes(char* text) {
  if (!text) return;
  if (text[0] == '"') std::memmove(text, text + 1, std::strlen(text));
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '"') text[n - 1] = '\0';
}

// Returns the start of the next field, or the terminator after the last one. A field too long for
// out is cut but still passed over completely: "ab\tc" with outSize 2 stores "a" and returns "c".
// A null out just skips the field.
const char* copyTabField(const char* text, char* out, size_t outSize) {
  size_t n = 0;
  while (*text && *text != '\t') {
    if (out && n + 1 < outSize) out[n++] = *text;
    ++text;
  }
  if (out && outSize) out[n] = '\0';
  return *text == '\t' ? text + 1 : text;
}

bool matchWildcard(const char* pattern, const char* text, bool caseSensitive) {
  if (!pattern || !text) return false;
  auto same = [caseSensitive](char p, char t) { return caseSensitive ? p == t : lowerOf(p) == lowerOf(t); };
  // Greedy with one back-tracking point per star: the result equals trying
  // every split, without the exponential cost.
  const char* p = pattern;
  const char* t = text;
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*t) {
    if (*p == '*') {
      star = ++p;
      resume = t;
    } else if (*p && (*p == '?' || same(*p, *t))) {
      ++p;
      ++t;
    } else if (star) {
      // On a mismatch the latest star takes one more character and matching restarts behind it.
      // For "*ab" on "aab", the first try fails at the second a, and the next one, from there,
      // succeeds.
      p = star;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // The text is used up, so the pattern matches only if nothing but stars was left.
  return *p == '\0';
}

// Returns 0 when the first n characters agree or both texts end together, 1 when a sorts before b
// and -1 when it sorts after. findNoCase relies only on the 0.
int compareNoCaseN(const char* a, const char* b, int32_t n) {
  if (!a) return -1;
  if (!b) return 1;
  for (int32_t i = 0; i < n; ++i) {
    int ca = lowerOf(a[i]), cb = lowerOf(b[i]);
    if (ca != cb) return ca < cb ? 1 : -1;
    if (ca == 0) return 0;  // both ended: nothing further to compare
  }
  return 0;
}

const char* findNoCase(const char* text, const char* part) {
  if (!text || !part) return nullptr;
  // An empty part is found at the very start.
  if (!*part) return text;
  size_t n = std::strlen(text), m = std::strlen(part);
  if (m > n) return nullptr;
  for (size_t i = 0; i + m <= n; ++i)
    if (compareNoCaseN(text + i, part, static_cast<int32_t>(m)) == 0) return text + i;
  return nullptr;
}

uint32_t hashString(const char* text, uint32_t seed) {
  if (!text) return seed;
  // The seed is sign-extended, which affects the first step for seeds of 0x80000000 and above;
  // widening it differently would change those hashes.
  uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(seed)));
  // Upper-casing makes the hash ignore case. The remainder keeps h below 2^32, so the next product
  // fits in 64 bits and the final cast loses nothing.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    h = ((h + static_cast<uint64_t>(std::toupper(*p))) * 314159821ull) % 4294967291ull;
  return static_cast<uint32_t>(h);
}

void unescapeString(char* text) {
  if (!text) return;
  char* out = text;
  for (const char* p = text; *p; ++p) {
    if (*p == '\\') {
      char next = p[1];
      // 0 means the pair is not a known escape. The backslash is then copied as it stands, also
      // when it is the last character.
      char replaced = next == 'n'                                     ? '\n'
                      : next == 't'                                   ? '\t'
                      : (next == '\'' || next == '"' || next == '\\') ? next
                                                                      : 0;
      if (replaced) {
        *out++ = replaced;
        // Skips the second character so that it cannot start another escape: two backslashes and
        // an n become one backslash and an n.
        ++p;
        continue;
      }
    }
    *out++ = *p;
  }
  *out = '\0';
}

// Pairs are appended without clearing the lists, and those added before a syntax error remain.
// name must hold 64 characters. fade(in=2, name="a,b", loop) adds the keys in, name and loop with
// the values 2, a,b and an empty text.
bool parseCall(const char* text, char* name, CStrList& keys, CStrList& values) {
  if (!text || !name) return false;
  const char* open = std::strchr(text, '(');
  size_t nameLength = open ? static_cast<size_t>(open - text) : std::strlen(text);
  if (nameLength == 0 || !copyPart(text, nameLength, name, 63)) return false;
  trimString(name);

  const char* p = skipSpace(text + nameLength);
  if (!*p) return true;
  if (*p != '(') return false;
  p = skipSpace(p + 1);

  char args[512];
  size_t argsLength = std::strlen(p);
  if (!copyPart(p, argsLength, args, 511)) return false;
  // The closing parenthesis must be the very last character; even a blank after it makes the call
  // fail.
  if (argsLength == 0 || args[argsLength - 1] != ')') return false;
  args[argsLength - 1] = '\0';
  trimString(args);

  char key[64];
  char value[256];
  const char* q = args;
  for (;;) {
    while (*q && (space(*q) || *q == ',')) ++q;
    if (!*q) return true;
    size_t keyLength = std::strcspn(q, ",=");
    if (keyLength == 0 || !copyPart(q, keyLength, key, 63)) return false;
    q = skipSpace(q + keyLength);
    trimString(key);
    // A key without '=' gets an empty value, which keeps both lists at matching indices.
    value[0] = '\0';
    if (*q == '=') {
      q = skipSpace(q + 1);
      if (*q == '"') {
        ++q;
        size_t valueLength = std::strcspn(q, "\"");
        // Quotes let a value contain commas, but an empty or unclosed quoted value is rejected.
        if (valueLength == 0 || q[valueLength] != '"' || !copyPart(q, valueLength, value, 255)) return false;
        q += valueLength + 1;
      } else {
        size_t valueLength = std::strcspn(q, ",");
        if (valueLength == 0 || !copyPart(q, valueLength, value, 255)) return false;
        q += valueLength;
      }
      q = skipSpace(q);
      trimString(value);
    }
    keys.add(key);
    values.add(value);
  }
}
