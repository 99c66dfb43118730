// The views: one small interface per window, through which the core shows
// what it holds and from which it learns nothing but what the user did.
// Every front end (Win32, GTK, the command line's in-memory views) implements
// them; no state of the program lives in a widget, and no text the core
// hands a view is ever read back from it.
#pragma once

#include <vector>

#include "text/text.h"

namespace tv {

// Message box styles, as the Win32 values.
enum MsgStyle : int {
  kMbOk = 0,
  kMbOkCancelWarn = 49,  // OK and Cancel, exclamation icon
  kMbWarn = 48,          // OK, exclamation icon
  kMbInfo = 64,          // OK, information icon
  kMbOkCancelInfo = 65,  // OK and Cancel, information icon
};
enum class MsgAnswer { Ok, Cancel };

// A message the program shows: its text, title and style.
struct Message {
  Text text, title;
  int style;
};

// Task-modal message boxes with no owner window.
class MessageBoxPort {
 public:
  virtual ~MessageBoxPort() = default;
  virtual MsgAnswer MessageBox(const Text& text, const Text& title, int style) = 0;
  MsgAnswer Show(const Message& m) { return MessageBox(m.text, m.title, m.style); }
};

// The secondary windows, each made afresh at every showing and modal above
// the main window.
enum class Win { AddNumberWindow, EditNumberWindow, CourierSelectWindow, AboutWindow };

// The main window's controls that the core names: for the focus and the
// default push button.
enum class MainControl {
  Numbers,        // 单号: the tracking numbers, one per line
  Code,           // 验证码输入: the typed verification code
  QueryButton,    // 快递查询
  RefreshButton,  // 刷新验证码
};

// MainWindow.
class MainView {
 public:
  virtual ~MainView() = default;

  // The numbers box and the code box. Setting a text fires the box's change
  // handling exactly as typing does.
  virtual Text Numbers() = 0;
  virtual void SetNumbers(const Text& text) = 0;
  virtual Text Code() = 0;
  virtual void SetCode(const Text& text) = 0;

  // The courier check list 选择列表框1, by courier index (0-23).
  virtual bool IsTicked(int courier) = 0;
  virtual void SetTicked(int courier, bool ticked) = 0;
  virtual int CurrentCourier() = 0;  // -1 when there is none
  virtual void SetCurrentCourier(int courier) = 0;

  // Make a push button the default button (or a normal one).
  virtual void SetDefaultButton(MainControl button, bool isDefault) = 0;
  // Move the focus; the control's focus rules run as for a click.
  virtual void SetFocus(MainControl control) = 0;
  // The verification-code picture 验证码图片, from image bytes (empty: none).
  virtual void SetCodePicture(const Bytes& image) = 0;

  virtual void SetCaption(const Text& caption) = 0;
  virtual void SetTrayTip(const Text& tip) = 0;
  // Part 0 holds the program's credit, part 1 the viewer's status.
  virtual void SetStatusText(int part, const Text& text) = 0;

  // Opens a secondary window modally; returns when it has closed.
  virtual void OpenModal(Win window) = 0;
};

// The saved-number list 超级列表框1 (report view, one selected row at most).
// It shows the rows the core hands it; their text is never read back.
class SavedListView {
 public:
  virtual ~SavedListView() = default;
  static constexpr int kAutoWidth = -1;  // as wide as the widest cell text

  virtual void Clear() = 0;  // removes all columns and rows
  virtual void AddColumn(const Text& header, int width) = 0;
  virtual void AddRow(const std::vector<Text>& cells) = 0;
  virtual void ReplaceRows(const std::vector<std::vector<Text>>& rows) = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  // Header arrows: kNoArrow, kArrowUp (ascending), kArrowDown.
  static constexpr int kNoArrow = -1, kArrowUp = 0, kArrowDown = 1;
  virtual void SetSortArrow(int column, int arrow) = 0;
  virtual int SelectedRow() = 0;  // -1 when none
};

// AddNumberWindow and EditNumberWindow: the number box 编辑框_单号, the
// courier drop-down 组合框1, the remark box 编辑框_备注.
class NumberDialogView {
 public:
  virtual ~NumberDialogView() = default;
  virtual Text Number() = 0;
  virtual void SetNumber(const Text& text) = 0;
  // The drop-down's selected item, as a position in CourierComboOrder().
  virtual int CourierChoice() = 0;
  virtual void SetCourierChoice(int position) = 0;
  virtual Text Remark() = 0;
  virtual void SetRemark(const Text& text) = 0;
  virtual void FocusNumber() = 0;
  virtual void Close() = 0;
};

// CourierSelectWindow: one check box per courier, by courier index.
class CourierSelectView {
 public:
  virtual ~CourierSelectView() = default;
  virtual bool IsBoxTicked(int courier) = 0;
  virtual void SetBoxTicked(int courier, bool ticked) = 0;
};

// AboutWindow.
class AboutView {
 public:
  virtual ~AboutView() = default;
  virtual void SetProductLine(const Text& text) = 0;  // 标签3
  virtual void Close() = 0;
};

}  // namespace tv
