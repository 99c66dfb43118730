/*
 * Runs the modal windows: RunModal builds a view object on its stack, Show hands that object's
 * address to DialogBoxParamW, and the shared DialogProc stores it in the dialog's DWLP_USER slot
 * at WM_INITDIALOG, then routes button clicks to its Command. Each view's Init places its controls
 * from the core's layout tables, scaled from 96 dpi by Layout, fills them, and hands itself to the
 * core's init rule. Its Command calls the core's button rules, which talk back through the view's
 * overrides. g_dialog holds the open dialog's window from its WM_INITDIALOG to its WM_DESTROY, for
 * CurrentDialog.
 */
#include "win32/dialogs.h"

#include <string>

#include "about/about.h"
#include "app/layout.h"
#include "couriers/couriers.h"
#include "saved/number_windows.h"
#include "settings/courier_settings.h"
#include "win32/main_window.h"
#include "win32/resource.h"
#include "win32/wide_text.h"

namespace tv::win32 {
namespace {

// Set at WM_INITDIALOG and cleared at WM_DESTROY only while it still names that window, so the end
// of one dialog cannot wipe the handle of another that has already taken its place.
HWND g_dialog = nullptr;

// Reads into a buffer one wider than the text, for the terminator, then trims it to the count
// GetWindowTextW copied; an empty field gives an empty string before Ansi turns it into a Text.
Text ItemText(HWND dialog, int id) {
  HWND w = GetDlgItem(dialog, id);
  std::wstring s(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  s.resize(static_cast<std::size_t>(GetWindowTextW(w, s.data(), static_cast<int>(s.size()))));
  return Ansi(s);
}

// A dialog control id paired with its place in designed 96-dpi pixels, the form Layout takes.
struct ItemPlace {
  int id;
  Place at;
};

// A place the core's layout gives, as the dialogs take it.
Place At(const Rect& r) { return {r.left, r.top, r.width, r.height}; }

// Sizes the dialog (outer pixels, as designed at 96 dpi, scaled to the
// screen) and puts its controls at their places.
void Layout(HWND dialog, int width, int height, const ItemPlace* items, std::size_t count, bool centred,
            POINT at = {}) {
  // The dialog's device context gives the vertical dots per inch; a non-positive answer falls back
  // to 96, which leaves every size unscaled.
  HDC screen = GetDC(dialog);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY) > 0 ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  ReleaseDC(dialog, screen);
  // MulDiv rounds v*dpi/96 to the nearest pixel: at 144 dpi a 277-pixel width gives 415.5, which
  // rounds to 416.
  auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
  width = px(width);
  height = px(height);
  // Centring measures the scaled size against the primary screen; `at` is only used as given when
  // not centred.
  if (centred) {
    at.x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    at.y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  // SetWindowPos sets the outer size, frame and caption included, which is why the designed sizes
  // are outer pixels.
  SetWindowPos(dialog, nullptr, at.x, at.y, width, height, SWP_NOZORDER);
  for (std::size_t i = 0; i < count; ++i) {
    // Each id is looked up in the dialog, and its place is scaled exactly as the dialog's size is.
    MoveWindow(GetDlgItem(dialog, items[i].id), px(items[i].at.x), px(items[i].at.y), px(items[i].at.w),
               px(items[i].at.h), FALSE);
  }
}

// --- AddNumberWindow and EditNumberWindow (277 x 166) ---

class NumberDialog : public NumberDialogView {
 public:
  // One class serves both the add and edit windows: edit_ picks the layout passed to
  // NumberItemLayout and decides which core rule runs at init and on Apply.
  NumberDialog(MainWindow& main, bool edit) : main_(main), edit_(edit) {}
  // Set by DialogProc at WM_INITDIALOG before Init runs; every override reads it, so none can work
  // before then.
  HWND hwnd = nullptr;

  Text Number() override { return ItemText(hwnd, IDC_DLG_NUMBER); }
  void SetNumber(const Text& t) override { SetDlgItemTextW(hwnd, IDC_DLG_NUMBER, Wide(t).c_str()); }
  int CourierChoice() override {
    // Gives the chosen list position, or CB_ERR (-1) when nothing is chosen.
    return static_cast<int>(SendDlgItemMessageW(hwnd, IDC_DLG_COMBO, CB_GETCURSEL, 0, 0));
  }
  void SetCourierChoice(int position) override {
    SendDlgItemMessageW(hwnd, IDC_DLG_COMBO, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  }
  Text Remark() override { return ItemText(hwnd, IDC_DLG_REMARK); }
  void SetRemark(const Text& t) override { SetDlgItemTextW(hwnd, IDC_DLG_REMARK, Wide(t).c_str()); }
  void FocusNumber() override { SetFocus(GetDlgItem(hwnd, IDC_DLG_NUMBER)); }
  void Close() override { EndDialog(hwnd, 0); }

  void Init() {
    // A Win32 drop-down's height takes in its open list.
    constexpr int kComboListHeight = 300;
    // The layout's courier place describes only the closed box; its height is replaced so the open
    // list has room to drop down.
    Place combo = At(NumberItemLayout(NumberItem::Courier, edit_).place);
    combo.h = kComboListHeight;
    const ItemPlace places[] = {
        {IDC_DLG_NUMBER, At(NumberItemLayout(NumberItem::Number, edit_).place)},
        {IDC_DLG_COMBO, combo},
        {IDC_DLG_REMARK, At(NumberItemLayout(NumberItem::Remark, edit_).place)},
        {IDC_DLG_APPLY, At(NumberItemLayout(NumberItem::OkButton, edit_).place)},
        {IDC_DLG_CANCEL, At(NumberItemLayout(NumberItem::CancelButton, edit_).place)},
    };
    Layout(hwnd, kNumberWindowSize.width, kNumberWindowSize.height, places, std::size(places), true);
    // The number field holds 20 bytes: at most 20 characters can be typed.
    SendDlgItemMessageW(hwnd, IDC_DLG_NUMBER, EM_LIMITTEXT, 20, 0);
    // The list is filled before the core's init rule runs, so that rule can choose a position in a
    // complete list.
    for (int i = 0; i < kCourierCount; ++i) {
      SendDlgItemMessageW(hwnd, IDC_DLG_COMBO, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(Wide(ComboCourierText(i)).c_str()));
    }
    // The program is reached through the main window at each use rather than held by the dialog.
    Program& p = *main_.program();
    if (edit_) {
      LoadEditWindow(p.saved, *this);
    } else {
      InitNumberWindow(*this);
    }
  }
  void Command(int id) {
    Program& p = *main_.program();
    if (id == IDC_DLG_APPLY) {
      if (edit_) {
        OnEditButton(p.saved, *this);
      } else {
        OnAddButton(p.saved, *this);
      }
    } else if (id == IDC_DLG_CANCEL || id == IDCANCEL) {
      Close();
    }
  }

 private:
  // The main window is passed by reference into RunModal, and this dialog lives on RunModal's
  // stack only until the modal loop returns.
  MainWindow& main_;
  bool edit_;
};

// --- CourierSelectWindow (334 x 259) ---

class SettingsDialog : public CourierSelectView {
 public:
  explicit SettingsDialog(MainWindow& main) : main_(main) {}
  HWND hwnd = nullptr;

  // Check box ids are consecutive from IDC_SET_FIRST_BOX, so courier c's box is that id plus c.
  bool IsBoxTicked(int courier) override {
    return IsDlgButtonChecked(hwnd, IDC_SET_FIRST_BOX + courier) == BST_CHECKED;
  }
  void SetBoxTicked(int courier, bool ticked) override {
    CheckDlgButton(hwnd, IDC_SET_FIRST_BOX + courier, ticked ? BST_CHECKED : BST_UNCHECKED);
  }

  void Init() {
    // Slot 0 is the label, slots 1 to kCourierCount are the boxes, and the last two are OK and
    // Cancel; with 10 couriers, slots 1 to 10 are boxes, 11 is OK and 12 is Cancel.
    ItemPlace places[kCourierCount + 3];
    places[0] = {IDC_SET_LABEL, At(SelectItemLayout(SelectItem::Label).place)};
    for (int c = 0; c < kCourierCount; ++c) places[c + 1] = {IDC_SET_FIRST_BOX + c, At(CourierBoxPlace(c))};
    places[kCourierCount + 1] = {IDC_SET_OK, At(SelectItemLayout(SelectItem::OkButton).place)};
    places[kCourierCount + 2] = {IDC_SET_CANCEL, At(SelectItemLayout(SelectItem::CancelButton).place)};
    Layout(hwnd, kCourierSelectSize.width, kCourierSelectSize.height, places, std::size(places), true);
    // Box captions are set before the core's init rule sets the ticks from the settings.
    for (int c = 0; c < kCourierCount; ++c) {
      SetDlgItemTextW(hwnd, IDC_SET_FIRST_BOX + c, Wide(CourierName(c)).c_str());
    }
    InitCourierSelectWindow(main_.program()->settings, *this);
  }
  void Command(int id) {
    // OK goes to the core's settings rule; Cancel or Esc ends the dialog here without touching the
    // settings.
    if (id == IDC_SET_OK) OnSettingsOk(main_.program()->settings, *this);
    if (id == IDC_SET_CANCEL || id == IDCANCEL) EndDialog(hwnd, 0);
  }

 private:
  MainWindow& main_;
};

// --- AboutWindow (384 x 250 at 50, 50) ---

class AboutDialog : public AboutView {
 public:
  explicit AboutDialog(MainWindow& main) : main_(main) {}
  HWND hwnd = nullptr;

  void SetProductLine(const Text& text) override { SetDlgItemTextW(hwnd, IDC_ABOUT_PRODUCT, Wide(text).c_str()); }
  void Close() override { EndDialog(hwnd, 0); }

  void Init() {
    const ItemPlace places[] = {
        {IDC_ABOUT_PRODUCT, At(AboutItemLayout(AboutItem::ProductLine).place)},
        {IDC_ABOUT_PICTURE, At(AboutItemLayout(AboutItem::Picture).place)},
        {IDC_ABOUT_CREDITS, At(AboutItemLayout(AboutItem::Credits).place)},
        {IDC_ABOUT_HOME, At(AboutItemLayout(AboutItem::HomeButton).place)},
        {IDC_ABOUT_CLOSE, At(AboutItemLayout(AboutItem::CloseButton).place)},
    };
    // Unlike the other dialogs, the About window goes to its designed top-left corner; only its
    // size is scaled, not that point.
    Layout(hwnd, kAboutWindowPlace.width, kAboutWindowPlace.height, places, std::size(places), false,
           POINT{kAboutWindowPlace.left, kAboutWindowPlace.top});
    SetDlgItemTextW(hwnd, IDC_ABOUT_CREDITS, Wide(AboutCreditsText()).c_str());
    InitAboutWindow(*this);
  }
  void Command(int id) {
    if (id == IDC_ABOUT_HOME) VisitHomePage(main_.program()->about);
    if (id == IDC_ABOUT_CLOSE || id == IDCANCEL) CloseAboutWindow(*this);
  }

 private:
  MainWindow& main_;
};

// Before WM_INITDIALOG the user slot is still zero, so d is null for earlier messages.
// WM_INITDIALOG's lParam is the view passed to DialogBoxParamW.
template <typename Dialog>
INT_PTR CALLBACK DialogProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrW(w, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      d = reinterpret_cast<Dialog*>(lp);
      SetWindowLongPtrW(w, DWLP_USER, lp);
      d->hwnd = w;
      g_dialog = w;
      d->Init();
      return TRUE;
    case WM_COMMAND:
      // Only BN_CLICKED (code 0) reaches Command. The dialog manager sends Esc's IDCANCEL with
      // code 0 as well, so Esc reaches each dialog's Command.
      if (d != nullptr && HIWORD(wp) == BN_CLICKED) d->Command(LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      if (g_dialog == w) g_dialog = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

// DialogBoxParamW runs its own message loop and returns only after EndDialog, so `dialog` on the
// caller's stack outlives the whole showing.
template <typename Dialog>
void Show(MainWindow& main, int templateId, Dialog& dialog) {
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), main.hwnd(), DialogProc<Dialog>,
                  reinterpret_cast<LPARAM>(&dialog));
}

}  // namespace

HWND CurrentDialog() { return g_dialog; }

void RunModal(MainWindow& main, Win window) {
  // Each case builds a fresh view, so nothing carries over from one showing to the next; a value
  // outside these four does nothing.
  switch (window) {
    case Win::AddNumberWindow: {
      NumberDialog d(main, false);
      Show(main, IDD_ADD, d);
      return;
    }
    case Win::EditNumberWindow: {
      NumberDialog d(main, true);
      Show(main, IDD_EDIT, d);
      return;
    }
    case Win::CourierSelectWindow: {
      SettingsDialog d(main);
      Show(main, IDD_SETTINGS, d);
      return;
    }
    case Win::AboutWindow: {
      AboutDialog d(main);
      Show(main, IDD_ABOUT, d);
      return;
    }
  }
}

}  // namespace tv::win32
