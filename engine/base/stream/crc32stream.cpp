// CRC-32 over a stream's bytes or over a whole file.
#include "engine/base/stream/crc32stream.h"

#include "engine/base/core/crc32.h"
#include "engine/base/stream/instream.h"

// Feeds a stream's bytes one by one into the caller's running CRC; the file form opens a binary
// stream so that carriage returns are summed as stored.
int crc32Stream(uint32_t& crc, CInStream& stream, int32_t n) {
  if (n >= 0) {
    for (int32_t i = 0; i < n; ++i) {
      int c = stream.getc();
      if (c < 0) return 0;
      crc32Update(crc, static_cast<uint8_t>(c));
    }
    return 1;
  }
  for (;;) {
    int c = stream.getc();
    // -1 is the end of the data; lower values are read failures.
    if (c == -1) return 1;
    if (c < 0) return 0;
    crc32Update(crc, static_cast<uint8_t>(c));
  }
}

int crc32File(uint32_t& crc, const char* directory, const char* name) {
  CInStreamRawFile stream;
  if (!stream.open(directory, name, 1)) return 0;
  int result = crc32Stream(crc, stream, -1);
  stream.close();
  return result;
}
