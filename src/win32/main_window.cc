/*
 * Builds and runs the main window. Create registers the class, loads the menus and makes the
 * window at its designed size, scaled to the system dpi. WM_CREATE then makes the controls from
 * kControls, plus the courier check list, the viewer and the status bar. MainWindow implements the
 * core's main-view, saved-list and message-box ports over these controls. Handle turns window
 * messages, commands and list notifications into calls on the core's rules through program_, which
 * the message handlers check for null first. Designed 96-dpi places go through Px with dpi_, which
 * WM_DPICHANGED updates before refitting every control; the picture, font and menus are owned here
 * and freed at WM_NCDESTROY.
 */
#include "win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <wincodec.h>
#include <windowsx.h>

#include <string>

#include "app/layout.h"
#include "app/main_window.h"
#include "app/window_rules.h"
#include "app/startup.h"
#include "couriers/couriers.h"
#include "saved/saved_list.h"
#include "win32/dialogs.h"
#include "win32/resource.h"
#include "win32/test_channel.h"
#include "win32/wide_text.h"

namespace tv::win32 {
namespace {

// The window class name; PumpMessages also finds the main window by it.
constexpr wchar_t kClass[] = L"TarvolinMainWindow";
// The single tray icon's id; adding, changing and removing the icon all name it together with
// hwnd_.
constexpr UINT kTrayId = 1;


// The window's outer size (kMainWindowSize) and the controls, placed where
// the core's layout puts them (client pixels).
constexpr int kWidth = kMainWindowSize.width, kHeight = kMainWindowSize.height;
struct ControlPlace {
  int id;
  const wchar_t* cls;
  int text;  // string id, 0 for none
  DWORD style;
  MainItem item;  // its place, as designed
};
// Controls are created in this order, which becomes their z-order and so the order Tab follows.
// The viewer and the status bar are made separately in CreateControls, so the loops over this
// table never touch them.
const ControlPlace kControls[] = {
    {kLabelNumbers, L"STATIC", IDS_LABEL_NUMBERS, SS_LEFTNOWORDWRAP, MainItem::NumbersLabel},
    {kNumbers, L"EDIT", 0,
     WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_CENTER |
         ES_UPPERCASE | ES_NOHIDESEL,
     MainItem::Numbers},
    {kLabelCouriers, L"STATIC", IDS_LABEL_COURIERS, SS_LEFTNOWORDWRAP, MainItem::CouriersLabel},
    // A check list: each item a box and a courier's name (see DrawCourier).
    {kCouriers, L"LISTBOX", 0,
     WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
     MainItem::Couriers},
    {kCodeGroup, L"BUTTON", IDS_CODE_GROUP, BS_GROUPBOX, MainItem::CodeGroup},
    {kCodePicture, L"STATIC", 0, SS_BITMAP | SS_CENTERIMAGE, MainItem::CodePicture},
    {kCode, L"EDIT", 0, WS_TABSTOP | WS_BORDER | ES_CENTER | ES_UPPERCASE | ES_AUTOHSCROLL, MainItem::Code},
    {kRefresh, L"BUTTON", IDS_REFRESH, WS_TABSTOP | BS_PUSHBUTTON, MainItem::RefreshButton},
    {kClear, L"BUTTON", IDS_CLEAR, WS_TABSTOP | BS_PUSHBUTTON, MainItem::ClearButton},
    {kStop, L"BUTTON", IDS_STOP, WS_TABSTOP | BS_PUSHBUTTON, MainItem::StopButton},
    {kQuery, L"BUTTON", IDS_QUERY, WS_TABSTOP | BS_DEFPUSHBUTTON, MainItem::QueryButton},
    {kSavedLabel, L"STATIC", IDS_SAVED_LABEL, SS_LEFTNOWORDWRAP, MainItem::SavedLabel},
    {kSavedList, WC_LISTVIEWW, 0,
     WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, MainItem::SavedList},
    {kResultGroup, L"BUTTON", IDS_RESULT_GROUP, BS_GROUPBOX, MainItem::ResultGroup},
};
// A place of the main window as designed (96-dpi pixels).
Place At(MainItem item) {
  const Rect r = MainItemLayout(item).place;
  return {r.left, r.top, r.width, r.height};
}

// The screen's dots per inch when the program starts (96 under Wine): the
// designed pixels are 96-dpi pixels, scaled to the screen.
int SystemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  // GetDpiForSystem is looked up at run time because older user32 versions lack it; without it the
  // screen's LOGPIXELSY is used, and a non-positive answer gives 96.
  if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
    if (auto get = reinterpret_cast<GetDpiForSystemFn>(reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForSystem")))) {
      return static_cast<int>(get());
    }
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

std::wstring WindowText(HWND w) {
  // The buffer is one wider than the text for the terminator, then trimmed to what was copied.
  std::wstring s(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  s.resize(static_cast<std::size_t>(GetWindowTextW(w, s.data(), static_cast<int>(s.size()))));
  return s;
}
std::wstring LoadText(int id) {
  const wchar_t* p = nullptr;
  // With a zero buffer size, LoadStringW returns a read-only pointer into the string resource plus
  // its length, and the text need not be terminated, so it is copied by length. A missing string
  // gives empty text.
  const int n = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&p), 0);
  return n > 0 ? std::wstring(p, static_cast<std::size_t>(n)) : std::wstring();
}

// Maps the core's control names to child ids; any value not listed gives 0.
int ControlFor(MainControl c) {
  switch (c) {
    case MainControl::Numbers: return kNumbers;
    case MainControl::Code: return kCode;
    case MainControl::QueryButton: return kQuery;
    case MainControl::RefreshButton: return kRefresh;
  }
  return 0;
}

// A picture from image bytes (GIF, JPEG, PNG, BMP), decoded by WIC.
HBITMAP DecodePicture(const Bytes& image) {
  // Empty bytes give no picture, which SetCodePicture uses to clear the control.
  if (image.empty()) return nullptr;
  IWICImagingFactory* factory = nullptr;
  // Creating the factory needs COM initialised on this thread; if creation fails, no picture is
  // returned.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)))) {
    return nullptr;
  }
  HBITMAP bitmap = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  UINT w = 0, h = 0;
  // Each step runs only if the one before succeeded. The first frame is converted to 32-bit BGR.
  // Sizes of 4096 or more either way are refused, which also keeps w*h*4 inside 32 bits: at 4095
  // by 4095 it is 67,076,100 bytes.
  if (SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                             static_cast<DWORD>(image.size()))) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr,
                                      0.0, WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&w, &h)) && w > 0 && h > 0 && w < 4096 && h < 4096) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = static_cast<LONG>(w);
    // A negative height makes a top-down DIB, so the first row copied is the top row, the order
    // WIC delivers.
    bi.bmiHeader.biHeight = -static_cast<LONG>(h);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A row is w*4 bytes and the whole image is w*h*4: a 100 by 40 picture takes 400 bytes a row
    // and 16,000 in all. A failed copy deletes the section, and no picture is returned.
    if (bitmap != nullptr && FAILED(converter->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits)))) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
  }
  // Every object created is released, and any left null by an earlier failure is skipped; the
  // bitmap does not depend on them.
  for (IUnknown* u : std::initializer_list<IUnknown*>{converter, frame, decoder, stream, factory}) {
    if (u != nullptr) u->Release();
  }
  return bitmap;
}

