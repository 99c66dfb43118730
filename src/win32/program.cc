// tarvolin.exe: StartProgram. OLE first (the browser control and the
// scripting objects rely on it), then the main window, the program state on
// the platform and the Windows transports, the created handler, and the
// message loop.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>

#include "app/program.h"
#include "app/startup.h"
#include "net/sites.h"
#include "platform/platform.h"
#include "platform/wininet/wininet_http.h"
#include "query/codes.h"
#include "win32/main_window.h"
#include "win32/resource.h"
#include "win32/skin.h"
#include "win32/test_channel.h"

namespace tv::win32 {
namespace {

// --sites HOST:PORT points every site at another address, as on the
// command line (TARVOLIN_SITES does the same).
void ReadCommandLine() {
  LoadSitesOverrideFromEnvironment();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) == L"--sites") {
      SetSitesOverride(WideToAnsi(reinterpret_cast<const char16_t*>(argv[i + 1])));
    }
  }
  LocalFree(argv);
}

Text LoadAnsi(int id) {
  const wchar_t* p = nullptr;
  const int n = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&p), 0);
  return n > 0 ? WideToAnsi(std::u16string(p, p + n)) : Text();
}

int StartProgram(HINSTANCE instance) {
  if (FAILED(OleInitialize(nullptr))) return 1;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  ReadCommandLine();

  int exitCode = 0;
  {
    // The start-up's first request (EMS's form) goes out now and comes back
    // while the window is made and painted, instead of after.
    WinInetHttp http(PumpMessages);
    http.StartScriptHttpRequest(EmsFormRequest());
    MainWindow window;
    if (!window.Create(instance)) {
      OleUninitialize();
      return 1;
    }
    NativePlatform platform(PumpMessages);
    Program program(window, window, window, window.browser(), http, platform);
    window.Attach(&program);
    StartTestChannel(window);

    ApplySkin();
    // The window shows once, filled: caption, saved list and welcome page
    // first, then EMS's form, which may keep the network waiting.
    InitMainWindowContents(program);
    ShowWindow(window.hwnd(), SW_SHOWNORMAL);
    UpdateWindow(window.hwnd());
    RefreshEmsForm(program.query, true);
    if (!window.browser().HasEngine()) {
      // Said once: queries still write their pages, but nothing can show them here.
      program.boxes.MessageBox(LoadAnsi(IDS_NO_VIEWER), LoadAnsi(IDS_NO_VIEWER_TITLE), kMbWarn);
    }
    if (TestChannelOn()) TestLog("ready");

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (window.hwnd() != nullptr && IsDialogMessageW(window.hwnd(), &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    exitCode = static_cast<int>(msg.wParam);
    window.Attach(nullptr);
  }
  OleUninitialize();
  if (TestChannelOn()) TestLog("exit " + std::to_string(exitCode));
  return exitCode;
}

}  // namespace
}  // namespace tv::win32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return tv::win32::StartProgram(instance); }
