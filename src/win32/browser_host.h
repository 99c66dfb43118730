// The result viewer: the system's WebBrowser control in a small OLE
// container of our own, showing pages with script, Java and ActiveX off.
// Where the system has no HTML engine the viewer is a plain panel that says
// so; navigations then only happen on paper (the result page is still
// written), and the print commands go down a panel of the same depth.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "ports/browser.h"
#include "text/text.h"

namespace tv::win32 {

class BrowserHost : public BrowserPort {
 public:
  // Creates the viewer as a child of `parent` with control id `id`.
  // `onStatus` receives the browser's status text.
  BrowserHost(HWND parent, int id, std::function<void(const Text&)> onStatus);
  ~BrowserHost() override;
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  HWND window() const { return window_; }
  bool HasEngine() const { return engine_ != nullptr; }
  void Move(int x, int y, int w, int h);

  void Navigate(const Text& url) override;
  void NavigateFile(const std::filesystem::path& file) override;
  void Stop() override;
  void Print() override { SendViewerCommand(27); }
  void PrintPreview() override { SendViewerCommand(2003); }
  void PageSetup() override { SendViewerCommand(2004); }

  // Sends an MSHTML command to the document window, three first children
  // below the control's window; nothing when it does not exist yet.
  void SendViewerCommand(int id);

  struct Engine;

 private:
  void NavigateWide(const std::wstring& target);

  HWND window_ = nullptr;
  std::unique_ptr<Engine> engine_;
};

// Whether the system can show HTML at all (an HTML document can be made).
bool HtmlEngineAvailable();

}  // namespace tv::win32
