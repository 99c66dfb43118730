// The main window's rules that are not drawing: what happens when the
// numbers box or the code box changes or gains the focus, which button is
// the default, the status bar, clearing the inputs, and the commands of its
// buttons and menus. Front ends call these from their widgets' events.
#pragma once

#include "app/program.h"

namespace tv {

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
// 清空单号: empties the numbers and the code box, and forgets the EMS token
// and answer that the last query or refresh kept.
void ClearInputs(Program& p);
// The browser's status text goes into part 1 of the status bar.
void OnBrowserStatusText(Program& p, const Text& text);

// The query button 快递查询 (and Enter in the code box, which clicks it).
void OnQueryButton(Program& p);
// The menu command 查询(&C): 快递查询 becomes the default button, then the query.
void QueryMenuCommand(Program& p);
// The button 刷新验证码.
void OnRefreshButton(Program& p);
// The button 停止查询: stops the viewer (never a query).
void OnStopButton(Program& p);

}  // namespace tv
