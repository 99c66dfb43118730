#include "saved/saved_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string_view>

#include "couriers/couriers.h"
#include "saved/file.h"
#include "saved/number_table.h"
#include "saved/saved_texts.h"
#include "saved/table_store.h"

namespace tv {

namespace {

constexpr int kColumnWidth = 80;        // each column as it is added
constexpr int kNumberColumnWidth = 90;  // column 0 once filled
// The refill reads this many records at a time, with one read each time.
constexpr int kRefillBatch = 4096;

bool Report(SavedContext& s, bool ok, const texts::Outcome& o) {
  s.Tell(ok ? o.ok : o.failed);
  return ok;
}

// The cell of a row as the list shows it (empty past the row's end).
const Text& Cell(const std::vector<Text>& row, int column) {
  static const Text kNone;
  return column >= 0 && column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)]
                                                              : kNone;
}

// The selected row's cells, or nothing when no row (that still exists) is selected.
const std::vector<Text>* SelectedCells(SavedContext& s) {
  const int row = s.list.SelectedRow();
  if (row < 0 || row >= static_cast<int>(s.state.rows.size())) return nullptr;
  return &s.state.rows[static_cast<std::size_t>(row)];
}

}  // namespace

bool GoToRecord(TableStore& t, int record) {
  return record <= t.RecordCount() && t.GoTo(record);
}

void WriteEmptyTableIfMissing(SavedContext& s) {
  const std::filesystem::path path = s.platform.SavedNumberPath();
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
    return;
  }
  std::filesystem::create_directories(path.parent_path(), ec);
  // Made whole under another name and then named, never over a file that
  // appeared meanwhile: a full disk leaves no empty or partial table behind.
  CreateWholeFile(path, EmptyNumberTable());
}

void RefillList(SavedContext& s) {
  TableStore& t = s.table();
  SavedListView& v = s.list;
  t.Open(s.platform.SavedNumberPath());  // a handler's open table stays the one read
  t.GoFirst();
  const int fields = t.FieldCount();
  const int records = t.RecordCount();
  v.Clear();
  s.state.columns.clear();
  s.state.rows.clear();
  for (int j = 1; j <= fields; ++j) {
    s.state.columns.push_back(t.FieldName(j));
    v.AddColumn(s.state.columns.back(), kColumnWidth);
  }
  // A handler run by the event pump may end with a refill of its own, which
  // rebuilds the list and closes the table; this refill then stops, as
  // further rows would stand for no record.
  // The records come in batches, each with one read, rather than a read
  // per field.
  for (int k = 1; k <= records && t.IsOpen();) {
    auto batch = t.ReadRecords(k, std::min(kRefillBatch, records - k + 1));
    if (batch.empty()) break;
    for (std::vector<Text>& cells : batch) {
      s.state.rows.push_back(std::move(cells));
      v.AddRow(s.state.rows.back());
      s.platform.PumpEvents();
      ++k;
      if (!t.IsOpen()) break;
    }
  }
  t.Close();
  if (fields >= 1) v.SetColumnWidth(0, kNumberColumnWidth);
  for (int c = 1; c <= 2 && c < fields; ++c) v.SetColumnWidth(c, SavedListView::kAutoWidth);
}

bool AddSavedNumber(SavedContext& s, const Text& number, const Text& courier, const Text& remark) {
  if (number.empty()) {
    s.Tell(texts::kNoNumberToAdd);
    return false;
  }
  TableStore& t = s.table();
  t.Open(s.platform.SavedNumberPath());
  // The new record and its three fields are one change, kept only when the
  // remark was written: a failed add leaves no blank record. All three
  // writes are made (a table may lack a field); the add stands or falls
  // with the remark's write, and with no write having failed on the way.
  // Without a new record the current one is another: nothing is written then.
  bool added = false;
  {
    TableStore::Change change(t);
    if (change.Begun() && t.AddBlank()) {
      t.WriteField(kNumberField, number);
      t.WriteField(kCompanyField, courier);
      added = t.WriteField(kRemarkField, remark) && change.Commit();
    }
  }
  Report(s, added, texts::kAddOutcome);
  RefillList(s);
  return added;
}

bool EditSavedNumber(SavedContext& s, int row, const Text& number, const Text& courier,
                     const Text& remark) {
  TableStore& t = s.table();
  t.Open(s.platform.SavedNumberPath());  // the edit window's open table stays the one changed
  const bool edited = t.IsOpen() && GoToRecord(t, row + 1) && t.Modify({number, courier, remark});
  Report(s, edited, texts::kEditOutcome);
  RefillList(s);
  return edited;
}

bool DeleteSavedNumber(SavedContext& s, int row) {
  if (s.boxes.Show(texts::kAskDelete) != MsgAnswer::Ok) return false;
  TableStore& t = s.table();
  t.Open(s.platform.SavedNumberPath());
  bool deleted = false;
  {
    // One change: the record goes with the purge that would follow its
    // mark, so the mark is never written and flushed on its own.
    TableStore::Change change(t);
    deleted = change.Begun() && GoToRecord(t, row + 1) && t.Purge(row + 1) && change.Commit();
  }
  Report(s, deleted, texts::kDeleteOutcome);
  RefillList(s);
  return deleted;
}

bool ClearSaved(SavedContext& s) {
  if (s.boxes.Show(texts::kAskDeleteAll) != MsgAnswer::Ok) return false;
  TableStore& t = s.table();
  t.Open(s.platform.SavedNumberPath());
  const bool cleared = Report(s, t.Clear(), texts::kDeleteAllOutcome);
  RefillList(s);
  return cleared;
}

