// Serves build-web/ on 127.0.0.1, has headless Chromium (SwiftShader, the
// CPU rasteriser) capture the page's test mode at one time in each of the
// seven scenes, and compares each capture with the desktop `--screenshot`
// frame of the same time, start and seed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "headless_run.h"
#include "image_io.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

// Mean absolute difference per channel (0..255) the two rasterisers may show.
// Measured with SwiftShader against Mesa's llvmpipe: 0.17 to 0.98 over the
// seven scenes (texture filtering, edge rules and depth precision differ; the
// pictures do not). A wrong texture, quad split or state moved it to 10-16.
constexpr double kMaxMeanDifference = 3.0;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr const char* kSeed = "7";

struct SceneShot {
  const char* name;
  int start;  // drawn from here on; the steps before it are replayed
  int time;   // frame compared
};

// A short run from each scene's start keeps the software rasteriser's work small.
constexpr SceneShot kShots[] = {
    {"opening", 50, 3000},        {"spindle", 14200, 14600},     {"glare_wave", 35880, 36400},
    {"spiral_web", 49540, 50200}, {"light_rings", 68560, 69200}, {"vortex", 98930, 99600},
    {"closing", 140058, 140700},
};

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

class WebFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing;
    if (std::string(CHROMIUM_PROGRAM).empty()) missing = "chromium is not installed";
    if (!fs::exists(fs::path(WEB_BUILD_DIR) / "index.html"))
      missing = std::string("no web build in ") + WEB_BUILD_DIR + " (make web)";
    // make test-web (CI) asks for the web tests: a missing piece fails there.
    const char* wanted = std::getenv("KESTREL_WEB_TESTS");
    if (!missing.empty() && wanted && std::string(wanted) == "required") FAIL() << missing;
    if (!missing.empty()) GTEST_SKIP() << missing;
    folder_ = fs::temp_directory_path() / ("kestrel_web_" + std::to_string(getpid()));
    fs::create_directories(folder_ / "profile");
    fs::create_directory_symlink(KESTREL_DATA, folder_ / "data");  // the desktop run reads data/
    port_ = FreePort();
    ASSERT_NE(port_, 0);
    server_ = fork();
    if (server_ == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execlp("python3", "python3", "-m", "http.server", std::to_string(port_).c_str(), "--bind",
             "127.0.0.1", "--directory", WEB_BUILD_DIR, nullptr);
      _exit(127);
    }
    for (int i = 0; i < 200 && !Accepts(port_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Accepts(port_)) << "the server did not start";
  }

  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // The page's capture, as the browser composites it.
  std::string Capture(const SceneShot& shot, const fs::path& png) {
    std::string url = "http://127.0.0.1:" + std::to_string(port_) +
                      "/index.html?t=" + std::to_string(shot.time) +
                      "&start=" + std::to_string(shot.start) + "&seed=" + kSeed +
                      "&size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight);
    std::string command =
        std::string("timeout 600 ") + CHROMIUM_PROGRAM +
        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
        " --disable-background-networking --disable-component-update --disable-sync"
        " --user-data-dir=" +
        (folder_ / "profile").string() +
        " --use-angle=swiftshader --enable-unsafe-swiftshader"
        " --window-size=" +
        std::to_string(kWidth) + "," + std::to_string(kHeight) +
        " --virtual-time-budget=600000 --screenshot=" + png.string() + " '" + url + "' 2>&1";
    return RunCommand(command).out;
  }

  fs::path folder_;
  int port_ = 0;
  pid_t server_ = 0;
};

double MeanDifference(const Image& a, const Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i) sum += std::abs(int{a.bytes[i]} - int{b.bytes[i]});
  return sum / static_cast<double>(a.bytes.size());
}

// Brightest minus darkest grey level: 0 for a black or flat frame.
int Spread(const Image& image) {
  int low = 255, high = 0;
  for (size_t i = 0; i + 2 < image.bytes.size(); i += image.channels) {
    int grey = (image.bytes[i] + image.bytes[i + 1] + image.bytes[i + 2]) / 3;
    low = std::min(low, grey);
    high = std::max(high, grey);
  }
  return high - low;
}

TEST_F(WebFrames, EachSceneMatchesTheDesktopFrame) {
  for (const SceneShot& shot : kShots) {
    SCOPED_TRACE(shot.name);
    const std::string time = std::to_string(shot.time);
    HeadlessRun desktop = RunHeadless(
        KESTREL_BINARY, folder_,
        {"--start", std::to_string(shot.start), "--screenshot", time, "--out", folder_.string(),
         "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--seed", kSeed});
    ASSERT_EQ(desktop.status, 0) << desktop.err;
    const fs::path webPng = folder_ / ("web_" + time + ".png");
    const std::string log = Capture(shot, webPng);

    Image want, got;
    ASSERT_EQ(ReadImageFile((folder_ / ("frame_" + time + ".png")).string(), &want), "");
    ASSERT_EQ(ReadImageFile(webPng.string(), &got), "") << log;
    ASSERT_EQ(got.width, kWidth);
    ASSERT_EQ(got.height, kHeight);
    if (got.channels == 4) {  // the browser's capture may carry an opaque alpha
      Image rgb{got.width, got.height, 3, {}};
      for (size_t i = 0; i < got.bytes.size(); i += 4)
        rgb.bytes.insert(rgb.bytes.end(), &got.bytes[i], &got.bytes[i + 3]);
      got = rgb;
    }
    ASSERT_EQ(got.channels, 3);
    EXPECT_GT(Spread(got), 16) << "a black or flat frame";
    const double difference = MeanDifference(want, got);
    std::printf("%-12s t=%-6d mean difference %.3f\n", shot.name, shot.time, difference);
    EXPECT_LT(difference, kMaxMeanDifference);
    if (const char* keep = std::getenv("KESTREL_WEB_FRAMES")) {
      fs::copy_file(webPng, fs::path(keep) / ("web_" + time + ".png"),
                    fs::copy_options::overwrite_existing);
      fs::copy_file(folder_ / ("frame_" + time + ".png"),
                    fs::path(keep) / ("desktop_" + time + ".png"),
                    fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace
