#include "cli/cli.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

#include "about/about.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/startup.h"
#include "cli/console.h"
#include "cli/sandbox_module.h"
#include "couriers/couriers.h"
#include "net/sites.h"
#ifdef _WIN32
#include "platform/wininet/wininet_http.h"
#else
#include "platform/curl/curl_http.h"
#endif
#include "platform/platform.h"
#include "query/codes.h"
#include "query/query.h"
#include "saved/number_table.h"
#include "saved/number_windows.h"
#include "saved/saved_list.h"
#include "text/text.h"

namespace tv::cli {
namespace {

#ifdef _WIN32
using ProgramHttp = WinInetHttp;
#else
using ProgramHttp = CurlHttp;
#endif

// Terminal text is UTF-8 whatever the program's own literals are compiled to.
const char* U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

const char8_t* const kUsage =
    u8R"(Usage: tarvolin-cli [--sandbox | --sites HOST:PORT] [--yes] COMMAND ...

Looks up parcels at 24 couriers, keeps saved numbers and checks for updates,
as the desktop program does. Text on the terminal is UTF-8.

Where the program goes:
  --sandbox           start the built-in courier sandbox on loopback and point
                      every site at it (no internet needed)
  --sites HOST:PORT   point every site at HOST:PORT (also: TARVOLIN_SITES)
  --yes               answer OK to every question (default: Cancel)

Commands:
  query [--courier NAME|INDEX]... [--all] [--code CODE] [--file FILE]
        [--show] [NUMBER...]
      Runs the query of the 查询 button for the ticked couriers, in the
      program's fixed order. Numbers come from the arguments or from FILE
      (UTF-8, one per line). Message boxes go to standard error in the order
      they appear; the result page's path and every navigation are printed.
      --show prints the last result page as text. When a courier needs a
      verification code and --code is not given, the code image is fetched,
      saved to a file, and the code is read from the terminal.
  refresh-codes [--courier NAME|INDEX]...
      Fetches fresh code images (as the 刷新验证码 button) and saves the last.
  couriers
      Lists the 24 couriers with their index ("*": several numbers at once).
  saved list
  saved add NUMBER COURIER [REMARK]
  saved edit ROW NUMBER COURIER [REMARK]
  saved delete ROW
  saved clear
  saved sort COLUMN
      The saved numbers (rows and columns count from 0).
  update
      Compares the program's version with the maker's version file.
  help
      The program's help message.

Files: the saved numbers in $XDG_DATA_HOME/tarvolin/Danhao.edb, the result
page in a private directory under $XDG_RUNTIME_DIR (or $TMPDIR).
)";

// Terminal text (UTF-8) to the program's code page and back.
Text In(const std::string& s) { return Utf8ToAnsi(s); }
std::string Out(const Text& s) { return AnsiToUtf8(s); }

struct UsageError {
  std::string what;
};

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

int ParseCourier(const std::string& arg) {
  if (const std::optional<int> i = Digits(arg); i && *i < kCourierCount) return *i;
  const int i = CourierIndexOf(In(arg));
  if (i < 0) throw UsageError{"unknown courier: " + arg + " (see 'couriers')"};
  return i;
}

// A row or column, counted from 0, below `count`.
int ParseIndex(const std::string& arg, const char* what, int count) {
  const std::optional<int> i = Digits(arg);
  if (!i) throw UsageError{std::string("not a ") + what + ": " + arg};
  if (*i >= count) throw UsageError{std::string("no ") + what + " " + arg};
  return *i;
}

// Reads a UTF-8 file of numbers, one per line, into the box's CR LF form.
Text ReadNumbersFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  // A directory opens as a stream but reads as nothing.
  if (!in || std::filesystem::is_directory(file, ec)) throw UsageError{"cannot read " + file};
  std::string line, joined;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!first) joined += "\r\n";
    joined += line;
    first = false;
  }
  return In(joined);
}

