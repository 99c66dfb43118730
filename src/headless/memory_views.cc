/*
 * Stores the main window's texts, list columns and rows in memory. Setting the numbers or code, or
 * moving focus, runs the program's rules, but only once program is set.
 */
#include "headless/memory_views.h"

#include "app/main_window.h"

namespace tv {

void MemoryWindow::SetNumbers(const Text& text) {
  numbers = text;
  if (program != nullptr) OnNumbersChanged(*program);
}

void MemoryWindow::SetCode(const Text& text) {
  code = text;
  if (program != nullptr) OnCodeChanged(*program);
}

void MemoryWindow::SetFocus(MainControl c) {
  if (program == nullptr) return;
  if (c == MainControl::Numbers) OnNumbersFocus(*program);
  if (c == MainControl::Code) OnCodeFocus(*program);
}

// Ticks, texts and current courier are left alone; only the list resets, with -1 meaning no
// selected row.
void MemoryWindow::Clear() {
  columns.clear();
  columnWidths.clear();
  rows.clear();
  selectedRow = -1;
  arrows.clear();
}

void MemoryWindow::AddColumn(const Text& header, int width) {
  columns.push_back(header);
  columnWidths.push_back(width);
}

void MemoryWindow::SetColumnWidth(int column, int width) {
  // An out-of-range column is ignored.
  if (column >= 0 && column < static_cast<int>(columnWidths.size())) {
    columnWidths[static_cast<std::size_t>(column)] = width;
  }
}

int MemoryWindow::SortArrow(int column) const {
  auto it = arrows.find(column);
  return it == arrows.end() ? kNoArrow : it->second;
}

// For example, ticks {false, true, false, true, …} give {1, 3}.
std::vector<int> MemoryWindow::Ticked() const {
  std::vector<int> out;
  for (int i = 0; i < kCourierCount; ++i) {
    if (ticks[i]) out.push_back(i);
  }
  return out;
}

}  // namespace tv
