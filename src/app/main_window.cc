/*
 * Handlers that front ends call from widget events; they act on the Program's main view, query
 * state and browser. A change to the numbers leads to AutoSelectEms, while focus on or changes to
 * the code box switch the default button.
 */
#include "app/main_window.h"

#include "couriers/couriers.h"
#include "query/codes.h"
#include "query/query.h"

namespace tv {

void OnNumbersChanged(Program& p) { AutoSelectEms(p); }

void AutoSelectEms(Program& p) {
  const Text t = p.main.Numbers();
  // Only the first byte is checked, so "EA123" picks EMS and "e123" does not.
  if (t.empty() || t[0] != 'E') return;
  // Every tick is cleared first, so EMS ends up as the only ticked courier.
  for (int i = 0; i < kCourierCount; ++i) p.main.SetTicked(i, false);
  p.main.SetTicked(kEmsIndex, true);
  p.main.SetCurrentCourier(kEmsIndex);
}

void OnNumbersFocus(Program& p) { p.main.SetDefaultButton(MainControl::QueryButton, true); }

void OnCodeFocus(Program& p) { p.main.SetCode(""); }

void OnCodeChanged(Program& p) {
  p.main.SetDefaultButton(MainControl::RefreshButton, false);
  p.main.SetDefaultButton(MainControl::QueryButton, true);
}

void ClearInputs(Program& p) {
  p.main.SetNumbers("");
  // The code field's name stays: it is read once at start-up.
  p.query.state.emsFormToken.clear();
  p.query.state.emsAnswer.clear();
  p.main.SetCode("");
}

void OnBrowserStatusText(Program& p, const Text& text) { p.main.SetStatusText(1, text); }

void OnQueryButton(Program& p) { RunQuery(p.query); }

void QueryMenuCommand(Program& p) {
  // The menu route does nothing while a query is running. OnQueryButton calls RunQuery with no
  // such check.
  if (p.query.state.running) return;
  p.main.SetDefaultButton(MainControl::QueryButton, true);
  RunQuery(p.query);
}

void OnRefreshButton(Program& p) { RefreshCodes(p.query); }

void OnStopButton(Program& p) { p.browser.Stop(); }

}  // namespace tv
