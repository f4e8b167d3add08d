// Feeds arbitrary bytes to the desktop's image loader (tools/pixbuf) through
// its module entry points, as gdk-pixbuf does: begin_load, load_increment in
// pieces whose size the input picks, stop_load. Images above 2048 x 2048
// pixels are skipped only to keep runs fast, as in fuzz_hwl.
#include <gdk-pixbuf/gdk-pixbuf-io.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

void Size(gint* width, gint* height, gpointer) {
  if (*width <= 0 || *height <= 0) std::abort();
}

void Prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer done) {
  if (gdk_pixbuf_get_n_channels(pixbuf) != 3) std::abort();
  *static_cast<bool*>(done) = true;
}

void Updated(GdkPixbuf*, int, int, int, int, gpointer) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 7) {
    uint32_t width = data[3] | data[4] << 8, height = data[5] | data[6] << 8;
    if (width * height > 2048u * 2048u) return 0;
  }
  static GdkPixbufModule module = [] {
    GdkPixbufModule m{};
    fill_vtable(&m);
    return m;
  }();
  bool prepared = false;
  GError* error = nullptr;
  gpointer context = module.begin_load(Size, Prepared, Updated, &prepared, &error);
  if (!context) std::abort();
  const size_t piece = 1 + size % 251;
  bool ok = true;
  for (size_t at = 0; ok && at < size; at += piece)
    ok = module.load_increment(context, data + at, static_cast<guint>(std::min(piece, size - at)),
                               &error);
  if (!ok && !error) std::abort();
  g_clear_error(&error);
  const bool done = module.stop_load(context, &error);
  if (done != prepared || done == (error != nullptr)) std::abort();
  g_clear_error(&error);
  return 0;
}
