// What the saved-number list and its windows work with: the list's view,
// the main window (a row goes back into the query), the message boxes, the
// platform, and the list's state: the table, the rows it shows (their
// original bytes, which no widget ever hands back) and the sort.
#pragma once

#include <memory>
#include <vector>

#include "ports/platform.h"
#include "ports/views.h"
#include "saved/table_store.h"
#include "text/text.h"

namespace tv {

struct SavedState {
  // The one saved-number table of the program (open or not).
  std::unique_ptr<TableStore> table = std::make_unique<TableStore>();
  // The list as last filled: the table's field names and one row of field
  // texts per record, in the order shown.
  std::vector<Text> columns;
  std::vector<std::vector<Text>> rows;
  bool sortAscending = false;
  int lastSortColumn = 0;
  // The record (from 1) the edit window loads and rewrites.
  int editRecordNumber = 0;
};

struct SavedContext {
  SavedListView& list;
  MainView& main;
  MessageBoxPort& boxes;
  PlatformPort& platform;
  SavedState state = {};

  void Tell(const Message& m) { boxes.Show(m); }
  TableStore& table() { return *state.table; }
};

}  // namespace tv
