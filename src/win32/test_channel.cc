#include "win32/test_channel.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "win32/dialogs.h"
#include "win32/main_window.h"

namespace tv::win32 {
namespace {

struct Channel {
  MainWindow* main = nullptr;
  std::vector<std::string> steps;
  std::size_t next = 0;
  DWORD waitUntil = 0;
  int busy = 0;  // steps whose command is still running (their pump runs the timer)
  std::string logPath;
};
Channel* g_channel = nullptr;

std::wstring FromUtf8(const std::string& s) {
  const std::u16string w = Utf8ToWide(s);
  return std::wstring(w.begin(), w.end());
}

void Type(HWND box, const std::string& text) {
  SetFocus(box);
  for (const wchar_t c : FromUtf8(text)) SendMessageW(box, WM_CHAR, c, 1);
}

void Notify(MainWindow& m, int id, UINT code, int item) {
  NMLISTVIEW n{};
  n.hdr.hwndFrom = m.Control(id);
  n.hdr.idFrom = static_cast<UINT_PTR>(id);
  n.hdr.code = code;
  n.iItem = item;
  n.iSubItem = item;
  SendMessageW(m.hwnd(), WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&n));
}

// Runs one step; false when it must wait for a command still running.
bool RunStep(Channel& c, std::string line) {
  MainWindow& m = *c.main;
  const bool force = !line.empty() && line[0] == '!';
  if (force) line.erase(0, 1);
  const std::size_t space = line.find(' ');
  const std::string verb = line.substr(0, space);
  const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
  // Waiting, logging and acting in a dialog go on while a command runs.
  const bool always = verb.rfind("dlg-", 0) == 0 || verb == "wait" || verb == "log";
  if (c.busy > 0 && !force && !always) return false;
  const int n = std::atoi(arg.c_str());
  const int kNumbersId = kNumbers, kCodeId = kCode, kSavedListId = kSavedList;
  auto command = [&](auto&& run) {
    ++c.busy;
    run();
    --c.busy;
  };
  if (verb == "wait") {
    c.waitUntil = GetTickCount() + static_cast<DWORD>(n);
  } else if (verb == "log") {
    TestLog(arg);
  } else if (verb == "type") {
    Type(m.Control(kNumbersId), arg);
  } else if (verb == "code") {
    Type(m.Control(kCodeId), arg);
  } else if (verb == "log-numbers") {
    TestLog("numbers " + AnsiToUtf8(m.Numbers()));
  } else if (verb == "log-ticks") {
    std::string t = "ticked";
    for (int i = 0; i < 24; ++i) {
      if (m.IsTicked(i)) t += " " + std::to_string(i);
    }
    TestLog(t + "; current " + std::to_string(m.CurrentCourier()));
  } else if (verb == "tick" || verb == "untick") {
    // As a click on the item's box: ticked, and the current item.
    m.SetTicked(n, verb == "tick");
    m.SetCurrentCourier(n);
  } else if (verb == "courier-click") {
    // A click as the mouse makes it on courier N's box ("N box") or name
    // ("N name"), the item first scrolled into view.
    HWND list = m.Control(kCouriers);
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(n), 0);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&r));
    const int x = r.left + m.Px(arg.find("box") != std::string::npos ? 8 : 40);
    const LPARAM at = MAKELPARAM(x, (r.top + r.bottom) / 2);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
  } else if (verb == "courier-space") {
    HWND list = m.Control(kCouriers);
    ::SetFocus(list);
    SendMessageW(list, WM_KEYDOWN, VK_SPACE, 1);
    SendMessageW(list, WM_CHAR, L' ', 1);
    SendMessageW(list, WM_KEYUP, VK_SPACE, 1);
  } else if (verb == "click") {
    const int id = arg == "query" ? kQuery : arg == "refresh" ? kRefresh : arg == "stop" ? kStop : kClear;
    command([&] { SendMessageW(m.Control(id), BM_CLICK, 0, 0); });
  } else if (verb == "menu") {
    command([&] { SendMessageW(m.hwnd(), WM_COMMAND, static_cast<WPARAM>(n), 0); });
  } else if (verb == "list-click") {
    m.SelectRow(n);
    command([&] { Notify(m, kSavedListId, NM_CLICK, n); });
  } else if (verb == "list-select") {
    m.SelectRow(n);
  } else if (verb == "list-sort") {
    command([&] { Notify(m, kSavedListId, LVN_COLUMNCLICK, n); });
  } else if (verb == "list-menu") {
    command([&] { m.RunListMenu(n); });
  } else if (verb == "list-key-delete") {
    NMLVKEYDOWN k{};
    k.hdr.hwndFrom = m.Control(kSavedListId);
    k.hdr.idFrom = kSavedListId;
    k.hdr.code = LVN_KEYDOWN;
    k.wVKey = VK_DELETE;
    command([&] { SendMessageW(m.hwnd(), WM_NOTIFY, kSavedListId, reinterpret_cast<LPARAM>(&k)); });
  } else if (verb == "dlg-log") {
    HWND d = CurrentDialog();
    if (d == nullptr) return false;  // not open yet
    wchar_t caption[128] = {};
    GetWindowTextW(d, caption, 128);
    RECT r;
    GetWindowRect(d, &r);
    const std::wstring w(caption);
    TestLog("dialog " + WideToUtf8(std::u16string(w.begin(), w.end())) + " " + std::to_string(r.right - r.left) +
            "x" + std::to_string(r.bottom - r.top) + " at " + std::to_string(r.left) + "," + std::to_string(r.top));
  } else if (verb == "dlg-text" || verb == "dlg-combo" || verb == "dlg-click") {
    HWND d = CurrentDialog();
    if (d == nullptr) return false;  // not open yet
    const std::size_t sp = arg.find(' ');
    const int id = std::atoi(arg.substr(0, sp).c_str());
    const std::string value = sp == std::string::npos ? "" : arg.substr(sp + 1);
    if (verb == "dlg-text") SetDlgItemTextW(d, id, FromUtf8(value).c_str());
    if (verb == "dlg-combo") SendDlgItemMessageW(d, id, CB_SETCURSEL, static_cast<WPARAM>(std::atoi(value.c_str())), 0);
    // A click as the mouse makes it: a check box toggles, a button tells its dialog.
    if (verb == "dlg-click") SendMessageW(GetDlgItem(d, id), BM_CLICK, 0, 0);
  } else if (verb == "log-window") {
    TestLog("window visible " + std::to_string(IsWindowVisible(m.hwnd()) ? 1 : 0) + " iconic " +
            std::to_string(IsIconic(m.hwnd()) ? 1 : 0) + " tray " + std::to_string(m.InTray() ? 1 : 0));
  } else if (verb == "no-tray") {
    m.PretendNoTray();
  } else if (verb == "minimise") {
    ShowWindow(m.hwnd(), SW_MINIMIZE);
  } else if (verb == "tray-dblclick") {
    SendMessageW(m.hwnd(), kTrayMessage, 0, WM_LBUTTONDBLCLK);
  } else if (verb == "close") {
    PostMessageW(m.hwnd(), WM_CLOSE, 0, 0);
  } else {
    TestLog("unknown step: " + line);
  }
  return true;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  Channel& c = *g_channel;
  if (c.next >= c.steps.size() || GetTickCount() < c.waitUntil) return;
  // A step's command may run the pump, and the pump this timer again: the
  // next step then waits unless it acts in a dialog or is marked "!".
  const std::size_t at = c.next;
  const std::string step = c.steps[at];
  ++c.next;
  if (!RunStep(c, step)) c.next = at;  // try again on the next tick
}

}  // namespace

bool TestChannelOn() { return g_channel != nullptr; }

void TestLog(const std::string& line) {
  if (g_channel == nullptr) return;
  if (FILE* f = std::fopen(g_channel->logPath.c_str(), "ab")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

void StartTestChannel(MainWindow& main) {
  const char* script = std::getenv("TARVOLIN_TEST_SCRIPT");
  const char* log = std::getenv("TARVOLIN_TEST_LOG");
  if (script == nullptr || log == nullptr) return;
  g_channel = new Channel;  // lives to the end of the program
  g_channel->main = &main;
  g_channel->logPath = log;
  std::ifstream in(script, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') g_channel->steps.push_back(line);
  }
  SetTimer(nullptr, 0, 50, OnTimer);
}

}  // namespace tv::win32
