// main_web.cpp - the page's entry. The query string holds the options:
//   index.html                          the dialog, then the show as a player
//   index.html#t=1:08.5                 the same, starting at that time
//   index.html?t=MS&seed=N&size=WxH     test mode: the frame at show time MS
//   (&start=MS: the clock starts there, as --start)
// They go through the command line's own parser, so the same ranges hold.
// The show's data arrives on its own (loader.js); the dialog does not wait.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "content.h"
#include "options.h"
#include "player_web.h"
#include "random.h"
#include "report.h"
#include "settings.h"
#include "show_loop.h"
#include "show_time.h"
#include "test_frame.h"
#include "web/music_web.h"
#include "window.h"

namespace {

constexpr int kMaxQuery = 1024;  // longer queries are cut (and then rejected by the parser)

Options testOptions;  // test mode: the frame RunTestFrame draws once the data is in

// clang-format off
EM_JS(void, PageQuery, (char* out, int size),
      { stringToUTF8(location.search.substring(1), out, size); });

// The time of a "#t=" link, decoded; "-" when the page has no such link.
EM_JS(void, PageLinkTime, (char* out, int size), {
  var hash = location.hash.substring(1);
  var text = '-';
  if (hash.startsWith('t=')) {
    try { text = decodeURIComponent(hash.substring(2)); } catch (error) { text = hash.substring(2); }
  }
  stringToUTF8(text, out, size);
});

EM_JS(void, ShowPageMessage, (const char* text), { Module.kestrelMessage(UTF8ToString(text)); });

// A throwaway canvas: the show's own keeps the attributes its context is made with.
EM_JS(bool, PageHasWebGl2, (), {
  var context = document.createElement('canvas').getContext('webgl2');
  if (!context) return false;
  var loss = context.getExtension('WEBGL_lose_context');
  if (loss) loss.loseContext();
  return true;
});

// Calls KestrelDataArrived once the data is in the page's file system.
EM_JS(void, AwaitShowData, (), { Module.kestrelData.deliver(Module._KestrelDataArrived); });

// After ReportFatal or RuntimeError has written its line: the page says it and stops.
EM_JS(void, PageFault, (), { Module.kestrelFault(); });

// The data failed before the program ran: the page has said so already.
EM_JS(bool, PageFaulted, (), { return document.body.hasAttribute('data-fault'); });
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

// A "#t=" link's time replaces *start; one that is no time, or lies past
// the end, starts the show at 0, and *note says why.
void ApplyLinkTime(int32_t* start, std::string* note) {
  char text[kMaxQuery];
  PageLinkTime(text, sizeof text);
  std::string link = text;
  if (link == "-") return;
  int32_t ms = 0;
  if (!ParseShowTime(link, &ms)) {
    *note = "The link's time \"" + link +
            "\" is not a time (such as 1:08.5, 68.5 or 68500ms): the show starts at 0:00.";
    ms = 0;
  } else if (ms >= kShowEnd) {
    *note = "The link's time " + link + " lies past the end of the show (" +
            ShowTimeText(kShowEnd) + "): it starts at 0:00.";
    ms = 0;
  }
  *start = ms;
}

void ReleasePageAfterFailure() {
  emscripten_cancel_main_loop();
  ReleaseWindowAfterFailure();
  PageFault();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void KestrelDataArrived() {
  if (!testOptions.screenshots.empty()) return RunTestFrame(testOptions);
  PlayerDataArrived();
}

int main() {
  InstallRuntimeErrorHandlers();
  SetScreenRelease(ReleasePageAfterFailure);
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
  if (!PageHasWebGl2()) {
    ShowPageMessage(
        "This browser offers no WebGL 2, which the show needs to draw: try a current Firefox, "
        "Chrome, Edge or Safari, with hardware acceleration on.");
    return 1;
  }
  if (PageFaulted()) return 1;
  SeedRandom(options.seedGiven ? options.seed : static_cast<uint32_t>(emscripten_get_now()));
  showSettings = kDefaultShowSettings;
  ApplyOptions(options, &showSettings);
  if (!options.screenshots.empty()) {
    testOptions = options;
    AwaitShowData();
    return 0;
  }
  int32_t start = options.start;
  std::string note;
  ApplyLinkTime(&start, &note);
  PrepareWebMusic(ShowFilePath(kShowTrack).c_str());
  OpenPlayer(start, note, options.noDialog);
  AwaitShowData();
  return 0;
}
