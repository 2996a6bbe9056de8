// Demo_Data_Table: a row is one demo's input stream, a byte run; it goes
// into the blob and the row holds its offset and length. A stream whose last
// byte is a full wait is refused: the input's step would read the byte after
// the stream to learn whether the wait goes on.
#include "game/data/demo_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

// Walks the stream as the demo input reads it: a mark byte (toggle number in
// bits 3-7, wait in bits 0-2), a wait of 7 going on into the bytes after it
// (each a wait, 255 going on further) unless the next byte is 0.
void checkStream(const RowReader& in, const std::vector<uint8_t>& stream) {
  const size_t size = stream.size();
  size_t p = 0, mark = 0;
  while (p < size) {
    const bool atMark = p == mark;
    const uint8_t v = atMark ? stream[p] & 7 : stream[p];
    if (v == (atMark ? 7 : 255)) {
      if (p + 1 == size)
        in.fail("the stream ends in a full wait at byte " + std::to_string(p) + ", which would read the byte after it");
      if (stream[p + 1] != 0) {
        p = p + 1;
        continue;
      }
      mark = p = p + 2;
      continue;
    }
    mark = p = p + 1;
  }
}

void demoRow(RowReader& in, TableOut& out) {
  const std::vector<uint8_t> stream = in.bytes();
  checkStream(in, stream);
  out.put32(out.blobAdd(stream));
  out.put32(static_cast<uint32_t>(stream.size()));
}

}  // namespace

extern const ProgTableWriter kDemoDataWriter{&kDemoDataTable, demoRow};

}  // namespace mkdisc
