/*
 * Keeps each control's state in plain members. Once program is set, SetText and SetFocus on 单号 and
 * 验证码输入 run the same main-window rules that a real window's events trigger. Reads of controls,
 * cells or arrows that were never set yield an empty text or -1 instead of failing.
 */
#include "app/memory_window.h"

#include "app/main_window.h"

namespace tv {

Text MemoryWindow::GetText(Ctl c) {
  auto it = texts.find(c);
  return it == texts.end() ? Text() : it->second;
}

void MemoryWindow::SetText(Ctl c, const Text& text) {
  // The text is stored even when no program is attached; only the rules are skipped.
  texts[c] = text;
  if (program == nullptr) return;
  if (c == Ctl::单号) OnNumbersChanged(*program);
  if (c == Ctl::验证码输入) OnCodeChanged(*program);
}

void MemoryWindow::SetFocus(Ctl c) {
  if (program == nullptr) return;
  if (c == Ctl::单号) OnNumbersFocus(*program);
  if (c == Ctl::验证码输入) OnCodeFocus(*program);
}

void MemoryWindow::ListClear() {
  columns.clear();
  columnWidths.clear();
  rows.clear();
  // Clearing the list also drops the selection and the sort arrows, so a rebuilt list starts
  // unselected and unsorted.
  selectedRow = -1;
  arrows.clear();
}

void MemoryWindow::ListAddColumn(const Text& header, int width) {
  columns.push_back(header);
  columnWidths.push_back(width);
}

void MemoryWindow::ListSetColumnWidth(int column, int width) {
  if (column >= 0 && column < static_cast<int>(columnWidths.size())) {
    columnWidths[static_cast<std::size_t>(column)] = width;
  }
}

Text MemoryWindow::ListCell(int row, int column) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return {};
  const auto& r = rows[static_cast<std::size_t>(row)];
  return column >= 0 && column < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(column)]
                                                            : Text();
}

int MemoryWindow::ListSortArrow(int column) {
  auto it = arrows.find(column);
  // -1 means no arrow has been set for that column.
  return it == arrows.end() ? -1 : it->second;
}

std::vector<int> MemoryWindow::Ticked() const {
  std::vector<int> out;
  for (int i = 0; i < kCourierCount; ++i) {
    if (ticks[i]) out.push_back(i);
  }
  return out;
}

}  // namespace tv
