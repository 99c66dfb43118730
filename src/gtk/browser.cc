#include "gtk/browser.h"

#include <poppler.h>

#include <string>

#include "gtk/gtk_util.h"

namespace tv::gtk {

namespace {

constexpr gint64 kNavigationGapUs = 100000;
constexpr double kPreviewScale = 1.0;  // points to pixels on screen
constexpr int kPreviewGap = 12;

// The PDF file's pages drawn one below the other.
gboolean DrawPages(GtkWidget* area, cairo_t* cr, gpointer data) {
  auto* doc = static_cast<PopplerDocument*>(data);
  double y = kPreviewGap;
  const int width = gtk_widget_get_allocated_width(area);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_paint(cr);
  for (int i = 0; i < poppler_document_get_n_pages(doc); ++i) {
    PopplerPage* page = poppler_document_get_page(doc, i);
    double w = 0, h = 0;
    poppler_page_get_size(page, &w, &h);
    const double x = std::max(0.0, (width - w * kPreviewScale) / 2);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, kPreviewScale, kPreviewScale);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    poppler_page_render_for_printing(page, cr);
    cairo_restore(cr);
    y += h * kPreviewScale + kPreviewGap;
    g_object_unref(page);
  }
  return FALSE;
}

}  // namespace

GtkBrowser::GtkBrowser(GtkWindow* parent, std::function<std::filesystem::path()> previewDir)
    : parent_(parent), previewDir_(std::move(previewDir)) {
  WebKitSettings* settings = webkit_settings_new();
  // Courier HTML arrives over plain HTTP: no page runs script here.
  webkit_settings_set_enable_javascript(settings, FALSE);
  webkit_settings_set_enable_javascript_markup(settings, FALSE);
  // Result pages and several couriers' pages are GBK without saying so.
  webkit_settings_set_default_charset(settings, "GBK");
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
  g_object_unref(settings);
  g_object_ref_sink(view_);
  g_signal_connect(view_, "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
}

GtkBrowser::~GtkBrowser() {
  if (idle_ != 0) g_source_remove(idle_);
  if (preview_ != nullptr) gtk_widget_destroy(preview_);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
  if (pageSetup_ != nullptr) g_object_unref(pageSetup_);
  if (printSettings_ != nullptr) g_object_unref(printSettings_);
}

void GtkBrowser::OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
  auto* b = static_cast<GtkBrowser*>(self);
  const char* uri = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit)
                                                                : nullptr;
  if (b->onStatusText) b->onStatusText(uri != nullptr ? uri : "");
}

void GtkBrowser::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* b = static_cast<GtkBrowser*>(self);
  if (!b->onStatusText) return;
  if (event == WEBKIT_LOAD_STARTED) {
    const char* uri = webkit_web_view_get_uri(view);
    b->onStatusText(uri != nullptr ? uri : "");
  } else if (event == WEBKIT_LOAD_FINISHED) {
    b->onStatusText("");
  }
}

// Navigations start when events run, at most one every kNavigationGapUs:
// a query that shows one page after another in quick succession starts only
// the last of them (the one that stays on screen) and the others cost
// nothing, while a slow query still shows each page as it comes.
void GtkBrowser::Navigate(const Text& url) { Defer({AnsiToUtf8(url), {}}); }

void GtkBrowser::NavigateFile(const std::filesystem::path& file) { Defer({{}, file}); }

void GtkBrowser::Defer(Target target) {
  pending_ = std::move(target);
  if (idle_ != 0) return;
  const gint64 since = g_get_monotonic_time() - lastStart_;
  const guint waitMs = since >= kNavigationGapUs ? 0 : static_cast<guint>((kNavigationGapUs - since) / 1000);
  // Below the window's redraws: the window is drawn before a page starts.
  idle_ = g_timeout_add_full(G_PRIORITY_LOW, waitMs, +[](gpointer self) -> gboolean {
    auto* b = static_cast<GtkBrowser*>(self);
    b->idle_ = 0;
    b->StartPending();
    return G_SOURCE_REMOVE;
  }, this, nullptr);
}

// The program's pages are HTML in GBK whatever their first line says: an
// XHTML document type would otherwise have the file read as XML (UTF-8,
// stopping at the first GBK byte), where the Windows viewer shows it as
// HTML in the system's code page. The file's own address stays the page's.
void GtkBrowser::StartPending() {
  if (!pending_) return;
  const Target t = std::move(*pending_);
  pending_.reset();
  lastStart_ = g_get_monotonic_time();
  if (t.file.empty()) {
    webkit_web_view_load_uri(view_, t.url.c_str());
    return;
  }
  gchar* uri = g_filename_to_uri(t.file.c_str(), nullptr, nullptr);
  if (uri == nullptr) return;
  gchar* contents = nullptr;
  gsize length = 0;
  if (g_file_get_contents(t.file.c_str(), &contents, &length, nullptr)) {
    GBytes* bytes = g_bytes_new_take(contents, length);
    webkit_web_view_load_bytes(view_, bytes, "text/html", "GBK", uri);
    g_bytes_unref(bytes);
  } else {
    webkit_web_view_load_uri(view_, uri);  // the viewer's own error page
  }
  g_free(uri);
}

