/*
 * Reports a query run on the terminal and keeps everything it reports for JSON. BeginRun marks
 * where a run's reports start; CourierStarts, hooked to the query, adds one CourierReport per
 * started courier; EndRun then writes each result's outcome into the matching report. In between,
 * the window's message boxes and the browser port's pages and navigations land in the current
 * report, or in the list of other messages when no courier is running. Json turns all reports of
 * all runs into one document.
 */
#include "cli/console.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "couriers/couriers.h"
#include "query/result_page.h"

namespace tv::cli {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives no bytes.
Bytes ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The cells padded to their column's width (by display columns), two
// spaces apart; the last cell of a row is not padded.
std::vector<std::string> AlignedRows(const TableRows& rows, const Console& c) {
  // Rows may differ in length: a column is as wide as its widest cell in any row, so {"ab","c"}
  // and {"xyz"} give widths {3,1}.
  std::vector<int> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      line += c.Shown(row[i]);
      // The padding is counted from the cell's display width, not from its converted bytes: in a
      // column 3 wide, "ab" gets one space.
      if (i + 1 < row.size()) line += std::string(static_cast<std::size_t>(widths[i] - DisplayWidth(row[i])), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string Utf8(const Text& t) { return AnsiToUtf8(t); }

nlohmann::ordered_json MessagesJson(const std::vector<ShownMessage>& messages) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ShownMessage& m : messages) {
    list.push_back({{"title", Utf8(m.title)}, {"text", Utf8(m.text)}, {"style", m.style}});
  }
  return list;
}

}  // namespace

// A shown page counts only if it was moved to its kept path; a run that stopped before the courier
// leaves no outcome and no answer.
bool CourierReport::Answered() const {
  if (!outcome) return false;
  switch (*outcome) {
    case CourierOutcome::PageShown: return pageKept;
    case CourierOutcome::OwnPageShown:
    case CourierOutcome::NoRecord: return true;
    default: return false;
  }
}

const char* OutcomeName(CourierOutcome o) {
  switch (o) {
    case CourierOutcome::PageShown: return "page";
    case CourierOutcome::OwnPageShown: return "courier-page";
    case CourierOutcome::NoRecord: return "no-record";
    case CourierOutcome::NoAnswer: return "no-answer";
    case CourierOutcome::PageNotWritten: return "page-not-written";
    case CourierOutcome::Refused: return "refused";
  }
  // Reached only by a value outside the listed cases.
  return "refused";
}

