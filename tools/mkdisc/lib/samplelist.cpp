// Writing sample lists.
#include "tools/mkdisc/lib/samplelist.h"

#include <cstdio>
#include <stdexcept>

namespace mkdisc {
namespace {

// Turns sample records into the text of a sample list, one block of lines per record and an
// optional limiter section at the end. writeSampleList checks both names and the limiter index of
// a record before adding its lines, and a throw discards the text built so far. sampleRecordFor
// prepares a record from WAV data, leaving the playback settings at their defaults.
void checkName(const std::string& name) {
  if (name.empty() || name.size() > 63) throw std::invalid_argument("sample name must be 1 to 63 characters: " + name);
  for (char c : name) {
    if (c == '"' || static_cast<unsigned char>(c) < 32) throw std::invalid_argument("bad sample name: " + name);
  }
}

// This name is written without quotes, so a space is refused too, unlike in checkName. An empty
// name passes and is written as None.
void checkNextSample(const std::string& name) {
  if (name.size() > 63) throw std::invalid_argument("next sample name longer than 63 characters: " + name);
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= 32) throw std::invalid_argument("bad next sample name: " + name);
  }
}

// Nine significant digits bring a float back exactly.
std::string number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

}  // namespace

SampleListRecord sampleRecordFor(const std::string& name, const WavSound& sound) {
  SampleListRecord r;
  r.name = name;
  r.type = 1;
  r.bits = sound.bits;
  r.channels = sound.channels;
  r.rate = sound.rate;
  // Length is counted per channel: 16-bit stereo takes 4 bytes a step, so 4000 bytes are 1000
  // samples. Zero channels or fewer than 8 bits would make the divisor 0, and the length is then
  // 0.
  int frameBytes = sound.bits / 8 * sound.channels;
  r.length = frameBytes > 0 ? static_cast<int>(sound.data.size() / static_cast<size_t>(frameBytes)) : 0;
  r.dataOffset = static_cast<int>(wavDataOffset(sound));
  return r;
}

std::string writeSampleList(const SampleList& list) {
  std::string out = std::to_string(list.version) + "\n";
  out += std::to_string(list.records.size()) + "\n";
  for (const SampleListRecord& r : list.records) {
    checkName(r.name);
    checkNextSample(r.nextSample);
    if (r.limiter < 0 || r.limiter > 65535) throw std::invalid_argument("limiter index outside 0 to 65,535");
    out += "\"" + r.name + "\"\n";
    // The order here is the order of the numbers on the line, and the loop below has the count 12
    // written out; change them together.
    const int ints[] = {r.type,        r.bits,       r.channels,       r.rate,   r.length,    r.loopStart,
                        r.cacheMethod, r.dataOffset, r.streamPriority, r.unused, r.extraFlag, r.weight};
    for (size_t i = 0; i < 12; ++i) out += (i ? ", " : "") + std::to_string(ints[i]);
    out += "\n";
    out += number(r.volMinDist) + ", " + number(r.volMaxDist) + ", " + number(r.volume) + "\n";
    out += (r.nextSample.empty() ? std::string("None") : r.nextSample) + "\n";
    out += std::to_string(r.limiter) + "\n";
  }
  if (list.hasLimiters) {
    // The reader skips the first and third lines of the section.
    out += "Limiters\n";
    // Written even when the list is empty, as 0.
    out += std::to_string(list.limiters.size()) + "\n";
    out += "type, count\n";
    for (const SampleListLimiter& l : list.limiters)
      out += std::to_string(l.type) + ", " + std::to_string(l.count) + "\n";
  }
  return out;
}

}  // namespace mkdisc
