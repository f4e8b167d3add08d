// The gdk-pixbuf loader from the build folder, found as an installed one is:
// through a loaders cache made by gdk-pixbuf-query-loaders and a MIME
// database holding the show's file types, both made for the test. It must
// give `hwl decode`'s pixels, refuse what the reader refuses, read in pieces
// of any size, and serve gdk-pixbuf-thumbnailer; the .tex thumbnailer's
// command must render the program.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "headless_run.h"
#include "hwl_hostile_files.h"
#include "image_io.h"
#include "run_command.h"
#include "thumbnailer_command.h"

namespace {

namespace fs = std::filesystem;

// Root of the source tree, given by the build; data images and packaging files are read from it.
const fs::path kSource = SOURCE_DIR;

// RGB rows without padding.
std::vector<uint8_t> RgbOf(GdkPixbuf* pixbuf) {
  // Rows are stride bytes apart and pixels are channels bytes apart, so alpha and row padding are
  // skipped. For example, with 4 channels and stride 12, the red byte of pixel (2, 1) is at 12 +
  // 8.
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) rgb.push_back(pixels[size_t(y) * stride + x * channels + c]);
  return rgb;
}

// The reader's pixels (grey, or blue, green, red, 0) as RGB.
std::vector<uint8_t> RgbOf(const std::vector<uint8_t>& pixels, const HwlHeader& header) {
  const size_t n = size_t(header.width) * header.height;
  std::vector<uint8_t> rgb(3 * n);
  // A 24-bit pixel is 4 bytes (B, G, R, 0), so RGB channel c is byte 2 - c: red at +2, blue at +0.
  // A grey byte is copied to all three channels.
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      rgb[3 * i + c] = header.bitsPerPixel == 24 ? pixels[4 * i + 2 - c] : pixels[i];
  return rgb;
}

std::vector<uint8_t> RgbOf(const Image& image) {
  std::vector<uint8_t> rgb;
  // Images with fewer than 3 channels repeat their first byte, so grey compares as RGB.
  for (size_t i = 0; i < size_t(image.width) * image.height; ++i)
    for (int c = 0; c < 3; ++c)
      rgb.push_back(image.bytes[i * image.channels + (image.channels >= 3 ? c : 0)]);
  return rgb;
}

// When pixbuf is set, it holds one reference of its own, and the caller must unref it.
struct Loaded {
  GdkPixbuf* pixbuf;  // null when refused
  std::string error;
};

// Through a GdkPixbufLoader that picks the module by the bytes, `piece`
// bytes per write.
Loaded LoadInPieces(const std::string& bytes, size_t piece) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  bool ok = true;
  // Writes stop at the first failure. The last piece is whatever remains: 100 bytes in pieces of
  // 35 are written as 35, 35 and 30.
  for (size_t at = 0; ok && at < bytes.size(); at += piece)
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()) + at,
                                 std::min(piece, bytes.size() - at), &error);
  // Close still runs after a failed write so the loader is finished. Its error is not asked for
  // then, because error already holds the write's error and a set GError must not be set again.
  ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
  Loaded loaded{nullptr, error ? error->message : ""};
  if (error) g_error_free(error);
  // The pixbuf belongs to the loader, so a reference is taken before the loader is released.
  if (ok) loaded.pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
  g_object_unref(loader);
  return loaded;
}

class PixbufLoader : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder is named by process id, so runs at the same time do not share a cache.
    folder_ = fs::temp_directory_path() / ("kestrel_pixbuf_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "mime/packages");
    fs::copy_file(kSource / "packaging/mime/kestrel.xml", folder_ / "mime/packages/kestrel.xml");
    const fs::path cache = folder_ / "loaders.cache";
    // The cache lists only the loader under test, and update-mime-database builds the lookup from
    // kestrel.xml. A failure of either command stops the suite.
    ASSERT_EQ(RunCommand(std::string(QUERY_LOADERS) + " '" LOADER "' > '" + cache.string() +
                         "' && update-mime-database '" + (folder_ / "mime").string() + "'")
                  .status,
              0);
    // GDK_PIXBUF_MODULE_FILE replaces the installed loaders cache, and XDG_DATA_DIRS puts the
    // test's MIME database ahead of the system's.
    setenv("GDK_PIXBUF_MODULE_FILE", cache.c_str(), 1);
    setenv("XDG_DATA_DIRS", (folder_.string() + ":/usr/share").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }
  static fs::path folder_;
};
fs::path PixbufLoader::folder_;

TEST_F(PixbufLoader, EveryShowImageHasThePixelsOfHwlDecode) {
  int images = 0;
  // Each .hwl file is decoded to PNG by the tool, then opened by name through gdk-pixbuf. The
  // count of 8 catches a data folder that lost or gained images.
  for (const auto& entry : fs::directory_iterator(kSource / "data")) {
    if (entry.path().extension() != ".hwl") continue;
    ++images;
    const std::string name = entry.path().filename().string();
    const fs::path png = folder_ / (name + ".png");
    ASSERT_EQ(RunCommand(std::string(HWL_TOOL) + " decode '" + entry.path().string() + "' '" +
                         png.string() + "'")
                  .status,
              0);
    Image decoded{};
    ASSERT_EQ(ReadImageFile(png.string(), &decoded), "");
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(entry.path().c_str(), &error);
    ASSERT_TRUE(pixbuf) << name << ": " << error->message;
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), decoded.width) << name;
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), decoded.height) << name;
    EXPECT_TRUE(RgbOf(pixbuf) == RgbOf(decoded)) << name;
    g_object_unref(pixbuf);

    int width = 0, height = 0;
    // The format name shows the hwl module was chosen, and the size it reports must match the
    // decode.
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(entry.path().c_str(), &width, &height);
    ASSERT_TRUE(format) << name;
    EXPECT_STREQ(gdk_pixbuf_format_get_name(format), "hwl");
    EXPECT_EQ(width, decoded.width);
    EXPECT_EQ(height, decoded.height);
  }
  EXPECT_EQ(images, 8);
}