// The courier list is a check list: an owner-drawn LISTBOX whose items
// carry their tick as item data (a list view does the same at several
// times the cost of painting under Wine). The box is drawn at the item's
// left; a click on it, or the space bar, ticks or unticks the item.
constexpr int kBoxSide = 13, kBoxMargin = 2, kCourierRow = 17;  // 96-dpi pixels

// Puts a square of `side` pixels `margin` pixels from the item's left, centred vertically: an item
// from 17 to 34 with side 13 gives top 17+(17-13)/2 = 19, so the box spans 19 to 32.
RECT BoxOf(const RECT& item, int side, int margin) {
  const int top = item.top + (item.bottom - item.top - side) / 2;
  return {item.left + margin, top, item.left + margin + side, top + side};
}

void ToggleCourier(HWND list, int item) {
  // Items out of range do nothing, including -1 from LB_GETCURSEL when no item is current. The
  // tick flips between 0 and 1 in the item data, and only that row is repainted.
  if (item < 0 || item >= static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0))) return;
  const LRESULT ticked = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(item), ticked ? 0 : 1);
  RECT r{};
  if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)) != LB_ERR) {
    InvalidateRect(list, &r, FALSE);
  }
}

// `ref` is the MainWindow given to SetWindowSubclass, used here only for its Px scaling.
LRESULT CALLBACK CourierListProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  const auto* main = reinterpret_cast<const MainWindow*>(ref);
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
    // LB_ITEMFROMPOINT puts the item in the low word and sets the high word when the point lies
    // outside every item, so clicks below the last row get only the default handling.
    const LRESULT hit = SendMessageW(w, LB_ITEMFROMPOINT, 0, lp);
    const int item = LOWORD(hit);
    RECT r{};
    if (HIWORD(hit) == 0 &&
        SendMessageW(w, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)) != LB_ERR) {
      const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // The default handling runs first, so the item is selected before its tick flips.
      const LRESULT result = DefSubclassProc(w, msg, wp, lp);  // selects the item
      RECT box = BoxOf(r, main->Px(kBoxSide), main->Px(kBoxMargin));
      // The hit area is widened by one margin on each side, so a click just beside the box still
      // counts.
      InflateRect(&box, main->Px(kBoxMargin), 0);
      if (PtInRect(&box, at)) ToggleCourier(w, item);
      return result;
    }
  } else if (msg == WM_KEYDOWN && wp == VK_SPACE) {
    // Space flips the current item.
    ToggleCourier(w, static_cast<int>(SendMessageW(w, LB_GETCURSEL, 0, 0)));
    return 0;
  } else if (msg == WM_CHAR && wp == L' ') {
    return 0;  // ticked on the key's press; no search for a name starting with a space
  } else if (msg == WM_NCDESTROY) {
    // The subclass is removed as the list is destroyed, as the subclass API asks.
    RemoveWindowSubclass(w, CourierListProc, 0);
  }
  return DefSubclassProc(w, msg, wp, lp);
}

}  // namespace

