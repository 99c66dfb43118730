#include "app/main_window.h"

namespace tv {

void OnNumbersChanged(Program& p) { AutoSelectEms(p); }

void AutoSelectEms(Program& p) {
  const Text t = p.window.GetText(Ctl::单号);
  if (t.empty() || t[0] != 'E') return;
  for (int i = 0; i < kCourierCount; ++i) p.window.SetTicked(i, false);
  p.window.SetTicked(kEmsIndex, true);
  p.window.SetCurrentItem(kEmsIndex);
}

void OnNumbersFocus(Program& p) { p.window.SetDefaultButton(Ctl::快递查询, true); }

void OnCodeFocus(Program& p) { p.window.SetText(Ctl::验证码输入, ""); }

void OnCodeChanged(Program& p) {
  p.window.SetDefaultButton(Ctl::刷新验证码, false);
  p.window.SetDefaultButton(Ctl::快递查询, true);
}

void ClearInputs(Program& p) {
  for (Ctl c : {Ctl::单号, Ctl::编辑框21, Ctl::编辑框22, Ctl::编辑框24, Ctl::验证码输入}) {
    p.window.SetText(c, "");
  }
}

void OnBrowserStatusText(Program& p, const Text& text) { p.window.SetStatusText(1, text); }

}  // namespace tv
