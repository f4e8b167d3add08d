// The frame sink on the recording GL table: the show's main loop with no-op
// scenes, the frames written for real to a temporary folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame_queue.h"
#include "frame_sink.h"
#include "gl_record.h"
#include "gl_replay.h"
#include "image_io.h"
#include "show.h"
#include "timeline.h"
#include "window.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 8, kHeight = 6;

class FrameSinkTest : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { fs::remove_all(folder_); }

  // An empty folder, a recording GL table, no-op scenes.
  void Reset() {
    folder_ =
        fs::temp_directory_path() / ("kestrel_sink_" + std::to_string(getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    UseRecordingGl();
    ClearTimeline();
    emkWindow.running = true;
  }

  FrameSinkSpec Spec(FrameOutput output, std::vector<int32_t> times) {
    return {output, kWidth, kHeight, std::move(times), 0, folder_.string(), "", {}, false};
  }
  // Runs the passes into a created sink and finishes it; the first failure.
  std::string Run(FrameSink* sink, std::vector<int32_t> passes) {
    ShowClock clock = SteppedClock(std::move(passes));
    clock.start();
    RunMainLoopInto(clock, sink);
    return FinishFrameSink(sink);
  }
  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder_))
      names.insert(e.path().filename().string());
    return names;
  }
  // The format of every read-back, in order.
  std::vector<GLenum> ReadFormats() {
    std::vector<GLenum> formats;
    for (const GlCall& call : glRecording.calls)
      if (call.name == "glReadPixels") formats.push_back(static_cast<GLenum>(call.args[4]));
    return formats;
  }
  fs::path folder_;
};

TEST_F(FrameSinkTest, TakesOnlyItsFramesAndNamesThemAsItsOutputDoes) {
  const struct {
    FrameOutput output;
    std::set<std::string> files;
  } cases[] = {
      {FrameOutput::kPngFrames, {"frame_000000.png", "frame_000001.png"}},
      {FrameOutput::kScreenshots, {"frame_100.png", "frame_300.png"}},
  };
  for (const auto& c : cases) {
    Reset();
    FrameSink sink;
    std::string error;
    ASSERT_TRUE(CreateFrameSink(&sink, Spec(c.output, {100, 300}), &error)) << error;
    EXPECT_EQ(Run(&sink, {50, 100, 200, 300}), "");
    EXPECT_EQ(sink.written, 2);
    EXPECT_EQ(Files(), c.files);
    EXPECT_EQ(ReadFormats(), (std::vector<GLenum>{GL_RGB, GL_RGB}));
    Image image;
    ASSERT_EQ(ReadImageFile((folder_ / *c.files.begin()).string(), &image), "");
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    EXPECT_EQ(image.channels, 3);
  }
}

