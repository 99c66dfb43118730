/*
 * Draws a verification-code image as terminal text. gdk-pixbuf and chafa are loaded with dlopen at
 * the first draw only; the image bytes are decoded to a pixbuf with an alpha channel and rendered
 * onto a 256-colour chafa canvas 48 columns wide, whose printed text is returned. If either
 * library or any listed function is missing, every draw returns "", as does a build without
 * TV_HAVE_CHAFA.
 */
#include "cli/code_picture.h"

#ifdef TV_HAVE_CHAFA
#include <chafa.h>
#include <dlfcn.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#endif

namespace tv::cli {

#ifdef TV_HAVE_CHAFA
namespace {

// Code images are small (about 60 x 20 pixels): this many columns keep
// their characters apart.
constexpr int kColumns = 48;

// The functions of chafa, gdk-pixbuf and GLib the drawing uses, from the
// libraries loaded when the first picture is drawn: only a terminal user
// asked for a code needs them, and loading them costs every run its start.
struct Drawing {
// One list of function names is expanded twice: once to declare a pointer of each function's own
// type, once to look each one up.
#define TV_FUNCTIONS(X)                                                                            \
  X(gdk_pixbuf_loader_new) X(gdk_pixbuf_loader_write) X(gdk_pixbuf_loader_close)                   \
  X(gdk_pixbuf_loader_get_pixbuf) X(gdk_pixbuf_add_alpha) X(gdk_pixbuf_get_width)                 \
  X(gdk_pixbuf_get_height) X(gdk_pixbuf_get_pixels) X(gdk_pixbuf_get_rowstride) X(g_object_unref) \
  X(g_string_free) X(chafa_calc_canvas_geometry) X(chafa_symbol_map_new)                          \
  X(chafa_symbol_map_add_by_tags) X(chafa_symbol_map_unref) X(chafa_canvas_config_new)            \
  X(chafa_canvas_config_set_geometry) X(chafa_canvas_config_set_canvas_mode)                      \
  X(chafa_canvas_config_set_symbol_map) X(chafa_canvas_config_unref) X(chafa_canvas_new)          \
  X(chafa_canvas_draw_all_pixels) X(chafa_canvas_print) X(chafa_canvas_unref)
#define TV_POINTER(f) decltype(&::f) f = nullptr;
  TV_FUNCTIONS(TV_POINTER)
#undef TV_POINTER
  bool ok = false;

  Drawing() {
    // RTLD_NODELETE keeps the libraries mapped for the rest of the run, and RTLD_LOCAL keeps their
    // symbols out of the global namespace; the handles are never closed.
    void* pixbuf = ::dlopen("libgdk_pixbuf-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    void* chafa = ::dlopen("libchafa.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // With either library missing, ok stays false and every pointer stays null.
    if (pixbuf == nullptr || chafa == nullptr) return;
    ok = true;
    // Each from whichever library has it (GLib's come with both).
#define TV_LOOKUP(f)                                                           \
  f = reinterpret_cast<decltype(f)>(::dlsym(pixbuf, #f));                      \
  if (f == nullptr) f = reinterpret_cast<decltype(f)>(::dlsym(chafa, #f));     \
  ok = ok && f != nullptr;
    // ok ends true only when every listed function was found in one library or the other.
    TV_FUNCTIONS(TV_LOOKUP)
#undef TV_LOOKUP
  }
#undef TV_FUNCTIONS
};

const Drawing& Library() {
  // A function-local static: loaded once, on the first call, and a failed load is remembered for
  // every later draw.
  static const Drawing drawing;
  return drawing;
}

GdkPixbuf* Decode(const Drawing& d, const Bytes& image) {
  GdkPixbufLoader* loader = d.gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  // If the write fails the condition never reaches close, so the else closes the loader before it
  // is released.
  if (d.gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), nullptr) &&
      d.gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = d.gdk_pixbuf_loader_get_pixbuf(loader);
    // add_alpha returns a new four-channel pixbuf owned by the caller, which matches the RGBA
    // pixel format given to chafa; the loader's own pixbuf is released with the loader.
    if (pixbuf != nullptr) pixbuf = d.gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  } else {
    d.gdk_pixbuf_loader_close(loader, nullptr);
  }
  d.g_object_unref(loader);
  return pixbuf;
}

}  // namespace

std::string DrawCodePicture(const Bytes& image, Codeset codeset) {
  const Drawing& d = Library();
  if (!d.ok) return {};
  GdkPixbuf* pixbuf = Decode(d, image);
  if (pixbuf == nullptr) return {};
  const int width = d.gdk_pixbuf_get_width(pixbuf), height = d.gdk_pixbuf_get_height(pixbuf);
  gint columns = kColumns, rows = -1;
  // With rows at -1 chafa works out the row count from the image's aspect and a cell half as wide
  // as it is tall.
  d.chafa_calc_canvas_geometry(width, height, &columns, &rows, 0.5f, FALSE, FALSE);

  ChafaSymbolMap* symbols = d.chafa_symbol_map_new();
  // A GBK terminal gets space symbols only, coloured by their background.
  d.chafa_symbol_map_add_by_tags(symbols, codeset == Codeset::Gbk
                                              ? CHAFA_SYMBOL_TAG_SPACE
                                              : ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
  ChafaCanvasConfig* config = d.chafa_canvas_config_new();
  d.chafa_canvas_config_set_geometry(config, columns, rows);
  d.chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_256);
  d.chafa_canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = d.chafa_canvas_new(config);
  // Pixels go in as unassociated RGBA with the pixbuf's own row stride, so padded rows are read
  // correctly.
  d.chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, d.gdk_pixbuf_get_pixels(pixbuf), width,
                                 height, d.gdk_pixbuf_get_rowstride(pixbuf));
  GString* drawn = d.chafa_canvas_print(canvas, nullptr);
  // The printed text is copied out before the GString is freed.
  std::string out(drawn->str, drawn->len);
  d.g_string_free(drawn, TRUE);
  d.chafa_canvas_unref(canvas);
  d.chafa_canvas_config_unref(config);
  d.chafa_symbol_map_unref(symbols);
  d.g_object_unref(pixbuf);
  // Colours end with the picture, not with the user's next line.
  return out + "\x1b[0m\n";
}
#else
// A build without chafa draws nothing, so callers fall back to the saved image file.
std::string DrawCodePicture(const Bytes&, Codeset) { return {}; }
#endif

}  // namespace tv::cli
