// Fake ports for the core's tests: a window that keeps its controls in
// memory and fires the change and focus rules as a real one does, a browser
// and a platform that record what they are asked, and transports that
// record every request and answer from canned replies.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "headless/memory_views.h"
#include "ports/browser.h"
#include "ports/http.h"
#include "ports/platform.h"
#include "support/test_support.h"

namespace tv::test {

struct ShownMessage {
  Text text, title;
  int style;
  bool operator==(const ShownMessage&) const = default;
};

// The in-memory window, recording what the tests look at.
class FakeWindow : public MemoryWindow {
 public:
  int pictureSets = 0;
  std::vector<MainControl> focusMoves;
  std::vector<ShownMessage> messages;
  std::deque<MsgAnswer> answers;  // answers to questions, in order; OK when empty
  std::vector<Win> opened;
  // Runs whenever a message box is shown (a user acting meanwhile).
  std::function<void(const ShownMessage&)> onMessage;

  void SetCodePicture(const Bytes& image) override {
    MemoryWindow::SetCodePicture(image);
    ++pictureSets;
  }
  void SetFocus(MainControl c) override {
    focusMoves.push_back(c);
    MemoryWindow::SetFocus(c);
  }
  MsgAnswer MessageBox(const Text& text, const Text& title, int style) override;
  void OpenModal(Win w) override;
};

class FakeBrowser : public BrowserPort {
 public:
  // Every navigation, in order: URLs as given, files as "file:" + path.
  std::vector<Text> navigations;
  int stops = 0, prints = 0, previews = 0, setups = 0;
  // Runs on every navigation, with its entry in `navigations`.
  std::function<void(const Text&)> onNavigate;
  void Navigate(const Text& url) override {
    navigations.push_back(url);
    if (onNavigate) onNavigate(navigations.back());
  }
  void NavigateFile(const std::filesystem::path& file) override {
    navigations.push_back("file:" + file.string());
    if (onNavigate) onNavigate(navigations.back());
  }
  void Stop() override { ++stops; }
  void Print() override { ++prints; }
  void PrintPreview() override { ++previews; }
  void PageSetup() override { ++setups; }
};

// One request as a transport received it.
struct SentRequest {
  std::string transport;  // "WebRequest", "ScriptHttpRequest", "ScriptHttpPost", "DownloadUrl"
  Text url;
  Text method;   // WebRequest and ScriptHttpRequest
  Text referer;  // ScriptHttpPost
  Text body;     // WebRequest and ScriptHttpPost
};

class FakeHttp : public HttpPort {
 public:
  std::vector<SentRequest> sent;
  // Replies by URL prefix (the longest matching prefix wins); a URL with no
  // reply gets "could not connect".
  std::map<Text, HttpResult> replies;
  // Runs inside every transfer, as the event pump would.
  std::function<void(const SentRequest&)> duringTransfer;

  void Reply(const Text& urlPrefix, const Bytes& body, NetError error = NetError::None) {
    replies[urlPrefix] = HttpResult{body, error};
  }

  HttpResult WebRequest(const Text& url, const Text& method, const std::optional<Text>& proxy,
                        const Text& extraHeaders, const Text& body, Text* rawHeadersOut) override;
  HttpResult ScriptHttpRequest(const Text& method, const Text& url, bool async, const Text& user,
                               const Text& password) override;
  HttpResult ScriptHttpPost(const Text& url, const Text& referer, const Text& body) override;
  HttpResult DownloadUrl(const Text& url) override;

 private:
  HttpResult Answer(const SentRequest& r, bool cutAtNul);
};

class FakePlatform : public PlatformPort {
 public:
  TempDir dir;
  std::filesystem::path savedNumberPath = dir.path() / "Danhao.edb";
  std::filesystem::path settingsPath = dir.path() / "set.ini";
  std::filesystem::path resultPagePath = dir.path() / "temp.htm";
  bool failWrites = false;
  std::vector<Text> openedUrls;
  int pumps = 0;

  std::filesystem::path SavedNumberPath() override { return savedNumberPath; }
  std::filesystem::path SettingsPath() override { return settingsPath; }
  std::filesystem::path ResultPagePath() override { return resultPagePath; }
  bool WriteFileBytes(const std::filesystem::path& file, const Bytes& bytes) override;
  void DeleteFileAt(const std::filesystem::path& file) override;
  Bytes SortKey(const Text& text) override { return text; }  // byte order
  void OpenUrl(const Text& url) override { openedUrls.push_back(url); }
  void PumpEvents() override { ++pumps; }
};

// A program wired to fakes.
struct TestProgram {
  FakeWindow window;
  FakeBrowser browser;
  FakeHttp http;
  FakePlatform platform;
  Program program{window, window, window, browser, http, platform};
  // The secondary windows, as a test opens them.
  MemoryNumberDialog dialog;
  MemoryCourierSelect select;
  MemoryAboutView aboutView;
  TestProgram() { window.program = &program; }
};

}  // namespace tv::test
