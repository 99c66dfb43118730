// tarvolin: the desktop program on GTK 3 and WebKitGTK.
//
//   tarvolin [--sandbox | --sites HOST:PORT]
//
// --sandbox starts the courier sandbox (from its module beside the program)
// on loopback and points every site at it; --sites (or TARVOLIN_SITES)
// points every site at HOST:PORT. Without either, the couriers' real sites.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/startup.h"
#include "gtk/browser.h"
#include "gtk/gtk_util.h"
#include "gtk/main_window.h"
#include "gtk/test_channel.h"
#include "gtk/tray.h"
#include "net/sites.h"
#include "platform/curl/curl_http.h"
#include "platform/platform.h"
#include "sandbox/module_loader.h"

namespace {

const char* const kUsage =
    "Usage: tarvolin [--sandbox | --sites HOST:PORT]\n"
    "  --sandbox           start the built-in courier sandbox on loopback and point\n"
    "                      every site at it (no internet needed)\n"
    "  --sites HOST:PORT   point every site at HOST:PORT (also: TARVOLIN_SITES)\n";

// For the start-up benchmark: the wall clock (microseconds) at the main
// window's first drawn frame, then, once the welcome page has loaded, the
// clock again and the peak memory of the process tree; then the program ends.
void ReportStart(tv::gtk::MainWindow& window, tv::gtk::GtkBrowser& browser) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.window()));
  if (clock == nullptr) return;
  static gulong paint = 0;
  paint = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer) {
                             g_signal_handler_disconnect(c, paint);
                             std::printf("first-frame-us %lld\n", static_cast<long long>(g_get_real_time()));
                             std::fflush(stdout);
                           }),
                           nullptr);
  g_signal_connect(browser.view(), "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, tv::gtk::MainWindow* w) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     std::printf("page-loaded-us %lld\ntree-hwm-kb %ld\n",
                                 static_cast<long long>(g_get_real_time()), tv::gtk::TreePeakKb());
                     std::fflush(stdout);
                     w->Quit();
                   }),
                   &window);
}

int Run(bool sandbox) {
  std::unique_ptr<tv::sandbox::SandboxModule> server;
  if (sandbox) {
    server = std::make_unique<tv::sandbox::SandboxModule>();
    if (server->HostPort().empty()) {
      std::fprintf(stderr, "tarvolin: %s\n", server->Error().c_str());
      return 1;
    }
    tv::SetSitesOverride(server->HostPort());
  }

  using namespace tv;
  using namespace tv::gtk;
  // Both the platform and the transports let the window's events run while
  // a transfer reads.
  NativePlatform platform(PumpEvents);
  CurlHttp http(PumpEvents);
  MainWindow window;
  GtkBrowser browser(window.window(), [&platform] { return platform.ResultPagePath().parent_path(); });
  Program program(window, window, window, browser, http, platform);
  Tray tray([&window](MenuCommand c) { window.RunCommand(c); });
  // A window closed in the middle of a query: the transfer it waits for ends now.
  window.onEnding = [&http] { http.CancelTransfers(); };
  window.Attach(program, browser, tray);
  InitMainWindow(program);
  const auto channel = TestChannel::FromEnvironment(window, browser, program);
  if (std::getenv("TARVOLIN_BENCH_FIRST_FRAME") != nullptr) ReportStart(window, browser);
  gtk_main();
  // Every way out ran the clean-up (the result page, the table) already.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
#ifdef TV_ICON_DIR
  // Run from the build tree: the icons beside the sources.
  gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), TV_ICON_DIR);
#endif
  tv::gtk::ApplyCompactStyle();
  tv::LoadSitesOverrideFromEnvironment();
  bool sandbox = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sandbox") == 0) {
      sandbox = true;
    } else if (std::strcmp(argv[i], "--sites") == 0 && i + 1 < argc) {
      tv::SetSitesOverride(argv[++i]);
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "tarvolin: unknown argument %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  return Run(sandbox);
}
