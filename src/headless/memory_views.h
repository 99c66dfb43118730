// Views that keep what they show in memory and fire the same change and
// focus rules as real windows do. The command-line front end is built on
// them, and the tests' fakes add recording on top.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "app/program.h"
#include "couriers/couriers.h"
#include "ports/views.h"

namespace tv {

// The main window with its saved-number list. Message boxes are left to
// the front end or test that builds on it.
class MemoryWindow : public MainView, public SavedListView, public MessageBoxPort {
 public:
  Program* program = nullptr;  // the rules run against it once set

  // MainWindow.
  Text numbers, code;
  bool ticks[kCourierCount] = {};
  int current = -1;
  std::map<MainControl, bool> defaultButton;
  Bytes picture;
  Text caption, trayTip;
  Text statusText[2];
  // Plays the user inside a modal window while it is open.
  std::function<void(Win)> onOpenModal;

  // The list.
  std::vector<Text> columns;
  std::vector<int> columnWidths;
  std::vector<std::vector<Text>> rows;
  int selectedRow = -1;
  std::map<int, int> arrows;

  Text Numbers() override { return numbers; }
  void SetNumbers(const Text& text) override;
  Text Code() override { return code; }
  void SetCode(const Text& text) override;
  bool IsTicked(int courier) override { return ticks[courier]; }
  void SetTicked(int courier, bool t) override { ticks[courier] = t; }
  int CurrentCourier() override { return current; }
  void SetCurrentCourier(int courier) override { current = courier; }
  void SetDefaultButton(MainControl b, bool d) override { defaultButton[b] = d; }
  void SetFocus(MainControl c) override;
  void SetCodePicture(const Bytes& image) override { picture = image; }
  void SetCaption(const Text& c) override { caption = c; }
  void SetTrayTip(const Text& tip) override { trayTip = tip; }
  void SetStatusText(int part, const Text& t) override { statusText[part] = t; }
  void OpenModal(Win w) override {
    if (onOpenModal) onOpenModal(w);
  }

  void Clear() override;
  void AddColumn(const Text& header, int width) override;
  void AddRow(const std::vector<Text>& cells) override { rows.push_back(cells); }
  void ReplaceRows(const std::vector<std::vector<Text>>& r) override { rows = r; }
  void SetColumnWidth(int column, int width) override;
  void SetSortArrow(int column, int arrow) override { arrows[column] = arrow; }
  int SelectedRow() override { return selectedRow; }

  // The arrow a column's header shows (kNoArrow when none).
  int SortArrow(int column) const;
  // Ticked couriers in index order.
  std::vector<int> Ticked() const;
};

// AddNumberWindow or EditNumberWindow.
class MemoryNumberDialog : public NumberDialogView {
 public:
  Text number, remark;
  int choice = 0;
  bool closed = false;
  int numberFocused = 0;

  Text Number() override { return number; }
  void SetNumber(const Text& t) override { number = t; }
  int CourierChoice() override { return choice; }
  void SetCourierChoice(int position) override { choice = position; }
  Text Remark() override { return remark; }
  void SetRemark(const Text& t) override { remark = t; }
  void FocusNumber() override { ++numberFocused; }
  void Close() override { closed = true; }
};

// CourierSelectWindow.
class MemoryCourierSelect : public CourierSelectView {
 public:
  bool boxes[kCourierCount] = {};
  bool IsBoxTicked(int courier) override { return boxes[courier]; }
  void SetBoxTicked(int courier, bool t) override { boxes[courier] = t; }
};

// AboutWindow.
class MemoryAboutView : public AboutView {
 public:
  Text productLine;
  bool closed = false;
  void SetProductLine(const Text& t) override { productLine = t; }
  void Close() override { closed = true; }
};

}  // namespace tv
