// The front end's music and samples on the demo disc.
#include "tools/demodisc/front_sounds.h"

#include <algorithm>
#include <cmath>

#include "tools/mkdisc/lib/music.h"

namespace demodisc {

namespace {

// Computes the tracks and samples sample by sample from sines and seeded noise, so the same inputs
// give the same sounds. Music goes from semitone lists through notes() to tune(), which writes
// interleaved two-channel PCM. Effects and voices build a wave of doubles at 22050 Hz and pass it
// to samples(), which clamps and converts it. frontEndMusic() and frontEndSamples() pair the
// results with the names they go under.
constexpr int kMusicRate = 44100;

}  // namespace

std::vector<uint8_t> tune(const std::vector<double>& lead, const std::vector<double>& bass, double stepSeconds,
                          double leadLevel, double level) {
  mkdisc::PcmMusic music;
  // A note's length is cut to whole frames: 0.2 s gives 8820, so the 32-note select runs 282240
  // frames.
  const int step = static_cast<int>(stepSeconds * kMusicRate), frames = step * static_cast<int>(lead.size());
  const double attack = 0.005 * kMusicRate, release = 0.015 * kMusicRate;
  music.samples.resize(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const int n = i / step, at = i % step;
    const double t = static_cast<double>(at) / step;
    const double env = std::min(1.0, at / attack) * std::min(1.0, (step - at) / release);
    // The bass wraps when shorter than the lead, so the select's 16 notes play twice; it must not
    // be empty, as its size is a divisor.
    const double f = lead[static_cast<size_t>(n)], b = bass[static_cast<size_t>(n) % bass.size()];
    // A square-ish lead (odd harmonics) that decays through the note.
    const double w = 2 * M_PI * f * i / kMusicRate;
    // The phase runs on from the tune's first frame, not the note's, so it jumps where the pitch
    // changes; env is near zero there and hides the jump.
    const double l =
        f > 0 ? leadLevel * env * (1 - 0.6 * t) * (std::sin(w) + std::sin(3 * w) / 3 + std::sin(5 * w) / 5) : 0;
    const double low = 0.16 * env * std::sin(2 * M_PI * b * i / kMusicRate);
    music.samples[2 * static_cast<size_t>(i)] =
        static_cast<int16_t>(std::lround(32767 * std::clamp(level * (l + low), -1.0, 1.0)));
    music.samples[2 * static_cast<size_t>(i) + 1] =
        static_cast<int16_t>(std::lround(32767 * std::clamp(level * (0.8 * l + low), -1.0, 1.0)));
  }
  return mkdisc::writePcmMusic(music);
}

namespace {

// Equal-tempered note n semitones from A 440 (0 for a rest).
double note(int n) { return n == 99 ? 0 : 440.0 * std::pow(2.0, n / 12.0); }

}  // namespace

std::vector<double> notes(std::initializer_list<int> ns) {
  std::vector<double> out;
  for (int n : ns) out.push_back(note(n));
  return out;
}

namespace {

// Clamping comes before the conversion because voice() sums many harmonics and may pass full
// scale, which would not fit 16 bits.
mkdisc::WavSound samples(const std::vector<double>& wave, int rate) {
  mkdisc::WavSound s;
  s.rate = rate;
  std::vector<int16_t> pcm(wave.size());
  for (size_t i = 0; i < wave.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(32767 * std::clamp(wave[i], -1.0, 1.0)));
  s.data = mkdisc::pcm16(pcm);
  return s;
}

}  // namespace

mkdisc::WavSound effect(double f0, double f1, double seconds, double grit, uint32_t seed, double peak) {
  const int rate = 22050, n = static_cast<int>(seconds * rate);
  std::vector<double> w(static_cast<size_t>(n));
  double phase = 0;
  uint32_t s = seed;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    // The phase is summed step by step because the frequency moves. Multiplying the current
    // frequency by the elapsed time would sweep twice as far: 500 to 1400 would end near 2300.
    phase += 2 * M_PI * (f0 + (f1 - f0) * t) / rate;
    s = s * 1664525u + 1013904223u;
    // The top 24 bits become a value from -1 to just under 1; the low bits of such a generator
    // repeat too soon to serve as noise.
    const double noise = static_cast<double>(s >> 8) / (1 << 23) - 1;
    w[static_cast<size_t>(i)] = peak * (1 - t) * (1 - t) * ((1 - grit) * std::sin(phase) + grit * noise);
  }
  return samples(w, rate);
}

