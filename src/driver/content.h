// content.h - the show's content: one record per file of the data folder, in
// the order loading takes them, the music track last.
//
// Everything that opens, creates, releases or watches one of these files reads
// this table: the loading worker (preload.h), start-up and shutdown
// (show_loop.h), the music clocks, the capture, the maker's live reload and
// the web page. The records point at the show objects they fill (show.h,
// loading.h).
#pragma once

#include <cstdint>
#include <string>

struct emkTexture;
struct emkGenTexture;

enum class ShowFileKind {
  kHwlImage,    // decoded into an emkTexture
  kTexProgram,  // run by TexGen into an emkGenTexture of side x side
  kTrack,       // the music the clock plays
};

// When the texture a file fills is destroyed.
enum class ShowFileRelease {
  kAfterLoading,       // once the loading bar has shown 1.0
  kBeforeLightVolume,  // at shutdown, before the light volume
  kAfterLightVolume,   // at shutdown, after it
  kWithProcess,        // never: it ends with the process (the track has no texture)
};

struct ShowFile {
  const char* name;  // in the data folder; ShowFilePath says where to open it
  ShowFileKind kind;
  emkTexture* image;       // kHwlImage: the texture it fills
  emkGenTexture* program;  // kTexProgram: the texture it fills
  int32_t side;            // kTexProgram: generated at side x side
  int32_t components;      // the texture's GL internal format
  bool mipmaps;
  // Created in the loading step that ends with the bar at loadingStep / 10;
  // 0 for the track, which the clock opens once loading is over.
  int32_t loadingStep;
  ShowFileRelease release;
};

constexpr int32_t kShowFileCount = 10;
extern const ShowFile kShowFiles[kShowFileCount];
extern const ShowFile& kShowTrack;  // the table's last record

// Where to open a file of the table: "<folder>/<name>", the folder being
// "data" (relative to the current folder) until the run chooses its own
// (data_folder.h; the web page keeps "data", where its files are preloaded).
std::string ShowFilePath(const ShowFile& file);
void UseShowDataFolder(const std::string& folder);
const std::string& ShowDataFolder();
