#include "saved/saved_list.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>

#include "app/couriers.h"
#include "saved/number_table.h"
#include "saved/outcome.h"
#include "saved/table_store.h"

namespace tv {

namespace {

constexpr int kColumnWidth = 80;       // each column as it is added
constexpr int kNumberColumnWidth = 90;  // column 0 once filled
// The refill reads this many records at a time, with one read each time.
constexpr int kRefillBatch = 4096;

constexpr Outcome kDeleteOutcome = {"删除成功！", "删除成功", "删除失败！", "删除失败"};
constexpr Outcome kDeleteAllOutcome = {"已全部删除！", "删除成功", "全部删除失败！", "删除失败"};

}  // namespace

bool GoToRecord(TableStore& t, int record) {
  return record <= t.RecordCount() && t.GoTo(record);
}

void WriteEmptyTableIfMissing(Program& p) {
  const std::filesystem::path path = p.platform.SavedNumberPath();
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
    return;
  }
  std::filesystem::create_directories(path.parent_path(), ec);
  // [table safety] Made whole under another name and then named, never
  // over a file that appeared meanwhile: a full disk leaves no empty or
  // partial table behind.
  CreateWholeFile(path, EmptyNumberTable());
}

void RefillList(Program& p) {
  TableStore& t = *p.table;
  WindowPort& w = p.window;
  t.Open(p.platform.SavedNumberPath());  // a handler's open table stays the one read
  t.GoFirst();
  const int fields = t.FieldCount();
  const int records = t.RecordCount();
  w.ListClear();
  for (int j = 1; j <= fields; ++j) w.ListAddColumn(t.FieldName(j), kColumnWidth);
  // A handler run by the event pump may end with a refill of its own, which
  // rebuilds the list and closes the table; this refill then stops, as
  // further rows would stand for no record.
  // [table speed] The records come in batches, each with one read, rather
  // than a read per field.
  for (int k = 1; k <= records && t.IsOpen();) {
    const auto batch = t.ReadRecords(k, std::min(kRefillBatch, records - k + 1));
    if (batch.empty()) break;
    for (const std::vector<Text>& cells : batch) {
      w.ListAddRow(cells);
      p.platform.PumpEvents();
      ++k;
      if (!t.IsOpen()) break;
    }
  }
  t.Close();
  if (fields >= 1) w.ListSetColumnWidth(0, kNumberColumnWidth);
  for (int c = 1; c <= 2 && c < fields; ++c) w.ListSetColumnWidth(c, WindowPort::kAutoWidth);
}

void SortByColumn(Program& p, int column) {
  WindowPort& w = p.window;
  p.sortAscending = !p.sortAscending;
  const int rowCount = w.ListRowCount();
  if (rowCount == 0) return;

  const int columns = std::max(w.ListColumnCount(), 3);  // the three written back
  // [table speed] The cells are copied out into one flat array and the keys
  // sorted side by side with their rows' numbers, so that neither the
  // comparisons nor the gathering of the rows in their new order chase
  // pointers all over memory.
  const bool ascending = p.sortAscending;
  const auto n = static_cast<std::size_t>(rowCount), width = static_cast<std::size_t>(columns);
  std::vector<Text> cells(n * width);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      cells[r * width + c] = w.ListCell(static_cast<int>(r), static_cast<int>(c));
    }
  }
  std::vector<std::uint32_t> order(n);
  {
    std::vector<std::pair<Text, std::uint32_t>> keys;
    keys.reserve(n);
    const bool hasKey = column >= 0 && column < columns;
    for (std::size_t r = 0; r < n; ++r) {
      keys.emplace_back(hasKey ? cells[r * width + static_cast<std::size_t>(column)] : Text(),
                        static_cast<std::uint32_t>(r));
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
      return ascending ? p.platform.CompareText(a.first, b.first) < 0
                       : p.platform.CompareText(b.first, a.first) < 0;
    });
    for (std::size_t i = 0; i < n; ++i) order[i] = keys[i].second;
  }
  std::vector<std::vector<Text>> rows(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto from = std::make_move_iterator(cells.begin() + static_cast<std::ptrdiff_t>(order[i] * width));
    rows[i].assign(from, from + static_cast<std::ptrdiff_t>(width));
  }
  cells = {};
  w.ListReplaceRows(rows);
  // The arrow shows the direction the rows now have: up for ascending.
  if (p.lastSortColumn != column) w.ListSetSortArrow(p.lastSortColumn, -1);
  w.ListSetSortArrow(column, ascending ? 0 : 1);
  p.lastSortColumn = column;

  // The records take the order of the rows, each keeping its id. Every
  // record is rewritten with one write, so none mixes two rows.
  // [table safety] All records are rewritten as one change: when any
  // cannot be, none is, as a partial write-back would leave some rows twice
  // and others lost. With fewer records than rows (another program removed
  // some) nothing is written, as the rows no longer stand for the records.
  // Fields the table lacks are left out.
  TableStore& t = *p.table;
  t.Open(p.platform.SavedNumberPath());
  const bool saved = t.WriteRows({kNumberField, kCompanyField, kRemarkField}, rows);
  t.Close();
  if (!saved) w.MessageBox("排序结果保存失败！", "错误", kMbWarn);
}

