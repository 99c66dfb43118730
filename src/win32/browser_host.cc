#include "win32/browser_host.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtml.h>
#include <ole2.h>
#include <olectl.h>

#include <string>

#include "win32/test_channel.h"
#include "win32/wide_text.h"

namespace tv::win32 {
namespace {

constexpr wchar_t kHostClass[] = L"TarvolinViewer";
constexpr wchar_t kPanelClass[] = L"TarvolinViewerPanel";


// Used only for test log lines; it copies each 16-bit wchar_t into a char16_t.
std::string Utf8(const std::wstring& w) {
  return WideToUtf8(std::u16string(w.begin(), w.end()));
}

// Result pages come from couriers over plain HTTP: they are shown with
// script, Java and ActiveX controls off.
constexpr LONG kDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS | DLCTL_NO_SCRIPTS |
                                  DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS | DLCTL_NO_DLACTIVEXCTLS |
                                  DLCTL_NO_BEHAVIORS;

// The container: client site, in-place site and frame, and the ambient
// properties the control asks its site for.
class Site : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame, public IDispatch {
 public:
  // refs_ starts at 1: that reference belongs to the creator, and Engine's destructor gives it
  // back.
  explicit Site(HWND host) : host_(host) {}
  virtual ~Site() = default;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    // Site reaches IOleWindow through two of its bases, so every answer names one base explicitly
    // to pick a single pointer.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (in-place site and frame alike)
  STDMETHODIMP GetWindow(HWND* w) override {
    *w = host_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // The frame is handed out with AddRef because the caller receives its own reference. A null doc
  // means there is no separate document window. Both rectangles cover the whole host client area.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *doc = nullptr;
    GetClientRect(host_, pos);
    GetClientRect(host_, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(host_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE means the frame translated no accelerator, so the keystroke goes on to the control.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the ambient properties.
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The control reads DISPID_AMBIENT_DLCONTROL through the site's IDispatch. Every other ambient
  // property is reported missing, so the control uses its own default for it.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (id == DISPID_AMBIENT_DLCONTROL && result != nullptr) {
      VariantInit(result);
      result->vt = VT_I4;
      result->lVal = kDownloadControl;
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  HWND host_;
  ULONG refs_ = 1;
};

// DWebBrowserEvents2: only the status text is listened to.
class EventSink : public IDispatch {
 public:
  explicit EventSink(std::function<void(const Text&)> onStatus) : onStatus_(std::move(onStatus)) {}
  virtual ~EventSink() = default;
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    // Only StatusTextChange with a BSTR first argument is forwarded, and only when a callback was
    // given. A null BSTR counts as empty, and WideToAnsi stops at the first zero unit. Every
    // event, handled or not, returns S_OK.
    if (id == DISPID_STATUSTEXTCHANGE && params != nullptr && params->cArgs >= 1 &&
        params->rgvarg[0].vt == VT_BSTR && onStatus_) {
      const BSTR text = params->rgvarg[0].bstrVal;
      const std::u16string w(reinterpret_cast<const char16_t*>(text), text ? SysStringLen(text) : 0);
      onStatus_(WideToAnsi(w));
    }
    return S_OK;
  }

 private:
  std::function<void(const Text&)> onStatus_;
  ULONG refs_ = 1;
};

// The stand-in viewer's windows: the outer one shows why there are no
// results; the innermost stands where a browser's document window stands
// and logs the commands it receives.
LRESULT CALLBACK PanelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // With the test channel on, a command is logged with its id and high word and then swallowed.
  // Otherwise it goes to DefWindowProcW.
  if (msg == WM_COMMAND && TestChannelOn()) {
    char line[96];
    wsprintfA(line, "document command %u flag %u", LOWORD(wp), HIWORD(wp));
    TestLog(line);
    return 0;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    // Only the outer panel has user data 1, set in the constructor. The hidden inner panels still
    // call BeginPaint and EndPaint, which validate the update region so WM_PAINT is not sent
    // again.
    if (GetWindowLongPtrW(w, GWLP_USERDATA) == 1) {  // the outer panel
      RECT r;
      GetClientRect(w, &r);
      FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      wchar_t text[256];
      // String resource 12, cut to 255 characters to fit the buffer.
      LoadStringW(GetModuleHandleW(nullptr), 12, text, 256);  // IDS_NO_VIEWER
      SetBkMode(dc, TRANSPARENT);
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetAncestor(w, GA_ROOT), WM_GETFONT, 0, 0)));
      // Leaves a 12-pixel margin on every side of the text.
      InflateRect(&r, -12, -12);
      DrawTextW(dc, text, -1, &r, DT_LEFT | DT_WORDBREAK);
    }
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

LRESULT CALLBACK HostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // The low and high words of lp are the new client width and height. Only the first child is
  // moved: the control's window, or the outer panel.
  if (msg == WM_SIZE) {
    // The control (or the panel) fills the host.
    if (HWND c = GetWindow(w, GW_CHILD)) MoveWindow(c, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
  }
  return DefWindowProcW(w, msg, wp, lp);
}

void RegisterClasses() {
  // Registration happens once per process, and later hosts reuse both classes.
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSW wc{};
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpfnWndProc = HostProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kHostClass;
  RegisterClassW(&wc);
  // The same WNDCLASSW is reused, so the instance, cursor and background carry over to the panel
  // class.
  wc.lpfnWndProc = PanelProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kPanelClass;
  RegisterClassW(&wc);
}

}  // namespace

// Creating and at once releasing an HTML document tells whether the engine can be loaded in
// process. The call also fails, and so returns false, when COM is not initialized on this thread.
bool HtmlEngineAvailable() {
  // CLSID_HTMLDocument (not in mingw-w64's uuid library).
  static const CLSID kHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
  IUnknown* doc = nullptr;
  const HRESULT hr = CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&doc));
  if (FAILED(hr)) return false;
  doc->Release();
  return true;
}