class Session {
 public:
  Session(CliIo& io, bool yes)
      : window_(io, yes),
        browser_(io),
        // A terminal has no events to pump while a transfer runs.
        http_([] {}, ProgramHttp::Options{io.testOnlyLimitMs > 0 ? io.testOnlyLimitMs : kTimeoutMs}),
        program_(window_, window_, window_, browser_, http_, platform_) {
    window_.program = &program_;
  }
  // The result page stays: on the command line it is the output, not a
  // scratch file of a window that closes.
  ~Session() { program_.saved.table().Close(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Program& program() { return program_; }
  ConsoleWindow& window() { return window_; }
  ConsoleBrowser& browser() { return browser_; }

 private:
  ConsoleWindow window_;
  ConsoleBrowser browser_;
  NativePlatform platform_;
  ProgramHttp http_;
  Program program_;
};

// Saves the code image beside the result page, where only this user can
// reach it; says so and gives nothing when it cannot be written.
std::optional<std::filesystem::path> SaveCodeImage(Program& p, CliIo& io, const Bytes& image) {
  const std::filesystem::path page = p.platform.ResultPagePath();
  const std::filesystem::path file = page.parent_path() / ("code" + ImageExtension(image));
  if (!page.empty() && p.platform.WriteFileBytes(file, image)) return file;
  io.err << "cannot write the code image to " << file.string() << "\n";
  return std::nullopt;
}

int Query(Session& s, CliIo& io, std::vector<std::string> args) {
  Program& p = s.program();
  std::vector<int> couriers;
  std::optional<std::string> code;
  std::optional<Text> numbers;
  std::vector<std::string> positional;
  bool show = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
      return args[++i];
    };
    if (a == "--courier") couriers.push_back(ParseCourier(value()));
    else if (a == "--all") for (int c = 0; c < kCourierCount; ++c) couriers.push_back(c);
    else if (a == "--code") code = value();
    else if (a == "--file") numbers = ReadNumbersFile(value());
    else if (a == "--show") show = true;
    else if (a.rfind("--", 0) == 0) throw UsageError{"unknown option: " + a};
    else positional.push_back(a);
  }
  if (!positional.empty()) {
    if (numbers) throw UsageError{"give the numbers as arguments or with --file, not both"};
    std::string joined;
    for (std::size_t i = 0; i < positional.size(); ++i) joined += (i ? "\r\n" : "") + positional[i];
    numbers = In(joined);
  }

  InitMainWindow(p);
  s.browser().Report(true);
  // As a user would: type the numbers (which may tick EMS by itself), then
  // tick the couriers; the first one ticked becomes the current item.
  p.main.SetNumbers(numbers.value_or(""));
  for (int c : couriers) p.main.SetTicked(c, true);
  if (!couriers.empty()) p.main.SetCurrentCourier(couriers.front());

  bool needsCode = false;
  for (int c = 0; c < kCourierCount; ++c) needsCode = needsCode || (NeedsCode(c) && p.main.IsTicked(c));
  if (needsCode && !code) {
    // Press 刷新验证码, read the image, type the code.
    OnRefreshButton(p);
    if (!s.window().picture.empty()) {
      const auto image = SaveCodeImage(p, io, s.window().picture);
      if (!image) return 1;
      code = io.readCode ? io.readCode(*image) : std::nullopt;
      if (!code) {
        io.err << "no verification code given\n";
        return 1;
      }
    }
  }
  if (code) p.main.SetCode(In(*code));

  OnQueryButton(p);
  if (show) s.browser().ShowLastPage();
  return 0;
}

int RefreshCodesCommand(Session& s, CliIo& io, const std::vector<std::string>& args) {
  Program& p = s.program();
  InitMainWindow(p);
  s.browser().Report(true);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--courier" || i + 1 >= args.size()) throw UsageError{"usage: refresh-codes [--courier NAME]..."};
    p.main.SetTicked(ParseCourier(args[++i]), true);
  }
  OnRefreshButton(p);
  if (s.window().picture.empty()) return 0;
  const auto image = SaveCodeImage(p, io, s.window().picture);
  if (!image) return 1;
  io.out << "code image: " << image->string() << "\n";
  return 0;
}

void PrintList(const SavedState& list, std::ostream& out) {
  for (std::size_t c = 0; c < list.columns.size(); ++c) out << (c ? "\t" : "") << Out(list.columns[c]);
  out << "\n";
  for (std::size_t r = 0; r < list.rows.size(); ++r) {
    out << r;
    for (const Text& cell : list.rows[r]) {
      // Remarks may hold CR LF; keep one record on one line.
      std::string shown = Out(cell);
      for (char& ch : shown) if (ch == '\r' || ch == '\n') ch = ' ';
      out << "\t" << shown;
    }
    out << "\n";
  }
}

// The saved-number commands and the arguments each takes after its name.
struct SavedCommand {
  const char* name;
  std::size_t fewest, most;
  const char* usage;
};
constexpr SavedCommand kSavedCommands[] = {
    {"list", 0, 0, "saved list"},
    {"add", 2, 3, "saved add NUMBER COURIER [REMARK]"},
    {"edit", 3, 4, "saved edit ROW NUMBER COURIER [REMARK]"},
    {"delete", 1, 1, "saved delete ROW"},
    {"clear", 0, 0, "saved clear"},
    {"sort", 1, 1, "saved sort COLUMN"},
};

