// The main window's rules that are not drawing: what happens when the
// numbers box or the code box changes or gains the focus, which button is
// the default, the status bar, clearing the inputs, start-up and exit.
// Front ends call these from their widgets' events.
#pragma once

#include "app/couriers.h"
#include "app/program.h"

namespace tv {

inline constexpr const char* kAppVersion = "0.95";

// 单号 changed (typed or written by the program): AutoSelectEms.
void OnNumbersChanged(Program& p);
// A numbers box that starts with the byte "E" ticks EMS alone and makes it current.
void AutoSelectEms(Program& p);
// 单号 gained the focus: 快递查询 becomes the default button.
void OnNumbersFocus(Program& p);
// 验证码输入 gained the focus: its text is emptied.
void OnCodeFocus(Program& p);
// 验证码输入 changed: 刷新验证码 normal, 快递查询 default.
void OnCodeChanged(Program& p);
// 清空单号: empties 单号, 编辑框21, 编辑框22, 编辑框24 and 验证码输入.
void ClearInputs(Program& p);
// The browser's status text goes into part 1 of the status bar.
void OnBrowserStatusText(Program& p, const Text& text);

}  // namespace tv
