/*
 * Turns three image sources into GL textures: decoded HWL files (emkTexture), textures generated
 * by LoadTex (emkGenTexture), and images drawn pixel by pixel in memory (emkImageTexture). Each
 * path fills a pixel vector, then calls GenerateAndBind and UploadBound, and keeps the pixels
 * after upload. Decode and Generate are separate from CreateFrom, so an image can be produced
 * before any GL call. The Create functions end the show on bad input. The Reload functions instead
 * return an error text, empty on success, and reuse the texture's GL name, components and mipmap
 * setting.
 */
#include "texture.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "gl.h"
#include "report.h"
#include "texgen.h"

namespace {

constexpr int32_t kMaxSide = 16384;
// The 2^24-pixel cap admits 4096 x 4096 exactly, but refuses 16384 x 16384 even though each side
// is within kMaxSide.
constexpr int64_t kMaxPixels = int64_t{1} << 24;

constexpr int kFileNotFound = 2;
constexpr int kReadError = 100;

[[noreturn]] void CouldNotLoad() { ReportFatal("emkTexture", "Could not load Texture"); }

[[noreturn]] void FileFault(const char* fileName, const std::string& detail) {
  // FileFault picks the code from whether the file is readable: readable means its contents
  // failed, unreadable means not found.
  int code = access(fileName, R_OK) == 0 ? kReadError : kFileNotFound;
  RuntimeError(code, detail.c_str());
}

bool SizeFits(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         int64_t{width} * height <= kMaxPixels;
}

// Specifies the bound texture's image (with its mipmap chain) and applies the
// filter and wrap settings every texture of the show uses.
void UploadBound(bool mipmaps, int32_t components, int32_t width, int32_t height, GLenum format,
                 const uint8_t* pixels) {
  // With mipmaps, gluBuild2DMipmaps then respecifies level 0 and loads the whole chain, scaling
  // the image as GLU requires.
  gl.glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  if (mipmaps)
    gl.gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, format, GL_UNSIGNED_BYTE,
                         pixels);
  // Mipmapped textures use LINEAR_MIPMAP_NEAREST minification and NEAREST magnification; others
  // use LINEAR for both. All textures repeat in s and t.
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                     mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmaps ? GL_NEAREST : GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// Leaves the new name bound, which UploadBound depends on.
void GenerateAndBind(uint32_t* glName) {
  gl.glGenTextures(1, glName);
  gl.glBindTexture(GL_TEXTURE_2D, *glName);
}

// Grey images come back one byte per pixel; the upload reads blue, green, red, 0.
void GreyToBgr0(std::vector<uint8_t>* pixels) {
  std::vector<uint8_t> grey;
  grey.swap(*pixels);
  // Each grey byte g becomes g, g, g, 0; for example, grey 10, 200 turns into
  // 10,10,10,0,200,200,200,0.
  pixels->resize(grey.size() * 4);
  for (size_t i = 0; i < grey.size(); ++i) {
    uint8_t* p = pixels->data() + i * 4;
    p[0] = p[1] = p[2] = grey[i];
    p[3] = 0;
  }
}

}  // namespace

emkTextureImage emkTextureDecode(const char* fileName) {
  emkTextureImage image{};
  image.status = LoadHwl(image.pixels, image.header, fileName, true);
  // Only successful 8-bit images are widened; other depths are uploaded as decoded.
  if (image.status == HwlStatus::kOk && image.header.bitsPerPixel == 8) GreyToBgr0(&image.pixels);
  return image;
}

void emkTextureCreateFrom(emkTexture* texture, const char* fileName, emkTextureImage&& image,
                          int32_t components, bool mipmaps) {
  *texture = emkTexture{};
  texture->header = image.header;
  texture->pixels = std::move(image.pixels);
  const HwlHeader& header = texture->header;
  // A missing image, or a bad size with a zero side, ends through CouldNotLoad. Every other failed
  // status goes to FileFault with the file name and the status text.
  bool noImage = image.status == HwlStatus::kNotAnImage ||
                 (image.status == HwlStatus::kBadSize && (header.width == 0 || header.height == 0));
  if (noImage) CouldNotLoad();
  if (image.status != HwlStatus::kOk)
    FileFault(fileName, std::string(fileName) + ": " + HwlStatusText(image.status));

  texture->width = header.width;
  texture->height = header.height;
  texture->components = components;
  texture->mipmaps = mipmaps;
  GenerateAndBind(&texture->glName);
  // The file pixels are in blue, green, red, alpha order, hence GL_BGRA_EXT.
  UploadBound(mipmaps, components, texture->width, texture->height, GL_BGRA_EXT,
              texture->pixels.data());
}

void emkTextureCreate(emkTexture* texture, const char* fileName, int32_t components, bool mipmaps) {
  emkTextureCreateFrom(texture, fileName, emkTextureDecode(fileName), components, mipmaps);
}

void emkTextureDestroy(emkTexture* texture) {
  gl.glDeleteTextures(1, &texture->glName);
  *texture = emkTexture{};
}

