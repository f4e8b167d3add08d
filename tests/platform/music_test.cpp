#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "music.h"
#include "music_clock.h"
#include "music_track.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- error texts

TEST(FmodErrorText, ReportTexts) {
  struct Case {
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      {0, "No errors"},
      {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first"},
      {6,
       "Soundcard does not support the features needed for this soundsystem (16bit stereo output)"},
      {9, "File not found"},
      {10, "Unknown file format"},
      {11, "Error loading file"},
      {12, "Not enough memory or resources"},
      {18, "Required Mediaplayer codec is not installed"},
      {19, "Unknown error"},
      {-1, "Unknown error"},
      {INT32_MIN, "Unknown error"},
  };
  for (const Case& c : cases) EXPECT_STREQ(FmodErrorText(c.code), c.text) << "code " << c.code;
}

// ---------------------------------------------------------- clock arithmetic

constexpr int64_t kMs = 1000000;

// One run of the clock against made-up audio callbacks, read every few ms as
// a main loop would. Positions advance `rate` ms per real ms.
struct ClockCase {
  const char* name;
  bool audio;      // false: music off or no device
  double rate;     // audio ms per real ms
  int burst;       // callbacks handed over at once at start
  int64_t stopMs;  // callbacks stop (device gone) after this time
};

constexpr double kPeriodMs = 1024 * 1000.0 / 44100;  // one device buffer
constexpr int64_t kJitterMs[] = {0, 15, -8, 4};      // callbacks arrive early and late

TEST(DemoClock, Properties) {
  const ClockCase cases[] = {
      {"muted", false, 1.0, 0, 0},
      {"steady callbacks", true, 1.0, 1, 1000000},
      {"burst at start", true, 1.0, 4, 1000000},
      {"device 1% slow", true, 0.99, 1, 1000000},
      {"device 1% fast", true, 1.01, 1, 1000000},
      {"callbacks stop", true, 1.0, 1, 2000},
  };
  const int64_t endMs = 10000;
  const int64_t start = 123456789 * kMs;  // an arbitrary steady-clock origin
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    DemoClock clock;
    StartDemoClock(&clock, start);
    int k = 0;  // next callback
    int32_t last = 0;
    int64_t lastNs = start;
    int64_t lastCallbackNs = start;
    double lastPositionMs = 0;
    for (int64_t ns = start; ns <= start + endMs * kMs; ns += (7 + ns / kMs % 3) * kMs) {
      // Hand over every buffer due by now; buffer k starts playing one buffer later.
      while (c.audio) {
        double dueMs = std::max(0, k - c.burst + 1) * kPeriodMs / c.rate;
        if (k >= c.burst) dueMs += kJitterMs[k % 4];
        int64_t dueNs = std::max(start + static_cast<int64_t>(dueMs * kMs), lastCallbackNs);
        if (dueNs > ns || dueMs > c.stopMs) break;
        lastPositionMs = (k - 1) * kPeriodMs;
        lastCallbackNs = dueNs;
        NoteAudioPosition(&clock, lastPositionMs, dueNs);
        ++k;
      }
      int32_t now = ReadClock(&clock, ns);
      if (ns == start) {
        // A burst that puts the sound a step ahead is taken at once.
        EXPECT_EQ(now, lastPositionMs > kClockStepMs ? std::floor(lastPositionMs) : 0);
      }
      ASSERT_GE(now, last) << "went back at " << (ns - start) / kMs << " ms";
      // Faster than the slew only by a step that lands on the heard position.
      double elapsedMs = static_cast<double>(ns - lastNs) / kMs;
      double heardMs = lastPositionMs + static_cast<double>(ns - lastCallbackNs) / kMs;
      if (now - last > elapsedMs * (1 + kClockSlew) + 1) {
        ASSERT_LE(now, heardMs + 1) << "stepped past the sound at " << (ns - start) / kMs << " ms";
      }
      last = now;
      lastNs = ns;
    }
    if (!c.audio) {
      EXPECT_NEAR(last, static_cast<double>(lastNs - start) / kMs, 1);
      continue;
    }
    // Callbacks that stop hold the clock a little past the last position.
    double sinceCallbackMs = static_cast<double>(lastNs - lastCallbackNs) / kMs;
    double expected = lastPositionMs + std::min(sinceCallbackMs, kClockReachMs);
    EXPECT_GE(last, expected - 25);
    EXPECT_LE(last, expected + kClockStepMs + 10);
  }
}

