#include "platform/wininet/wininet_http.h"

#include <windows.h>
#include <objbase.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/wininet/script_http.h"

namespace tv {
namespace {

// WebRequest reads the answer in pieces of this size, running the event
// pump before each one.
constexpr DWORD kPiece = 512;

// A WinINet handle closed when it goes out of scope.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
  ~InternetHandle() { reset(); }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  void reset(HINTERNET h = nullptr) {
    if (h_ != nullptr) InternetCloseHandle(h_);
    h_ = h;
  }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

NetError LastError() { return NetErrorOfWinInet(GetLastError()); }

// A failed call that waited out the stall limit timed out, whatever error
// the system gives it (Wine reports a receive timeout as a broken connection).
NetError FailureAfter(ULONGLONG since, DWORD limitMs) {
  const NetError error = LastError();
  if (error != NetError::CouldNotConnect && GetTickCount64() - since + 50 >= limitMs) {
    return NetError::TimedOut;
  }
  return error;
}

void SetTimeouts(HINTERNET h, DWORD ms) {
  for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                             INTERNET_OPTION_SEND_TIMEOUT}) {
    InternetSetOptionA(h, option, &ms, sizeof ms);
  }
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

bool IsHttpUrl(std::string_view url) {
  return StartsWithIgnoreCase(url, "http://") || StartsWithIgnoreCase(url, "https://");
}

// The object name without its "#" part, which is never sent.
Text WithoutFragment(Text object) {
  const std::size_t hash = object.find('#');
  if (hash != Text::npos) object.resize(hash);
  return object.empty() ? "/" : object;
}

// The header lines without Content-Length: WinINet announces the length of
// the body it sends itself, and leaves it out when a redirect turns the
// request into a GET.
Text WithoutContentLength(const Text& headers) {
  Text out;
  for (std::size_t at = 0; at < headers.size();) {
    std::size_t end = headers.find("\r\n", at);
    end = end == Text::npos ? headers.size() : end + 2;
    const std::string_view line(headers.data() + at, end - at);
    if (!StartsWithIgnoreCase(line, "Content-Length:")) out += line;
    at = end;
  }
  return out;
}

// Whether an answer came at all: a connection closed before any status line
// is taken by Wine for an empty answer of its own making, with no headers.
bool HasStatusLine(HINTERNET request) {
  char head[16] = {};
  DWORD size = sizeof head - 1;
  HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, head, &size, nullptr);
  if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) return true;  // longer than a few bytes
  return std::string_view(head).rfind("HTTP/", 0) == 0;
}

// The length the answer announces; nothing when it announces none.
std::optional<unsigned long long> AnnouncedLength(HINTERNET request) {
  char text[32] = {};
  DWORD size = sizeof text - 1;
  if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return std::nullopt;
  return std::strtoull(text, nullptr, 10);
}

// A scripting-object request running on a thread of its own, in a COM
// apartment of its own. The objects offer no limit of their own (Wine's
// wait on a silent server has none): a request still waiting at its limit
// is given up as TimedOut, and its thread is left to end when its
// connection does. The objects fetch through WinINet, whose cookie store is
// the process's, so cookies are shared across threads as across calls.
class ScriptRun {
 public:
  // Starts `work`; a run that could not get a thread ends at once as Other.
  explicit ScriptRun(std::function<HttpResult()> work) : shared_(std::make_shared<Shared>()) {
    try {
      std::thread([shared = shared_, work = std::move(work)] {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        HttpResult r = work();
        if (SUCCEEDED(hr)) CoUninitialize();
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(r);
        shared->done.notify_one();
      }).detach();
    } catch (const std::system_error&) {
      shared_->result = HttpResult{"", NetError::Other};  // no thread to be had
    }
  }

  // Waits, without running any window message of the program, until the
  // answer came or `limitMs` have passed since the run started.
  HttpResult Answer(int limitMs) {
    const auto deadline = started_ + std::chrono::milliseconds(limitMs);
    std::unique_lock lock(shared_->mutex);
    if (!shared_->done.wait_until(lock, deadline, [&] { return shared_->result.has_value(); })) {
      return {"", NetError::TimedOut};
    }
    return std::move(*shared_->result);
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<HttpResult> result;
  };
  std::shared_ptr<Shared> shared_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

std::function<HttpResult()> ScriptRequestWork(const ScriptRequest& a) {
  std::vector<ScriptCall> calls = {{L"open", {a.method, WithoutFragment(a.url), a.async, a.user, a.password}},
                                    {L"send", {}}};
  return [calls = std::move(calls)] { return RunScriptObject(L"Microsoft.XMLHTTP", calls); };
}

}  // namespace