// Refuses a command it does not know, or one with too few or too many
// arguments (a word too many must not turn into a change of the table).
void CheckSavedCommand(const std::vector<std::string>& args) {
  for (const SavedCommand& c : kSavedCommands) {
    if (args.empty() || args[0] != c.name) continue;
    const std::size_t given = args.size() - 1;
    if (given < c.fewest || given > c.most) throw UsageError{std::string("usage: ") + c.usage};
    return;
  }
  throw UsageError{"usage: saved list|add|edit|delete|clear|sort"};
}

// The remark a record keeps when an edit gives none: the one it has.
Text StoredRemark(const SavedState& list, int row) {
  for (std::size_t c = 0; c < list.columns.size(); ++c) {
    if (EqualsIgnoreCase(list.columns[c], kRemarkField)) {
      const auto& cells = list.rows[static_cast<std::size_t>(row)];
      return c < cells.size() ? cells[c] : Text();
    }
  }
  return {};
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
  // A courier as the add and edit windows' drop-down names it.
  auto courier = [&](const std::string& arg) {
    const Text name = In(arg);
    if (ComboPositionOf(name) < 0) throw UsageError{"unknown courier: " + arg};
    return name;
  };
  if (cmd == "list") {
    // The list was filled at start-up.
  } else if (cmd == "add") {
    const Text courierName = courier(args[2]);
    AddSavedNumber(saved, In(args[1]), courierName, args.size() > 3 ? In(args[3]) : RemarkPrompt());
  } else if (cmd == "edit") {
    const int r = row(args[1]);
    const Text courierName = courier(args[3]);
    EditSavedNumber(saved, r, In(args[2]), courierName,
                    args.size() > 4 ? In(args[4]) : StoredRemark(list, r));
  } else if (cmd == "delete") {
    const int r = row(args[1]);
    s.window().yes = true;  // the command itself is the user's answer
    DeleteSavedNumber(saved, r);
  } else if (cmd == "clear") {
    s.window().yes = true;
    ClearSaved(saved);
  } else if (cmd == "sort") {
    SortSaved(saved, ParseIndex(args[1], "column", static_cast<int>(list.columns.size())));
  }
  PrintList(list, io.out);
  return 0;
}

}  // namespace

int CliMain(const std::vector<std::string>& argsIn, CliIo& io) {
  std::vector<std::string> args = argsIn;
  bool sandbox = false, yes = false;
  LoadSitesOverrideFromEnvironment();
  try {
    std::size_t i = 0;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
      if (args[i] == "--sandbox") {
        sandbox = true;
      } else if (args[i] == "--yes") {
        yes = true;
      } else if (args[i] == "--sites") {
        if (i + 1 >= args.size()) throw UsageError{"--sites needs a value"};
        SetSitesOverride(args[++i]);
      } else if (args[i] == "--help" || args[i] == "-h") {
        io.out << U8(kUsage);
        return 0;
      } else {
        throw UsageError{"unknown option: " + args[i]};
      }
    }
    args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
    if (args.empty() || args[0] == "--help") {
      io.out << U8(kUsage);
      return args.empty() ? 2 : 0;
    }

    const std::string cmd = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if ((cmd == "couriers" || cmd == "update" || cmd == "help") && !rest.empty()) {
      throw UsageError{"'" + cmd + "' takes no arguments"};
    }

    std::unique_ptr<SandboxModule> server;
    if (sandbox) {
      server = std::make_unique<SandboxModule>();
      if (server->HostPort().empty()) {
        io.err << server->Error() << "\n";
        return 1;
      }
      SetSitesOverride(server->HostPort());
      io.err << "courier sandbox on " << server->HostPort() << "\n";
    }

    if (cmd == "couriers") {
      for (int c = 0; c < kCourierCount; ++c) io.out << c << "\t" << Out(CheckListLabel(c)) << "\n";
      return 0;
    }
    Session s(io, yes);
    if (cmd == "query") return Query(s, io, rest);
    if (cmd == "refresh-codes") return RefreshCodesCommand(s, io, rest);
    if (cmd == "saved") return Saved(s, io, rest);
    if (cmd == "update") {
      CheckForUpdate(s.program().about);
      return 0;
    }
    if (cmd == "help") {
      ShowHelp(s.program().about);
      return 0;
    }
    throw UsageError{"unknown command: " + cmd};
  } catch (const UsageError& e) {
    io.err << "tarvolin-cli: " << e.what << "\n(see tarvolin-cli --help)\n";
    return 2;
  }
}

}  // namespace tv::cli
