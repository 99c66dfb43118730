// The command line's window and browser: message boxes go to standard
// error, navigations and result pages to standard output.
#pragma once

#include <functional>
#include <iosfwd>

#include "headless/memory_views.h"
#include "cli/cli.h"

namespace tv::cli {

class ConsoleWindow : public MemoryWindow {
 public:
  ConsoleWindow(CliIo& io, bool yes) : yes(yes), io_(io) {}

  bool yes;  // answer OK to questions

  MsgAnswer MessageBox(const Text& text, const Text& title, int style) override;
  // The list is printed from the core's rows: a terminal keeps no copy.
  void AddRow(const std::vector<Text>&) override {}
  void ReplaceRows(const std::vector<std::vector<Text>>&) override {}

 private:
  CliIo& io_;
};

class ConsoleBrowser : public BrowserPort {
 public:
  explicit ConsoleBrowser(CliIo& io) : io_(io) {}

  void Navigate(const Text& url) override;
  void NavigateFile(const std::filesystem::path& file) override;
  void Stop() override {}
  void Print() override {}
  void PrintPreview() override {}
  void PageSetup() override {}

  // Navigations are printed once reporting is on: the welcome text that
  // start-up shows is no news on a terminal.
  void Report(bool on) { report_ = on; }

  // Prints the page last navigated to, when it was a result page, as text.
  void ShowLastPage();

 private:
  CliIo& io_;
  std::filesystem::path lastFile_;
  bool lastWasFile_ = false;
  bool report_ = false;
};

// ".png", ".gif", ".jpg" or ".img" from an image's first bytes.
std::string ImageExtension(const Bytes& image);

// The visible text of an HTML page: tags dropped, blanks folded, one line
// per table row or paragraph.
Text HtmlToText(std::string_view html);

}  // namespace tv::cli
