/*
 * Turns the main window's outer size into the sizes of the browser and the group box, sends a
 * minimised window to the tray and brings it back, and routes each menu command to the query,
 * saved-list, about or browser code. The window and tray are reached only through FrameView, so
 * every front end supplies its own frame while these rules stay shared.
 */
#include "app/window_rules.h"

#include <algorithm>

#include "app/app_texts.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "saved/saved_list.h"

namespace tv {

namespace {

constexpr Size kBrowserMargin{300, 110};
constexpr Size kGroupMargin{285, 85};

// Subtracts on each axis and clamps at zero: an 800 x 600 window less the browser margin gives 500
// x 490, and a 250 x 100 window gives 0 x 0.
Size Less(Size window, Size margin) {
  return {std::max(0, window.width - margin.width), std::max(0, window.height - margin.height)};
}

}  // namespace

ResultLayout ApplyResultLayout(Size window) {
  return {Less(window, kBrowserMargin), Less(window, kGroupMargin)};
}

void OnMainWindowSized(FrameView& frame, bool minimised, Size window) {
  if (minimised) {
    MinimiseToTray(frame);
    return;
  }
  frame.SetResultArea(ApplyResultLayout(window));
}

void MinimiseToTray(FrameView& frame) {
  // With no notification area the window stays minimised and visible rather than being hidden with
  // no icon to bring it back.
  if (!frame.TrayAvailable()) return;
  frame.HideWindow();
  frame.SetTrayIconShown(true);
  frame.ShowBalloon(TrayBalloonText());
}

void RestoreFromTray(FrameView& frame, bool raise) {
  frame.ShowWindow();
  // The window is shown first, raised only when asked, and restored from minimised; the tray icon
  // is removed only after that.
  if (raise) frame.RaiseWindow();
  frame.RestoreWindow();
  frame.SetTrayIconShown(false);
}

Text TrayBalloonText() { return texts::kTrayBalloon; }

AfterCommand RunMenuCommand(Program& p, FrameView& frame, MenuCommand command) {
  using C = MenuCommand;
  switch (command) {
    case C::Query: QueryMenuCommand(p); break;
    case C::AddNumber: OpenAddWindow(p.saved); break;
    case C::SelectCouriers: p.main.OpenModal(Win::CourierSelectWindow); break;
    // Both exits clean up before returning Quit; every other command returns Continue.
    case C::Exit:
    case C::TrayExit:
      ExitCleanup(p);
      return AfterCommand::Quit;
    case C::Print: p.browser.Print(); break;
    case C::PrintPreview: p.browser.PrintPreview(); break;
    case C::PageSetup: p.browser.PageSetup(); break;
    case C::Help: ShowHelp(p.about); break;
    case C::HomePage: VisitHomePage(p.about); break;
    case C::CheckUpdate: CheckForUpdate(p.about); break;
    case C::About: ShowAboutWindow(p.about); break;
    case C::ShowMainWindow: RestoreFromTray(frame, false); break;
  }
  return AfterCommand::Continue;
}

}  // namespace tv