struct WinInetHttp::State {
  std::function<void()> pump;
  Options options;
  // DownloadUrl's session: opened by the first download, kept to the end.
  InternetHandle downloadSession;
  // The scripting-object request started ahead of its call, if any.
  std::optional<std::pair<ScriptRequest, ScriptRun>> early;

  // Reads the whole answer of a sent request: in `piece`-sized reads (the
  // pump before each when `pumped`), at most `cap` bytes, for at most the
  // whole-transfer limit. A complete answer shorter than it announced is
  // broken off.
  HttpResult ReadAnswer(HINTERNET request, DWORD piece, bool pumped) const {
    const ULONGLONG start = GetTickCount64();
    Bytes answer;
    std::string buffer(piece, '\0');
    NetError error = NetError::None;
    for (;;) {
      if (pumped && pump) pump();
      if (GetTickCount64() - start > static_cast<ULONGLONG>(options.testOnlyWholeLimitMs)) {
        error = NetError::TimedOut;
        break;
      }
      DWORD got = 0;
      const ULONGLONG readStart = GetTickCount64();
      if (!InternetReadFile(request, buffer.data(), piece, &got)) {
        error = FailureAfter(readStart, static_cast<DWORD>(options.testOnlyLimitMs));
        if (error == NetError::Other) error = NetError::BrokenOff;
        break;
      }
      if (got == 0) {
        const auto announced = AnnouncedLength(request);
        if ((announced && answer.size() < *announced) || (answer.empty() && !HasStatusLine(request))) {
          error = NetError::BrokenOff;
        }
        break;
      }
      if (answer.size() + got > options.testOnlyCap) {
        answer.append(buffer.data(), options.testOnlyCap - answer.size());
        error = NetError::Other;  // too large
        break;
      }
      answer.append(buffer.data(), got);
    }
    return {std::move(answer), error};
  }
};

WinInetHttp::WinInetHttp(std::function<void()> pump) : WinInetHttp(std::move(pump), Options{}) {}

WinInetHttp::WinInetHttp(std::function<void()> pump, Options options)
    : state_(std::make_unique<State>()) {
  state_->pump = std::move(pump);
  state_->options = options;
}

WinInetHttp::~WinInetHttp() = default;