// A callback that changes GL state and draws, as a scene does.
void DrawAndTurn() {
  gl.glMatrixMode(GL_PROJECTION);
  gl.glRotatef(float(demoTime), 0, 0, 1);
  gl.glBegin(GL_QUADS);
  gl.glVertex3f(0, 0, 0);
  gl.glEnd();
  gl.glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Each pass's calls from its callback's first on, but the glClear that
// opens every drawn pass (it comes before the callback).
std::vector<std::vector<std::string>> CallsPerPass() {
  std::vector<std::vector<std::string>> passes;
  for (const GlCall& call : glRecording.calls) {
    if (call.name == "glMatrixMode") passes.emplace_back();
    if (!passes.empty() && call.name != "glClear") passes.back().push_back(call.name);
  }
  return passes;
}

TEST_F(FrameSinkTest, PassesBetweenItsFramesChangeStateButDrawNothing) {
  for (int32_t t : {50, 100, 150, 200, 300}) renderTable[t] = DrawAndTurn;
  FrameSink sink;
  std::string error;
  ASSERT_TRUE(CreateFrameSink(&sink, Spec(FrameOutput::kPngFrames, {100, 300}), &error));
  sink.spec.firstNumber = 41;
  EXPECT_EQ(Run(&sink, {50, 100, 150, 200, 300}), "");
  ClearTimeline();
  const std::vector<std::string> drawn = {"glMatrixMode",  "glRotatef",   "glBegin",
                                          "glVertex3f",    "glEnd",       "glDrawArrays",
                                          "glPixelStorei", "glReadPixels"};
  const std::vector<std::string> replayed = {"glMatrixMode", "glRotatef"};
  EXPECT_EQ(CallsPerPass(),
            (std::vector<std::vector<std::string>>{replayed, drawn, replayed, replayed, drawn}));
  EXPECT_EQ(CountGlCalls("glClear"), 2u);
  EXPECT_EQ(sink.replayed, 3);
  EXPECT_FALSE(GlReplaying());
  EXPECT_EQ(Files(), (std::set<std::string>{"frame_000041.png", "frame_000042.png"}));
}

// A stand-in for ffmpeg that copies its input to the file it is asked to write
// (its last argument), then exits with `status` after saying `last`.
std::string FakeFfmpeg(const fs::path& folder, int status, const std::string& last) {
  fs::path program = folder / "ffmpeg";
  std::ofstream(program) << "#!/bin/sh\nfor a; do out=$a; done\ncat >\"$out\"\necho '" << last
                         << "' >&2\nexit " << status << "\n";
  fs::permissions(program, fs::perms::owner_all);
  return program.string();
}

TEST_F(FrameSinkTest, VideoIsPipedAsBgraAndNamedOnlyWhenFfmpegEndsCleanly) {
  const struct {
    const char* name;
    int status;
    std::string target;
    std::string error;  // empty: the video is written
  } cases[] = {
      {"clean", 0, "out.mkv", ""},
      {"ffmpeg fails", 1, "out.mkv", "{}out.mkv: ffmpeg failed: disk full"},
      {"no such folder", 0, "none/out.mkv",
       "{}none/out.mkv: cannot create: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    std::string target = (folder_ / c.target).string();
    FrameSinkSpec spec = Spec(FrameOutput::kVideo, {100, 300});
    spec.target = target;
    spec.ffmpeg = FakeFfmpeg(folder_, c.status, "disk full");
    spec.video = {CaptureForm::kMkv,
                  kWidth,
                  kHeight,
                  25,
                  100,
                  340,
                  "",
                  target + ".part",
                  false,
                  0,
                  false,
                  kWidth,
                  kHeight,
                  0,
                  ""};
    std::string expected = c.error;
    if (size_t at = expected.find("{}"); at != std::string::npos)
      expected.replace(at, 2, folder_.string() + "/");
    FrameSink sink;
    std::string error;
    if (CreateFrameSink(&sink, std::move(spec), &error)) error = Run(&sink, {100, 200, 300});
    EXPECT_EQ(error, expected);
    EXPECT_FALSE(fs::exists(target + ".part"));
    if (!expected.empty()) {
      EXPECT_FALSE(fs::exists(target));
      continue;
    }
    EXPECT_EQ(fs::file_size(target), 2u * kWidth * kHeight * kPipePixelBytes);
    EXPECT_EQ(ReadFormats(), (std::vector<GLenum>{GL_BGRA_EXT, GL_BGRA_EXT}));
  }
}

TEST_F(FrameSinkTest, AFailedWriteEndsTheLoopAndDropsTheFramesAfterIt) {
  fs::create_directories(folder_ / "frame_100.png");  // no file can take its place
  std::vector<int32_t> times;
  for (int32_t t = 100; t <= 4000; t += 20) times.push_back(t);
  FrameSink sink;
  std::string error;
  ASSERT_TRUE(CreateFrameSink(&sink, Spec(FrameOutput::kScreenshots, times), &error));
  error = Run(&sink, times);
  std::string path = (folder_ / "frame_100.png").string();
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_EQ(sink.written, 0);
  EXPECT_EQ(Files(), std::set<std::string>{"frame_100.png"});
  // Three buffers in flight at most: the draw stops well before the last pass.
  EXPECT_LT(demoTime, 100 + 20 * 2 * kFrameBuffers);
}

TEST_F(FrameSinkTest, AStopSignalEndsTheLoopAfterTheFrameBeingTaken) {
  CatchStopSignals();
  raise(SIGTERM);
  FrameSink sink;
  std::string error;
  ASSERT_TRUE(CreateFrameSink(&sink, Spec(FrameOutput::kPngFrames, {100, 200}), &error));
  // The set-up pass at 50 takes no frame, so it does not stop the loop.
  EXPECT_EQ(Run(&sink, {50, 100, 200}), "");
  EXPECT_EQ(StopSignal(), SIGTERM);
  EXPECT_EQ(demoTime, 100);
  EXPECT_EQ(Files(), std::set<std::string>{"frame_000000.png"});
  CatchStopSignals();  // forgets the signal
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

TEST(FrameQueue, BuffersCirculateInOrderAndClosingDrainsWhatIsQueued) {
  FrameQueue queue;
  CreateFrameQueue(&queue, 16);
  std::set<uint8_t*> taken;
  for (int32_t frame = 0; frame < kFrameBuffers; ++frame) {
    uint8_t* pixels = TakeFreeBuffer(&queue);
    taken.insert(pixels);
    QueueFrame(&queue, {pixels, frame});
  }
  EXPECT_EQ(taken.size(), size_t{kFrameBuffers});
  // Every buffer is queued: the next take waits for one to come back.
  uint8_t* waited = nullptr;
  std::thread drawer([&] { waited = TakeFreeBuffer(&queue); });
  QueuedFrame next;
  ASSERT_TRUE(NextQueuedFrame(&queue, &next));
  EXPECT_EQ(next.frame, 0);
  GiveBackBuffer(&queue, next.pixels);
  drawer.join();
  EXPECT_EQ(waited, next.pixels);

  CloseFrameQueue(&queue);
  for (int32_t frame = 1; frame < kFrameBuffers; ++frame) {
    ASSERT_TRUE(NextQueuedFrame(&queue, &next));
    EXPECT_EQ(next.frame, frame);
  }
  EXPECT_FALSE(NextQueuedFrame(&queue, &next));
}

}  // namespace