void OnListClick(Program& p) {
  WindowPort& w = p.window;
  const int row = w.ListSelectedRow();
  if (row < 0) return;
  const int courier = CourierIndexOf(w.ListCell(row, 1));
  if (courier < 0) return;
  for (int i = 0; i < kCourierCount; ++i) w.SetTicked(i, false);
  w.SetTicked(courier, true);
  w.SetCurrentItem(courier);
  w.SetText(Ctl::单号, w.ListCell(row, 0));  // runs AutoSelectEms, as typing would
}

void OnListKey(Program& p, int keyCode) {
  if (keyCode == kDeleteKey) DeleteSelected(p);
}

void AddToQuery(Program& p) {
  WindowPort& w = p.window;
  const int row = w.ListSelectedRow();
  const Text number = row >= 0 ? w.ListCell(row, 0) : Text();
  const Text now = w.GetText(Ctl::单号);
  w.SetText(Ctl::单号, now.empty() ? number : now + "\r\n" + number);
}

void OpenAddWindow(Program& p) { p.window.OpenModal(Win::AddNumberWindow); }

void EditSelected(Program& p) {
  WindowPort& w = p.window;
  const int row = w.ListSelectedRow();
  if (row < 0) {
    w.MessageBox("请选择想要编辑的单号", "提示", kMbWarn);
    return;
  }
  p.editRecordNumber = row + 1;
  w.OpenModal(Win::EditNumberWindow);
}

void DeleteSelected(Program& p) {
  WindowPort& w = p.window;
  const int row = w.ListSelectedRow();
  if (row < 0) return;
  if (w.MessageBox("您确认删除单号吗？", "删除提示", kMbOkCancelWarn) != MsgAnswer::Ok) return;
  TableStore& t = *p.table;
  t.Open(p.platform.SavedNumberPath());
  bool deleted = false;
  {
    // [table safety] The mark and the purge are one change.
    TableStore::Change change(t);
    deleted = change.Begun() && GoToRecord(t, row + 1) && t.MarkDeleted() && t.Purge() && change.Commit();
  }
  ReportOutcome(w, deleted, kDeleteOutcome);
  RefillList(p);
}

void DeleteAll(Program& p) {
  WindowPort& w = p.window;
  if (w.MessageBox("是否清空数据库？", "全部删除提示", kMbOkCancelWarn) != MsgAnswer::Ok) return;
  TableStore& t = *p.table;
  t.Open(p.platform.SavedNumberPath());
  ReportOutcome(w, t.Clear(), kDeleteAllOutcome);
  RefillList(p);
}

}  // namespace tv
