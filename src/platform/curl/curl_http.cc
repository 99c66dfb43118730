#include "platform/curl/curl_http.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/curl/curl_handles.h"
#include "platform/curl/curl_transfer.h"

namespace tv {
namespace {

// WebRequest hands the answer over in pieces of this size, running the
// event pump before each one.
constexpr std::size_t kPiece = 512;

// The headers a scripting object adds of its own to every request.
constexpr std::string_view kScriptHeaders = "Accept: */*\r\nAccept-Language: zh-cn\r\n";

// libcurl is initialised for as long as a CurlHttp exists (it counts).
struct GlobalInit {
  GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~GlobalInit() { curl_global_cleanup(); }
  GlobalInit(const GlobalInit&) = delete;
  GlobalInit& operator=(const GlobalInit&) = delete;
};

// The URL a direct request goes to, made of the same host, port and object
// the WinINet transport connects to and asks for (the prefix may be left
// out; port 0 stands for the default port).
Text DirectUrl(const Text& url) {
  Text wire = "http://";
  wire += UrlHost(url);
  const int port = UrlPort(url);
  if (port != 0) wire += ':' + std::to_string(port);
  wire += UrlObject(url);
  return wire;
}

// A scripting object sends the standard methods in upper case, whatever
// case the script used; other methods go as written.
Text ScriptMethod(const Text& method) {
  static constexpr std::string_view kStandard[] = {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"};
  const Text upper = UpperAscii(method);
  for (const std::string_view m : kStandard) {
    if (upper == m) return upper;
  }
  return method;
}

void SetBody(CURL* easy, const Text& body) {
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
}

// The whole answer of a prepared handle, no event pump.
HttpResult WholeAnswer(CURLM* multi, CURL* easy, const Transfer::Limits& limits) {
  Transfer transfer(multi, easy, limits);
  Bytes body = transfer.TakeBody();
  return {std::move(body), transfer.error(), transfer.received()};
}

// The answer as text: its bytes up to the first zero byte (cut in place,
// answers can be large). The count of bytes received stays, so an answer
// that starts with a zero byte is still an answer.
HttpResult TextAnswer(HttpResult answer) {
  const std::size_t zero = answer.body.find('\0');
  if (zero != Bytes::npos) answer.body.resize(zero);
  return answer;
}

}  // namespace

struct CurlHttp::State {
  GlobalInit global;
  std::function<void()> pump;
  Transfer::Limits limits;
  bool cancelled = false;  // CancelTransfers
  ShareHandle cookies{curl_share_init()};

  // DownloadUrl's session: opened by the first download, kept to the end.
  struct Session {
    HeaderList headers;
    EasyHandle easy;
    MultiHandle multi;
  };
  std::unique_ptr<Session> session;

  std::string cookieFile;
  std::string cookiesLoaded;  // the cookie file's text as read

  State(std::function<void()> p, Options options)
      : pump(std::move(p)),
        limits{options.testOnlyLimitMs, options.testOnlyTotalLimitMs, kMaxAnswerBytes},
        cookieFile(std::move(options.cookieFile)) {
    curl_share_setopt(cookies.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    if (!cookieFile.empty()) LoadCookies();
  }
  ~State() {
    if (!cookieFile.empty()) SaveCookies();
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The cookie file's lines (Netscape format) into the shared store.
  void LoadCookies() {
    std::ifstream in(cookieFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    cookiesLoaded = text.str();
    const EasyHandle easy = NewEasy();
    if (!easy) return;
    std::istringstream lines(cookiesLoaded);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
    }
  }

  // The store back into the cookie file, readable by this user only, and
  // only when it changed: a file replaced on every run costs a disk flush.
  void SaveCookies() const {
    const EasyHandle easy = NewEasy();
    if (!easy) return;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) return;
    std::string text = "# Netscape HTTP Cookie File\n";
    for (const curl_slist* l = list; l != nullptr; l = l->next) text += std::string(l->data) + "\n";
    curl_slist_free_all(list);
    if (text == cookiesLoaded) return;
    // Written beside it and renamed over it, so a reader never sees half a file.
    const std::string temp = cookieFile + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) == 0 && whole) ::rename(temp.c_str(), cookieFile.c_str());
    else ::unlink(temp.c_str());
  }

  // A handle set up as every transport starts: the shared cookie store, the
  // program's user agent, a direct connection, redirects followed.
  EasyHandle NewEasy() const {
    EasyHandle easy(curl_easy_init());
    if (!easy) return easy;
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_SHARE, cookies.get());
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing loaded
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // not even from the environment
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 30L);  // a redirect loop ends
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 102400L);  // fewer, larger reads
    return easy;
  }

  Session* OpenSession() {
    if (session) return session.get();
    auto s = std::make_unique<Session>();
    s->easy = NewEasy();
    s->multi.reset(curl_multi_init());
    if (!s->easy || !s->multi) return nullptr;  // the next download tries again
    AddHeaderLine(s->headers, "Accept: */*");
    curl_easy_setopt(s->easy.get(), CURLOPT_HTTPHEADER, s->headers.get());
    curl_easy_setopt(s->easy.get(), CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    session = std::move(s);
    return session.get();
  }

  // A self-contained request: a multi handle of its own.
  HttpResult Run(CURL* easy) const {
    const MultiHandle multi(curl_multi_init());
    if (!multi) return {"", NetError::Other};
    return WholeAnswer(multi.get(), easy, limits);
  }
};

