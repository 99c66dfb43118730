/*
 * Creates a scripting HTTP object by ProgID and drives it late-bound: RunScriptObject makes the
 * object and runs each ScriptCall through Invoke, which looks up the member by name and converts
 * the arguments with SetArg. ResponseBody then reads the answer as a byte SAFEARRAY and checks it
 * against Content-Length. Failed HRESULTs become a NetError through NetErrorOfResult, which passes
 * Win32-facility codes on to NetErrorOfWinInet.
 */
#include "platform/wininet/script_http.h"

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <wininet.h>

#include <cwchar>
#include <string>

namespace tv {
namespace {

// An IDispatch released when it goes out of scope.
class Dispatch {
 public:
  Dispatch() = default;
  ~Dispatch() {
    if (p_ != nullptr) p_->Release();
  }
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;
  // Hands out the pointer slot for CoCreateInstance to fill; the destructor releases whatever was
  // written there.
  IDispatch** put() { return &p_; }
  IDispatch* get() const { return p_; }

 private:
  IDispatch* p_ = nullptr;
};

// A VARIANT cleared when it goes out of scope.
struct Variant : VARIANT {
  Variant() { VariantInit(this); }
  ~Variant() { VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// Texts become a BSTR of explicit length, so zero bytes inside are kept; any value that is neither
// Text nor bool is taken as long. The caller must VariantClear the result to free the BSTR.
void SetArg(VARIANT& v, const ScriptArg& arg) {
  VariantInit(&v);
  if (const Text* text = std::get_if<Text>(&arg)) {
    const std::u16string wide = AnsiToWide(*text);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()),
                                  static_cast<UINT>(wide.size()));
  } else if (const bool* flag = std::get_if<bool>(&arg)) {
    v.vt = VT_BOOL;
    v.boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    v.vt = VT_I4;
    v.lVal = std::get<long>(arg);
  }
}

HRESULT Invoke(IDispatch* object, const ScriptCall& call, WORD kind, VARIANT* result) {
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(call.member);
  HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // IDispatch takes the arguments last first.
  const std::size_t n = call.args.size();
  // Reversal example: call args (a, b, c) land as args[2]=a, args[1]=b, args[0]=c.
  std::vector<VARIANT> args(n);
  for (std::size_t i = 0; i < n; ++i) SetArg(args[n - 1 - i], call.args[i]);
  // There are no named arguments, and the array pointer is null when there are no arguments.
  DISPPARAMS params{n ? args.data() : nullptr, nullptr, static_cast<UINT>(n), 0};
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, nullptr, nullptr);
  // Cleared only after Invoke, because the BSTRs built by SetArg must live through the call.
  for (VARIANT& v : args) VariantClear(&v);
  return hr;
}

// responseBody as the program takes it: the bytes before the first zero byte.
HttpResult ResponseBody(IDispatch* object) {
  Variant body;
  const HRESULT hr = Invoke(object, {L"responseBody", {}}, DISPATCH_PROPERTYGET, &body);
  if (FAILED(hr)) return {"", NetErrorOfResult(hr)};
  // A responseBody that reads but is not a byte array counts as an empty answer, not an error.
  if (body.vt != (VT_ARRAY | VT_UI1) || body.parray == nullptr) return {"", NetError::None};
  SAFEARRAY* array = body.parray;
  // The defaults make high < low, so if either bound query fails the answer is empty.
  LONG low = 0, high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  void* data = nullptr;
  if (high < low || FAILED(SafeArrayAccessData(array, &data))) return {"", NetError::None};
  // Size example: bounds 0..9 give 10 bytes.
  Bytes bytes(static_cast<const char*>(data), static_cast<std::size_t>(high - low + 1));
  SafeArrayUnaccessData(array);
  // The object takes a connection closed early for the end of the answer:
  // fewer bytes than announced is an answer broken off.
  NetError error = NetError::None;
  Variant length;
  // The header is fetched only now, after the body has been read. A "100" with 60 bytes received
  // is BrokenOff; a missing or empty header skips the check.
  if (SUCCEEDED(Invoke(object, {L"getResponseHeader", {Text("Content-Length")}}, DISPATCH_METHOD,
                       &length)) &&
      length.vt == VT_BSTR && length.bstrVal != nullptr && length.bstrVal[0] != 0 &&
      bytes.size() < std::wcstoull(length.bstrVal, nullptr, 10)) {
    error = NetError::BrokenOff;
  }
  // The cut at the first zero byte comes after the length check, so a body holding a zero byte is
  // not taken as broken off.
  const std::size_t zero = bytes.find('\0');
  if (zero != Bytes::npos) bytes.resize(zero);
  return {std::move(bytes), error};
}

}  // namespace

NetError NetErrorOfWinInet(unsigned long code) {
  switch (code) {
    case ERROR_SUCCESS: return NetError::None;
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return NetError::BadUrl;
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_PROXY_SERVER_UNREACHABLE: return NetError::CouldNotConnect;
    case ERROR_INTERNET_TIMEOUT: return NetError::TimedOut;
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
    case ERROR_INTERNET_INCORRECT_HANDLE_STATE: return NetError::BrokenOff;
    default: return NetError::Other;
  }
}

NetError NetErrorOfResult(long hr) {
  // A Win32-facility HRESULT carries the WinINet error code in its low 16 bits.
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return NetErrorOfWinInet(HRESULT_CODE(hr));
  switch (static_cast<unsigned long>(hr)) {
    case 0x800C0002UL:  // INET_E_INVALID_URL
    case 0x800C000DUL:  // INET_E_UNKNOWN_PROTOCOL
      return NetError::BadUrl;
    case 0x800C0004UL:  // INET_E_CANNOT_CONNECT
    case 0x800C0005UL:  // INET_E_RESOURCE_NOT_FOUND (the host did not answer)
      return NetError::CouldNotConnect;
    case 0x800C000BUL:  // INET_E_CONNECTION_TIMEOUT
      return NetError::TimedOut;
    case 0x800C0007UL:  // INET_E_DATA_NOT_AVAILABLE
    case 0x800C0008UL:  // INET_E_DOWNLOAD_FAILURE
      return NetError::BrokenOff;
    default: return NetError::Other;
  }
}

HttpResult RunScriptObject(const wchar_t* progId, const std::vector<ScriptCall>& calls) {
  CLSID clsid;
  Dispatch object;
  if (FAILED(CLSIDFromProgID(progId, &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(object.put())))) {
    // A ProgID that is unknown or cannot be created in-process gives no transport-specific reason.
    return {"", NetError::Other};
  }
  for (const ScriptCall& call : calls) {
    // Each call gets a fresh Variant, so any return value is cleared before the next call.
    Variant ignored;
    const HRESULT hr = Invoke(object.get(), call, DISPATCH_METHOD, &ignored);
    if (FAILED(hr)) return {"", NetErrorOfResult(hr)};
  }
  return ResponseBody(object.get());
}

}  // namespace tv