void GtkBrowser::Stop() {
  pending_.reset();
  webkit_web_view_stop_loading(view_);
}

void GtkBrowser::Print() {
  StartPending();
  WebKitPrintOperation* op = webkit_print_operation_new(view_);
  if (pageSetup_ != nullptr) webkit_print_operation_set_page_setup(op, pageSetup_);
  if (printSettings_ != nullptr) webkit_print_operation_set_print_settings(op, printSettings_);
  if (webkit_print_operation_run_dialog(op, parent_) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    if (printSettings_ != nullptr) g_object_unref(printSettings_);
    printSettings_ = webkit_print_operation_get_print_settings(op);
    g_object_ref(printSettings_);
  }
  g_object_unref(op);
}

void GtkBrowser::PageSetup() {
  GtkPageSetup* chosen = gtk_print_run_page_setup_dialog(parent_, pageSetup_, printSettings_);
  if (pageSetup_ != nullptr) g_object_unref(pageSetup_);
  pageSetup_ = chosen;  // applied to the next print and preview
}

// The page printed to a PDF in the private directory, then shown page by
// page in a window of its own with a Print button.
void GtkBrowser::PrintPreview() {
  StartPending();
  const std::filesystem::path dir = previewDir_();
  if (dir.empty()) return;
  previewFile_ = dir / "preview.pdf";
  gchar* uri = g_filename_to_uri(previewFile_.c_str(), nullptr, nullptr);
  if (uri == nullptr) return;
  GtkPrintSettings* settings =
      printSettings_ != nullptr ? gtk_print_settings_copy(printSettings_) : gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  WebKitPrintOperation* op = webkit_print_operation_new(view_);
  webkit_print_operation_set_print_settings(op, settings);
  if (pageSetup_ != nullptr) webkit_print_operation_set_page_setup(op, pageSetup_);
  bool done = false;
  g_signal_connect_swapped(op, "finished", G_CALLBACK(+[](bool* d) { *d = true; }), &done);
  std::filesystem::remove(previewFile_);
  webkit_print_operation_print(op);
  // The print runs in the web process; wait for it as a modal step.
  while (!done && !Ending()) gtk_main_iteration();
  g_object_unref(op);
  g_object_unref(settings);
  if (!Ending()) ShowPreview();
}

void GtkBrowser::ShowPreview() {
  gchar* uri = g_filename_to_uri(previewFile_.c_str(), nullptr, nullptr);
  PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, nullptr);
  g_free(uri);
  if (doc == nullptr) return;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 700, 600);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_title(GTK_WINDOW(window), gtk_window_get_title(parent_));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* print = gtk_button_new_from_icon_name("document-print", GTK_ICON_SIZE_BUTTON);
  GtkWidget* close = gtk_button_new_from_icon_name("window-close", GTK_ICON_SIZE_BUTTON);
  gtk_box_pack_start(GTK_BOX(bar), print, FALSE, FALSE, 4);
  gtk_box_pack_end(GTK_BOX(bar), close, FALSE, FALSE, 4);
  GtkWidget* area = gtk_drawing_area_new();
  double height = kPreviewGap, width = 0;
  for (int i = 0; i < poppler_document_get_n_pages(doc); ++i) {
    PopplerPage* page = poppler_document_get_page(doc, i);
    double w = 0, h = 0;
    poppler_page_get_size(page, &w, &h);
    width = std::max(width, w);
    height += h * kPreviewScale + kPreviewGap;
    g_object_unref(page);
  }
  gtk_widget_set_size_request(area, static_cast<int>(width * kPreviewScale) + 2 * kPreviewGap,
                              static_cast<int>(height));
  g_signal_connect(area, "draw", G_CALLBACK(DrawPages), doc);
  g_object_set_data_full(G_OBJECT(area), "document", doc, g_object_unref);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scroll), area);
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 2);
  gtk_box_pack_start(GTK_BOX(box), scroll, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_destroy), window);
  g_signal_connect_swapped(print, "clicked", G_CALLBACK(+[](GtkBrowser* b) {
                             gtk_widget_destroy(b->preview_);
                             b->Print();
                           }),
                           this);
  preview_ = window;
  RunModal(GTK_WINDOW(window), parent_);
  preview_ = nullptr;
}

}  // namespace tv::gtk
