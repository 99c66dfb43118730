// A window that keeps its controls in memory and fires the same change and
// focus rules as a real one. The command-line front end is built on it, and
// the tests' fake window adds recording on top.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "app/couriers.h"
#include "app/ports.h"
#include "app/program.h"

namespace tv {

class MemoryWindow : public WindowPort {
 public:
  Program* program = nullptr;  // the rules run against it once set

  std::map<Ctl, Text> texts;
  bool ticks[kCourierCount] = {};
  int current = -1;
  std::map<Ctl, bool> defaultButton;
  Bytes picture;
  std::map<Win, Text> captions;
  Text trayTip;
  Text statusText[2];

  // The list view.
  std::vector<Text> columns;
  std::vector<int> columnWidths;
  std::vector<std::vector<Text>> rows;
  int selectedRow = -1;
  std::map<int, int> arrows;
  int comboSelection = 0;
  bool boxes[kCourierCount] = {};
  // Plays the user inside a modal window while it is open.
  std::function<void(Win)> onOpenModal;

  Text GetText(Ctl c) override;
  void SetText(Ctl c, const Text& text) override;
  bool IsTicked(int courier) override { return ticks[courier]; }
  void SetTicked(int courier, bool t) override { ticks[courier] = t; }
  int CurrentItem() override { return current; }
  void SetCurrentItem(int courier) override { current = courier; }
  void SetDefaultButton(Ctl b, bool d) override { defaultButton[b] = d; }
  void SetPicture(const Bytes& image) override { picture = image; }
  void SetFocus(Ctl c) override;
  void SetCaption(Win w, const Text& c) override { captions[w] = c; }
  void SetTrayTip(const Text& tip) override { trayTip = tip; }
  void SetStatusText(int part, const Text& t) override { statusText[part] = t; }
  void OpenModal(Win w) override {
    if (onOpenModal) onOpenModal(w);
  }
  void CloseWindow(Win) override {}

  void ListClear() override;
  void ListAddColumn(const Text& header, int width) override;
  void ListAddRow(const std::vector<Text>& cells) override { rows.push_back(cells); }
  void ListReplaceRows(const std::vector<std::vector<Text>>& r) override { rows = r; }
  void ListSetColumnWidth(int column, int width) override;
  int ListRowCount() override { return static_cast<int>(rows.size()); }
  int ListColumnCount() override { return static_cast<int>(columns.size()); }
  Text ListCell(int row, int column) override;
  int ListSelectedRow() override { return selectedRow; }
  int ListSortArrow(int column) override;
  void ListSetSortArrow(int column, int image) override { arrows[column] = image; }
  int ComboSelection() override { return comboSelection; }
  void SetComboSelection(int index) override { comboSelection = index; }
  bool IsBoxTicked(int courier) override { return boxes[courier]; }
  void SetBoxTicked(int courier, bool t) override { boxes[courier] = t; }

  // Ticked couriers in index order.
  std::vector<int> Ticked() const;
};

}  // namespace tv
