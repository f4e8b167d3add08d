// main.cpp - renders the show's track to a 16-bit stereo 44.1 kHz WAV file.
//
//   music OUT.wav
//
// The output depends on nothing but this source: no clock, no unseeded
// randomness, so two runs give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

#include "dsp.h"
#include "mix.h"
#include "score.h"

namespace {

constexpr double kLength = 147.0;   // seconds; the show needs at least 145.5
constexpr double kCeilingDb = -2.5; // leaves room for the MP3 coder's overshoot

struct Master {
  std::vector<double> l, r;
};

Master Sum() {
  static const double kLevel[kBusCount] = {0.45, 0.4, 0.45, 0.95, 0.8, 1.0};
  Master m{std::vector<double>(mix.frames), std::vector<double>(mix.frames)};
  Svf hl, hr;
  for (int64_t i = 0; i < mix.frames; ++i) {
    double l = 0.0, r = 0.0;
    for (int b = 0; b < kBusCount; ++b) {
      l += mix.bus[b].l[i] * kLevel[b];
      r += mix.bus[b].r[i] * kLevel[b];
    }
    m.l[i] = hl.Hp(l, 28.0, 0.7);
    m.r[i] = hr.Hp(r, 28.0, 0.7);
  }
  return m;
}

// Stops and the final fade: the closing chord rings for a moment, then a
// raised-cosine fade to silence. Edges of a stop are 4 ms ramps.
void Shape(Master& m) {
  const double from = BeatTime(kOutroBeat) + 1.4;
  const double ramp = 0.004;
  std::vector<double> starts, ends;
  for (int k = 0; k < kGapCount; ++k) {
    starts.push_back(BeatTime(kGaps[k].from));
    ends.push_back(BeatTime(kGaps[k].to));
  }
  for (int64_t i = 0; i < mix.frames; ++i) {
    double t = i * kDt;
    double gain = 1.0;
    for (int k = 0; k < kGapCount; ++k) {
      double a = starts[k], b = ends[k];
      if (t > a - ramp && t < b) gain = std::min(gain, std::clamp((t - a) / -ramp, 0.0, 1.0) +
                                                           std::clamp((t - (b - ramp)) / ramp, 0.0, 1.0));
    }
    if (t >= kSilentBy) {
      gain = 0.0;
    } else if (t > from) {
      gain *= 0.5 * (1.0 + std::cos(kPi * (t - from) / (kSilentBy - from)));
    }
    m.l[i] *= gain;
    m.r[i] *= gain;
  }
}

// Look-ahead peak limiter: the gain is the minimum needed within +-4 ms,
// released over 150 ms and box-smoothed, so it is already down at every peak.
void Limit(Master& m) {
  const double ceiling = DbGain(kCeilingDb);
  const int64_t n = mix.frames;
  const int64_t radius = static_cast<int64_t>(0.004 * kRate);
  std::vector<double> need(n);
  for (int64_t i = 0; i < n; ++i) {
    double peak = std::max(std::fabs(m.l[i]), std::fabs(m.r[i]));
    need[i] = peak > ceiling ? ceiling / peak : 1.0;
  }
  std::vector<double> low(n);
  std::deque<int64_t> window;
  for (int64_t i = 0, j = 0; i < n; ++i) {
    for (; j < n && j <= i + radius; ++j) {
      while (!window.empty() && need[window.back()] >= need[j]) window.pop_back();
      window.push_back(j);
    }
    while (window.front() < i - radius) window.pop_front();
    low[i] = need[window.front()];
  }
  const double release = 1.0 - std::exp(-1.0 / (0.15 * kRate));
  double g = 1.0;
  for (int64_t i = 0; i < n; ++i) {
    g = std::min(low[i], g + (1.0 - g) * release);
    low[i] = g;
  }
  std::vector<double> prefix(n + 1, 0.0);
  for (int64_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + low[i];
  const double width = static_cast<double>(2 * radius + 1);
  for (int64_t i = 0; i < n; ++i) {
    int64_t a = std::max<int64_t>(0, i - radius), b = std::min(n - 1, i + radius);
    double outside = width - static_cast<double>(b - a + 1);  // past the ends: no reduction
    double gain = std::min(1.0, (prefix[b + 1] - prefix[a] + outside) / width);
    m.l[i] = std::clamp(m.l[i] * gain, -ceiling, ceiling);
    m.r[i] = std::clamp(m.r[i] * gain, -ceiling, ceiling);
  }
}

void Put16(FILE* f, uint32_t v) { fputc(v & 255, f); fputc((v >> 8) & 255, f); }
void Put32(FILE* f, uint32_t v) { Put16(f, v & 0xFFFF); Put16(f, v >> 16); }

bool WriteWav(const char* path, const Master& m) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  uint32_t data = static_cast<uint32_t>(mix.frames * 4);
  std::fwrite("RIFF", 1, 4, f);
  Put32(f, 36 + data);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, 2);
  Put32(f, kRate);
  Put32(f, kRate * 4);
  Put16(f, 4);
  Put16(f, 16);
  std::fwrite("data", 1, 4, f);
  Put32(f, data);
  for (int64_t i = 0; i < mix.frames; ++i) {
    Put16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(m.l[i] * 32767.0))));
    Put16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(m.r[i] * 32767.0))));
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: music OUT.wav\n");
    return 2;
  }
  InitMix(kLength);
  PlayScore();
  ApplySidechain(kBusBass, 0.75, 0.08);
  ApplySidechain(kBusPads, 0.55, 0.11);
  ApplySidechain(kBusSynth, 0.2, 0.08);
  RunDelay(0.375, 0.375, 0.42, 0.25);
  RunReverb(0.02, 0.86, 0.3);
  Master m = Sum();
  Shape(m);
  Limit(m);
  if (!WriteWav(argv[1], m)) {
    std::fprintf(stderr, "%s: cannot write the track\n", argv[1]);
    return 1;
  }
  return 0;
}