emkGenTextureImage emkGenTextureGenerate(const char* fileName, int32_t size) {
  emkGenTextureImage image{};
  uint32_t* words = nullptr;
  image.ok = LoadTex(&words, fileName, size, size, true, image.error);
  if (!image.ok) return image;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
  // Copies size * size * 4 bytes (262144 for size 256), then hands LoadTex's buffer back through
  // UnloadTexPixels.
  image.pixels.assign(bytes, bytes + size_t(size) * size_t(size) * 4);
  UnloadTexPixels(words);
  return image;
}

void emkGenTextureCreateFrom(emkGenTexture* texture, const char* fileName, int32_t size,
                             emkGenTextureImage&& image, int32_t components, bool mipmaps) {
  *texture = emkGenTexture{};
  // Fails before any pixels are stored or any GL name is made.
  if (!image.ok) FileFault(fileName, image.error);
  texture->pixels = std::move(image.pixels);

  texture->width = size;
  texture->height = size;
  texture->components = components;
  texture->mipmaps = mipmaps;
  GenerateAndBind(&texture->glName);
  UploadBound(mipmaps, components, size, size, GL_BGRA_EXT, texture->pixels.data());
}

void emkGenTextureCreate(emkGenTexture* texture, const char* fileName, int32_t size,
                         int32_t components, bool mipmaps) {
  emkGenTextureCreateFrom(texture, fileName, size, emkGenTextureGenerate(fileName, size),
                          components, mipmaps);
}

void emkGenTextureDestroy(emkGenTexture* texture) {
  gl.glDeleteTextures(1, &texture->glName);
  *texture = emkGenTexture{};
}

std::string emkTextureReload(emkTexture* texture, const char* fileName) {
  emkTextureImage image = emkTextureDecode(fileName);
  // On any failure the texture, its pixels and its GL image are left as they were.
  if (image.status != HwlStatus::kOk) return HwlStatusText(image.status);
  // Reload adds the size check that CreateFrom does not make.
  if (!SizeFits(image.header.width, image.header.height)) return "image too large or empty";
  texture->header = image.header;
  texture->width = image.header.width;
  texture->height = image.header.height;
  texture->pixels = std::move(image.pixels);
  // Re-uploads into the existing GL name with the stored mipmap and components settings.
  gl.glBindTexture(GL_TEXTURE_2D, texture->glName);
  UploadBound(texture->mipmaps, texture->components, texture->width, texture->height, GL_BGRA_EXT,
              texture->pixels.data());
  return "";
}

std::string emkGenTextureReload(emkGenTexture* texture, const char* fileName) {
  // Regenerates at the current width, so a reloaded generated texture keeps its size.
  emkGenTextureImage image = emkGenTextureGenerate(fileName, texture->width);
  if (!image.ok) return image.error;
  texture->pixels = std::move(image.pixels);
  gl.glBindTexture(GL_TEXTURE_2D, texture->glName);
  UploadBound(texture->mipmaps, texture->components, texture->width, texture->height, GL_BGRA_EXT,
              texture->pixels.data());
  return "";
}

void emkImageTextureCreate(emkImageTexture* texture, int32_t width, int32_t height,
                           int32_t components, bool mipmaps) {
  *texture = emkImageTexture{};
  // A side below 1 or the size caps ends the show before any pixels are allocated.
  if (!SizeFits(width, height)) CouldNotLoad();
  texture->width = width;
  texture->height = height;
  texture->components = components;
  texture->mipmaps = mipmaps;
  // Four bytes per pixel whatever `components` says: SetPixel writes four and
  // the upload reads four (GL_RGBA).
  texture->pixels.assign(size_t(width) * size_t(height) * 4, 0);
}

void emkImageTextureSetPixel(emkImageTexture* texture, int32_t x, int32_t y, uint8_t r, uint8_t g,
                             uint8_t b, uint8_t a) {
  // Coordinates off the image are ignored without error, so callers may draw past the edges.
  if (x < 0 || x >= texture->width || y < 0 || y >= texture->height) return;
  // Rows are stored one after another, four bytes per pixel, from row 0.
  uint8_t* p = texture->pixels.data() + (size_t(y) * size_t(texture->width) + size_t(x)) * 4;
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

void emkImageTextureUpload(emkImageTexture* texture) {
  // A previous upload's name is deleted first, so each Upload makes a fresh GL texture; glName is
  // 0 right after Create.
  if (texture->glName) gl.glDeleteTextures(1, &texture->glName);
  GenerateAndBind(&texture->glName);
  // These pixels are red, green, blue, alpha, unlike the BGRA file and generated textures.
  UploadBound(texture->mipmaps, texture->components, texture->width, texture->height, GL_RGBA,
              texture->pixels.data());
}

void emkImageTextureDestroy(emkImageTexture* texture) {
  gl.glDeleteTextures(1, &texture->glName);
  *texture = emkImageTexture{};
}
