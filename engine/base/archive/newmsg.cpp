// The message table: the language's "msglist_%s.txt" read and texts looked up by their English key.
#include "engine/base/archive/newmsg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/scan.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/platform.h"

namespace {

// Loads a language's table of quoted key and translation pairs and answers lookups by key.
// loadMessageFile reads the pairs twice, first to measure and then to copy, into one heap block
// that the key and value arrays point into. It then sorts the arrays, which lookupMessage's binary
// search depends on. A key without a translation is its own answer, so lookups work before any
// table is loaded. Apart from the table, decryptMessage unmasks a text record in place.
constexpr const char* kSite = "engine/base/newmsg";

// Parallel arrays: entry i of one belongs to entry i of the other, and only the first gCount
// entries are valid.
const char* gKeys[kMaxMessages];
const char* gValues[kMaxMessages];
int32_t gCount = 0;
// Owns the bytes of all keys and values; freeing it invalidates each text that lookupMessage
// returned from the table.
char* gTextBlock = nullptr;
int32_t gVersion = 0;
int32_t gNumber = 0;
// "Gothic" in Shift-JIS; not used on this platform.
char gFontName[256] = "\x83\x53\x83\x56\x83\x62\x83\x4e";

// The program's own text record, plain.
uint8_t gMessageRecord[] = "\x5a\x00>>>ENCRYPTED_MESSAGE[kz6 engine\0]ENCRYPTED_MESSAGE<<<";

// What a printf conversion takes from its arguments: the position, whether the
// width and the precision are '*', the size letters and the conversion letter.
// Flags and written-out widths or precisions take nothing, so they may differ.
std::string conversionSignature(const char* text) {
  // "%-5d of %s" gives "%d%s", and "%2$s" stays "%2$s". The dot of a precision is kept, so "%.2f"
  // and "%.3f" agree as "%.f" but differ from "%f".
  std::string signature;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    std::string one = "%";
    const char* start = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (*p == '$') {
      one.append(start, p + 1);
      ++p;
    } else {
      // Digits without a '$' were a zero flag or a width, not a position, so parsing goes back to
      // read them as such.
      p = start;
    }
    while (*p && std::strchr("-+ #0'I", *p)) ++p;
    if (*p == '*') {
      one += '*';
      ++p;
      while (std::isdigit(static_cast<unsigned char>(*p)) || *p == '$') one += *p++;
    } else {
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    if (*p == '.') {
      one += '.';
      ++p;
      if (*p == '*') {
        one += '*';
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)) || *p == '$') one += *p++;
      } else {
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
      }
    }
    while (*p && std::strchr("hlLqjzt", *p)) one += *p++;
    // A text that ends inside a conversion gets '?' in place of the letter.
    one += *p ? *p : '?';
    signature += one;
    // Without this break the loop's ++p would step past the terminator.
    if (!*p) break;
  }
  return signature;
}

void skipWhiteSpace(CInStream& stream) {
  for (;;) {
    const int c = stream.peek();
    if (c < 0 || !std::isspace(c)) return;
    stream.getc();
  }
}

// Each string of the list in turn: both passes read the same way.
struct PairReader {
  // The line number goes up by one per pair, so it is right in error messages as long as each pair
  // has its own line.
  CInStream& stream;
  const char* name;
  int32_t end;
  int32_t line = 7;
  char key[kMessageBufferSize];
  char value[kMessageBufferSize];

  // False when the pass is over.
  bool next(int32_t pairsSoFar) {
    // Blanks go first, so that trailing line breaks before the end are not taken for the start of
    // another pair.
    skipWhiteSpace(stream);
    if (stream.tell() >= end || stream.peek() < 0) return false;
    readQuotedMessage(stream, key, kMessageBufferSize, line);
    streamScanf(stream, ", ");
    readQuotedMessage(stream, value, kMessageBufferSize, line);
    // Tested after a pair is read, so a file with exactly kMaxMessages pairs passes and one more
    // is fatal.
    if (pairsSoFar >= kMaxMessages) FATAL_ERROR(kSite, "Too many messages in %s", name);
    ++line;
    return true;
  }
};

}  // namespace

