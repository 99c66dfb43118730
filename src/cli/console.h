// What the command line shows: message boxes on standard error, result
// pages, navigations and tables on standard output, every line of a query
// labelled with its courier, progress while a query runs, and the JSON form
// of a query's results.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/page_table.h"
#include "headless/memory_views.h"
#include "query/query.h"

namespace tv::cli {

struct ShownMessage {
  Text title, text;
  int style;
};

// One ticked courier's part of a query.
struct CourierReport {
  int courier;
  std::vector<Text> numbers;
  std::vector<ShownMessage> messages;
  std::optional<CourierOutcome> outcome;  // none: the run stopped before it
  std::filesystem::path page;             // its kept result page
  Text url;                               // the courier's own page
  TableRows table;
  bool pageKept = false;
  // Whether it answered (a table, its own page or "no record") and what it
  // showed was kept.
  bool Answered() const;
};

class Console {
 public:
  Console(CliIo& io, PlatformPort& platform) : io(io), platform_(platform) {}

  CliIo& io;
  bool json = false;   // results go out as one JSON document at the end
  bool show = false;   // tables are printed as they arrive
  bool quiet = false;  // no progress
  // Navigations are printed once reporting is on: the welcome text that
  // start-up shows is no news on a terminal.
  bool reporting = false;

  // Program text (GBK) and the program's own UTF-8 text for the terminal.
  std::string Shown(const Text& t) const { return cli::Shown(t, io.codeset); }
  std::string Said(std::string_view utf8) const { return cli::Said(utf8, io.codeset); }

  // Progress counts over several runs (the saved rows of query --saved).
  void PlanCouriers(int total) { plannedTotal_ = total; }
  // A query run of `total` couriers is about to start for `numbers`.
  void BeginRun(int total, const std::vector<Text>& numbers);
  // Hooked to the query: a courier's part starts (progress, its label).
  void CourierStarts(int courier);
  // The run's results, in the order the couriers ran.
  void EndRun(const std::vector<CourierResult>& results);

  void Message(const Text& text, const Text& title, int style, const char* answer);
  void PageShown(const std::filesystem::path& page);
  void Navigated(const Text& url);

  // Where a courier's result page is kept: beside the program's own, by
  // index and name, replaced by the courier's next page.
  std::filesystem::path KeptPagePath(int courier) const;
  std::filesystem::path CodeImagePath(int courier) const;

  const std::vector<CourierReport>& Reports() const { return reports_; }
  // Every message not shown during a courier's part.
  const std::vector<ShownMessage>& OtherMessages() const { return other_; }
  // The JSON document of everything reported.
  std::string Json() const;

 private:
  CourierReport* Current();
  std::string Label() const;

  PlatformPort& platform_;
  std::vector<CourierReport> reports_;
  std::vector<ShownMessage> other_;
  std::size_t runStart_ = 0;
  int runTotal_ = 0;
  int started_ = 0;  // couriers started in all runs
  int plannedTotal_ = 0;
  std::vector<Text> numbers_;
  bool inCourier_ = false;
};

// The main window and its message boxes.
class ConsoleWindow : public MemoryWindow {
 public:
  ConsoleWindow(Console& console, bool yes) : yes(yes), console_(console) {}

  bool yes;  // answer OK to questions
  // Per courier, the code the user typed for it; the code box otherwise.
  std::map<int, Text> codes;
  int runningCourier = -1;
  // The pictures set since the last clear, in order.
  std::vector<Bytes> pictures;
  // While muted, message boxes are held back (answered as usual) until
  // shown or dropped.
  bool muted = false;
  void ShowMuted();
  void DropMuted() { held_.clear(); }

  MsgAnswer MessageBox(const Text& text, const Text& title, int style) override;
  Text Code() override;
  void SetCodePicture(const Bytes& image) override;
  // The list is printed from the core's rows: a terminal keeps no copy.
  void AddRow(const std::vector<Text>&) override {}
  void ReplaceRows(const std::vector<std::vector<Text>>&) override {}

 private:
  Console& console_;
  std::vector<ShownMessage> held_;
};

class ConsoleBrowser : public BrowserPort {
 public:
  explicit ConsoleBrowser(Console& console) : console_(console) {}

  void Navigate(const Text& url) override { console_.Navigated(url); }
  void NavigateFile(const std::filesystem::path& file) override { console_.PageShown(file); }
  void Stop() override {}
  void Print() override {}
  void PrintPreview() override {}
  void PageSetup() override {}

 private:
  Console& console_;
};

// ".png", ".gif", ".jpg" or ".img" from an image's first bytes.
std::string ImageExtension(const Bytes& image);

// A path as UTF-8 text.
std::string PathText(const std::filesystem::path& p);

// An outcome's name in JSON.
const char* OutcomeName(CourierOutcome o);

}  // namespace tv::cli
