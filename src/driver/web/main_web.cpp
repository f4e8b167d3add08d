// main_web.cpp - the page's entry. The query string holds the options:
//   index.html                          the dialog, then the show with music
//   index.html?t=MS&seed=N&size=WxH     test mode: the frame at show time MS
//   (&start=MS: the clock starts there, as --start)
// They go through the command line's own parser, so the same ranges hold.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "content.h"
#include "dialog_web.h"
#include "options.h"
#include "preload.h"
#include "random.h"
#include "report.h"
#include "settings.h"
#include "show.h"
#include "show_loop.h"
#include "test_frame.h"
#include "web/music_web.h"
#include "window.h"

namespace {

ShowClock showClock;

constexpr int kMaxQuery = 1024;  // longer queries are cut (and then rejected by the parser)

// clang-format off
EM_JS(void, PageQuery, (char* out, int size),
      { stringToUTF8(location.search.substring(1), out, size); });
// clang-format on

// clang-format off
EM_JS(void, ShowPageMessage, (const char* text), { Module.kestrelMessage(UTF8ToString(text)); });
// clang-format on

// "t=1000&seed=3" -> --screenshot 1000 --out canvas --seed 3; an unknown key
// stays as --key so the parser names it.
std::vector<std::string> QueryArguments(const std::string& query) {
  std::vector<std::string> args = {"kestrel"};
  size_t begin = 0;
  while (begin < query.size()) {
    size_t end = query.find('&', begin);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(begin, end - begin);
    size_t equals = pair.find('=');
    std::string key = pair.substr(0, equals);
    if (!key.empty()) {
      args.push_back(key == "t" ? "--screenshot" : "--" + key);
      if (equals != std::string::npos) args.push_back(pair.substr(equals + 1));
      if (key == "t") args.insert(args.end(), {"--out", "canvas"});
    }
    begin = end + 1;
  }
  return args;
}

// Browsers grant full screen only inside a user gesture: the "Go!" click.
// clang-format off
EM_JS(void, EnterFullscreen, (), {
  if (Module.canvas.requestFullscreen) Module.canvas.requestFullscreen().catch(function(){});
});
// clang-format on

// The show's time on <body data-show-ms>, and data-ended when it is over: a
// page (or a test driving it) can follow the show without reading the canvas.
// clang-format off
EM_JS(void, MarkShowTime, (int ms, bool ended), {
  document.body.setAttribute('data-show-ms', ms);
  if (ended) document.body.setAttribute('data-ended', '1');
});
// clang-format on

void ShowPass() {
  bool running = RunMainLoopPass(showClock);
  MarkShowTime(demoTime, !running);
  if (running) return;
  emscripten_cancel_main_loop();
  StopShow(showClock);
  ShowPageMessage("The show has ended. Reload the page to see it again.");
}

void OnDialogClosed(bool go) {
  if (!go) {
    ShowPageMessage("Cancelled. Reload the page to see the show.");
    return;
  }
  ResumeWebMusic();
  if (showSettings.fullscreen) EnterFullscreen();
  showClock = MusicClock(0, showSettings.musicOn);
  StartShow(showClock);
  emscripten_set_main_loop(ShowPass, 0, false);
}

}  // namespace

int main() {
  InstallRuntimeErrorHandlers();
  SetScreenRelease(ReleaseWindowAfterFailure);
  char query[kMaxQuery];
  PageQuery(query, kMaxQuery);
  std::vector<std::string> args = QueryArguments(query);
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());

  Options options;
  std::string error;
  if (!ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error) ||
      options.bench || options.help) {
    std::string line = "kestrel: " + (error.empty() ? "not in the page" : error);
    ShowPageMessage(line.c_str());
    return 2;
  }
  SeedRandom(options.seedGiven ? options.seed : static_cast<uint32_t>(emscripten_get_now()));
  showSettings = kDefaultShowSettings;
  ApplyOptions(options, &showSettings);
  if (!options.screenshots.empty()) {
    RunTestFrame(options);
    return 0;
  }
  // As on the desktop, the images load while the viewer chooses; the
  // browser decodes the music meanwhile.
  StartPreload();
  PrepareWebMusic(ShowFilePath(kShowTrack).c_str());
  if (options.noDialog) {
    OnDialogClosed(true);
    return 0;
  }
  OpenStartupDialog(&showSettings, OnDialogClosed);
  return 0;
}
