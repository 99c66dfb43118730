// MainWindow on Win32: the views of the main window, of the saved list and
// of the message boxes in one window class, and the modal dialogs. Every
// rule lives in the core; this file shows what the core hands it and
// forwards what the user does.
#pragma once

#include <windows.h>

#include <memory>

#include "app/program.h"
#include "win32/browser_host.h"

namespace tv::win32 {

// The designed places of the main window's controls, client pixels, and the
// result-area rule (outer size minus these).
struct Place {
  int x, y, w, h;
};

class MainWindow : public MainView, public SavedListView, public MessageBoxPort {
 public:
  MainWindow() = default;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window and its controls, centred on the screen (hidden).
  bool Create(HINSTANCE instance);
  HWND hwnd() const { return hwnd_; }
  BrowserHost& browser() { return *browser_; }
  void Attach(Program* p) { program_ = p; }
  Program* program() const { return program_; }

  // MainView
  Text Numbers() override;
  void SetNumbers(const Text& text) override;
  Text Code() override;
  void SetCode(const Text& text) override;
  bool IsTicked(int courier) override;
  void SetTicked(int courier, bool ticked) override;
  int CurrentCourier() override;
  void SetCurrentCourier(int courier) override;
  void SetDefaultButton(MainControl button, bool isDefault) override;
  void SetFocus(MainControl control) override;
  void SetCodePicture(const Bytes& image) override;
  void SetCaption(const Text& caption) override;
  void SetTrayTip(const Text& tip) override;
  void SetStatusText(int part, const Text& text) override;
  void OpenModal(Win window) override;

  // SavedListView
  void Clear() override;
  void AddColumn(const Text& header, int width) override;
  void AddRow(const std::vector<Text>& cells) override;
  void ReplaceRows(const std::vector<std::vector<Text>>& rows) override;
  void SetColumnWidth(int column, int width) override;
  void SetSortArrow(int column, int arrow) override;
  int SelectedRow() override;

  // MessageBoxPort
  MsgAnswer MessageBox(const Text& text, const Text& title, int style) override;

  // The tray and sizing rules.
  void MinimiseToTray();
  void RestoreFromTray(bool raise);
  void ApplyResultLayout();
  bool InTray() const { return inTray_; }
  // Behave as on a desktop without a notification area (the test channel's
  // way to reach that path: a shell under Wine always has one).
  void PretendNoTray() { noTray_ = true; }

  // The control of an id (for the test channel).
  HWND Control(int id) const { return GetDlgItem(hwnd_, id); }
  // A designed (96-dpi) length in pixels of the window's screen.
  int Px(int designed) const { return MulDiv(designed, dpi_, 96); }
  void SelectRow(int row);
  // Runs the list's popup-menu item `index` of ListMenu().
  void RunListMenu(int index);

  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

 private:
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls();
  void DrawCourier(const DRAWITEMSTRUCT& d) const;
  void OnCommand(int id, int code);
  LRESULT OnNotify(NMHDR* n);
  void ShowListMenu();
  void ShowTrayMenu();
  bool AddTrayIcon();
  void RemoveTrayIcon();

  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  HMENU menuBar_ = nullptr, listMenu_ = nullptr, trayMenu_ = nullptr;
  HBITMAP picture_ = nullptr;
  HICON iconBig_ = nullptr, iconSmall_ = nullptr;
  std::unique_ptr<BrowserHost> browser_;
  Program* program_ = nullptr;
  int defaultId_ = 0;
  int dpi_ = 96;
  bool inTray_ = false;
  bool noTray_ = false;
  bool settingNumbers_ = false;
  std::wstring trayTip_;
  UINT taskbarCreated_ = 0;
};

// Control ids of the main window.
enum : int {
  kLabelNumbers = 3001, kNumbers, kLabelCouriers, kCouriers, kClear, kStop, kQuery, kCodeGroup,
  kCodePicture, kCode, kRefresh, kSavedLabel, kSavedList, kResultGroup, kViewer, kStatus,
};

// The tray icon's callback message.
inline constexpr UINT kTrayMessage = WM_APP + 1;

// Runs every pending window message, as the transfers' pump does; stops
// before a quit message, which stays for the message loop.
void PumpMessages();

}  // namespace tv::win32