mkdisc::WavSound voice(double pitch, double seconds, double f1, double f2) {
  const int rate = 22050, n = static_cast<int>(seconds * rate);
  std::vector<double> w(static_cast<size_t>(n));
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    phase += 2 * M_PI * pitch * (1.1 - 0.25 * t) / rate;
    double v = 0;
    for (int h = 1; h <= 24; ++h) {
      // Each harmonic is weighed by its distance from two peaks: the first slides down by a fifth,
      // the second stays at f2. The highest pitch used, 285, puts harmonic 24 at about 7500 Hz,
      // below half the sample rate.
      const double fh = h * pitch * (1.1 - 0.25 * t);
      const double a =
          std::exp(-std::pow((fh - f1 * (1 - 0.2 * t)) / 180, 2)) + 0.6 * std::exp(-std::pow((fh - f2) / 300, 2));
      v += a * std::sin(h * phase) / h;
    }
    const double env = std::min(1.0, t * 20) * std::min(1.0, (1 - t) * 6);
    w[static_cast<size_t>(i)] = 0.8 * env * v;
  }
  return samples(w, rate);
}

std::vector<FrontTrack> frontEndMusic() {
  std::vector<FrontTrack> t;
  // The select: a bright march in A, eight bars of quarter notes.
  t.push_back(
      {"01_select_44k.at3",
       tune(notes({0, 4, 7,  12, 7,  4, 0, 99, 2, 5, 9, 14, 9, 5,  2, 99,
                   4, 7, 11, 16, 11, 7, 4, 99, 7, 5, 4, 2,  0, 99, 0, 99}),
            notes({-24, -24, -17, -17, -22, -22, -15, -15, -20, -20, -13, -13, -17, -17, -24, -24}), 0.2, 0.14)});
  // The game over: a slow falling line in A minor.
  t.push_back({"14_gameover_44k.at3", tune(notes({12, 10, 8, 7, 5, 3, 2, 0, 3, 2, 0, -2, -4, -5, 0, 99}),
                                           notes({-24, -26, -28, -29}), 0.45, 0.12)});
  return t;
}

std::vector<FrontSample> frontEndSamples() {
  std::vector<FrontSample> s;
  // Effects by sound number: 57 the mode confirm, 85 the cursor, 92 the
  // title's sting, 104 the portraits' sparks, 39 the countdown, 48 a credit.
  s.push_back({"B4_WEPON", effect(500, 1400, 0.25, 0.1, 57)});
  s.push_back({"B4_THIT1", effect(1200, 900, 0.06, 0.05, 85)});
  s.push_back({"XSBGFIRE", effect(180, 60, 0.9, 0.6, 92)});
  s.push_back({"B4_STGUN", effect(2400, 3200, 0.35, 0.4, 104)});
  s.push_back({"CNTCOUNT", effect(880, 880, 0.08, 0.0, 39)});
  s.push_back({"CREDIT", effect(988, 1976, 0.3, 0.0, 48)});
  // The characters' shouts (sounds 1-6, voices 0-5).
  static const char* const kVoices[6] = {"B4VTOBIN", "B4VRUSK", "B4VNEL", "B4VYSA", "B4VBROM", "B4VHALE"};
  // Voice 0 gets pitch 110, 0.5 s and peaks at 600 and 1800; voice 5 gets 285, 0.75 s, 1050 and
  // 2100.
  for (int v = 0; v < 6; ++v)
    s.push_back({kVoices[v], voice(110 + 35 * v, 0.5 + 0.05 * v, 600 + 90 * v, 1800 + 150 * (v % 3))});
  return s;
}

}  // namespace demodisc
