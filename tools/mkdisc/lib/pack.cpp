// Writing packed "PK" blocks: stored, byte-pair encoded and LZ.
#include "tools/mkdisc/lib/pack.h"

#include <array>
#include <stdexcept>

namespace mkdisc {

namespace {

// Byte-pair encoding works on blocks of this many input bytes.
constexpr size_t kPairBlock = 4096;
// A pair is worth a code once it saves more than its table entry costs.
constexpr int kPairMinCount = 3;

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One block: the pair table in its run-length form, the count, the bytes.
void pairBlock(const uint8_t* in, size_t size, std::vector<uint8_t>& out) {
  std::vector<uint8_t> buf(in, in + size);
  std::array<uint8_t, 256> left{}, right{};
  std::array<bool, 256> used{};
  for (int c = 0; c < 256; ++c) left[c] = static_cast<uint8_t>(c);
  for (uint8_t b : buf) used[b] = true;
  for (;;) {
    // The most frequent pair, and a code the block does not hold yet.
    std::vector<int> counts(65536, 0);
    for (size_t i = 0; i + 1 < buf.size(); ++i) ++counts[buf[i] << 8 | buf[i + 1]];
    int best = 0;
    for (int p = 1; p < 65536; ++p)
      if (counts[p] > counts[best]) best = p;
    int code = -1;
    for (int c = 0; c < 256 && code < 0; ++c)
      if (!used[c]) code = c;
    if (code < 0 || counts[best] < kPairMinCount) break;
    const uint8_t a = static_cast<uint8_t>(best >> 8), b = static_cast<uint8_t>(best);
    std::vector<uint8_t> next;
    next.reserve(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
      if (i + 1 < buf.size() && buf[i] == a && buf[i + 1] == b) {
        next.push_back(static_cast<uint8_t>(code));
        ++i;
      } else {
        next.push_back(buf[i]);
      }
    }
    buf.swap(next);
    left[code] = a;
    right[code] = b;
    used[code] = true;
  }

  // The table: runs of codes that stand for themselves are skipped with a
  // count above 127; other runs give a count and their entries.
  for (int c = 0; c < 256;) {
    int run = 0;
    if (left[c] == c) {
      // Skip a run of plain codes; the code after it is then written.
      int skip = 0;
      while (c < 256 && left[c] == c && skip < 128) ++c, ++skip;
      out.push_back(static_cast<uint8_t>(skip + 127));
      if (c == 256) break;
    } else {
      while (c + run + 1 < 256 && run < 127 && left[c + run + 1] != c + run + 1) ++run;
      out.push_back(static_cast<uint8_t>(run));
    }
    for (int i = 0; i <= run; ++i, ++c) {
      out.push_back(left[c]);
      if (left[c] != c) out.push_back(right[c]);
    }
  }
  put32(out, static_cast<uint32_t>(buf.size()));
  out.insert(out.end(), buf.begin(), buf.end());
}

// LZ flags go most significant bit first; the eighth flag of a byte brings
// in a new flag byte at once, where the data then stands.
class LzWriter {
 public:
  LzWriter() : flagAt_(0) { out_.push_back(0); }
  void flag(int bit) {
    if (bit) out_[flagAt_] |= static_cast<uint8_t>(0x80 >> used_);
    if (++used_ == 8) {
      flagAt_ = out_.size();
      out_.push_back(0);
      used_ = 0;
    }
  }
  void byte(uint8_t b) { out_.push_back(b); }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
  size_t flagAt_;
  int used_ = 0;
};

}  // namespace

std::vector<uint8_t> packPairs(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < data.size(); at += kPairBlock)
    pairBlock(data.data() + at, std::min(kPairBlock, data.size() - at), out);
  return out;
}

std::vector<uint8_t> packLz(const std::vector<uint8_t>& data) {
  LzWriter w;
  size_t at = 0;
  while (at < data.size()) {
    // The longest match within reach (2,048 back, 256 long).
    size_t bestLength = 0, bestBack = 0;
    const size_t reach = std::min<size_t>(at, 2048);
    for (size_t back = 1; back <= reach; ++back) {
      size_t length = 0;
      while (length < 256 && at + length < data.size() && data[at + length] == data[at - back + length]) ++length;
      if (length > bestLength) bestLength = length, bestBack = back;
    }
    if (bestLength >= 2 && bestLength <= 5 && bestBack <= 256) {
      const uint32_t n = static_cast<uint32_t>(bestLength - 2);
      w.flag(0);
      w.flag(0);
      w.flag(n >> 1 & 1);
      w.flag(n & 1);
      w.byte(static_cast<uint8_t>(256 - bestBack));
    } else if (bestLength >= 3) {
      const uint32_t v = static_cast<uint32_t>(2048 - bestBack) << 5;
      w.flag(0);
      w.flag(1);
      if (bestLength <= 33) {
        const uint32_t code = v | static_cast<uint32_t>(bestLength - 2);
        w.byte(static_cast<uint8_t>(code >> 8));
        w.byte(static_cast<uint8_t>(code));
      } else {
        w.byte(static_cast<uint8_t>(v >> 8));
        w.byte(static_cast<uint8_t>(v));
        w.byte(static_cast<uint8_t>(bestLength - 1));
      }
    } else {
      w.flag(1);
      w.byte(data[at]);
      bestLength = 1;
    }
    at += bestLength;
  }
  // The end: a long match of length code 0 and count 0.
  w.flag(0);
  w.flag(1);
  w.byte(0);
  w.byte(0);
  w.byte(0);
  return w.take();
}

std::vector<uint8_t> writePack(const std::vector<uint8_t>& data, int method) {
  std::vector<uint8_t> out = {'P', 'K', 0, static_cast<uint8_t>(method)};
  put32(out, static_cast<uint32_t>(data.size()));
  out.resize(16, 0);
  std::vector<uint8_t> body;
  switch (method) {
    case kPackStored: body = data; break;
    case kPackPairs: body = packPairs(data); break;
    case kPackLz: body = packLz(data); break;
    default: throw std::invalid_argument("a packed block's method is 0, 1 or 2");
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace mkdisc
