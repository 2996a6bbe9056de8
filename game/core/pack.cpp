// Unpacking "PK" blocks: stored, byte-pair encoded and LZ.
#include "game/core/pack.h"

#include <cstring>

#include "game/common/le.h"
#include "glue/kit_draw.h"

namespace {

bool signed_(const uint8_t* block, uint32_t blockSize) {
  return block && blockSize >= kPackHeaderSize && block[0] == 'P' && block[1] == 'K';
}

// Reads bytes of the data, and notes when the data would run past its end.
struct Reader {
  const uint8_t* data;
  uint32_t size;
  uint32_t at = 0;
  bool overrun = false;
  uint8_t next() {
    if (at >= size) {
      overrun = true;
      return 0;
    }
    return data[at++];
  }
};

// Writes into the target, noting writes past the limit and copies from
// before its start.
struct Writer {
  uint8_t* target;
  uint32_t limit;
  uint32_t at = 0;
  bool fault = false;
  void put(uint8_t byte) {
    if (at >= limit) {
      fault = true;
      return;
    }
    target[at++] = byte;
  }
  // Byte by byte, so that a copy may overlap what it writes.
  void copy(uint32_t back, uint32_t length) {
    if (back > at) {
      fault = true;
      return;
    }
    for (uint32_t i = 0; i < length && !fault; ++i) put(target[at - back]);
  }
};

}  // namespace

int Pack_method(const uint8_t* block, uint32_t blockSize) { return signed_(block, blockSize) ? block[3] : -1; }

uint32_t Pack_size(const uint8_t* block, uint32_t blockSize) {
  return signed_(block, blockSize) ? Le_u32(block + 4) : 0;
}

uint32_t Pack_unpack(const uint8_t* block, uint32_t blockSize, uint8_t* target, uint32_t room) {
  if (!signed_(block, blockSize)) return 0;
  const uint32_t size = Le_u32(block + 4);
  const uint8_t* data = block + kPackHeaderSize;
  const uint32_t dataSize = blockSize - kPackHeaderSize;
  switch (block[3]) {
    case 0: {
      // Whole 32-byte units are copied, zeros past the block's end.
      const uint64_t units = (uint64_t{size} + 31) / 32;
      if (size > dataSize || units * 32 > room) return 0;
      const uint32_t whole = dataSize / 32 < units ? dataSize / 32 : static_cast<uint32_t>(units);
      syBlockCopyB(target, data, static_cast<int32_t>(whole));
      if (whole < units) {
        uint8_t unit[32] = {};
        std::memcpy(unit, data + whole * 32, dataSize - whole * 32);
        std::memcpy(target + whole * 32, unit, 32);
      }
      return size;
    }
    case 1: return Pack_bpe(data, dataSize, target, size <= room ? size : 0);
    case 2: return size <= room ? Pack_lz(data, dataSize, target, size) : 0;
    default: return 0;
  }
}

uint32_t Pack_bpe(const uint8_t* data, uint32_t dataSize, uint8_t* target, uint32_t total) {
  if (total == 0) return 0;
  Reader in{data, dataSize};
  Writer out{target, total};
  uint8_t left[256], right[256], stack[256];
  while (out.at < total) {
    for (int c = 0; c < 256; ++c) {
      left[c] = static_cast<uint8_t>(c);
      right[c] = 0;
    }
    for (uint32_t c = 0;;) {
      uint32_t n = in.next();
      if (n > 127) {
        c += n - 127;
        n = 0;
      }
      if (c == 256) break;
      if (c > 256) return 0;
      for (uint32_t i = 0; i <= n; ++i, ++c) {
        if (c >= 256) return 0;
        left[c] = in.next();
        if (left[c] != c) right[c] = in.next();
      }
      if (in.overrun) return 0;
      if (c == 256) break;
    }
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) count |= uint32_t{in.next()} << (8 * i);
    if (in.overrun || count > dataSize - in.at) return 0;
    // Each pair code expands to two; a code refers to itself at most through
    // a chain of 255 others, so 256 stack bytes hold any expansion.
    uint32_t depth = 0;
    while (count > 0 || depth > 0) {
      uint8_t byte;
      if (depth > 0) {
        byte = stack[--depth];
      } else {
        byte = in.next();
        --count;
      }
      if (left[byte] == byte) {
        out.put(byte);
        if (out.fault) return 0;
      } else {
        if (depth + 2 > sizeof stack) return 0;
        stack[depth++] = right[byte];
        stack[depth++] = left[byte];
      }
    }
  }
  return out.at;
}

uint32_t Pack_lz(const uint8_t* data, uint32_t dataSize, uint8_t* target, uint32_t total) {
  Reader in{data, dataSize};
  Writer out{target, total};
  uint32_t flags = in.next();
  int used = 0;
  // The eighth flag taken brings in the next flag byte from where the data
  // is read then.
  auto flag = [&]() {
    const uint32_t bit = flags >> 7 & 1;
    flags = flags << 1 & 0xFF;
    if (++used == 8) {
      flags = in.next();
      used = 0;
    }
    return bit;
  };
  for (;;) {
    if (in.overrun || out.fault) return 0;
    if (flag()) {
      out.put(in.next());
      continue;
    }
    if (flag()) {
      const uint32_t v = uint32_t{in.next()} << 8 | in.next();
      const uint32_t back = 2048 - (v >> 5);
      uint32_t length = (v & 31) + 2;
      if ((v & 31) == 0) {
        const uint32_t n = in.next();
        if (in.overrun) return 0;
        if (n == 0) return out.at;
        length = n + 1;
      }
      if (in.overrun) return 0;
      out.copy(back, length);
      continue;
    }
    const uint32_t h = flag(), l = flag();
    const uint32_t length = 2 * h + l + 2;
    const uint32_t back = 256 - in.next();
    if (in.overrun) return 0;
    out.copy(back, length);
  }
}
