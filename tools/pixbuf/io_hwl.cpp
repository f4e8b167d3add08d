// io_hwl.cpp - the gdk-pixbuf loader module for HWL images: GTK viewers and
// editors, gdk-pixbuf-thumbnailer and anything else on gdk-pixbuf open .hwl
// files with the pixels `hwl decode` writes.
//
// Incremental only (gdk-pixbuf reads files through it too): the bytes are
// gathered as they come and decoded in stop_load by LoadHwlStream. What is
// kept is bounded as the reader bounds it: the header is checked by the
// reader's own limits as soon as its 36 bytes are in, and of each block only
// the part the decoder can reach (two symbols and one value per pixel at most)
// is kept, the rest counted and dropped, with the kept header's counts cut to
// match. Grey images come out as RGB with three equal samples.
#include "hwl.h"

#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include <algorithm>
#include <istream>
#include <new>
#include <streambuf>
#include <vector>

namespace {

// The file after its header, in the order it comes: runs of bytes to keep
// or to count and drop, up to the end the header declares.
struct Stretch {
  uint64_t end;  // offset in the file just past it
  bool keep;
};
constexpr int kMaxStretches = 1 + 3 * 4;

struct HwlLoad {
  GdkPixbufModuleSizeFunc size;
  GdkPixbufModulePreparedFunc prepared;
  GdkPixbufModuleUpdatedFunc updated;
  gpointer user;
  std::vector<uint8_t> bytes;  // what is kept
  uint64_t offset;             // bytes seen
  Stretch stretches[kMaxStretches];
  int stretchCount;
  bool failed;  // an increment refused the file; nothing more is read
};

struct MemoryBuffer : std::streambuf {
  MemoryBuffer(const uint8_t* data, size_t size) {
    char* p = const_cast<char*>(reinterpret_cast<const char*>(data));
    setg(p, p, p + size);
  }
};

HwlStatus LoadBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels,
                    HwlHeader& header) {
  MemoryBuffer buffer(data, size);
  std::istream in(&buffer);
  return LoadHwlStream(pixels, header, in, true);
}

gboolean Fail(GError** error, int code, const char* problem) {
  g_set_error(error, GDK_PIXBUF_ERROR, code, "HWL image: %s", problem);
  return FALSE;
}

gboolean FailStatus(GError** error, HwlStatus status) {
  return Fail(error,
              status == HwlStatus::kNotAnImage ? GDK_PIXBUF_ERROR_UNKNOWN_TYPE
                                               : GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
              HwlStatusText(status));
}

// The stretches of the body, as the reader walks it, and the header with
// the counts it keeps (the reader caps them the same way).
void PlanBody(HwlLoad* load, HwlHeader* header) {
  const int planes = header->bitsPerPixel == 24 ? 3 : 1;
  const uint64_t pixels = uint64_t{header->width} * header->height;
  uint64_t at = kHwlHeaderBytes + uint64_t(planes) * (header->levels + 2) * 8;
  int n = 0;
  load->stretches[n++] = {at, true};
  auto add = [&](uint64_t keep, uint64_t all) {
    load->stretches[n++] = {at += keep, true};
    load->stretches[n++] = {at += all - keep, false};
  };
  for (int p = 0; p < planes; ++p) {
    const uint64_t bits = header->valueBits[p];
    const uint64_t symbols = std::min<uint64_t>(header->symbolCount[p], 2 * pixels);
    const uint64_t values = std::min<uint64_t>(header->valueCount[p], pixels);
    add((symbols + 3) / 4, (uint64_t{header->symbolCount[p]} + 3) / 4);
    add((values * bits + 7) / 8, (uint64_t{header->valueCount[p]} * bits + 7) / 8);
    header->symbolCount[p] = static_cast<uint32_t>(symbols);
    header->valueCount[p] = static_cast<uint32_t>(values);
  }
  load->stretchCount = n;
}

// Once the header is in: the reader's limits (given the header alone, it
// refuses by them or stops where the scale tables should start), the body's
// plan, and the size for the caller, who may ask for no pixels at all.
gboolean TakeHeader(HwlLoad* load, GError** error) {
  std::vector<uint8_t> none;
  HwlHeader header;
  const HwlStatus status = LoadBytes(load->bytes.data(), kHwlHeaderBytes, none, header);
  if (status != HwlStatus::kTruncated) return FailStatus(error, status);
  PlanBody(load, &header);
  StoreHwlHeader(header, load->bytes.data());
  int width = header.width, height = header.height;
  if (load->size) {
    load->size(&width, &height, load->user);
    if (width == 0 || height == 0)
      return Fail(error, GDK_PIXBUF_ERROR_FAILED, "no pixels asked for");
  }
  return TRUE;
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc size, GdkPixbufModulePreparedFunc prepared,
                   GdkPixbufModuleUpdatedFunc updated, gpointer user, GError** error) {
  HwlLoad* load = new (std::nothrow) HwlLoad{size, prepared, updated, user, {}, 0, {}, 0, false};
  if (!load) Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "out of memory");
  return load;
}

