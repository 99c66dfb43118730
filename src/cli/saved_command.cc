// saved: the saved-number list's use cases, its CSV export and import.
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/commands.h"
#include "cli/csv.h"
#include "couriers/couriers.h"
#include "saved/number_table.h"
#include "saved/number_windows.h"
#include "saved/saved_list.h"
#include "saved/table_store.h"

namespace tv::cli {

namespace fs = std::filesystem;

namespace {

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

// The number of records, and the remark a record keeps when an edit gives
// none: the one it has. Read from the table, as a change does not refill
// the list before it runs.
int RecordCount(SavedContext& saved) {
  TableStore& t = saved.table();
  t.Open(saved.platform.SavedNumberPath());
  const int records = t.RecordCount();
  t.Close();
  return records;
}

Text StoredRemark(SavedContext& saved, int row) {
  TableStore& t = saved.table();
  t.Open(saved.platform.SavedNumberPath());
  const Text remark = GoToRecord(t, row + 1) ? t.ReadField(kRemarkField) : Text();
  t.Close();
  return remark;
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

}  // namespace

int Saved(Session& s, CliIo& io, const std::vector<std::string>& args) {
  SavedContext& saved = s.program().saved;
  const SavedState& list = saved.state;
  CheckSavedCommand(args);
  // Only the saved-number part of start-up: no network for these commands.
  WriteEmptyTableIfMissing(saved);
  const std::string& cmd = args[0];
  // A change ends with a refill of its own; before it, only the commands
  // that show or read the rows need them, the others only how many records
  // there are.
  const bool readsRows = cmd == "list" || cmd == "sort" || cmd == "export" || cmd == "import";
  if (readsRows) RefillList(saved);
  auto row = [&](const std::string& arg) { return ParseIndex(arg, "row", RecordCount(saved)); };
  auto courier = [&](const std::string& arg) {
    const Text typed = Typed(arg, io.codeset);
    const std::optional<Text> name = SavedCourier(typed);
    if (!name) throw UsageError{"unknown courier: " + arg + " (see 'couriers')"};
    return *name;
  };
  auto text = [&](const std::string& arg) { return Typed(arg, io.codeset); };
  bool ok = true;
  if (cmd == "list") {
    // The list was filled above.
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
    ok = EditSavedNumber(saved, r, text(args[2]), courierName, args.size() > 4 ? text(args[4]) : StoredRemark(saved, r));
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

}  // namespace tv::cli
