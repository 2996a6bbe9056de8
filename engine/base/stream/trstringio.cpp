// The strings' binary fields, kept with the streams they read and write.
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/base/text/trstring.h"
#include "engine/platform/debug.h"

namespace {
constexpr const char* kSite = "engine/base/trstring";
constexpr int32_t kReadChunk = 512;

// Zero bytes after k bytes of text and NUL in a field of the given size; -1
// when the text does not fit a positive size.
int64_t paddingFor(int64_t k, int32_t fieldSize) {
  if (fieldSize > 0) return k > fieldSize ? -1 : fieldSize - k;
  if (fieldSize == 0) return 0;
  int64_t m = -static_cast<int64_t>(fieldSize);
  return (m - k % m) % m;
}
}  // namespace

int String::readBinary(CInStream& stream, int32_t fieldSize) {
  if (isHeapText()) return heapReadBinary(mText, stream, fieldSize);
  FastString temporary;
  int result = temporary.readBinary(stream, fieldSize);
  assignDynamic(temporary.c_str());
  temporary.clear();
  return result;
}

void String::writeBinary(COutStream& stream, int32_t fieldSize) const {
  int64_t k = std::strlen(mText) + 1;
  int64_t padding = paddingFor(k, fieldSize);
  if (padding < 0) FATAL_ERROR(kSite, "String::writeBinary - Size to save is less then size of the string");
  stream.write(mText, static_cast<int32_t>(k));
  for (int64_t i = 0; i < padding; ++i) stream.putc(0);
}

int FastString::readBinary(CInStream& stream, int32_t fieldSize) { return heapReadBinary(mText, stream, fieldSize); }

int String::heapReadBinary(char*& slot, CInStream& stream, int32_t fieldSize) {
  clearSlot(slot);
  char chunk[kReadChunk + 1];
  int32_t inChunk = 0;
  int64_t characters = 0;
  for (;;) {
    int c = stream.getc();
    if (c < 0) {
      // The stream ended before the NUL: keep what arrived.
      chunk[inChunk] = '\0';
      heapAppendText(slot, chunk);
      return 0;
    }
    if (c == 0) break;
    chunk[inChunk++] = static_cast<char>(c);
    ++characters;
    if (inChunk == kReadChunk) {
      chunk[inChunk] = '\0';
      heapAppendText(slot, chunk);
      inChunk = 0;
    }
  }
  chunk[inChunk] = '\0';
  heapAppendText(slot, chunk);
  int64_t padding = paddingFor(characters + 1, fieldSize);
  if (padding < 0) FATAL_ERROR(kSite, "FastString - Alignment error");
  return stream.seek(static_cast<int32_t>(padding), 1);
}
