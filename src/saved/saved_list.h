// The saved-number list 超级列表框1 of the main window: one row per record
// of Danhao.edb in file order (row r shows record r + 1), one column per
// field, and its commands. The use cases take their arguments and can run
// without a window; the handlers read what the user chose from the views.
#pragma once

#include <array>

#include "saved/saved_context.h"

namespace tv {

// Positions the table on the record that a row stands for (row + 1). GoTo
// clamps to the records present, so a row beyond them (another program may
// have removed records since the refill) fails here instead of acting on
// the last record.
bool GoToRecord(TableStore& t, int record);

// Start-up: writes the empty table when no file exists at the saved-number
// path (creating its directory); an existing file, even a damaged one, is
// never touched. The outcome is not reported: the refill then finds no table.
void WriteEmptyTableIfMissing(SavedContext& s);

// Rebuilds the rows and the list from the table: opens it (or goes on with
// the table a handler left open), fills columns and rows, closes it.
void RefillList(SavedContext& s);

// --- Use cases. Each tells the user its outcome, refills the list and
// gives whether it succeeded. ---

// Appends a record. `courier` is stored as given.
bool AddSavedNumber(SavedContext& s, const Text& number, const Text& courier, const Text& remark);
// Rewrites the record that row `row` (from 0) stands for.
bool EditSavedNumber(SavedContext& s, int row, const Text& number, const Text& courier,
                     const Text& remark);
// Asks, then deletes the record of `row` and purges the table.
bool DeleteSavedNumber(SavedContext& s, int row);
// Asks, then empties the table.
bool ClearSaved(SavedContext& s);
// Sorts the rows by `column` (from 0), ascending and descending in turn (one
// flag for all columns), shows the direction as the column's arrow and
// rewrites the records in the new order (reported only when that fails).
bool SortSaved(SavedContext& s, int column);

// --- Handlers of the list's events and of its popup menu 保存列表. ---

// A click on the header of `column`.
void SortByColumn(SavedContext& s, int column);
// A left click: the selected row's number goes into 单号 and its courier is
// ticked alone, when its courier text names one of the 24 couriers.
void OnListClick(SavedContext& s);
// A key pressed in the list: the Delete key deletes the selected row.
void OnListKey(SavedContext& s, int keyCode);
inline constexpr int kDeleteKey = 46;

void AddToQuery(SavedContext& s);      // 加入查询
void OpenAddWindow(SavedContext& s);   // 添加单号 (also 文件 > 添加单号(&A))
void EditSelected(SavedContext& s);    // 编辑单号
void DeleteSelected(SavedContext& s);  // 删除单号; does nothing when no row is selected
void DeleteAll(SavedContext& s);       // 全部删除

// The popup menu 保存列表, opened by a right click (selected row or not) at
// the mouse position moved by kListMenuOffset pixels right and down. 取消
// only closes the menu. The "\t" separates an item's key label.
struct ListMenuItem {
  const char* caption;
  void (*run)(SavedContext&);  // nullptr: no action
};
inline constexpr int kListMenuOffset = 3;
const std::array<ListMenuItem, 6>& ListMenu();

}  // namespace tv