std::string PathText(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

void Console::BeginRun(int total, const std::vector<Text>& numbers) {
  // Reports of earlier runs stay; EndRun matches results only from this index on.
  runStart_ = reports_.size();
  runTotal_ = total;
  numbers_ = numbers;
  reporting = true;
}

void Console::CourierStarts(int courier) {
  ++started_;
  inCourier_ = true;
  reports_.push_back(CourierReport{courier, numbers_, {}, std::nullopt, {}, {}, {}, false});
  // A page kept from an earlier run is not this run's answer.
  platform_.DeleteFileAt(KeptPagePath(courier));
  if (io.terminal && !quiet) {
    // Without a plan, the total is the reports before this run plus this run's count: runStart_ 3
    // and runTotal_ 2 show "[4/5]" for the run's first courier.
    const int total = plannedTotal_ > 0 ? plannedTotal_ : static_cast<int>(runStart_) + runTotal_;
    io.err << "[" << started_ << "/" << total << "] " << Shown(CourierName(courier)) << Said(" …") << "\n"
           << std::flush;
  }
}

void Console::EndRun(const std::vector<CourierResult>& results) {
  for (const CourierResult& r : results) {
    for (std::size_t i = runStart_; i < reports_.size(); ++i) {
      // The first report of this run with this courier and no outcome yet takes the result, so a
      // courier that ran twice gets its results in order; reports never reached keep no outcome
      // and show as "not-run".
      if (reports_[i].courier == r.courier && !reports_[i].outcome) {
        reports_[i].outcome = r.outcome;
        if (r.outcome == CourierOutcome::OwnPageShown) reports_[i].url = r.location;
        break;
      }
    }
  }
  // Later messages then go to the other messages, with no courier label.
  inCourier_ = false;
}

CourierReport* Console::Current() { return inCourier_ && !reports_.empty() ? &reports_.back() : nullptr; }

std::string Console::Label() const {
  if (!inCourier_ || reports_.empty()) return {};
  return Shown(CourierName(reports_.back().courier)) + ": ";
}

void Console::Message(const Text& text, const Text& title, int style, const char* answer) {
  // Messages are printed whatever json and quiet say.
  if (CourierReport* r = Current()) r->messages.push_back({title, text, style});
  else other_.push_back({title, text, style});
  io.err << Label() << "[" << Shown(title) << "] " << Shown(text);
  if (answer != nullptr) io.err << " -> " << answer;
  io.err << "\n" << std::flush;
}

fs::path Console::KeptPagePath(int courier) const {
  const fs::path page = platform_.ResultPagePath();
  // No result page path means no kept page and no picture path.
  if (page.empty()) return {};
  const std::string name = std::to_string(courier) + "-" + Utf8(CourierName(courier)) + ".htm";
  return page.parent_path() / fs::path(std::u8string(name.begin(), name.end()));
}

fs::path Console::CodeImagePath(int courier) const {
  const fs::path page = platform_.ResultPagePath();
  if (page.empty()) return {};
  const std::string name = std::to_string(courier) + "-" + Utf8(CourierName(courier)) + "-code";
  return page.parent_path() / fs::path(std::u8string(name.begin(), name.end()));
}

// Called when the browser port is sent the result page file.
void Console::PageShown(const fs::path& page) {
  CourierReport* r = Current();
  // Pages shown before reporting starts, or outside a courier's part, are left where they are.
  if (!reporting || r == nullptr) return;
  // The page moves to the courier's own name in the same directory: the
  // next courier's page is then a new file, not this one cut short and
  // rewritten (which costs a disk flush on some file systems).
  r->page = KeptPagePath(r->courier);
  std::error_code ec;
  if (!r->page.empty()) fs::rename(page, r->page, ec);
  // Without a path or after a failed rename, no table is read and JSON shows no page.
  r->pageKept = !r->page.empty() && !ec;
  if (!r->pageKept) {
    io.err << Label() << Said("cannot keep the result page at " + PathText(r->page)) << "\n";
    return;
  }
  // The kept page is read back only when a table is wanted.
  if (show || json) {
    const Bytes bytes = ReadAll(r->page);
    // The table is the courier's: the program's own credit at the page's end is not part of it.
    const Text footer = PageFooter();
    // The footer is cut only when the page ends with exactly its bytes.
    const bool credited = bytes.size() >= footer.size() && bytes.compare(bytes.size() - footer.size(), footer.size(), footer) == 0;
    r->table = PageRows(credited ? bytes.substr(0, bytes.size() - footer.size()) : bytes);
  }
  // In JSON mode standard output holds only the final document.
  if (json) return;
  io.out << Label() << Said("result page: " + PathText(r->page)) << "\n";
  if (show) {
    for (const std::string& line : AlignedRows(r->table, *this)) io.out << Label() << "  " << line << "\n";
  }
  io.out << std::flush;
}

void Console::Navigated(const Text& url) {
  if (!reporting) return;
  if (CourierReport* r = Current()) r->url = url;
  // The address is recorded even in JSON mode; only the printing is skipped.
  if (!json) io.out << Label() << "navigate: " << Shown(url) << "\n" << std::flush;
}

std::string Console::Json() const {
  nlohmann::ordered_json couriers = nlohmann::ordered_json::array();
  for (const CourierReport& r : reports_) {
    nlohmann::ordered_json numbers = nlohmann::ordered_json::array();
    for (const Text& n : r.numbers) numbers.push_back(Utf8(n));
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    for (const auto& row : r.table) {
      nlohmann::ordered_json cells = nlohmann::ordered_json::array();
      for (const Text& cell : row) cells.push_back(Utf8(cell));
      table.push_back(cells);
    }
    couriers.push_back({
        {"index", r.courier},
        {"name", Utf8(CourierName(r.courier))},
        {"numbers", numbers},
        {"outcome", r.outcome ? OutcomeName(*r.outcome) : "not-run"},
        {"answered", r.Answered()},
        {"messages", MessagesJson(r.messages)},
        {"page", r.pageKept ? nlohmann::ordered_json(PathText(r.page)) : nlohmann::ordered_json()},
        {"url", r.url.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(Utf8(r.url))},
        {"table", table},
    });
  }
  const nlohmann::ordered_json doc = {{"couriers", couriers}, {"messages", MessagesJson(other_)}};
  // Indented by two, non-ASCII written as is, and invalid UTF-8 replaced instead of throwing.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

MsgAnswer ConsoleWindow::MessageBox(const Text& text, const Text& title, int style) {
  // Only the two OK/Cancel styles are questions: they are answered OK with yes and Cancel
  // otherwise; every other box answers OK.
  const bool question = style == kMbOkCancelInfo || style == kMbOkCancelWarn;
  // A muted box is held but still answered as if shown.
  if (muted) held_.push_back({title, text, style});
  else console_.Message(text, title, style, question ? (yes ? "OK" : "Cancel") : nullptr);
  return question && !yes ? MsgAnswer::Cancel : MsgAnswer::Ok;
}

void ConsoleWindow::ShowMuted() {
  // Held boxes are shown in order, without an answer.
  for (const ShownMessage& m : held_) console_.Message(m.text, m.title, m.style, nullptr);
  held_.clear();
}

Text ConsoleWindow::Code() {
  // A code typed for the running courier wins over the code box.
  if (const auto it = codes.find(runningCourier); it != codes.end()) return it->second;
  return code;
}

void ConsoleWindow::SetCodePicture(const Bytes& image) {
  // The picture is also kept in order for the caller to save.
  MemoryWindow::SetCodePicture(image);
  pictures.push_back(image);
}

std::string ImageExtension(const Bytes& image) {
  // Each check tests whether the image starts with its format's signature bytes.
  if (image.rfind("\x89PNG", 0) == 0) return ".png";
  if (image.rfind("GIF8", 0) == 0) return ".gif";
  if (image.rfind("\xFF\xD8", 0) == 0) return ".jpg";
  return ".img";
}

}  // namespace tv::cli