// How fast the clock meets the heard position after it changes course: the
// positions a device (or a browser's audio clock) reports, every `periodMs`,
// as a function of the time since start (NAN: no report then). From 0.5 s
// after `settleMs` on, the clock is within 20 ms of what is heard.
struct ConvergeCase {
  const char* name;
  double periodMs;
  double (*heard)(double ms);
  double settleMs;
  double seekAtMs;  // the clock restarted there at heard(seekAtMs) (a seek); NAN: none
  bool onChange;    // positions noted only when they move (the page does so)
};

constexpr double kBufferMs = 1024 * 1000.0 / 44100;  // what is handed over plays a buffer later

const ConvergeCase kConvergeCases[] = {
    {"start", kBufferMs, [](double t) { return t - kBufferMs; }, 0, NAN, false},
    {"sound 1 s ahead of the clock", kBufferMs, [](double t) { return t + 1000; }, 0, NAN, false},
    {"seek to 100 s", kBufferMs,
     [](double t) { return t < 3000 ? t - kBufferMs : 97000 + t - kBufferMs; }, 3000, 3000, false},
    {"device stalls for 1 s", kBufferMs,
     [](double t) { return t < 2000   ? t
                           : t < 3000 ? NAN
                                      : t - 1000; }, 3000, NAN, false},
    {"browser starts 1 s late", 10, [](double t) { return t < 1000 ? 0 : t - 1000; }, 1000, NAN,
     true},
    {"device reports 0 for 1 s", kBufferMs, [](double t) { return t < 1000 ? 0 : t - 1000; }, 1000,
     NAN, false},
};

void PrintTo(const ConvergeCase& c, std::ostream* out) { *out << c.name; }

class DemoClockConverges : public testing::TestWithParam<ConvergeCase> {};