// The buffer is terminated after every stored character. A raw control character or the end of the
// stream inside the quotes is fatal, so a text cannot run over a line break; it has to use \n.
void readQuotedMessage(CInStream& stream, char* buffer, int32_t size, int32_t line) {
  skipWhiteSpace(stream);
  buffer[0] = '\0';
  if (stream.getc() != '"') FATAL_ERROR(kSite, "Error reading message file on line %d", line);
  int32_t length = 0;
  for (;;) {
    int c = stream.getc();
    // Compared as unsigned, so that the bytes of UTF-8 texts pass.
    if (c < 32) FATAL_ERROR(kSite, "Error reading message file on line %d", line);
    if (c == '"') break;
    if (c == '\\') {
      const int escaped = stream.getc();
      if (escaped < 32) FATAL_ERROR(kSite, "Error reading message file on line %d", line);
      switch (escaped) {
        case '\'': c = '\''; break;
        case '\\': c = '\\'; break;
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        // An escaped double quote ends up here too, so a text cannot contain one.
        default: FATAL_ERROR(kSite, "Unknown character excape sequence \\%c in message file on line %d", escaped, line);
      }
    }
    // One byte is held back for the terminator: a size of 4 takes three characters.
    if (length + 1 >= size) FATAL_ERROR(kSite, "Message too long on line %d", line);
    buffer[length++] = static_cast<char>(c);
    buffer[length] = '\0';
  }
}

void loadMessageFile(const char* name) {
  if (!name) return;
  const int32_t size = getFileSize(nullptr, name);
  // A missing or empty file leaves the table loaded earlier in place.
  if (size <= 0) return;
  CInStreamRawFile stream;
  if (!stream.open(nullptr, name, 1)) return;

  debugPrintf("Loading localized string table %s...\n", name);
  const int32_t start = stream.tell();
  const int32_t end = static_cast<int32_t>(static_cast<int64_t>(start) + size);

  char line[256];
  streamReadLine(stream, line, sizeof line);
  // Starts at -1 so that a line without a number also fails the check for version 0; haveVersion
  // only picks the message.
  int32_t version = -1;
  const bool haveVersion = streamScanf(stream, "%d\n", &version) == 1;
  streamReadLine(stream, line, sizeof line);
  int32_t number = 0;
  streamScanf(stream, "%d\n", &number);
  if (version != 0) {
    if (haveVersion) FATAL_ERROR(kSite, "Unknown message file version %d in %s (expected 0)", version, name);
    FATAL_ERROR(kSite, "Unknown message file version in %s: line 2 holds no number", name);
  }
  streamReadLine(stream, line, sizeof line);
  // Read within the font name's 256 bytes, whatever the line holds.
  char font[256];
  // Without a quoted name on this line the previous font name stays.
  if (streamReadQuoted(stream, font, sizeof font) >= 0) std::snprintf(gFontName, sizeof gFontName, "%s", font);
  const int32_t pairsStart = stream.tell();

  PairReader reader{stream, name, end, 7, {}, {}};
  int32_t pairs = 0;
  size_t total = 0;
  while (reader.next(pairs)) {
    ++pairs;
    // The 2 is for both terminators: "Yes" and "Oui" take 3 + 3 + 2 = 8 bytes.
    total += std::strlen(reader.key) + std::strlen(reader.value) + 2;
  }
  // A table loaded before is let go rather than leaked.
  freeMessages();
  gVersion = version;
  gNumber = number;
  // With no pairs the block stays null and the table empty, and each lookup gives back its key.
  if (total > 0) {
    gTextBlock = static_cast<char*>(heapAlloc(total));
    if (!gTextBlock) FATAL_ERROR(kSite, "Out of memory");
  }

  // The second pass starts from the same place and line number as the first, so it meets the same
  // pairs and fills the block exactly as measured.
  stream.seek(pairsStart, 0);
  reader.line = 7;
  char* out = gTextBlock;
  gCount = 0;
  while (gCount < pairs && reader.next(gCount)) {
    const size_t keyLength = std::strlen(reader.key) + 1;
    const size_t valueLength = std::strlen(reader.value) + 1;
    std::memcpy(out, reader.key, keyLength);
    gKeys[gCount] = out;
    out += keyLength;
    std::memcpy(out, reader.value, valueLength);
    gValues[gCount] = out;
    out += valueLength;
    // Callers use looked-up texts as formats with their key's arguments.
    if (conversionSignature(gKeys[gCount]) != conversionSignature(gValues[gCount])) {
      // The reader has already moved on to the next line, hence the minus 1.
      debugPrintf("%s line %d: the translation's conversions differ from its key's; using the key\n", name,
                  reader.line - 1);
      gValues[gCount] = gKeys[gCount];
    }
    ++gCount;
  }
  stream.close();
  debugPrintf("    Loaded %d strings from %s OK.\n", gCount, name);

  // Exchange sort in strcmp order, the order lookupMessage searches in. Keys and values swap
  // together to stay paired; only pointers move. Its cost grows with the square of the count.
  for (int32_t i = 0; i < gCount; ++i) {
    for (int32_t j = i + 1; j < gCount; ++j) {
      if (std::strcmp(gKeys[j], gKeys[i]) < 0) {
        std::swap(gKeys[i], gKeys[j]);
        std::swap(gValues[i], gValues[j]);
      }
    }
  }
}