gboolean LoadIncrement(gpointer context, const guchar* data, guint size, GError** error) {
  HwlLoad* load = static_cast<HwlLoad*>(context);
  if (load->failed) return Fail(error, GDK_PIXBUF_ERROR_FAILED, "already refused");
  try {
    while (size > 0) {
      uint64_t end = kHwlHeaderBytes;
      bool keep = true;
      if (load->offset >= kHwlHeaderBytes) {
        int s = 0;
        while (s < load->stretchCount && load->stretches[s].end <= load->offset) ++s;
        if (s == load->stretchCount) break;  // past the declared end: never read
        end = load->stretches[s].end;
        keep = load->stretches[s].keep;
      }
      const guint take = static_cast<guint>(std::min<uint64_t>(size, end - load->offset));
      if (keep) load->bytes.insert(load->bytes.end(), data, data + take);
      load->offset += take;
      data += take;
      size -= take;
      if (load->offset == kHwlHeaderBytes && take > 0 && !TakeHeader(load, error)) {
        load->failed = true;
        return FALSE;
      }
    }
  } catch (const std::bad_alloc&) {
    return Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "out of memory");
  }
  return TRUE;
}

gboolean Finish(HwlLoad* load, GError** error) {
  std::vector<uint8_t> pixels;
  HwlHeader header;
  if (load->offset < load->stretches[load->stretchCount - 1].end)
    return FailStatus(error, HwlStatus::kTruncated);
  const HwlStatus status = LoadBytes(load->bytes.data(), load->bytes.size(), pixels, header);
  if (status != HwlStatus::kOk) return FailStatus(error, status);
  const int w = header.width, h = header.height;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  if (!pixbuf) return Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "out of memory");
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* out = gdk_pixbuf_get_pixels(pixbuf);
  const bool colour = header.bitsPerPixel == 24;
  for (int y = 0; y < h; ++y) {
    guchar* row = out + size_t(y) * stride;
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      if (colour) {
        row[3 * x] = pixels[4 * i + 2];
        row[3 * x + 1] = pixels[4 * i + 1];
        row[3 * x + 2] = pixels[4 * i];
      } else {
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = pixels[i];
      }
    }
  }
  if (load->prepared) load->prepared(pixbuf, nullptr, load->user);
  if (load->updated) load->updated(pixbuf, 0, 0, w, h, load->user);
  g_object_unref(pixbuf);
  return TRUE;
}

gboolean StopLoad(gpointer context, GError** error) {
  HwlLoad* load = static_cast<HwlLoad*>(context);
  gboolean done = FALSE;
  try {
    done = load->failed ? Fail(error, GDK_PIXBUF_ERROR_FAILED, "already refused")
           : load->offset < kHwlHeaderBytes ? FailStatus(error, HwlStatus::kTruncated)
                                            : Finish(load, error);
  } catch (const std::bad_alloc&) {
    done = Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "out of memory");
  }
  delete load;
  return done;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  // The decoder's helper thread lives until exit: the module must stay loaded.
  if (module->module) g_module_make_resident(module->module);
  module->begin_load = BeginLoad;
  module->load_increment = LoadIncrement;
  module->stop_load = StopLoad;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  // "HWL", any width and height, then 8 (grey) or 24 (colour) bits per pixel.
  static GdkPixbufModulePattern signature[] = {
      {const_cast<char*>("HWL____\x08"), const_cast<char*>("   xxxx "), 100},
      {const_cast<char*>("HWL____\x18"), const_cast<char*>("   xxxx "), 100},
      {nullptr, nullptr, 0}};
  static const gchar* mimeTypes[] = {"image/x-hwl", nullptr};
  static const gchar* extensions[] = {"hwl", nullptr};
  info->name = const_cast<gchar*>("hwl");
  info->signature = signature;
  info->description = const_cast<gchar*>("HWL wavelet image");
  info->mime_types = const_cast<gchar**>(mimeTypes);
  info->extensions = const_cast<gchar**>(extensions);
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = const_cast<gchar*>("other");
}
}
