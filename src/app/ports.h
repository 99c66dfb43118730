// The ports through which the core reaches the outside world. Each front end
// (Win32, GTK, command line) implements them; the tests use fakes. The core
// never sees a widget, a handle or a socket.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "text/text.h"

namespace tv {

// Controls that the core reads and writes, by the names of their forms.
enum class Ctl {
  // MainWindow
  单号,          // the tracking numbers, one per line
  验证码输入,    // the typed verification code
  编辑框21,      // hidden: holds EmsCodeField
  编辑框22,      // hidden: holds EmsFormToken
  编辑框24,      // hidden: receives the raw EMS answer
  快递查询,      // the query button
  刷新验证码,    // the refresh-codes button
  // AddNumberWindow and EditNumberWindow
  编辑框_单号,
  组合框1,       // the courier drop-down list; its text is the selected item
  编辑框_备注,
  // AboutWindow
  标签3,         // the product line
};

enum class Win { MainWindow, AddNumberWindow, EditNumberWindow, CourierSelectWindow, AboutWindow };

// Message box styles, as the Win32 values.
enum MsgStyle : int {
  kMbOk = 0,
  kMbOkCancelWarn = 49,  // OK and Cancel, exclamation icon
  kMbWarn = 48,          // OK, exclamation icon
  kMbInfo = 64,          // OK, information icon
  kMbOkCancelInfo = 65,  // OK and Cancel, information icon
};
enum class MsgAnswer { Ok, Cancel };

class WindowPort {
 public:
  virtual ~WindowPort() = default;

  // Text of an edit box, or of a combo box's selected item. Setting a text
  // fires the control's change handling exactly as typing does.
  virtual Text GetText(Ctl c) = 0;
  virtual void SetText(Ctl c, const Text& text) = 0;

  // The courier check list 选择列表框1, by courier index (0-23).
  virtual bool IsTicked(int courier) = 0;
  virtual void SetTicked(int courier, bool ticked) = 0;
  virtual int CurrentItem() = 0;  // -1 when there is none
  virtual void SetCurrentItem(int courier) = 0;

  // Make a push button the default button (or a normal one).
  virtual void SetDefaultButton(Ctl button, bool isDefault) = 0;
  // The picture of 验证码图片, from image bytes (empty: no picture).
  virtual void SetPicture(const Bytes& image) = 0;
  // Move the focus; the control's focus rules run as for a click.
  virtual void SetFocus(Ctl c) = 0;

  // A task-modal message box with no owner; style is a MsgStyle value.
  virtual MsgAnswer MessageBox(const Text& text, const Text& title, int style) = 0;

  virtual void SetCaption(Win w, const Text& caption) = 0;
  virtual void SetTrayTip(const Text& tip) = 0;
  virtual void SetStatusText(int part, const Text& text) = 0;

  // Open a secondary window as a modal dialog (returns when it closes), or
  // close one.
  virtual void OpenModal(Win w) = 0;
  virtual void CloseWindow(Win w) = 0;

  // The saved-number list view 超级列表框1 (report view, one selected row at most).
  virtual void ListClear() = 0;  // removes all columns and rows
  virtual void ListAddColumn(const Text& header, int width) = 0;
  virtual void ListAddRow(const std::vector<Text>& cells) = 0;
  virtual void ListReplaceRows(const std::vector<std::vector<Text>>& rows) = 0;
  static constexpr int kAutoWidth = -1;  // as wide as the widest cell text
  virtual void ListSetColumnWidth(int column, int width) = 0;
  virtual int ListRowCount() = 0;
  virtual int ListColumnCount() = 0;
  virtual Text ListCell(int row, int column) = 0;
  virtual int ListSelectedRow() = 0;  // -1 when none
  // Header arrows: -1 none, 0 pointing up, 1 pointing down.
  virtual int ListSortArrow(int column) = 0;
  virtual void ListSetSortArrow(int column, int image) = 0;

  // 组合框1 of the add and edit windows: the selected item's index.
  virtual int ComboSelection() = 0;
  virtual void SetComboSelection(int index) = 0;

  // The 24 check boxes of CourierSelectWindow, by courier index.
  virtual bool IsBoxTicked(int courier) = 0;
  virtual void SetBoxTicked(int courier, bool ticked) = 0;
};

// The result viewer.
class BrowserPort {
 public:
  virtual ~BrowserPort() = default;
  virtual void Navigate(const Text& url) = 0;
  virtual void NavigateFile(const std::filesystem::path& file) = 0;
  virtual void Stop() = 0;
  virtual void Print() = 0;
  virtual void PrintPreview() = 0;
  virtual void PageSetup() = 0;
};

// What the core needs of the operating system.
class PlatformPort {
 public:
  virtual ~PlatformPort() = default;

  // Where files live: beside the program on Windows, the XDG directories on Linux.
  virtual std::filesystem::path SavedNumberPath() = 0;  // Danhao.edb
  virtual std::filesystem::path SettingsPath() = 0;     // set.ini
  virtual std::filesystem::path ResultPagePath() = 0;   // temp.htm

  // Create or replace a file with `bytes`, never following a link; false
  // when it could not be written whole, and then the old file (or none) is
  // left as it was.
  virtual bool WriteFileBytes(const std::filesystem::path& file, const Bytes& bytes) = 0;
  // Delete a file; a missing file is no error.
  virtual void DeleteFileAt(const std::filesystem::path& file) = 0;

  // Locale-aware comparison of two texts, as the list's sort uses (<0, 0, >0).
  virtual int CompareText(const Text& a, const Text& b) = 0;
  // Show a URL in the user's default browser.
  virtual void OpenUrl(const Text& url) = 0;
  // Let pending user-interface events run.
  virtual void PumpEvents() = 0;
  // Milliseconds since some fixed point, and a pause.
  virtual std::uint64_t TickCount() = 0;
  virtual void SleepMs(int ms) = 0;
};

}  // namespace tv
