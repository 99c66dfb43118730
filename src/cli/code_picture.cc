#include "cli/code_picture.h"

#ifdef TV_HAVE_CHAFA
#include <chafa.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#endif

namespace tv::cli {

#ifdef TV_HAVE_CHAFA
namespace {

// Code images are small (about 60 x 20 pixels): this many columns keep
// their characters apart.
constexpr int kColumns = 48;

GdkPixbuf* Decode(const Bytes& image) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf != nullptr) pixbuf = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

std::string DrawCodePicture(const Bytes& image, Codeset codeset) {
  GdkPixbuf* pixbuf = Decode(image);
  if (pixbuf == nullptr) return {};
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  gint columns = kColumns, rows = -1;
  chafa_calc_canvas_geometry(width, height, &columns, &rows, 0.5f, FALSE, FALSE);

  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, codeset == Codeset::Gbk
                                            ? CHAFA_SYMBOL_TAG_SPACE
                                            : ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, columns, rows);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_256);
  chafa_canvas_config_set_symbol_map(config, symbols);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, gdk_pixbuf_get_pixels(pixbuf), width,
                               height, gdk_pixbuf_get_rowstride(pixbuf));
  GString* drawn = chafa_canvas_print(canvas, nullptr);
  std::string out(drawn->str, drawn->len);
  g_string_free(drawn, TRUE);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  chafa_symbol_map_unref(symbols);
  g_object_unref(pixbuf);
  // Colours end with the picture, not with the user's next line.
  return out + "\x1b[0m\n";
}
#else
std::string DrawCodePicture(const Bytes&, Codeset) { return {}; }
#endif

}  // namespace tv::cli