void MainWindow::DrawCourier(const DRAWITEMSTRUCT& d) const {
  // An itemID of -1 comes when the list has no items and only the focus needs painting; there is
  // no row to draw.
  if (d.itemID == static_cast<UINT>(-1)) return;
  // The current item stands out in the system's colours while the list has
  // the focus, in grey otherwise (as a list view that always shows it).
  const bool current = (d.itemState & ODS_SELECTED) != 0;
  const bool focused = GetFocus() == d.hwndItem;
  // Not current gives the window colour, current with focus the highlight, and current without
  // focus button face.
  const int back = !current ? COLOR_WINDOW : focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
  const int fore = current && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
  FillRect(d.hDC, &d.rcItem, GetSysColorBrush(back));
  RECT box = BoxOf(d.rcItem, Px(kBoxSide), Px(kBoxMargin));
  // The item data is the tick ToggleCourier keeps, 0 or 1.
  DrawFrameControl(d.hDC, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (d.itemData != 0 ? DFCS_CHECKED : 0));
  const LRESULT length = SendMessageW(d.hwndItem, LB_GETTEXTLEN, d.itemID, 0);
  // The buffer is the text length plus the terminator; an error length gives a buffer of just the
  // terminator, and an empty name is drawn.
  std::wstring name(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  SendMessageW(d.hwndItem, LB_GETTEXT, d.itemID, reinterpret_cast<LPARAM>(name.data()));
  RECT text = d.rcItem;
  // The name starts 4 designed pixels to the right of the box.
  text.left = box.right + Px(4);
  // A transparent background lets the fill above show through; the mode and colour are restored
  // afterwards because the DC belongs to the list.
  const int oldMode = SetBkMode(d.hDC, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(d.hDC, GetSysColor(fore));
  DrawTextW(d.hDC, name.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(d.hDC, oldColour);
  SetBkMode(d.hDC, oldMode);
  // The focus rectangle is drawn last, over the whole row, only when the list marks the item as
  // focused.
  if ((d.itemState & ODS_FOCUS) != 0) DrawFocusRect(d.hDC, &d.rcItem);
}

// Handles waiting messages without blocking and returns once the queue is empty. WM_QUIT is left
// in the queue so the main loop still sees it and ends. IsDialogMessageW on the main window gives
// its controls Tab and Enter handling, which is why the window answers DM_GETDEFID.
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) return;  // the message loop ends the program
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    HWND main = FindWindowW(kClass, nullptr);
    if (main != nullptr && IsDialogMessageW(main, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool MainWindow::Create(HINSTANCE instance) {
  // The icons are kept for both the class and the tray icon, so they are loaded before the class
  // is registered.
  iconBig_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_TARVOLIN), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  iconSmall_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_TARVOLIN), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hIcon = iconBig_;
  wc.hIconSm = iconSmall_;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  // Reserves the pointer slot that Proc writes and reads at index 0.
  wc.cbWndExtra = sizeof(void*);
  RegisterClassExW(&wc);

  menuBar_ = LoadMenuW(instance, MAKEINTRESOURCEW(IDR_MAINMENU));
  // 保存列表 and 托盘菜单 serve only as pop-up menus; 选择快递公司 belongs to
  // the File menu's definition but is never shown.
  listMenu_ = GetSubMenu(menuBar_, 3);
  trayMenu_ = GetSubMenu(menuBar_, 4);
  // Position 4 is removed first, so position 3 still names the list menu when it goes. RemoveMenu
  // leaves both pop-ups alive, so WM_NCDESTROY destroys them.
  RemoveMenu(menuBar_, 4, MF_BYPOSITION);
  RemoveMenu(menuBar_, 3, MF_BYPOSITION);
  RemoveMenu(GetSubMenu(menuBar_, 0), IDM_SELECT_COURIERS, MF_BYCOMMAND);

  // dpi_ must be set before Px sizes the window, and before CreateWindowExW, whose WM_CREATE lays
  // out the controls with it.
  dpi_ = SystemDpi();
  const int x = (GetSystemMetrics(SM_CXSCREEN) - Px(kWidth)) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - Px(kHeight)) / 2;
  // `this` travels as the create parameter, so Proc can store it at WM_NCCREATE; hwnd_ is already
  // set by then and is set again here.
  hwnd_ = CreateWindowExW(0, kClass, LoadText(IDS_DESIGN_CAPTION).c_str(),
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                          x, y, Px(kWidth), Px(kHeight), nullptr, menuBar_, instance, this);
  return hwnd_ != nullptr;
}

void MainWindow::CreateControls() {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // A GB2312 font: the system links it to a face that has the Chinese glyphs.
  font_ = CreateFontW(-Px(12), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg 2");
  for (const ControlPlace& c : kControls) {
    HWND w = CreateWindowExW(0, c.cls, c.text ? LoadText(c.text).c_str() : L"", WS_CHILD | WS_VISIBLE | c.style,
                             Px(At(c.item).x), Px(At(c.item).y), Px(At(c.item).w), Px(At(c.item).h), hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), inst, nullptr);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // Frames stand behind the controls they hold.
    if ((c.style & BS_GROUPBOX) == BS_GROUPBOX && c.cls[0] == L'B') {
      SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  // The code box takes at most four characters.
  SendMessageW(Control(kCode), EM_LIMITTEXT, 4, 0);
  // Matches the BS_DEFPUSHBUTTON style given to the Query button in kControls.
  defaultId_ = kQuery;

  HWND couriers = Control(kCouriers);
  // The row height is also answered in WM_MEASUREITEM, which arrives while the list is being
  // created, before this line can run.
  SendMessageW(couriers, LB_SETITEMHEIGHT, 0, Px(kCourierRow));
  SetWindowSubclass(couriers, CourierListProc, 0, reinterpret_cast<DWORD_PTR>(this));
  // Redraw is off while the names are added. New items carry item data 0, so every courier starts
  // unticked.
  SendMessageW(couriers, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < kCourierCount; ++i) {
    SendMessageW(couriers, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(CheckListLabel(i)).c_str()));
  }
  SendMessageW(couriers, WM_SETREDRAW, TRUE, 0);

  ListView_SetExtendedListViewStyle(Control(kSavedList), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

  // Status text from the viewer is ignored until program_ is set.
  browser_ = std::make_unique<BrowserHost>(hwnd_, kViewer, [this](const Text& status) {
    if (program_ != nullptr) OnBrowserStatusText(*program_, status);
  });
  // The viewer starts at its designed place; ApplyResultLayout later resizes it to the window.
  const Place viewer = At(MainItem::Browser);
  browser_->Move(Px(viewer.x), Px(viewer.y), Px(viewer.w), Px(viewer.h));

  // The status bar fits itself to the bottom of its parent, hence the empty rectangle; WM_SIZE is
  // forwarded to it to keep it there.
  HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatus)), inst, nullptr);
  SendMessageW(status, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  // Two parts: the first is 100 designed pixels wide, and the second (-1) runs to the right edge.
  int parts[2] = {Px(100), -1};
  SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  SendMessageW(status, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(LoadText(IDS_CREDIT).c_str()));
  // The shell broadcasts this registered message when the taskbar is recreated; Handle then adds
  // the tray icon again.
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
}

// --- MainView ---

Text MainWindow::Numbers() { return Ansi(WindowText(Control(kNumbers))); }
void MainWindow::SetNumbers(const Text& text) {
  // A multi-line box tells no change for a text set from code: the change
  // rule runs here, once, as it does for typing.
  settingNumbers_ = true;
  SetWindowTextW(Control(kNumbers), Wide(text).c_str());
  settingNumbers_ = false;
  if (program_ != nullptr) OnNumbersChanged(*program_);
}
Text MainWindow::Code() { return Ansi(WindowText(Control(kCode))); }
void MainWindow::SetCode(const Text& text) { SetWindowTextW(Control(kCode), Wide(text).c_str()); }

bool MainWindow::IsTicked(int courier) {
  // LB_ERR for an index out of range counts as unticked.
  const LRESULT ticked = SendMessageW(Control(kCouriers), LB_GETITEMDATA, static_cast<WPARAM>(courier), 0);
  return ticked != LB_ERR && ticked != 0;
}
void MainWindow::SetTicked(int courier, bool ticked) {
  // Toggles only when the state differs, so setting the same value twice never flips it back.
  if (IsTicked(courier) != ticked) ToggleCourier(Control(kCouriers), courier);
}
int MainWindow::CurrentCourier() {
  const LRESULT current = SendMessageW(Control(kCouriers), LB_GETCURSEL, 0, 0);
  return current == LB_ERR ? -1 : static_cast<int>(current);
}
void MainWindow::SetCurrentCourier(int courier) {
  // Selecting an item also scrolls it into view; -1 selects none.
  SendMessageW(Control(kCouriers), LB_SETCURSEL, static_cast<WPARAM>(courier), 0);
}

void MainWindow::SetDefaultButton(MainControl button, bool isDefault) {
  // Making a button default goes through DM_SETDEFID, which also restyles the old default button.
  // Clearing only restyles the button, and forgets it if it was the default.
  const int id = ControlFor(button);
  if (isDefault) {
    SendMessageW(hwnd_, DM_SETDEFID, static_cast<WPARAM>(id), 0);
  } else {
    SendMessageW(Control(id), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (defaultId_ == id) defaultId_ = 0;
  }
}

void MainWindow::SetFocus(MainControl control) { ::SetFocus(Control(ControlFor(control))); }

void MainWindow::SetCodePicture(const Bytes& image) {
  HBITMAP next = DecodePicture(image);
  // The new bitmap is set before anything is freed, so the control never holds a deleted handle.
  // STM_SETIMAGE returns the previous image; that is deleted here only when it is not picture_,
  // which is deleted next, so no handle is freed twice.
  HBITMAP old = reinterpret_cast<HBITMAP>(
      SendMessageW(Control(kCodePicture), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(next)));
  if (old != nullptr && old != picture_) DeleteObject(old);
  if (picture_ != nullptr) DeleteObject(picture_);
  picture_ = next;
  InvalidateRect(Control(kCodePicture), nullptr, TRUE);
  if (TestChannelOn()) TestLog("code picture " + std::string(next != nullptr ? "shown" : "none"));
}

void MainWindow::SetCaption(const Text& caption) { SetWindowTextW(hwnd_, Wide(caption).c_str()); }
void MainWindow::SetTrayTip(const Text& tip) { trayTip_ = Wide(tip); }
void MainWindow::SetStatusText(int part, const Text& text) {
  SendMessageW(Control(kStatus), SB_SETTEXTW, static_cast<WPARAM>(part),
               reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

// Returns only after the dialog has closed.
void MainWindow::OpenModal(Win window) { RunModal(*this, window); }

// --- SavedListView ---

void MainWindow::Clear() {
  HWND list = Control(kSavedList);
  ListView_DeleteAllItems(list);
  // Deletes column 0 until none remain, since the later columns shift down each time.
  while (ListView_DeleteColumn(list, 0)) {
  }
}

void MainWindow::AddColumn(const Text& header, int width) {
  HWND list = Control(kSavedList);
  // The header's item count is the next column index, so columns are appended in call order.
  const int n = Header_GetItemCount(ListView_GetHeader(list));
  std::wstring text = Wide(header);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = text.data();
  // kAutoWidth columns start at 60 pixels and are then sized by LVSCW_AUTOSIZE_USEHEADER.
  col.cx = width == kAutoWidth ? 60 : width;
  ListView_InsertColumn(list, n, &col);
  if (width == kAutoWidth) ListView_SetColumnWidth(list, n, LVSCW_AUTOSIZE_USEHEADER);
}

void MainWindow::AddRow(const std::vector<Text>& cells) {
  HWND list = Control(kSavedList);
  // Cell 0 inserts the row at the current count, and later cells set that row's sub-items; an
  // empty cell list adds nothing.
  const int row = ListView_GetItemCount(list);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    std::wstring text = Wide(cells[c]);
    if (c == 0) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.pszText = text.data();
      ListView_InsertItem(list, &item);
    } else {
      ListView_SetItemText(list, row, static_cast<int>(c), text.data());
    }
  }
}

void MainWindow::ReplaceRows(const std::vector<std::vector<Text>>& rows) {
  ListView_DeleteAllItems(Control(kSavedList));
  for (const auto& r : rows) AddRow(r);
}

void MainWindow::SetColumnWidth(int column, int width) {
  // kAutoWidth here uses LVSCW_AUTOSIZE, sizing to content, unlike AddColumn.
  ListView_SetColumnWidth(Control(kSavedList), column, width == kAutoWidth ? LVSCW_AUTOSIZE : width);
}

void MainWindow::SetSortArrow(int column, int arrow) {
  HWND header = ListView_GetHeader(Control(kSavedList));
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  // A column outside the header does nothing. Both arrow flags are cleared first, so at most the
  // requested arrow shows; any other arrow value leaves none.
  if (!Header_GetItem(header, column, &item)) return;
  item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
  if (arrow == kArrowUp) item.fmt |= HDF_SORTUP;
  if (arrow == kArrowDown) item.fmt |= HDF_SORTDOWN;
  Header_SetItem(header, column, &item);
}

// -1 when no row is selected.
int MainWindow::SelectedRow() { return ListView_GetNextItem(Control(kSavedList), -1, LVNI_SELECTED); }

void MainWindow::SelectRow(int row) {
  HWND list = Control(kSavedList);
  // Index -1 applies to every item, clearing all selection and focus; a negative row leaves none
  // selected.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row >= 0) ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void MainWindow::RunListMenu(int index) {
  const auto& items = ListMenu();
  // `index` is a position in the core's ListMenu; indices out of range, entries without an action,
  // or a missing program do nothing.
  if (index >= 0 && index < static_cast<int>(items.size()) && items[static_cast<std::size_t>(index)].run &&
      program_ != nullptr) {
    items[static_cast<std::size_t>(index)].run(program_->saved);
  }
}

// --- MessageBoxPort: task-modal, no owner. ---

MsgAnswer MainWindow::MessageBox(const Text& text, const Text& title, int style) {
  // With the test channel on, no box is shown: the call is logged and answered OK.
  if (TestChannelOn()) {
    TestLog("message " + std::to_string(style) + " " + AnsiToUtf8(title) + " | " + AnsiToUtf8(text));
    return MsgAnswer::Ok;
  }
  // With no owner, MB_TASKMODAL disables the thread's top-level windows while the box shows. Any
  // answer other than IDOK is returned as Cancel.
  const int answer = ::MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
                                 static_cast<UINT>(style) | MB_TASKMODAL);
  return answer == IDOK ? MsgAnswer::Ok : MsgAnswer::Cancel;
}

// --- Tray and sizing ---

bool MainWindow::AddTrayIcon() {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd_;
  nid.uID = kTrayId;
  nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kTrayMessage;
  nid.hIcon = iconSmall_;
  // lstrcpynW cuts the tip to fit szTip and always terminates it.
  lstrcpynW(nid.szTip, trayTip_.c_str(), ARRAYSIZE(nid.szTip));
  return Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
}

void MainWindow::RemoveTrayIcon() {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd_;
  nid.uID = kTrayId;
  Shell_NotifyIconW(NIM_DELETE, &nid);
}

void MainWindow::MinimiseToTray() {
  // No notification area: the window stays minimised on the taskbar.
  const bool shellHasTray = !noTray_ && FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
  // Runs on every minimise. Already being in the tray, noTray_, no taskbar window, or a failed add
  // leaves the window minimised where it is.
  if (inTray_ || !shellHasTray || !AddTrayIcon()) {
    if (TestChannelOn()) TestLog("minimised without tray");
    return;
  }
  // The window is hidden only after the icon exists, so there is always a way back to it.
  ShowWindow(hwnd_, SW_HIDE);
  inTray_ = true;
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd_;
  nid.uID = kTrayId;
  // The balloon is a second call: NIF_INFO alone changes only the info text of the existing icon.
  nid.uFlags = NIF_INFO;
  const std::wstring balloon = LoadText(IDS_BALLOON);
  lstrcpynW(nid.szInfo, balloon.c_str(), ARRAYSIZE(nid.szInfo));
  nid.dwInfoFlags = NIIF_NONE;
  Shell_NotifyIconW(NIM_MODIFY, &nid);
  // The wide text reaches UTF-8 through a u16string, which relies on wchar_t being 16 bits, as on
  // Windows.
  if (TestChannelOn()) TestLog("tray icon added; balloon " + WideToUtf8(std::u16string(balloon.begin(), balloon.end())));
}

void MainWindow::RestoreFromTray(bool raise) {
  ShowWindow(hwnd_, SW_SHOW);
  // Becoming topmost and then not brings the window in front of the others. Only the tray double
  // click asks for it, not the tray menu's Show command.
  if (raise) {
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  // SW_RESTORE undoes the minimised state; the WM_SIZE it causes runs the layout again.
  ShowWindow(hwnd_, SW_RESTORE);
  RemoveTrayIcon();
  inTray_ = false;
  if (TestChannelOn()) TestLog("tray icon removed; window shown");
}

void MainWindow::ApplyResultLayout() {
  // Minimised, the window has no size worth laying out; the restore that
  // follows lays it out again.
  if (IsIconic(hwnd_) || browser_ == nullptr) return;
  RECT r;
  GetWindowRect(hwnd_, &r);
  // The core's rule works in designed pixels; the window's are the screen's.
  const int w = r.right - r.left, h = r.bottom - r.top;
  // At 144 dpi a window 900 pixels wide is 600 designed pixels to the core's rule; the sizes it
  // returns are scaled back with Px.
  const ResultLayout area = tv::ApplyResultLayout({MulDiv(w, 96, dpi_), MulDiv(h, 96, dpi_)});
  const Place viewer = At(MainItem::Browser), group = At(MainItem::ResultGroup);
  browser_->Move(Px(viewer.x), Px(viewer.y), Px(area.browser.width), Px(area.browser.height));
  MoveWindow(Control(kResultGroup), Px(group.x), Px(group.y), Px(area.group.width), Px(area.group.height), TRUE);
  // The status bar refits to the new size.
  SendMessageW(Control(kStatus), WM_SIZE, 0, 0);
}

void MainWindow::ShowListMenu() {
  POINT at;
  GetCursorPos(&at);
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND. 0 (no choice) and other ids
  // below IDM_LIST_FIRST run nothing; the rest index ListMenu from IDM_LIST_FIRST.
  const int id = TrackPopupMenu(listMenu_, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x + kListMenuOffset,
                                at.y + kListMenuOffset, 0, hwnd_, nullptr);
  if (id >= IDM_LIST_FIRST) RunListMenu(id - IDM_LIST_FIRST);
}

void MainWindow::ShowTrayMenu() {
  POINT at;
  GetCursorPos(&at);
  // Going to the foreground first and posting WM_NULL after are the usual Win32 steps that let a
  // tray menu close when the user clicks elsewhere. The choice arrives as WM_COMMAND, handled by
  // OnCommand.
  SetForegroundWindow(hwnd_);
  TrackPopupMenu(trayMenu_, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, at.x - 5, at.y - 5, 0, hwnd_, nullptr);
  PostMessageW(hwnd_, WM_NULL, 0, 0);
}

// --- Messages ---

LRESULT CALLBACK MainWindow::Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_NCCREATE is among the first messages; before it the slot is zero and messages go straight
  // to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = w;
    SetWindowLongPtrW(w, 0, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(w, 0));
  return self != nullptr ? self->Handle(msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

LRESULT MainWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateControls();
      return 0;
    case WM_MEASUREITEM:  // the courier list's rows, before it can be told
      if (wp == kCouriers) reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = static_cast<UINT>(Px(kCourierRow));
      return TRUE;
    case WM_DRAWITEM:
      if (wp == kCouriers) DrawCourier(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case 0x02E0: {  // WM_DPICHANGED: the window moved to a screen of another density
      // The new dpi is in the high word of wParam. The old font is deleted only after every
      // control, the status bar included, holds the new one.
      dpi_ = HIWORD(wp);
      HFONT old = font_;
      font_ = CreateFontW(-Px(12), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg 2");
      for (const ControlPlace& c : kControls) {
        HWND w = Control(c.id);
        MoveWindow(w, Px(At(c.item).x), Px(At(c.item).y), Px(At(c.item).w), Px(At(c.item).h), FALSE);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      }
      SendMessageW(Control(kStatus), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      SendMessageW(Control(kCouriers), LB_SETITEMHEIGHT, 0, Px(kCourierRow));
      int parts[2] = {Px(100), -1};
      SendMessageW(Control(kStatus), SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
      if (old != nullptr) DeleteObject(old);
      // lParam points to the system's suggested window rectangle at the new dpi.
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      InvalidateRect(hwnd_, nullptr, TRUE);
      return 0;
    }
    case DM_GETDEFID:
      // Tells IsDialogMessageW which button Enter presses; 0 when there is no default.
      return defaultId_ != 0 ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
      // The previous default goes back to a plain button before the new one takes the default
      // style.
      if (defaultId_ != 0 && defaultId_ != static_cast<int>(wp)) {
        SendMessageW(Control(defaultId_), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      }
      defaultId_ = static_cast<int>(wp);
      SendMessageW(Control(defaultId_), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      // The low word is the control or menu id, and the high word the notification code.
      OnCommand(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lp));
    case WM_SIZE:
      // Minimising also tries the tray; ApplyResultLayout returns at once while the window is
      // iconic.
      if (wp == SIZE_MINIMIZED) MinimiseToTray();
      ApplyResultLayout();
      SendMessageW(Control(kStatus), WM_SIZE, 0, 0);
      return 0;
    case kTrayMessage:
      // lParam carries the mouse message that happened over the icon.
      if (lp == WM_LBUTTONDBLCLK) RestoreFromTray(true);
      if (lp == WM_RBUTTONUP) ShowTrayMenu();
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      // Cleanup runs while the child windows still exist; WM_NCDESTROY comes only after they are
      // gone.
      if (program_ != nullptr) ExitCleanup(*program_);
      if (inTray_) RemoveTrayIcon();
      if (TestChannelOn()) TestLog("exit cleanup");
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // The handles owned here are freed last. browser_ is released after its child window has
      // already been destroyed with the others.
      if (picture_ != nullptr) DeleteObject(picture_);
      if (font_ != nullptr) DeleteObject(font_);
      DestroyMenu(listMenu_);
      DestroyMenu(trayMenu_);
      browser_.reset();
      hwnd_ = nullptr;
      break;
    default:
      // taskbarCreated_ stays 0 until CreateControls registers it, so earlier messages never
      // match.
      if (msg == taskbarCreated_ && taskbarCreated_ != 0 && inTray_) AddTrayIcon();
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void MainWindow::OnCommand(int id, int code) {
  // Commands that arrive before program_ is set are dropped.
  if (program_ == nullptr) return;
  Program& p = *program_;
  switch (id) {
    case kNumbers:
      // EN_CHANGE is ignored while SetNumbers sets the text, because SetNumbers runs the rule
      // itself, once.
      if (code == EN_CHANGE && !settingNumbers_) OnNumbersChanged(p);
      if (code == EN_SETFOCUS) OnNumbersFocus(p);
      return;
    case kCode:
      if (code == EN_CHANGE) OnCodeChanged(p);
      if (code == EN_SETFOCUS) OnCodeFocus(p);
      return;
    case kQuery: OnQueryButton(p); return;
    case kRefresh: OnRefreshButton(p); return;
    case kStop: OnStopButton(p); return;
    case kClear: ClearInputs(p); return;
    case IDM_QUERY: QueryMenuCommand(p); return;
    case IDM_ADD: OpenAddWindow(p.saved); return;
    case IDM_SELECT_COURIERS: OpenModal(Win::CourierSelectWindow); return;
    case IDM_EXIT: DestroyWindow(hwnd_); return;  // cleans up on the way out
    // The print commands go to the program's browser port.
    case IDM_PRINT: p.browser.Print(); return;
    case IDM_PREVIEW: p.browser.PrintPreview(); return;
    case IDM_PAGESETUP: p.browser.PageSetup(); return;
    case IDM_HELPFILE: ShowHelp(p.about); return;
    case IDM_HOMEPAGE: VisitHomePage(p.about); return;
    case IDM_UPDATE: CheckForUpdate(p.about); return;
    case IDM_ABOUT: ShowAboutWindow(p.about); return;
    case IDM_TRAY_SHOW: RestoreFromTray(false); return;
    case IDM_TRAY_EXIT: DestroyWindow(hwnd_); return;
    default: return;
  }
}

LRESULT MainWindow::OnNotify(NMHDR* n) {
  if (program_ == nullptr) return 0;
  // Only the saved list's notifications are handled, and every one returns 0.
  if (n->idFrom == static_cast<UINT_PTR>(kSavedList)) {
    SavedContext& s = program_->saved;
    switch (n->code) {
      case LVN_COLUMNCLICK: SortByColumn(s, reinterpret_cast<NMLISTVIEW*>(n)->iSubItem); return 0;
      case NM_CLICK: OnListClick(s); return 0;
      case NM_RCLICK: ShowListMenu(); return 0;
      case LVN_KEYDOWN: OnListKey(s, reinterpret_cast<NMLVKEYDOWN*>(n)->wVKey); return 0;
      default: return 0;
    }
  }
  return 0;
}

}  // namespace tv::win32
