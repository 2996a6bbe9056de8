// CStrList's reading of a text stream, kept with the streams it needs.
#include "engine/base/stream/instream.h"
#include "engine/base/stream/scan.h"
#include "engine/base/text/strlist.h"

int32_t CStrList::readLines(CInStream& stream) {
  char line[256];
  int32_t added = 0;
  for (;;) {
    int32_t r = streamReadLine(stream, line, 255);
    if (r == -1) return added;
    if (r < 0) return -1;
    add(line);
    ++added;
  }
}
