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
#include "support/test_support.h"

namespace tv::test {

struct ShownMessage {
  Text text, title;
  int style;
  bool operator==(const ShownMessage&) const = default;
};

class FakeWindow : public WindowPort {
 public:
  Program* program = nullptr;  // set by TestProgram; the rules run against it

  std::map<Ctl, Text> texts;
  bool ticks[24] = {};
  int current = -1;
  std::map<Ctl, bool> defaultButton;
  Bytes picture;
  int pictureSets = 0;
  std::vector<Ctl> focusMoves;
  std::vector<ShownMessage> messages;
  std::deque<MsgAnswer> answers;  // answers to questions, in order; OK when empty
  std::map<Win, Text> captions;
  Text trayTip;
  Text statusText[2];
  std::vector<Win> opened, closed;
  std::function<void(Win)> onOpenModal;  // plays the user inside a modal window
  // Runs whenever a message box is shown (a user acting meanwhile).
  std::function<void(const ShownMessage&)> onMessage;

  // The list view.
  std::vector<Text> columns;
  std::vector<int> columnWidths;
  std::vector<std::vector<Text>> rows;
  int selectedRow = -1;
  std::map<int, int> arrows;
  int comboSelection = 0;
  bool boxes[24] = {};

  Text GetText(Ctl c) override;
  void SetText(Ctl c, const Text& text) override;
  bool IsTicked(int courier) override { return ticks[courier]; }
  void SetTicked(int courier, bool t) override { ticks[courier] = t; }
  int CurrentItem() override { return current; }
  void SetCurrentItem(int courier) override { current = courier; }
  void SetDefaultButton(Ctl b, bool d) override { defaultButton[b] = d; }
  void SetPicture(const Bytes& image) override {
    picture = image;
    ++pictureSets;
  }
  void SetFocus(Ctl c) override;
  MsgAnswer MessageBox(const Text& text, const Text& title, int style) override;
  void SetCaption(Win w, const Text& c) override { captions[w] = c; }
  void SetTrayTip(const Text& tip) override { trayTip = tip; }
  void SetStatusText(int part, const Text& t) override { statusText[part] = t; }
  void OpenModal(Win w) override;
  void CloseWindow(Win w) override { closed.push_back(w); }

  void ListClear() override;
  void ListAddColumn(const Text& header, int width) override;
  void ListAddRow(const std::vector<Text>& cells) override;
  void ListReplaceRows(const std::vector<std::vector<Text>>& r) override { rows = r; }
  void ListSetColumnWidth(int column, int width) override { columnWidths.at(column) = width; }
  int ListRowCount() override { return static_cast<int>(rows.size()); }
  int ListColumnCount() override { return static_cast<int>(columns.size()); }
  Text ListCell(int row, int column) override;
  int ListSelectedRow() override { return selectedRow; }
  int ListSortArrow(int column) override;
  void ListSetSortArrow(int column, int image) override { arrows[column] = image; }
  int ComboSelection() override { return comboSelection; }
  void SetComboSelection(int index) override { comboSelection = index; }
  bool IsBoxTicked(int courier) override { return boxes[courier]; }
  void SetBoxTicked(int courier, bool t) override { boxes[courier] = t; }

  // Ticked couriers, for compact assertions.
  std::vector<int> Ticked() const;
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
  std::uint64_t ticks = 0;
  int pumps = 0;

  std::filesystem::path SavedNumberPath() override { return savedNumberPath; }
  std::filesystem::path SettingsPath() override { return settingsPath; }
  std::filesystem::path ResultPagePath() override { return resultPagePath; }
  bool WriteFileBytes(const std::filesystem::path& file, const Bytes& bytes) override;
  void DeleteFileAt(const std::filesystem::path& file) override;
  int CompareText(const Text& a, const Text& b) override { return a.compare(b); }
  void OpenUrl(const Text& url) override { openedUrls.push_back(url); }
  void PumpEvents() override { ++pumps; }
  std::uint64_t TickCount() override { return ticks; }
  void SleepMs(int ms) override { ticks += static_cast<std::uint64_t>(ms); }
};

// A program wired to fakes.
struct TestProgram {
  FakeWindow window;
  FakeBrowser browser;
  FakeHttp http;
  FakePlatform platform;
  Program program{window, browser, http, platform};
  TestProgram() { window.program = &program; }
};

}  // namespace tv::test
