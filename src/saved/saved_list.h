// The saved-number list 超级列表框1 of the main window: one row per record
// of Danhao.edb in file order (row r shows record r + 1), one column per
// field, and its commands. Front ends call these from the list's events and
// from its popup menu 保存列表.
#pragma once

#include <array>

#include "app/program.h"

namespace tv {

class TableStore;

// Positions the table on the record that a row stands for (row + 1). GoTo
// clamps to the records present, so a row beyond them (another program may
// have removed records since the refill) fails here instead of acting on
// the last record.
bool GoToRecord(TableStore& t, int record);

// Start-up: writes the empty table when no file exists at the saved-number
// path (creating its directory); an existing file, even a damaged one, is
// never touched. The outcome is not reported: the refill then finds no table.
void WriteEmptyTableIfMissing(Program& p);

// Rebuilds the list from the table: opens it (or goes on with the table a
// handler left open), fills columns and rows, closes it.
void RefillList(Program& p);

// A click on the header of `column` (from 0): sorts the rows by that column,
// ascending and descending in turn (one flag for all columns), shows the
// direction as the column's arrow and rewrites the records in the new order.
void SortByColumn(Program& p, int column);

// A left click: the selected row's number goes into 单号 and its courier is
// ticked alone, when its courier text names one of the 24 couriers.
void OnListClick(Program& p);
// A key pressed in the list: the Delete key deletes the selected row.
void OnListKey(Program& p, int keyCode);
inline constexpr int kDeleteKey = 46;

// The commands of the popup menu 保存列表.
void AddToQuery(Program& p);      // 加入查询
void OpenAddWindow(Program& p);   // 添加单号 (also 文件 > 添加单号(&A))
void EditSelected(Program& p);    // 编辑单号
void DeleteSelected(Program& p);  // 删除单号; does nothing when no row is selected
void DeleteAll(Program& p);       // 全部删除

// The popup menu 保存列表, opened by a right click (selected row or not) at
// the mouse position moved by kListMenuOffset pixels right and down. 取消
// only closes the menu. The "\t" separates an item's key label.
struct ListMenuItem {
  const char* caption;
  void (*run)(Program&);  // nullptr: no action
};
inline constexpr int kListMenuOffset = 3;
inline constexpr std::array<ListMenuItem, 6> kListMenu = {{
    {"加入查询", AddToQuery},
    {"添加单号", OpenAddWindow},
    {"编辑单号", EditSelected},
    {"删除单号\tDel", DeleteSelected},
    {"全部删除", DeleteAll},
    {"取消", nullptr},
}};

}  // namespace tv