// Holds one reference to each non-null pointer. cookie means something only while point is
// non-null.
struct BrowserHost::Engine {
  Site* site = nullptr;
  IOleObject* object = nullptr;
  IWebBrowser2* browser = nullptr;
  EventSink* sink = nullptr;
  IConnectionPoint* point = nullptr;
  DWORD cookie = 0;

  // Unadvise comes first so that no status event reaches the sink during teardown. Close and
  // SetClientSite(nullptr) make the control let go of the site before the site's own reference is
  // released.
  ~Engine() {
    if (point != nullptr) {
      point->Unadvise(cookie);
      point->Release();
    }
    if (browser != nullptr) browser->Release();
    if (object != nullptr) {
      object->Close(OLECLOSE_NOSAVE);
      object->SetClientSite(nullptr);
      object->Release();
    }
    if (sink != nullptr) sink->Release();
    if (site != nullptr) site->Release();
  }
};

BrowserHost::BrowserHost(HWND parent, int id, std::function<void(const Text&)> onStatus) {
  RegisterClasses();
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // The 10-by-10 size is a placeholder until the owner calls Move.
  window_ = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
  if (HtmlEngineAvailable()) {
    auto e = std::make_unique<Engine>();
    // If any step of the && chain fails, the chain stops there. e is then destroyed at the end of
    // the block, and its destructor releases whatever was obtained.
    e->site = new Site(window_);
    RECT r{0, 0, 10, 10};
    if (SUCCEEDED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                   reinterpret_cast<void**>(&e->object))) &&
        SUCCEEDED(e->object->SetClientSite(static_cast<IOleClientSite*>(e->site))) &&
        SUCCEEDED(e->object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                    static_cast<IOleClientSite*>(e->site), 0, window_, &r)) &&
        SUCCEEDED(e->object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&e->browser)))) {
      // The ambient download flags are read again when the control is told they changed.
      IOleControl* control = nullptr;
      if (SUCCEEDED(e->object->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control)))) {
        control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
        control->Release();
      }
      // Silent keeps the control from showing dialog boxes of its own.
      e->browser->put_Silent(VARIANT_TRUE);
      IConnectionPointContainer* points = nullptr;
      if (SUCCEEDED(e->browser->QueryInterface(IID_IConnectionPointContainer,
                                               reinterpret_cast<void**>(&points)))) {
        if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &e->point))) {
          // onStatus is moved only here. Without the connection point the callback is dropped and
          // no status ever arrives.
          e->sink = new EventSink(std::move(onStatus));
          // The point is released and nulled on failure, so the destructor never calls Unadvise
          // with a cookie that Advise did not set. The sink stays in e and is released with it.
          if (FAILED(e->point->Advise(e->sink, &e->cookie))) {
            e->point->Release();
            e->point = nullptr;
          }
        }
        points->Release();
      }
      // engine_ is set only when creation, client site, activation and the IWebBrowser2 query all
      // succeeded.
      engine_ = std::move(e);
    }
  }
  // The outer panel is visible and painted. The three hidden 1-by-1 panels below it give
  // SendViewerCommand the same four levels it walks in the real control.
  if (!engine_) {
    // A panel of the browser's depth: control, view, document.
    HWND outer = CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window_,
                                 nullptr, inst, nullptr);
    SetWindowLongPtrW(outer, GWLP_USERDATA, 1);
    HWND view = CreateWindowExW(0, kPanelClass, L"", WS_CHILD, 0, 0, 1, 1, outer, nullptr, inst, nullptr);
    HWND doc = CreateWindowExW(0, kPanelClass, L"", WS_CHILD, 0, 0, 1, 1, view, nullptr, inst, nullptr);
    CreateWindowExW(0, kPanelClass, L"", WS_CHILD, 0, 0, 1, 1, doc, nullptr, inst, nullptr);
  }
}

