#include "cli/cli.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "about/about.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/startup.h"
#include "cli/code_picture.h"
#include "cli/console.h"
#include "cli/csv.h"
#include "cli/guess.h"
#include "cli/sandbox_module.h"
#include "cli/usage.h"
#include "couriers/couriers.h"
#include "net/sites.h"
#include "platform/curl/curl_http.h"
#include "platform/platform.h"
#include "query/codes.h"
#include "query/query.h"
#include "saved/number_table.h"
#include "saved/number_windows.h"
#include "saved/saved_list.h"
#include "text/text.h"

namespace tv::cli {
namespace {

namespace fs = std::filesystem;

// The texts of both are ASCII and the user's own arguments, as typed: in
// the terminal's code set.
struct UsageError {
  std::string what;
};

// A failure that ends the command with status 1.
struct Failure {
  std::string what;
};

// What every command may be given besides its own arguments.
struct Common {
  bool sandbox = false, yes = false, json = false, quiet = false, newSession = false;
};

// Takes the options every command accepts out of `args` (up to a "--").
void TakeCommonOptions(std::vector<std::string>& args, Common& common, bool json) {
  for (std::size_t i = 0; i < args.size();) {
    const std::string& a = args[i];
    if (a == "--") break;
    bool* flag = a == "--quiet" ? &common.quiet
                 : a == "--new-session" ? &common.newSession
                 : a == "--json" && json ? &common.json
                                         : nullptr;
    if (flag == nullptr) {
      ++i;
      continue;
    }
    *flag = true;
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// The value of a text of decimal digits, held at INT_MAX when it is larger
// (no row, column or courier is that far); nothing for any other text.
std::optional<int> Digits(const std::string& arg) {
  if (arg.empty() || arg.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int n = 0;
  if (std::from_chars(arg.data(), arg.data() + arg.size(), n).ec != std::errc()) {
    return std::numeric_limits<int>::max();
  }
  return n;
}

// A courier by index, or by name as "couriers" prints it (the "*" may be
// given or not, ASCII letters in either case).
int ParseCourier(const std::string& arg, Codeset codeset) {
  if (const std::optional<int> i = Digits(arg); i && *i < kCourierCount) return *i;
  Text name = Typed(arg, codeset);
  if (!name.empty() && name.back() == '*') name.pop_back();
  for (int c = 0; c < kCourierCount; ++c) {
    if (EqualsIgnoreCase(name, CourierName(c))) return c;
  }
  throw UsageError{"unknown courier: " + arg + " (see 'couriers')"};
}

// A row or column, counted from 0, below `count`.
int ParseIndex(const std::string& arg, const char* what, int count) {
  const std::optional<int> i = Digits(arg);
  if (!i) throw UsageError{std::string("not a ") + what + ": " + arg};
  if (*i >= count) throw UsageError{std::string("no ") + what + " " + arg};
  return *i;
}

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

// The program wired to the terminal.
class Session {
 public:
  // `cookieFile`: where the sites' session lives between runs ("" for none).
  Session(CliIo& io, const Common& common, const std::string& cookieFile)
      : console_(io, platform_),
        window_(console_, common.yes),
        browser_(console_),
        // A terminal has no events to pump while a transfer runs.
        http_(std::make_unique<CurlHttp>(
            [] {}, CurlHttp::Options{io.testOnlyLimitMs > 0 ? io.testOnlyLimitMs : kTimeoutMs, cookieFile})),
        program_(window_, window_, window_, browser_, *http_, platform_),
        cookieFile_(cookieFile) {
    window_.program = &program_;
    console_.json = common.json;
    console_.quiet = common.quiet;
    program_.query.onCourierStart = [this](int courier) {
      window_.runningCourier = courier;
      console_.CourierStarts(courier);
    };
  }
  // Every exit cleans up as the desktop's does (the result page goes; each
  // courier's copy stays), then the session is written back, for this user only.
  ~Session() {
    ExitCleanup(program_);
    http_.reset();
    if (!cookieFile_.empty()) MakePrivate(cookieFile_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Program& program() { return program_; }
  ConsoleWindow& window() { return window_; }
  Console& console() { return console_; }

 private:
  Console console_;
  ConsoleWindow window_;
  ConsoleBrowser browser_;
  NativePlatform platform_;
  std::unique_ptr<CurlHttp> http_;
  Program program_;
  std::string cookieFile_;
};

// The cookie file of the sites' sessions, dropped first when a new session
// is asked for; "" when there is no place for it.
std::string CookieFile(bool newSession) {
  const std::string dir = StateDirectory();
  if (dir.empty()) return {};
  const fs::path file = fs::path(dir) / "cookies.txt";
  std::error_code ec;
  if (newSession) fs::remove(file, ec);
  return file.string();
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
    const fs::path file = console.CodeImagePath(c).concat(ImageExtension(image));
    if (file.has_filename() == false || !s.program().platform.WriteFileBytes(file, image)) {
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

struct QueryOptions {
  std::vector<int> couriers;
  std::optional<std::string> code;
  std::optional<Text> numbers;
  std::optional<std::string> saved;
  bool show = false, guess = false;
};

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

// --- Saved numbers. ---

// The column of a field, by its name in the table; its usual place when
// the table names none so.
std::size_t ColumnOf(const SavedState& list, const char* field, std::size_t usual) {
  for (std::size_t c = 0; c < list.columns.size(); ++c) {
    if (EqualsIgnoreCase(list.columns[c], field)) return c;
  }
  return usual;
}

Text CellOf(const std::vector<Text>& row, std::size_t column) { return column < row.size() ? row[column] : Text(); }

void PrintList(const SavedState& list, const Console& console, std::ostream& out) {
  out << "row";
  for (const Text& column : list.columns) out << "\t" << console.Shown(column);
  out << "\n";
  for (std::size_t r = 0; r < list.rows.size(); ++r) {
    out << r;
    // A remark's CR LF, like any control byte, shows as a space.
    for (const Text& cell : list.rows[r]) out << "\t" << console.Shown(cell);
    out << "\n";
  }
}

void PrintListJson(const SavedState& list, std::ostream& out) {
  const std::size_t number = ColumnOf(list, kNumberField, 0), courier = ColumnOf(list, kCompanyField, 1),
                    remark = ColumnOf(list, kRemarkField, 2);
  nlohmann::ordered_json columns = nlohmann::ordered_json::array(), rows = nlohmann::ordered_json::array();
  for (const Text& c : list.columns) columns.push_back(AnsiToUtf8(c));
  for (std::size_t r = 0; r < list.rows.size(); ++r) {
    const auto& cells = list.rows[r];
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const Text& cell : cells) all.push_back(AnsiToUtf8(cell));
    rows.push_back({{"row", r},
                    {"number", AnsiToUtf8(CellOf(cells, number))},
                    {"courier", AnsiToUtf8(CellOf(cells, courier))},
                    {"remark", AnsiToUtf8(CellOf(cells, remark))},
                    {"cells", all}});
  }
  const nlohmann::ordered_json doc = {{"columns", columns}, {"rows", rows}};
  out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

// The saved-number commands and the arguments each takes after its name.
struct SavedCommand {
  const char* name;
  std::size_t fewest, most;
  const char* usage;
};
constexpr SavedCommand kSavedCommands[] = {
    {"list", 0, 0, "saved list [--json]"},
    {"add", 2, 3, "saved add NUMBER COURIER [REMARK]"},
    {"edit", 3, 4, "saved edit ROW NUMBER COURIER [REMARK]"},
    {"delete", 1, 1, "saved delete ROW"},
    {"clear", 0, 0, "saved clear"},
    {"sort", 1, 2, "saved sort COLUMN [--desc]"},
    {"export", 1, 1, "saved export FILE"},
    {"import", 1, 1, "saved import FILE"},
};

// Refuses a command it does not know, or one with too few or too many
// arguments (a word too many must not turn into a change of the table).
void CheckSavedCommand(const std::vector<std::string>& args) {
  for (const SavedCommand& c : kSavedCommands) {
    if (args.empty() || args[0] != c.name) continue;
    const std::size_t given = args.size() - 1;
    if (given < c.fewest || given > c.most) throw UsageError{std::string("usage: ") + c.usage};
    if (args[0] == "sort" && given == 2 && args[2] != "--desc") throw UsageError{std::string("usage: ") + c.usage};
    return;
  }
  throw UsageError{"usage: saved list|add|edit|delete|clear|sort|export|import"};
}

// The remark a record keeps when an edit gives none: the one it has.
Text StoredRemark(const SavedState& list, int row) {
  return CellOf(list.rows[static_cast<std::size_t>(row)], ColumnOf(list, kRemarkField, 2));
}

// A courier as the add and edit windows' drop-down names it.
std::optional<Text> SavedCourier(const Text& typed) {
  Text name = typed;
  if (!name.empty() && name.back() == '*') name.pop_back();
  for (int c = 0; c < kCourierCount; ++c) {
    if (EqualsIgnoreCase(name, CourierName(c)) && ComboPositionOf(CourierName(c)) >= 0) return CourierName(c);
  }
  return std::nullopt;
}

void ExportSaved(const SavedState& list, const std::string& file) {
  const std::size_t number = ColumnOf(list, kNumberField, 0), courier = ColumnOf(list, kCompanyField, 1),
                    remark = ColumnOf(list, kRemarkField, 2);
  std::string csv = "number,courier,remark\r\n";
  for (const auto& row : list.rows) {
    csv += CsvField(AnsiToUtf8(CellOf(row, number))) + "," + CsvField(AnsiToUtf8(CellOf(row, courier))) + "," +
           CsvField(AnsiToUtf8(CellOf(row, remark))) + "\r\n";
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << csv;
  out.close();
  if (!out) throw Failure{"cannot write " + file};
}

// Adds the lines of a CSV file that are not saved yet. The add's own
// message is not repeated for every line; a failed add is shown and ends
// the import.
int ImportSaved(Session& s, CliIo& io, const std::string& file) {
  SavedContext& saved = s.program().saved;
  const SavedState& list = saved.state;
  Console& console = s.console();
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  if (!in || fs::is_directory(file, ec)) throw Failure{"cannot read " + file};
  std::ostringstream ss;
  ss << in.rdbuf();
  int malformed = 0;
  const std::vector<CsvRecord> records = ParseCsv(ss.str(), malformed);
  auto header = [](const CsvRecord& r) {
    if (r.fields.size() != 3) return false;
    const char* names[] = {"number", "courier", "remark"};
    for (std::size_t i = 0; i < 3; ++i) {
      if (!EqualsIgnoreCase(Trim(r.fields[i]), names[i])) return false;
    }
    return true;
  };
  if (records.empty() || !header(records[0])) throw Failure{file + ": the first line must be number,courier,remark"};

  int added = 0, skipped = 0, refused = 0;
  // `field`: the file's own text (UTF-8), shown as any outside text is.
  auto refuse = [&](int line, const std::string& why, const std::string& field = {}) {
    io.err << file << ":" << line << ": " << why << console.Shown(Utf8ToAnsi(field)) << "\n";
    ++refused;
  };
  const std::size_t numberColumn = ColumnOf(list, kNumberField, 0), courierColumn = ColumnOf(list, kCompanyField, 1);
  for (std::size_t i = 1; i < records.size(); ++i) {
    const CsvRecord& r = records[i];
    if (r.fields.size() < 2 || r.fields.size() > 3) {
      refuse(r.line, "expected number,courier,remark");
      continue;
    }
    const Text number = Trim(Utf8ToAnsi(r.fields[0]));
    const std::optional<Text> courier = SavedCourier(Trim(Utf8ToAnsi(r.fields[1])));
    if (number.empty()) {
      refuse(r.line, "no number");
      continue;
    }
    if (!courier) {
      refuse(r.line, "unknown courier: ", r.fields[1]);
      continue;
    }
    const bool known = std::any_of(list.rows.begin(), list.rows.end(), [&](const std::vector<Text>& row) {
      return CellOf(row, numberColumn) == number && CellOf(row, courierColumn) == *courier;
    });
    if (known) {
      ++skipped;
      continue;
    }
    const Text remark = r.fields.size() > 2 ? Utf8ToAnsi(r.fields[2]) : Text();
    ConsoleWindow& w = s.window();
    w.muted = true;
    const bool ok = AddSavedNumber(saved, number, *courier, remark);
    w.muted = false;
    if (!ok) {
      w.ShowMuted();
      io.out << "added " << added << ", skipped " << skipped << " duplicates, refused " << refused << " lines\n";
      return 1;
    }
    w.DropMuted();
    ++added;
  }
  if (malformed > 0) refuse(malformed, "a quoted field never ends");
  io.out << "added " << added << ", skipped " << skipped << " duplicates, refused " << refused << " lines\n";
  return refused > 0 ? 1 : 0;
}

int Saved(Session& s, CliIo& io, const std::vector<std::string>& args) {
  SavedContext& saved = s.program().saved;
  const SavedState& list = saved.state;
  CheckSavedCommand(args);
  // Only the saved-number part of start-up: no network for these commands.
  WriteEmptyTableIfMissing(saved);
  RefillList(saved);
  const std::string& cmd = args[0];
  auto row = [&](const std::string& arg) { return ParseIndex(arg, "row", static_cast<int>(list.rows.size())); };
  auto courier = [&](const std::string& arg) {
    const Text typed = Typed(arg, io.codeset);
    const std::optional<Text> name = SavedCourier(typed);
    if (!name) throw UsageError{"unknown courier: " + arg + " (see 'couriers')"};
    return *name;
  };
  auto text = [&](const std::string& arg) { return Typed(arg, io.codeset); };
  bool ok = true;
  if (cmd == "list") {
    // The list was filled at start-up.
    if (s.console().json) {
      PrintListJson(list, io.out);
      return 0;
    }
  } else if (cmd == "add") {
    const Text courierName = courier(args[2]);
    ok = AddSavedNumber(saved, text(args[1]), courierName, args.size() > 3 ? text(args[3]) : RemarkPrompt());
  } else if (cmd == "edit") {
    const int r = row(args[1]);
    const Text courierName = courier(args[3]);
    ok = EditSavedNumber(saved, r, text(args[2]), courierName, args.size() > 4 ? text(args[4]) : StoredRemark(list, r));
  } else if (cmd == "delete") {
    const int r = row(args[1]);
    s.window().yes = true;  // the command itself is the user's answer
    ok = DeleteSavedNumber(saved, r);
  } else if (cmd == "clear") {
    s.window().yes = true;
    ok = ClearSaved(saved);
  } else if (cmd == "sort") {
    int column = -1;
    const char* names[] = {"number", "courier", "remark"};
    for (int c = 0; c < 3; ++c) {
      if (EqualsIgnoreCase(args[1], names[c])) column = c;
    }
    if (column < 0) column = ParseIndex(args[1], "column", static_cast<int>(list.columns.size()));
    // The sort turns the direction over each time: start from the other one.
    saved.state.sortAscending = args.size() > 2;
    ok = SortSaved(saved, column);
  } else if (cmd == "export") {
    ExportSaved(list, args[1]);
    io.out << "exported " << list.rows.size() << " rows\n";
    return 0;
  } else if (cmd == "import") {
    return ImportSaved(s, io, args[1]);
  }
  PrintList(list, s.console(), io.out);
  return ok ? 0 : 1;
}

// --- The other commands. ---

int CouriersCommand(CliIo& io, const Common& common, const std::vector<std::string>& args) {
  std::vector<int> listed;
  std::optional<std::string> guess;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--guess" && i + 1 < args.size() && !guess) guess = args[++i];
    else throw UsageError{"usage: couriers [--json] [--guess NUMBER]"};
  }
  if (guess) {
    listed = GuessCouriers(Typed(*guess, io.codeset));
  } else {
    for (int c = 0; c < kCourierCount; ++c) listed.push_back(c);
  }
  if (common.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const int c : listed) {
      list.push_back({{"index", c},
                      {"name", AnsiToUtf8(CourierName(c))},
                      {"label", AnsiToUtf8(CheckListLabel(c))},
                      {"severalNumbers", TakesSeveralNumbers(c)},
                      {"needsCode", NeedsCode(c)}});
    }
    io.out << list.dump(2) << "\n";
  } else {
    for (const int c : listed) io.out << c << "\t" << Shown(CheckListLabel(c), io.codeset) << "\n";
  }
  if (guess && listed.empty()) {
    io.err << Said("no courier's number format fits ", io.codeset) << Shown(Typed(*guess, io.codeset), io.codeset)
           << "\n";
    return 1;
  }
  return 0;
}

int UpdateCommand(Session& s, CliIo& io) {
  const UpdateOutcome outcome = CheckForUpdate(s.program().about);
  if (s.console().json) {
    const char* name = outcome == UpdateOutcome::Newer ? "newer" : outcome == UpdateOutcome::UpToDate ? "up-to-date" : "failed";
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    for (const ShownMessage& m : s.console().OtherMessages()) {
      messages.push_back({{"title", AnsiToUtf8(m.title)}, {"text", AnsiToUtf8(m.text)}, {"style", m.style}});
    }
    const nlohmann::ordered_json doc = {{"version", AnsiToUtf8(AppVersion())}, {"outcome", name}, {"messages", messages}};
    io.out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  }
  return outcome == UpdateOutcome::Failed ? 1 : 0;
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

}  // namespace

int CliMain(const std::vector<std::string>& argsIn, CliIo& io) {
  std::vector<std::string> args = argsIn;
  Common common;
  LoadSitesOverrideFromEnvironment();
  try {
    std::size_t i = 0;
    for (; i < args.size() && args[i].rfind("-", 0) == 0 && args[i] != "-"; ++i) {
      const std::string& a = args[i];
      if (a == "--sandbox") common.sandbox = true;
      else if (a == "--yes") common.yes = true;
      else if (a == "--json") common.json = true;
      else if (a == "--quiet") common.quiet = true;
      else if (a == "--new-session") common.newSession = true;
      else if (a == "--sites") {
        if (i + 1 >= args.size()) throw UsageError{"--sites needs a value"};
        SetSitesOverride(args[++i]);
      } else if (a == "--help" || a == "-h") {
        io.out << Said(Usage(), io.codeset);
        return 0;
      } else if (a == "--version") {
        io.out << "tarvolin-cli " << AnsiToUtf8(AppVersion()) << "\n";
        return 0;
      } else {
        throw UsageError{"unknown option: " + a};
      }
    }
    args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
    if (args.empty()) {
      io.err << Said(Usage(), io.codeset);
      return 2;
    }

    const std::string cmd = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (cmd == "help") {
      if (rest.size() > 1) throw UsageError{"usage: help [COMMAND]"};
      if (rest.empty()) {
        io.out << Said(Usage(), io.codeset);
        return 0;
      }
      if (CommandUsage(rest[0]).empty()) throw UsageError{"unknown command: " + rest[0]};
      io.out << Said(CommandUsage(rest[0]), io.codeset);
      return 0;
    }
    if (CommandUsage(cmd).empty()) throw UsageError{"unknown command: " + cmd};
    if (WantsHelp(rest)) {
      io.out << "Usage:\n" << Said(CommandUsage(cmd), io.codeset);
      return 0;
    }
    const bool takesJson = cmd == "query" || cmd == "couriers" || cmd == "update" ||
                           (cmd == "saved" && !rest.empty() && rest[0] == "list");
    if (cmd != "saved") TakeCommonOptions(rest, common, takesJson);
    else if (takesJson) TakeCommonOptions(rest, common, true);
    if (common.json && !takesJson) throw UsageError{"--json is not for '" + cmd + "'"};
    if (cmd == "update" && !rest.empty()) throw UsageError{"'" + cmd + "' takes no arguments"};
    if (cmd == "couriers") return CouriersCommand(io, common, rest);

    std::optional<QueryOptions> query;
    if (cmd == "query") query = ParseQuery(rest, io);

    std::unique_ptr<SandboxModule> server;
    if (common.sandbox) {
      server = std::make_unique<SandboxModule>();
      if (server->HostPort().empty()) {
        io.err << server->Error() << "\n";
        return 1;
      }
      SetSitesOverride(server->HostPort());
      if (!common.quiet) io.err << "courier sandbox on " << server->HostPort() << "\n";
    }

    // The sites' session lasts between runs, except a sandbox's, which is
    // started afresh each time.
    const bool network = cmd == "query" || cmd == "refresh-codes";
    Session s(io, common, network && !common.sandbox ? CookieFile(common.newSession) : std::string());
    try {
      if (query) return Query(s, io, *query);
      if (cmd == "refresh-codes") return RefreshCodesCommand(s, io, rest);
      if (cmd == "saved") return Saved(s, io, rest);
      return UpdateCommand(s, io);
    } catch (const Failure& f) {
      if (!f.what.empty()) io.err << "tarvolin-cli: " << f.what << "\n";
      if (s.console().json && query) io.out << s.console().Json();
      return 1;
    }
  } catch (const UsageError& e) {
    io.err << "tarvolin-cli: " << e.what << "\n(see tarvolin-cli --help)\n";
    return 2;
  }
}

}  // namespace tv::cli