TEST_P(DemoClockConverges, Within20MsAfterHalfASecond) {
  const ConvergeCase& c = GetParam();
  const int64_t start = 987654321 * kMs;
  DemoClock clock;
  StartDemoClock(&clock, start);
  double nextReportMs = 0, lastReported = NAN;
  bool seeked = std::isnan(c.seekAtMs);
  int32_t last = 0;
  for (double t = 0; t <= c.settleMs + 3000; t += 7 + static_cast<int>(t) % 3) {
    if (!seeked && t >= c.seekAtMs) {
      RestartDemoClock(&clock, c.heard(c.seekAtMs) + kBufferMs,
                       start + static_cast<int64_t>(t * kMs));
      seeked = true;
    }
    for (; nextReportMs <= t; nextReportMs += c.periodMs) {
      double position = c.heard(nextReportMs);
      if (std::isnan(position) || (c.onChange && position == lastReported)) continue;
      NoteAudioPosition(&clock, position, start + static_cast<int64_t>(nextReportMs * kMs));
      lastReported = position;
    }
    int32_t now = ReadClock(&clock, start + static_cast<int64_t>(t * kMs));
    ASSERT_GE(now, last) << "went back at " << t << " ms";
    last = now;
    double heard = c.heard(t);
    if (t >= c.settleMs + 500 && !std::isnan(heard)) {
      ASSERT_NEAR(now, heard, 20) << "at " << t << " ms";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoClockConverges, testing::ValuesIn(kConvergeCases),
                         [](const testing::TestParamInfo<ConvergeCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// ------------------------------------------------------------- the real track

// Test tracks made with lame from a generated tone, in a folder of their own.
class MusicFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = fs::path(testing::TempDir()) / ("music_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    MakeTrack("tone.mp3", 44100, 2, 0.3);
    MakeTrack("sweep.mp3", 44100, 2, 2.0, Sweep);
    MakeTrack("mono22.mp3", 22050, 1, 0.3);
    MakeTrack("stereo48.mp3", 48000, 2, 0.3);
    WriteFile("notes.mp3", "These are not the sounds you are looking for.\n");
    WriteFile("empty.mp3", "");
    fs::create_directories(dir / "folder.mp3");
    WriteFile("zeros.mp3", "");
    fs::resize_file(dir / "zeros.mp3", (16u << 20) + 1);
    WriteLongSilence("long.mp3", 17u << 20);
    WriteOverclaimingTrack("overclaim.mp3", "tone.mp3");
    // The music plays to SDL's null device, which consumes it in real time.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }

  static void WriteFile(const char* name, const std::string& bytes) {
    FILE* file = std::fopen((dir / name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  static double Tone(int i, int rate) { return std::sin(i * 2 * M_PI * 440 / rate); }
  // 200 Hz rising by 1 kHz a second: no stretch of it looks like another.
  static double Sweep(int i, int rate) {
    double s = static_cast<double>(i) / rate;
    return std::sin(2 * M_PI * (200 * s + 500 * s * s));
  }

  // MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, stereo) whose side
  // information is all zero: silence, written far faster than lame would.
  static void WriteLongSilence(const char* name, size_t bytes) {
    std::string frame(417, '\0');
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90';
    std::string all;
    all.reserve(bytes + frame.size());
    while (all.size() < bytes) all += frame;
    WriteFile(name, all);
  }

  // The encoder's Info frame made to claim 0x52FFFFFF frames (a fuzzer's find:
  // libmpg123 took minutes over it before the first sample).
  static void WriteOverclaimingTrack(const char* name, const char* from) {
    std::ifstream in(dir / from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t info = bytes.find("Info");
    if (info == std::string::npos) info = bytes.find("Xing");
    ASSERT_NE(info, std::string::npos);
    bytes[info + 7] |= 1;
    bytes.replace(info + 8, 4, "\x52\xFF\xFF\xFF");
    WriteFile(name, bytes);
  }

  static void MakeTrack(const char* name, int rate, int channels, double seconds,
                        double (*wave)(int, int) = Tone) {
    std::string pcm;
    for (int i = 0; i < static_cast<int>(rate * seconds); ++i) {
      auto sample = static_cast<int16_t>(8000 * wave(i, rate));
      for (int ch = 0; ch < channels; ++ch) pcm.append(reinterpret_cast<const char*>(&sample), 2);
    }
    std::string wav = "RIFF";
    auto put = [&wav](uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) wav += static_cast<char>(value >> (8 * i));
    };
    put(36 + pcm.size(), 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    wav += "data";
    put(pcm.size(), 4);
    std::string source = std::string(name) + ".wav";
    WriteFile(source.c_str(), wav + pcm);
    std::string command = "lame --quiet '" + (dir / source).string() + "' '" + Path(name) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << "needs lame (scripts/install-deps.sh test): " << command;
  }

  static std::string Path(const char* name) { return (dir / name).string(); }

  static fs::path dir;
};

fs::path MusicFiles::dir;

TEST_F(MusicFiles, OpenCodes) {
  struct Case {
    const char* file;
    int32_t code;
  };
  const Case cases[] = {
      {"tone.mp3", 0},      {"mono22.mp3", 0}, {"stereo48.mp3", 0}, {"missing.mp3", 9},
      {"notes.mp3", 10},    {"empty.mp3", 10}, {"folder.mp3", 11},  {"missing/x.mp3", 9},
      {"zeros.mp3", 10},     // 16 MiB of nothing like a frame
      {"long.mp3", 0},       // 17 MiB: streamed, no size limit
      {"overclaim.mp3", 0},  // its Info frame left unread
      {"/dev/zero", 11},     // not a regular file: cannot seek
  };
  for (bool musicOn : {false, true}) {
    for (const Case& c : cases) {
      std::string path = c.file[0] == '/' ? c.file : Path(c.file);
      EXPECT_EQ(PlayMusic(path.c_str(), musicOn), c.code) << c.file << " music " << musicOn;
      StopMusic();
    }
  }
}

// The clock of a playing track: never back, at least real time as slept, and
// on past the end of a 0.3 s track, with music on, off, and without a device.
TEST_F(MusicFiles, ClockRunsPastTheEnd) {
  struct Case {
    const char* name;
    bool musicOn;
    const char* driver;
    bool saysSilent;
  };
  const Case cases[] = {
      {"music on", true, "dummy", false},
      {"music off", false, "dummy", false},
      {"no device", true, "no-such-driver", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(PlayMusic(Path("tone.mp3").c_str(), c.musicOn), 0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("plays silently") != std::string::npos, c.saysSilent) << said;
    auto begin = std::chrono::steady_clock::now();
    int32_t last = 0;
    double slept = 0;  // measured before the read, so the clock has run at least as long
    for (int i = 0; i < 25; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      slept = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                  .count();
      int32_t now = ReadDemoClock();
      ASSERT_GE(now, last);
      last = now;
    }
    StopMusic();
    // The device may lag or lead a little; the clock's rate stays near real time.
    EXPECT_GE(last, slept * (1 - 2 * kClockSlew));
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// What reaches the device: SDL's disk driver writes it to a file. Each track
// is a 0.3 s 440 Hz tone; whatever its rate and channels, the output is 44100 Hz
// stereo with the tone at its pitch, then silence.
TEST_F(MusicFiles, DecodedOutput) {
  for (const char* name : {"tone.mp3", "mono22.mp3", "stereo48.mp3"}) {
    SCOPED_TRACE(name);
    std::string out = Path("output.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ASSERT_EQ(PlayMusic(Path(name).c_str(), true), 0);
    ReadDemoClock();
    // Until half a second has gone out (a busy machine may take longer).
    for (int i = 0; i < 1500 && (!fs::exists(out) || fs::file_size(out) < 44100 * 4 / 2 + 8192);
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    StopMusic();
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::vector<int16_t> samples(fs::file_size(out) / 2);
    FILE* file = std::fopen(out.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fread(samples.data(), 2, samples.size(), file), samples.size());
    std::fclose(file);
    size_t frames = samples.size() / 2;
    ASSERT_GT(frames, 0.5 * 44100);
    size_t first = frames, lastSound = 0;
    for (size_t i = 0; i < frames; ++i) {
      int16_t left = samples[2 * i], right = samples[2 * i + 1];
      EXPECT_EQ(left, right) << "frame " << i;
      if (std::abs(left) > 1000) {
        first = std::min(first, i);
        lastSound = i;
      }
    }
    ASSERT_LT(first, lastSound);
    size_t crossings = 0;
    for (size_t i = first + 1; i <= lastSound; ++i)
      crossings += (samples[2 * i - 2] < 0) != (samples[2 * i] < 0);
    // The encoder pads the start and the end with up to a few frames of 1152 samples.
    double soundSeconds = static_cast<double>(lastSound - first) / 44100;
    EXPECT_NEAR(soundSeconds, 0.3, 0.03);
    EXPECT_NEAR(crossings / soundSeconds / 2, 440, 15);
    EXPECT_LT(lastSound, 0.4 * 44100);
  }
}

// Decoded samples from `sample` on, `frames` of them, left channel.
std::vector<int16_t> DecodeFrom(MusicTrack* track, int64_t sample, size_t frames) {
  SeekTrack(track, sample);
  std::vector<int16_t> both(frames * 2);
  ReadTrack(track, reinterpret_cast<unsigned char*>(both.data()), both.size() * 2);
  std::vector<int16_t> left(frames);
  for (size_t i = 0; i < frames; ++i) left[i] = both[2 * i];
  return left;
}

// A seek lands on the very sample a decode from the start reaches there:
// against the whole sweep decoded in one go, the samples after each seek
// (forwards and backwards) match at offset 0 and nowhere near it.
TEST_F(MusicFiles, SeekIsSampleAccurate) {
  MusicTrack track;
  ASSERT_EQ(OpenTrack(&track, Path("sweep.mp3").c_str()), 0);
  const std::vector<int16_t> whole = DecodeFrom(&track, 0, 2 * kTrackRate);
  constexpr size_t kFrames = 2048;
  constexpr int kReach = 300;
  for (int32_t ms : {1500, 1, 7, 333, 1000, 0, 1234}) {
    SCOPED_TRACE(ms);
    int64_t at = TrackSampleAt(ms);
    std::vector<int16_t> got = DecodeFrom(&track, at, kFrames);
    int bestOffset = 0;
    int64_t bestError = INT64_MAX;
    for (int d = -kReach; d <= kReach; ++d) {
      if (at + d < 0) continue;
      int64_t error = 0;
      for (size_t i = 0; i < kFrames; ++i) error += std::abs(got[i] - whole[at + d + i]);
      if (error < bestError) bestError = error, bestOffset = d;
    }
    EXPECT_EQ(bestOffset, 0);
    EXPECT_LE(bestError, static_cast<int64_t>(kFrames));  // within a step of rounding
  }
  CloseTrack(&track);
  EXPECT_EQ(TrackSampleAt(1), 44);
  EXPECT_EQ(TrackSampleAt(145400), 6412140);
}

// The show started at a time (--start): a seek between PlayMusic and the
// first clock read is the first sound the device gets, from its very sample;
// before it only the silence of a device not yet started.
TEST_F(MusicFiles, SeekBeforeTheFirstReadIsTheFirstThingHeard) {
  constexpr int32_t kStartMs = 1234;
  constexpr size_t kFrames = 4096;
  MusicTrack track;
  ASSERT_EQ(OpenTrack(&track, Path("sweep.mp3").c_str()), 0);
  const std::vector<int16_t> expected = DecodeFrom(&track, TrackSampleAt(kStartMs), kFrames);
  CloseTrack(&track);

  std::string out = Path("started.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  ASSERT_EQ(PlayMusic(Path("sweep.mp3").c_str(), true), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time for a wrong start to show
  SeekMusic(kStartMs);
  EXPECT_GE(ReadDemoClock(), kStartMs);
  for (int i = 0; i < 1500 && (!fs::exists(out) || fs::file_size(out) < 44100 * 4 / 2); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  StopMusic();
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> heard(bytes.size() / 4);  // left channel
  for (size_t i = 0; i < heard.size(); ++i) std::memcpy(&heard[i], &bytes[4 * i], 2);
  size_t first = 0, firstExpected = 0;
  while (first < heard.size() && heard[first] == 0) ++first;
  while (expected[firstExpected] == 0) ++firstExpected;
  ASSERT_GE(heard.size(), first + kFrames);
  for (size_t i = firstExpected; i < kFrames; ++i)
    ASSERT_EQ(heard[first + i - firstExpected], expected[i]) << "frame " << i;
}

// A track of 17 MiB (about 18 minutes) streams from its file: a seek near its
// end plays on, a seek past its end reads as silence.
TEST_F(MusicFiles, LongTrackSeeksToItsEnd) {
  MusicTrack track;
  ASSERT_EQ(OpenTrack(&track, Path("long.mp3").c_str()), 0);
  std::vector<unsigned char> out(4096, 1);
  SeekTrack(&track, TrackSampleAt(17 * 60 * 1000));
  ReadTrack(&track, out.data(), out.size());
  EXPECT_FALSE(track.ended);
  SeekTrack(&track, TrackSampleAt(19 * 60 * 1000));
  ReadTrack(&track, out.data(), out.size());
  EXPECT_TRUE(track.ended);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<long>(out.size()));
  CloseTrack(&track);
}

// Seek and pause move the clock, with music on, off and without a device:
// it reads the seek's time at once, holds while paused, and runs on from
// where it stopped.
TEST_F(MusicFiles, SeekAndPauseMoveTheClock) {
  for (const char* driver : {"dummy", "no-such-driver"}) {
    for (bool musicOn : {true, false}) {
      SCOPED_TRACE(std::string(driver) + (musicOn ? " music on" : " music off"));
      setenv("SDL_AUDIODRIVER", driver, 1);
      testing::internal::CaptureStderr();
      ASSERT_EQ(PlayMusic(Path("long.mp3").c_str(), musicOn), 0);
      testing::internal::GetCapturedStderr();
      SeekMusic(100000);
      int32_t seeked = ReadDemoClock();
      EXPECT_GE(seeked, 100000);
      EXPECT_LT(seeked, 101000);
      PauseMusic(true);
      int32_t held = ReadDemoClock();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_EQ(ReadDemoClock(), held);
      SeekMusic(5000);  // while paused: holds at the new time
      EXPECT_EQ(ReadDemoClock(), 5000);
      PauseMusic(false);
      int32_t last = ReadDemoClock();
      EXPECT_GE(last, 5000);
      for (int i = 0; i < 100 && last < 5030; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int32_t now = ReadDemoClock();
        ASSERT_GE(now, last);
        last = now;
      }
      EXPECT_GE(last, 5030);
      StopMusic();
    }
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