namespace {

// The rows' places in sorted order. Each row's key is made once and the
// keys sorted side by side with their rows' places (equal keys keep their
// rows' order either way). The keys are packed into large blocks, which
// costs far less memory than a string each and is never copied to grow.
std::vector<std::uint32_t> SortOrder(PlatformPort& platform, const std::vector<std::vector<Text>>& rows,
                                     int column, bool ascending) {
  struct Key {
    const char* bytes;
    std::uint32_t size, row;
  };
  constexpr std::size_t kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks;
  char* free = nullptr;
  std::size_t room = 0;
  std::vector<Key> keys;
  keys.reserve(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Bytes key = platform.SortKey(Cell(rows[r], column));
    if (key.size() > room) {
      room = std::max(kBlockSize, key.size());
      blocks.push_back(std::make_unique_for_overwrite<char[]>(room));
      free = blocks.back().get();
    }
    std::memcpy(free, key.data(), key.size());
    keys.push_back({free, static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(r)});
    free += key.size();
    room -= key.size();
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    const int c = std::string_view(a.bytes, a.size).compare(std::string_view(b.bytes, b.size));
    if (c != 0) return ascending ? c < 0 : c > 0;
    return a.row < b.row;
  });
  std::vector<std::uint32_t> order;
  order.reserve(keys.size());
  for (const Key& k : keys) order.push_back(k.row);
  return order;
}

}  // namespace

bool SortSaved(SavedContext& s, int column) {
  s.state.sortAscending = !s.state.sortAscending;
  std::vector<std::vector<Text>>& rows = s.state.rows;
  const int rowCount = static_cast<int>(rows.size());
  if (rowCount == 0) return true;

  const bool ascending = s.state.sortAscending;
  const std::vector<std::uint32_t> order = SortOrder(s.platform, rows, column, ascending);
  std::vector<std::vector<Text>> sorted;
  sorted.reserve(rows.size());
  for (const std::uint32_t r : order) sorted.push_back(std::move(rows[r]));
  rows = std::move(sorted);
  s.list.ReplaceRows(rows);
  // The arrow shows the direction the rows now have: up for ascending.
  if (s.state.lastSortColumn != column) s.list.SetSortArrow(s.state.lastSortColumn, SavedListView::kNoArrow);
  s.list.SetSortArrow(column, ascending ? SavedListView::kArrowUp : SavedListView::kArrowDown);
  s.state.lastSortColumn = column;

  // The records take the order of the rows, each keeping its id. Every
  // record is rewritten with one write, so none mixes two rows, and all of
  // them as one change: when any cannot be, none is, as a partial write-back
  // would leave some rows twice and others lost. With fewer records than
  // rows (another program removed some) nothing is written, as the rows no
  // longer stand for the records. Fields the table lacks are left out.
  TableStore& t = s.table();
  t.Open(s.platform.SavedNumberPath());
  const bool saved = t.WriteRows({kNumberField, kCompanyField, kRemarkField}, rows);
  t.Close();
  if (!saved) s.Tell(texts::kSortNotSaved);
  return saved;
}

void SortByColumn(SavedContext& s, int column) { SortSaved(s, column); }

void OnListClick(SavedContext& s) {
  const std::vector<Text>* row = SelectedCells(s);
  if (row == nullptr) return;
  const int courier = CourierIndexOf(Cell(*row, 1));
  if (courier < 0) return;
  MainView& m = s.main;
  for (int i = 0; i < kCourierCount; ++i) m.SetTicked(i, false);
  m.SetTicked(courier, true);
  m.SetCurrentCourier(courier);
  m.SetNumbers(Cell(*row, 0));  // runs AutoSelectEms, as typing would
}

void OnListKey(SavedContext& s, int keyCode) {
  if (keyCode == kDeleteKey) DeleteSelected(s);
}

void AddToQuery(SavedContext& s) {
  const std::vector<Text>* row = SelectedCells(s);
  const Text number = row != nullptr ? Cell(*row, 0) : Text();
  const Text now = s.main.Numbers();
  s.main.SetNumbers(now.empty() ? number : now + "\r\n" + number);
}

void OpenAddWindow(SavedContext& s) { s.main.OpenModal(Win::AddNumberWindow); }

void EditSelected(SavedContext& s) {
  const int row = s.list.SelectedRow();
  if (row < 0) {
    s.Tell(texts::kNoRowToEdit);
    return;
  }
  s.state.editRecordNumber = row + 1;
  s.main.OpenModal(Win::EditNumberWindow);
}

void DeleteSelected(SavedContext& s) {
  const int row = s.list.SelectedRow();
  if (row < 0) return;
  DeleteSavedNumber(s, row);
}

void DeleteAll(SavedContext& s) { ClearSaved(s); }

const std::array<ListMenuItem, 6>& ListMenu() {
  static const std::array<ListMenuItem, 6> menu = {{
      {texts::kListMenuCaptions[0], AddToQuery},
      {texts::kListMenuCaptions[1], OpenAddWindow},
      {texts::kListMenuCaptions[2], EditSelected},
      {texts::kListMenuCaptions[3], DeleteSelected},
      {texts::kListMenuCaptions[4], DeleteAll},
      {texts::kListMenuCaptions[5], nullptr},
  }};
  return menu;
}

}  // namespace tv