// By the bytes alone (no name), whole and in pieces down to single bytes.
TEST_F(PixbufLoader, ReadsInPiecesOfAnySize) {
  // The expected pixels come from the reader itself through LoadString, not from gdk-pixbuf.
  const std::string bytes = ReadFile(kSource / "data/logo3.hwl");
  std::vector<uint8_t> pixels;
  HwlHeader header;
  ASSERT_EQ(LoadString(bytes, pixels, header), HwlStatus::kOk);
  const std::vector<uint8_t> expected = RgbOf(pixels, header);
  // bytes.size() makes a single write, while 1 byte per write makes the module resume between
  // every pair of bytes.
  for (size_t piece : {bytes.size(), size_t{4096}, size_t{35}, size_t{1}}) {
    Loaded loaded = LoadInPieces(bytes, piece);
    ASSERT_TRUE(loaded.pixbuf) << piece << ": " << loaded.error;
    EXPECT_TRUE(RgbOf(loaded.pixbuf) == expected) << piece;
    g_object_unref(loaded.pixbuf);
  }
}

// Exactly what the reader refuses is refused, with a message; what it takes
// gives its pixels. Whole and a byte at a time.
TEST_F(PixbufLoader, RefusesWhatTheReaderRefuses) {
  for (const HostileFile& file : HostileFiles()) {
    std::vector<uint8_t> pixels;
    HwlHeader header;
    // The reader must give each file's listed status first, so the loader is compared against a
    // reader known to behave as listed.
    const HwlStatus status = LoadString(file.bytes, pixels, header);
    ASSERT_EQ(status, file.expected) << file.name;
    // Sniffing needs the signature; the type itself is what a named file gives.
    for (size_t piece : {file.bytes.size() + 1, size_t{1}}) {
      // A piece one byte larger than the file makes a single write. For an empty file, no write
      // happens and only close runs.
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/x-hwl", nullptr);
      ASSERT_TRUE(loader);
      GError* error = nullptr;
      bool ok = true;
      for (size_t at = 0; ok && at < file.bytes.size(); at += piece)
        ok =
            gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(file.bytes.data()) + at,
                                    std::min(piece, file.bytes.size() - at), &error);
      ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
      if (status == HwlStatus::kOk) {
        ASSERT_TRUE(ok) << file.name << ": " << (error ? error->message : "");
        EXPECT_TRUE(RgbOf(gdk_pixbuf_loader_get_pixbuf(loader)) == RgbOf(pixels, header))
            << file.name;
      } else {
        EXPECT_FALSE(ok) << file.name;
        ASSERT_TRUE(error) << file.name;
        // The message is the reader's status text after the prefix "HWL image: ".
        EXPECT_EQ(std::string(error->message), std::string("HWL image: ") + HwlStatusText(status))
            << file.name;
      }
      if (error) g_error_free(error);
      g_object_unref(loader);
    }
  }
}

// Text of a thumbnailer entry from packaging/mime.
std::string Entry(const char* name) { return ReadFile(kSource / "packaging/mime" / name); }

// Both thumbnailer entries' commands, with the build folder's texgen.
TEST_F(PixbufLoader, ThumbnailersWriteThePngAsked) {
  // Puts texgen's build folder first in PATH, so the entries' commands run the binary just built.
  const std::string path = "PATH='" + fs::path(TEXGEN_BINARY).parent_path().string() + "':$PATH ";
  const fs::path hwl = folder_ / "thumb_hwl.png", tex = folder_ / "thumb_tex.png";
  const CommandOutcome a = RunCommand(
      path +
      ThumbnailerCommand(Entry("kestrel-hwl.thumbnailer"), kSource / "data/logo3.hwl", hwl, 64) +
      " 2>&1");
  ASSERT_EQ(a.status, 0) << a.out;
  Image thumbnail{};
  ASSERT_EQ(ReadImageFile(hwl.string(), &thumbnail), "");
  EXPECT_EQ(thumbnail.width, 64);
  EXPECT_EQ(thumbnail.height, 64);
  size_t lit = 0;
  // Counts the bytes above 64. More than one in 20 must be lit, so a blank render fails.
  for (uint8_t v : thumbnail.bytes) lit += v > 64;
  EXPECT_GT(lit, thumbnail.bytes.size() / 20) << "a dark thumbnail proves nothing";

  const CommandOutcome b = RunCommand(path +
                                      ThumbnailerCommand(Entry("kestrel-texgen.thumbnailer"),
                                                         kSource / "data/bw_one.tex", tex, 128) +
                                      " 2>&1");
  ASSERT_EQ(b.status, 0) << b.out;
  const fs::path rendered = folder_ / "rendered.png";
  ASSERT_EQ(
      RunCommand(std::string(TEXGEN_BINARY) + " render '" + (kSource / "data/bw_one.tex").string() +
                 "' '" + rendered.string() + "' --size 128")
          .status,
      0);
  // The .tex thumbnail must be byte for byte what texgen render writes at the same size of 128.
  EXPECT_EQ(ReadFile(tex), ReadFile(rendered));
}

}  // namespace
