// query and refresh-codes: the query button and the code refresh driven
// from the terminal, a verification code asked for each courier that needs one.
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "cli/code_picture.h"
#include "cli/commands.h"
#include "cli/guess.h"
#include "cli/page_table.h"
#include "couriers/couriers.h"
#include "query/codes.h"
#include "query/query.h"
#include "saved/saved_list.h"

namespace tv::cli {

namespace fs = std::filesystem;

namespace {

// Lines of numbers, from a file or standard input, in the box's CR LF
// form: in the terminal's code set, or UTF-8 after a UTF-8 byte-order mark
// (which is dropped).
Text NumbersFromStream(std::istream& in, Codeset codeset) {
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  if (all.starts_with("\xEF\xBB\xBF")) {
    all.erase(0, 3);
    codeset = Codeset::Utf8;
  }
  std::string joined;
  std::size_t start = 0;
  bool first = true;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!first) joined += "\r\n";
    joined += line;
    first = false;
    start = end + 1;
  }
  return Typed(joined, codeset);
}

Text ReadNumbersFile(const std::string& file, Codeset codeset) {
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  // A directory opens as a stream but reads as nothing.
  if (!in || fs::is_directory(file, ec)) throw UsageError{"cannot read " + file};
  return NumbersFromStream(in, codeset);
}

// The lines of the numbers box, trimmed, without the empty ones.
std::vector<Text> NumberLines(const Text& box) {
  std::vector<Text> lines;
  for (const Text& line : SplitCrLf(box)) {
    if (const Text t = Trim(line); !t.empty()) lines.push_back(t);
  }
  return lines;
}

// Saves each code courier's image beside the result page, draws it on the
// terminal and asks for its code: the code images that 刷新验证码 fetched, one
// for each ticked courier that needs a code, in the order it fetches them.
// With `ask` false only saves and prints where.
void TakeCodeImages(Session& s, CliIo& io, bool ask) {
  Console& console = s.console();
  ConsoleWindow& w = s.window();
  std::vector<int> couriers;
  for (const int c : CodeRefreshOrder()) {
    if (w.IsTicked(c)) couriers.push_back(c);
  }
  w.pictures.clear();
  OnRefreshButton(s.program());
  if (w.pictures.size() != couriers.size()) throw Failure{"the code images did not all come"};
  for (std::size_t i = 0; i < couriers.size(); ++i) {
    const int c = couriers[i];
    const Bytes& image = w.pictures[i];
    const std::string label = console.Shown(CourierName(c)) + ": ";
    if (image.empty()) {
      io.err << label << console.Said("no code image came") << "\n";
      if (!ask) throw Failure{};
      continue;
    }
    fs::path file = console.CodeImagePath(c);
    if (!file.empty()) file += ImageExtension(image);
    if (file.empty() || !s.program().platform.WriteFileBytes(file, image)) {
      io.err << label << console.Said("cannot write the code image to " + PathText(file)) << "\n";
      throw Failure{};
    }
    if (io.terminal) io.err << DrawCodePicture(image, io.codeset);
    if (!ask) {
      io.out << label << console.Said("code image: " + PathText(file)) << "\n";
      continue;
    }
    io.err << label << console.Said("code image saved to " + PathText(file)) << "\n" << std::flush;
    const std::optional<std::string> code = io.readCode ? io.readCode(console.Shown(CourierName(c)), file)
                                                        : std::nullopt;
    if (!code) {
      io.err << label << console.Said("no verification code given") << "\n";
      throw Failure{};
    }
    w.codes[c] = Typed(*code, io.codeset);
  }
}

// One press of the query button for what the window holds now, after the
// codes it needs are asked for. False when the query refused its input.
bool RunOnce(Session& s, CliIo& io, const std::optional<std::string>& code) {
  Program& p = s.program();
  ConsoleWindow& w = s.window();
  const std::vector<int> ticked = w.Ticked();
  bool needsCode = false;
  for (const int c : ticked) needsCode = needsCode || NeedsCode(c);
  w.codes.clear();
  if (needsCode && !code) TakeCodeImages(s, io, true);
  if (code) p.main.SetCode(Typed(*code, io.codeset));
  s.console().BeginRun(static_cast<int>(ticked.size()), NumberLines(p.main.Numbers()));
  const std::vector<CourierResult> results = RunQuery(p.query);
  s.console().EndRun(results);
  w.runningCourier = -1;
  return !results.empty();
}

}  // namespace