CurlHttp::CurlHttp(std::function<void()> pump) : CurlHttp(std::move(pump), Options{}) {}

CurlHttp::CurlHttp(std::function<void()> pump, Options options)
    : state_(std::make_unique<State>(std::move(pump), options)) {}

CurlHttp::~CurlHttp() = default;

HttpResult CurlHttp::WebRequest(const Text& url, const Text& method,
                                const std::optional<Text>& proxy, const Text& extraHeaders,
                                const Text& body, Text* rawHeadersOut) {
  if (rawHeadersOut != nullptr) rawHeadersOut->clear();
  if (state_->cancelled) return {"", NetError::BrokenOff};
  if (proxy && proxy->empty()) return {"", NetError::CouldNotConnect};

  const Text verb = SettleVerb(method);
  const bool sendsBody = verb != "GET" && !body.empty();
  HeaderList headers;
  // libcurl announces the length of a body it sends itself, and leaves the
  // announcement out when a redirect turns the request into a GET; a length
  // sent as a header of ours would go with that GET and stall it.
  AddHeaderBlock(headers, CompleteHeaders(extraHeaders, url, verb, body),
                 sendsBody ? "Content-Length" : "");
  SuppressHeader(headers, "Expect:");

  const EasyHandle easy = state_->NewEasy();
  const MultiHandle multi(curl_multi_init());
  if (!easy || !multi) return {"", NetError::Other};
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, DirectUrl(url).c_str());
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  if (proxy) curl_easy_setopt(h, CURLOPT_PROXY, ("http://" + *proxy).c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (sendsBody) SetBody(h, body);
  // libcurl names a request with a body POST by itself; every other spelling
  // of the verb, and a POST without a body, is given as written.
  if (verb != "GET" && !(verb == "POST" && sendsBody)) {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }

  Transfer transfer(multi.get(), h, state_->limits);
  // The pieces are looked at for the zero byte that ends the answer as text
  // while they are fresh in the cache.
  std::size_t textEnd = Bytes::npos;
  for (std::size_t handedOut = 0;;) {
    if (state_->pump) state_->pump();
    if (state_->cancelled) return {"", NetError::BrokenOff};
    const std::string_view piece = transfer.Read(kPiece);
    if (piece.empty()) break;
    const std::size_t zero = piece.find('\0');
    if (textEnd == Bytes::npos && zero != std::string_view::npos) textEnd = handedOut + zero;
    handedOut += piece.size();
  }
  if (rawHeadersOut != nullptr) *rawHeadersOut = transfer.headers();
  Bytes answer = transfer.TakeBody();
  if (textEnd != Bytes::npos) answer.resize(textEnd);
  return {std::move(answer), transfer.error(), transfer.received()};
}

HttpResult CurlHttp::ScriptHttpRequest(const Text& method, const Text& url, bool /*async*/,
                                       const Text& user, const Text& password) {
  if (state_->cancelled) return {"", NetError::BrokenOff};
  const Text verb = ScriptMethod(method);
  HeaderList headers;
  AddHeaderBlock(headers, kScriptHeaders);

  const EasyHandle easy = state_->NewEasy();
  if (!easy) return {"", NetError::Other};
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  if (verb == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);  // waits for no body
  } else if (verb != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
    AddHeaderLine(headers, "Content-Length: 0");
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (!user.empty()) curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
  if (!password.empty()) curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  // More than one scheme: the credentials go out only after a challenge.
  curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
  return TextAnswer(state_->Run(h));
}

HttpResult CurlHttp::ScriptHttpPost(const Text& url, const Text& referer, const Text& body) {
  if (state_->cancelled) return {"", NetError::BrokenOff};
  // The body's length is announced by libcurl (see WebRequest).
  HeaderList headers;
  AddHeaderLine(headers, "Content-Type: application/x-www-form-urlencoded");
  AddHeaderLine(headers, "Referer: " + referer);
  AddHeaderBlock(headers, kScriptHeaders);
  SuppressHeader(headers, "Expect:");

  const EasyHandle easy = state_->NewEasy();
  if (!easy) return {"", NetError::Other};
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  SetBody(h, body);
  return TextAnswer(state_->Run(h));
}

HttpResult CurlHttp::DownloadUrl(const Text& url) {
  if (state_->cancelled) return {"", NetError::BrokenOff};
  if (url.empty()) return {"", NetError::BadUrl};
  State::Session* session = state_->OpenSession();
  if (session == nullptr) return {"", NetError::Other};
  // libcurl never sends the "#" part of a URL.
  curl_easy_setopt(session->easy.get(), CURLOPT_URL, url.c_str());
  return WholeAnswer(session->multi.get(), session->easy.get(), state_->limits);
}

void CurlHttp::CancelTransfers() { state_->cancelled = true; }

}  // namespace tv
