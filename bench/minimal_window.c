/* The reference for tarvolin.exe's start-up: a minimal Win32 window
   program built the same way (static i686), which shows one window and,
   at the first timer tick after its message loop has gone idle, creates
   the file named on its command line (as the program's test channel logs
   a "log-window" step) and closes the window. */
#include <windows.h>

static const char* marker;

static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    KillTimer(w, 1);
    if (marker[0] != 0) {
      CloseHandle(CreateFileA(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    }
    DestroyWindow(w);
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(w, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmd, int show) {
  (void)prev, (void)show;
  marker = cmd;
  WNDCLASSW wc = {0};
  wc.lpfnWndProc = Proc;
  wc.hInstance = inst;
  wc.lpszClassName = L"MinimalWindow";
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  RegisterClassW(&wc);
  HWND w = CreateWindowW(L"MinimalWindow", L"minimal", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         926, 591, NULL, NULL, inst, NULL);
  ShowWindow(w, SW_SHOWNORMAL);
  UpdateWindow(w);
  SetTimer(w, 1, 50, NULL);
  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