QueryOptions ParseQuery(const std::vector<std::string>& args, CliIo& io) {
  QueryOptions o;
  std::vector<std::string> positional;
  bool fromStdin = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
      return args[++i];
    };
    if (a == "--courier") o.couriers.push_back(ParseCourier(value(), io.codeset));
    else if (a == "--all") for (int c = 0; c < kCourierCount; ++c) o.couriers.push_back(c);
    else if (a == "--code") o.code = value();
    else if (a == "--file") o.numbers = ReadNumbersFile(value(), io.codeset);
    else if (a == "--saved") o.saved = value();
    else if (a == "--show") o.show = true;
    else if (a == "--guess") o.guess = true;
    else if (a == "-") fromStdin = true;
    else if (a.rfind("-", 0) == 0) throw UsageError{"unknown option: " + a};
    else positional.push_back(a);
  }
  if (fromStdin && !positional.empty()) throw UsageError{"give the numbers as arguments or with -, not both"};
  if ((!positional.empty() || fromStdin) && o.numbers) {
    throw UsageError{"give the numbers as arguments or with --file, not both"};
  }
  if (o.saved && (o.numbers || fromStdin || !positional.empty() || !o.couriers.empty() || o.guess)) {
    throw UsageError{"--saved takes its numbers and couriers from the saved list"};
  }
  if (o.guess && !o.couriers.empty()) throw UsageError{"--guess chooses the courier: give no --courier or --all"};
  if (fromStdin) {
    if (io.in == nullptr) throw UsageError{"no standard input to read numbers from"};
    o.numbers = NumbersFromStream(*io.in, io.codeset);
  }
  if (!positional.empty()) {
    std::string joined;
    for (std::size_t i = 0; i < positional.size(); ++i) joined += (i ? "\r\n" : "") + positional[i];
    o.numbers = Typed(joined, io.codeset);
  }
  return o;
}

int Query(Session& s, CliIo& io, const QueryOptions& o) {
  Program& p = s.program();
  Console& console = s.console();
  console.show = o.show;
  if (o.show && !ReadsTables()) {
    io.err << "tarvolin-cli: no table reader (libxml2) here: --show prints where each result page is kept\n";
  }
  InitMainWindow(p);
  bool ok = true;

  if (o.saved) {
    const auto& rows = p.saved.state.rows;
    std::vector<int> chosen;
    if (*o.saved == "all") {
      for (int r = 0; r < static_cast<int>(rows.size()); ++r) chosen.push_back(r);
    } else {
      chosen.push_back(ParseIndex(*o.saved, "row", static_cast<int>(rows.size())));
    }
    if (chosen.empty()) throw Failure{"no saved numbers"};
    console.PlanCouriers(static_cast<int>(chosen.size()));
    for (const int r : chosen) {
      // As a click on the row does: its number into the box, its courier ticked alone.
      s.window().selectedRow = r;
      for (int c = 0; c < kCourierCount; ++c) p.main.SetTicked(c, false);
      OnListClick(p.saved);
      if (s.window().Ticked().empty()) {
        const Text courier = rows[static_cast<std::size_t>(r)].size() > 1 ? rows[static_cast<std::size_t>(r)][1] : "";
        io.err << console.Said("row " + std::to_string(r) + ": no courier named ") << console.Shown(courier)
               << "\n";
        ok = false;
        continue;
      }
      ok = RunOnce(s, io, o.code) && ok;
    }
  } else {
    std::vector<int> couriers = o.couriers;
    if (o.guess) {
      const std::vector<Text> lines = NumberLines(o.numbers.value_or(""));
      const std::vector<int> candidates = lines.empty() ? std::vector<int>() : GuessCouriers(lines[0]);
      if (candidates.empty()) throw Failure{"no courier's number format fits the number"};
      couriers = {candidates[0]};
      io.err << console.Said("guessed: ") << console.Shown(CourierName(candidates[0])) << "\n";
    }
    // As a user would: type the numbers (which may tick EMS by itself), then
    // tick the couriers; the first one ticked becomes the current item.
    p.main.SetNumbers(o.numbers.value_or(""));
    for (const int c : couriers) p.main.SetTicked(c, true);
    if (!couriers.empty()) p.main.SetCurrentCourier(couriers.front());
    ok = RunOnce(s, io, o.code);
  }
  if (console.json) io.out << console.Json();
  for (const CourierReport& r : console.Reports()) ok = ok && r.Answered();
  return ok ? 0 : 1;
}

int RefreshCodesCommand(Session& s, CliIo& io, const std::vector<std::string>& args) {
  Program& p = s.program();
  InitMainWindow(p);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--courier" || i + 1 >= args.size()) throw UsageError{"usage: refresh-codes [--courier NAME]..."};
    p.main.SetTicked(ParseCourier(args[++i], io.codeset), true);
  }
  bool any = false;
  for (const int c : CodeRefreshOrder()) any = any || p.main.IsTicked(c);
  if (!any) {
    OnRefreshButton(p);  // tells the user that none of them asks for a code
    return 1;
  }
  TakeCodeImages(s, io, false);
  return 0;
}

}  // namespace tv::cli
