// The reference for the desktop start-up benchmark: the least a GTK
// program showing the welcome page needs, a window of the main window's
// size holding a WebKitWebView that loads the URL given. At its first drawn
// frame it prints the wall clock, once the page has loaded the peak memory
// of its process tree, as tarvolin does under TARVOLIN_BENCH_FIRST_FRAME,
// and ends.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

long PeakKbOf(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

long TreePeakKb(const std::string& pid) {
  long kb = PeakKbOf(pid);
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    for (std::string child; children >> child;) kb += TreePeakKb(child);
  }
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: first_frame_ref URL\n");
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 926, 591);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, FALSE);
  webkit_settings_set_default_charset(settings, "GBK");
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  static gulong id = 0;
  id = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer) {
                          g_signal_handler_disconnect(c, id);
                          std::printf("first-frame-us %lld\n", static_cast<long long>(g_get_real_time()));
                          std::fflush(stdout);
                        }),
                        nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     std::printf("page-loaded-us %lld\ntree-hwm-kb %ld\n",
                                 static_cast<long long>(g_get_real_time()), TreePeakKb(std::to_string(::getpid())));
                     std::fflush(stdout);
                     gtk_main_quit();
                   }),
                   nullptr);
  gtk_main();
  return 0;
}