BrowserHost::~BrowserHost() = default;

void BrowserHost::Move(int x, int y, int w, int h) {
  // HostProc's WM_SIZE then resizes the host's child window.
  MoveWindow(window_, x, y, w, h, TRUE);
  if (engine_) {
    IOleInPlaceObject* inplace = nullptr;
    if (SUCCEEDED(engine_->object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inplace)))) {
      RECT r{0, 0, w, h};
      // The rectangles are in host coordinates, so the control's origin stays at 0,0 inside the
      // host.
      inplace->SetObjectRects(&r, &r);
      inplace->Release();
    }
  }
}

void BrowserHost::NavigateWide(const std::wstring& target) {
  if (TestChannelOn()) TestLog("navigate " + Utf8(target));
  if (!engine_) return;
  VARIANT empty;
  VariantInit(&empty);
  BSTR url = SysAllocString(target.c_str());
  // The four optional arguments are passed as empty variants. The BSTR is freed once Navigate
  // returns.
  engine_->browser->Navigate(url, &empty, &empty, &empty, &empty);
  SysFreeString(url);
}

void BrowserHost::Navigate(const Text& url) { NavigateWide(Wide(url)); }

// The path is passed as a plain wide path, with no URL form added.
void BrowserHost::NavigateFile(const std::filesystem::path& file) { NavigateWide(file.wstring()); }

void BrowserHost::Stop() {
  if (TestChannelOn()) TestLog("stop");
  if (engine_) engine_->browser->Stop();
}

void BrowserHost::SendViewerCommand(int id) {
  if (TestChannelOn()) TestLog("viewer command " + std::to_string(id));
  // The control's window, then three first children down.
  HWND w = GetWindow(window_, GW_CHILD);
  for (int i = 0; i < 3 && w != nullptr; ++i) w = GetWindow(w, GW_CHILD);
  if (w == nullptr) return;
  // A high word of 1 in WM_COMMAND marks the command as coming from an accelerator. lParam carries
  // the target window itself.
  SendMessageW(w, WM_COMMAND, MAKEWPARAM(id, 1), reinterpret_cast<LPARAM>(w));
}

}  // namespace tv::win32
