// The main window's frame rules: the result area follows the window's size,
// minimising hides the window in the tray where there is one, the tray
// brings it back, and the menus' commands.
#pragma once

#include "app/layout.h"
#include "app/program.h"

namespace tv {

// The sizes of the browser 互联网浏览器1 and the group box 分组框2 for a
// window of outer size `window`: W - 300 x H - 110 and W - 285 x H - 85,
// held at 0 for a window smaller than that.
struct ResultLayout {
  Size browser, group;
  bool operator==(const ResultLayout&) const = default;
};
ResultLayout ApplyResultLayout(Size window);

// The main window's frame and its tray icon 托盘图标1, as a front end has them.
class FrameView {
 public:
  virtual ~FrameView() = default;
  // Whether a notification area is there to take the icon now.
  virtual bool TrayAvailable() = 0;
  virtual void HideWindow() = 0;   // no taskbar button while hidden
  virtual void ShowWindow() = 0;
  virtual void RaiseWindow() = 0;  // in front of the other windows
  virtual void RestoreWindow() = 0;  // from minimised to normal
  virtual void SetTrayIconShown(bool shown) = 0;
  virtual void ShowBalloon(const Text& text) = 0;  // at the tray icon
  virtual void SetResultArea(const ResultLayout& layout) = 0;
};

// The window's size changed (minimised or not): a minimised window goes to
// the tray, then the result area follows the size. While minimised the
// area keeps its size: the controls are hidden and the next restore lays
// them out again.
void OnMainWindowSized(FrameView& frame, bool minimised, Size window);
// Hides the window into the tray with the balloon text; where no tray is
// there to take it, the window just stays minimised.
void MinimiseToTray(FrameView& frame);
// The tray icon double-clicked (raise) or 显示主界面 (no raise).
void RestoreFromTray(FrameView& frame, bool raise);
// "程序已最小化到托盘里，双击托盘图标显示主界面"
Text TrayBalloonText();

// What the front end does after a menu command.
enum class AfterCommand { Continue, Quit };
// Runs a command of the menu bar or the tray menu. Both exits clean up
// first (the result page and the table), then the program ends with 0.
AfterCommand RunMenuCommand(Program& p, FrameView& frame, MenuCommand command);

}  // namespace tv
