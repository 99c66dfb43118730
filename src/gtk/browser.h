// The result viewer 互联网浏览器1 on WebKitGTK: result pages and the couriers'
// own pages, with script off and GBK as the encoding of pages that name
// none; stop, print, a print preview, page setup, and its status text.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ports/browser.h"

namespace tv::gtk {

class GtkBrowser final : public BrowserPort {
 public:
  // `previewDir`: a private directory for the preview's PDF.
  GtkBrowser(GtkWindow* parent, std::function<std::filesystem::path()> previewDir);
  ~GtkBrowser() override;
  GtkBrowser(const GtkBrowser&) = delete;
  GtkBrowser& operator=(const GtkBrowser&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* view() const { return view_; }
  // Called with every change of the viewer's status text (UTF-8).
  std::function<void(const std::string&)> onStatusText;

  void Navigate(const Text& url) override;
  void NavigateFile(const std::filesystem::path& file) override;
  void Stop() override;
  void Print() override;
  void PrintPreview() override;
  void PageSetup() override;

  // The preview window open now (for the test channel), or null.
  GtkWidget* previewWindow() const { return preview_; }
  // The preview's PDF, once one was made.
  const std::filesystem::path& previewFile() const { return previewFile_; }

 private:
  static void OnMouseTarget(WebKitWebView*, WebKitHitTestResult*, guint, gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer self);
  void ShowPreview();
  struct Target {
    std::string url;              // a URL (UTF-8), or
    std::filesystem::path file;   // one of the program's pages
  };
  void Defer(Target target);
  void StartPending();

  GtkWindow* parent_;
  WebKitWebView* view_;
  GtkPageSetup* pageSetup_ = nullptr;
  GtkPrintSettings* printSettings_ = nullptr;
  std::function<std::filesystem::path()> previewDir_;
  std::filesystem::path previewFile_;
  GtkWidget* preview_ = nullptr;
  std::optional<Target> pending_;  // the navigation not yet started
  guint idle_ = 0;        // the source that starts it
  gint64 lastStart_ = 0;  // when the last navigation started (monotonic)
};

}  // namespace tv::gtk