HttpResult WinInetHttp::WebRequest(const Text& url, const Text& method,
                                   const std::optional<Text>& proxy, const Text& extraHeaders,
                                   const Text& body, Text* rawHeadersOut) {
  if (rawHeadersOut != nullptr) rawHeadersOut->clear();
  // An empty proxy names no server to go through: nothing is sent.
  if (proxy && proxy->empty()) return {"", NetError::CouldNotConnect};
  const Text host = UrlHost(url);
  if (host.empty()) return {"", NetError::BadUrl};

  const Text proxyName = proxy ? "http=" + *proxy : Text();
  InternetHandle session(InternetOpenA(kUserAgent,
                                       proxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                                       proxy ? proxyName.c_str() : nullptr, nullptr, 0));
  if (!session) return {"", LastError()};
  const DWORD limit = static_cast<DWORD>(state_->options.testOnlyLimitMs);
  SetTimeouts(session.get(), limit);
  // Port 0 (a colon with no number) is WinINet's default port.
  const int port = UrlPort(url);
  InternetHandle connection(InternetConnectA(session.get(), host.c_str(),
                                             static_cast<INTERNET_PORT>(port), "", "",
                                             INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection || port < 0 || port > 65535) return {"", NetError::BadUrl};

  const Text verb = SettleVerb(method);
  const bool sendsBody = verb != "GET" && !body.empty();
  InternetHandle request(HttpOpenRequestA(connection.get(), verb.c_str(),
                                          WithoutFragment(UrlObject(url)).c_str(), "HTTP/1.1",
                                          nullptr, nullptr,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                              INTERNET_FLAG_NO_UI,
                                          0));
  if (!request) return {"", LastError()};
  SetTimeouts(request.get(), limit);

  const Text headers = WithoutContentLength(CompleteHeaders(extraHeaders, url, verb, body));
  const ULONGLONG sent = GetTickCount64();
  if (!HttpSendRequestA(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                        sendsBody ? const_cast<char*>(body.data()) : nullptr,
                        sendsBody ? static_cast<DWORD>(body.size()) : 0)) {
    return {"", FailureAfter(sent, limit)};
  }
  HttpResult answer = state_->ReadAnswer(request.get(), kPiece, true);
  if (rawHeadersOut != nullptr) {
    DWORD size = 0;
    HttpQueryInfoA(request.get(), HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr);
    std::string raw(size + 1, '\0');
    if (HttpQueryInfoA(request.get(), HTTP_QUERY_RAW_HEADERS_CRLF, raw.data(), &size, nullptr)) {
      raw.resize(size);
      *rawHeadersOut = raw;
    }
  }
  const std::size_t zero = answer.body.find('\0');
  if (zero != Bytes::npos) answer.body.resize(zero);
  return answer;
}

HttpResult WinInetHttp::ScriptHttpRequest(const Text& method, const Text& url, bool async,
                                          const Text& user, const Text& password) {
  const ScriptRequest args{method, url, async, user, password};
  std::optional<std::pair<ScriptRequest, ScriptRun>> early = std::exchange(state_->early, std::nullopt);
  if (early && early->first == args) return early->second.Answer(state_->options.testOnlyWholeLimitMs);
  if (!IsHttpUrl(url)) return {"", NetError::BadUrl};
  return ScriptRun(ScriptRequestWork(args)).Answer(state_->options.testOnlyWholeLimitMs);
}

void WinInetHttp::StartScriptHttpRequest(const ScriptRequest& request) {
  state_->early.reset();
  if (!IsHttpUrl(request.url)) return;
  state_->early.emplace(request, ScriptRun(ScriptRequestWork(request)));
}

HttpResult WinInetHttp::ScriptHttpPost(const Text& url, const Text& referer, const Text& body) {
  if (!IsHttpUrl(url)) return {"", NetError::BadUrl};
  std::vector<ScriptCall> calls = {
      {L"Open", {Text("post"), WithoutFragment(url), false}},
      {L"SetRequestHeader", {Text("Content-Type"), Text("application/x-www-form-urlencoded")}},
      {L"SetRequestHeader", {Text("Referer"), referer}},
      {L"SetRequestHeader", {Text("Content-Length"), static_cast<long>(body.size())}},
      {L"Send", {body}}};
  return ScriptRun([calls = std::move(calls)] { return RunScriptObject(L"MSXML2.XMLHTTP", calls); })
      .Answer(state_->options.testOnlyWholeLimitMs);
}

HttpResult WinInetHttp::DownloadUrl(const Text& url) {
  if (url.empty() || !IsHttpUrl(url)) return {"", NetError::BadUrl};
  // Split the URL as the system does, escaping nothing.
  char canonical[INTERNET_MAX_URL_LENGTH + 1] = {};
  DWORD canonicalSize = sizeof canonical;
  if (!InternetCanonicalizeUrlA(url.c_str(), canonical, &canonicalSize, ICU_NO_ENCODE)) {
    return {"", NetError::BadUrl};
  }
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {}, user[256] = {}, password[256] = {};
  std::string object(canonicalSize + 1, '\0');
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUserName = user;
  parts.dwUserNameLength = sizeof user;
  parts.lpszPassword = password;
  parts.dwPasswordLength = sizeof password;
  parts.lpszUrlPath = object.data();
  parts.dwUrlPathLength = static_cast<DWORD>(object.size());
  // The query is part of the path WinINet gives back when no buffer of its own is asked for.
  char extra[INTERNET_MAX_URL_LENGTH + 1] = {};
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof extra;
  if (!InternetCrackUrlA(canonical, canonicalSize, ICU_NO_ENCODE, &parts) || host[0] == '\0') {
    return {"", NetError::BadUrl};
  }
  object.resize(parts.dwUrlPathLength);
  object += std::string_view(extra, parts.dwExtraInfoLength);
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
  if (secure) flags |= INTERNET_FLAG_SECURE;

  const DWORD limit = static_cast<DWORD>(state_->options.testOnlyLimitMs);
  if (!state_->downloadSession) {
    state_->downloadSession.reset(
        InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!state_->downloadSession) return {"", LastError()};  // the next download tries again
    SetTimeouts(state_->downloadSession.get(), limit);
  }
  InternetHandle connection(InternetConnectA(state_->downloadSession.get(), host, parts.nPort,
                                             user, password, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return {"", LastError()};
  const char* accept[] = {"*/*", nullptr};
  InternetHandle request(HttpOpenRequestA(connection.get(), "GET",
                                          WithoutFragment(object).c_str(), "HTTP/1.0", nullptr,
                                          accept, flags, 0));
  if (!request) return {"", LastError()};
  SetTimeouts(request.get(), limit);
  const ULONGLONG sent = GetTickCount64();
  if (!HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) return {"", FailureAfter(sent, limit)};

  // One read takes an answer of announced length up to 102399 bytes whole.
  const auto announced = AnnouncedLength(request.get());
  const DWORD piece = announced && *announced > 0
                          ? static_cast<DWORD>(std::min<unsigned long long>(*announced + 1, 102400))
                          : 10240;
  return state_->ReadAnswer(request.get(), piece, false);
}

}  // namespace tv