// A hit points into the table's block and lasts until the next load or freeMessages; a miss
// returns the caller's own pointer. With five entries the search looks at index 2 first, then at 0
// or 3. An empty table starts with high at -1 and skips the loop.
const char* lookupMessage(const char* key) {
  if (!key) return key;
  int32_t low = 0;
  int32_t high = gCount - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const int order = std::strcmp(key, gKeys[middle]);
    if (order == 0) return gValues[middle];
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return key;
}

void freeMessages() {
  heapFree(gTextBlock);
  gTextBlock = nullptr;
  // A zero count keeps lookups away from the old pointers, which stay in the arrays.
  gCount = 0;
  gNumber = 0;
}

const char* getLanguageCode(int32_t language) {
  static const char* const kCodes[] = {"EN", "FR", "IT", "ES", "DE", "JA", "PO", "DU", "KO"};
  return language >= 1 && language <= 9 ? kCodes[language - 1] : "??";
}

const char* getPlatformCode(int32_t platform) {
  static const char* const kCodes[] = {"W32", "MAC", "PS2", "XBX", "GCB", "XB2", "PSP", "EDT", "PS3", "WII"};
  if (platform < 1 || platform > 10) FATAL_ERROR(kSite, "Unknown platform");
  return kCodes[platform - 1];
}

// The record holds the starting mask in byte 0, and its marker begins at byte 2. The 21 characters
// of ">>>ENCRYPTED_MESSAGE[" put the text at 2 + 21 = 23. The result points into the record, so it
// lives only as long as the record does.
char* decryptMessage(uint8_t* record, size_t recordSize) {
  constexpr size_t kMessageAt = 23;
  if (recordSize <= kMessageAt) FATAL_ERROR(kSite, "decryptMessage - error decrypting text!");
  // A plain record is returned untouched, which also makes a second call on an unmasked record
  // harmless.
  if (record[2] == '>') return reinterpret_cast<char*>(record + kMessageAt);
  uint8_t mask = record[0];
  // The first marker byte proves the mask before anything is changed: with mask 0x5a it must be
  // 0x64, since 0x64 ^ 0x5a is 0x3e, '>'.
  if ((record[2] ^ mask) != '>') FATAL_ERROR(kSite, "decryptMessage - invalid initial mask value!");
  const size_t limit = std::min<size_t>(recordSize, 2 + 100000);
  size_t terminator = 0;
  for (size_t i = 2; i < limit; ++i) {
    const uint8_t byte = record[i];
    record[i] = byte ^ mask;
    // A byte equal to its mask unmasks to zero, the end of the text; whatever follows it stays as
    // it was.
    if (byte == mask) {
      terminator = i;
      break;
    }
    // Each mask comes from the one before, so bytes must be unmasked in order from byte 2.
    mask = nextMessageMask(mask);
  }
  // Zero can stand for "not found" because the loop starts at 2.
  if (terminator == 0) FATAL_ERROR(kSite, "decryptMessage - error decrypting text!");
  // An end before byte 23 would leave the result pointing past the text; an end exactly there is
  // an empty message.
  if (terminator < kMessageAt) FATAL_ERROR(kSite, "decryptMessage - premature null terminator!");
  return reinterpret_cast<char*>(record + kMessageAt);
}

// Looks at the same byte by which decryptMessage tells a plain record.
int isMessageRecordScrambled() { return gMessageRecord[2] != '>' ? 1 : 0; }

int isLeadByte(int) { return 0; }

int32_t messageCount() { return gCount; }
// Unlike the count and the number, the version and the font name outlive freeMessages.
int32_t messageFileVersion() { return gVersion; }
int32_t messageNumber() { return gNumber; }
const char* messageFontName() { return gFontName; }
