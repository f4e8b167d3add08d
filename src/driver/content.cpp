/*
 * Defines the show's file table and the folder its files are opened from. Each image or
 * generated-texture record points at the texture object it fills. ShowFilePath joins the current
 * folder with a record's name.
 */
#include "content.h"

#include "loading.h"
#include "show.h"

namespace {

constexpr ShowFileKind kImage = ShowFileKind::kHwlImage;
constexpr ShowFileKind kProgram = ShowFileKind::kTexProgram;

// Set once at start, before any thread reads it.
std::string dataFolder = "data";

}  // namespace

// The number of rows must equal kShowFileCount from the header, or the definition conflicts with
// that declaration.
const ShowFile kShowFiles[] = {
    // name, kind, image, program, side, components, mipmaps, loading step, release
    {"loading.hwl", kImage, &texLoading, nullptr, 0, 3, false, 1, ShowFileRelease::kAfterLoading},
    {"logo1.hwl", kImage, &texLogo1, nullptr, 0, 3, false, 3, ShowFileRelease::kBeforeLightVolume},
    {"logo2.hwl", kImage, &texLogo2, nullptr, 0, 3, false, 3, ShowFileRelease::kBeforeLightVolume},
    {"logo3.hwl", kImage, &texLogo3, nullptr, 0, 3, false, 3, ShowFileRelease::kBeforeLightVolume},
    {"flare.hwl", kImage, &texFlare, nullptr, 0, 3, true, 4, ShowFileRelease::kAfterLightVolume},
    {"flare_big.hwl", kImage, &texFlareBig, nullptr, 0, 3, true, 4,
     ShowFileRelease::kAfterLightVolume},
    {"glare.hwl", kImage, &texGlare, nullptr, 0, 3, true, 4, ShowFileRelease::kAfterLightVolume},
    {"alpha1.hwl", kImage, &texAlpha1, nullptr, 0, 3, true, 5, ShowFileRelease::kAfterLightVolume},
    {"bw_one.tex", kProgram, nullptr, &texBwOne, 256, 3, true, 5, ShowFileRelease::kWithProcess},
    {"diravuder.mp3", ShowFileKind::kTrack, nullptr, nullptr, 0, 0, false, 0,
     ShowFileRelease::kWithProcess},
};

// Depends on the track being the last row; a record added after it would become kShowTrack.
const ShowFile& kShowTrack = kShowFiles[kShowFileCount - 1];

// Reads the folder at each call, so a path built before UseShowDataFolder keeps the old folder,
// e.g. "data/flare.hwl".
std::string ShowFilePath(const ShowFile& file) { return dataFolder + "/" + file.name; }

void UseShowDataFolder(const std::string& folder) { dataFolder = folder; }

const std::string& ShowDataFolder() { return dataFolder; }
