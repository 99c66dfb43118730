// The HTTP port on libcurl, for the Linux front ends. All four transports
// share one cookie store for the life of the object; everything else about
// a WebRequest, ScriptHttpRequest or ScriptHttpPost lives within its call,
// and DownloadUrl keeps one session (connections may be reused) until the
// object goes. Only http and https are spoken; redirects are followed, up to
// 30 in a row. A transfer that moves no byte for kTimeoutMs (while
// connecting, sending or receiving), or that has not ended kTransferLimitMs
// after it started, ends with TimedOut and keeps what came. An answer whose
// body would grow past kMaxAnswerBytes ends with TooLarge at the cap.
//
// Proxies: the transports never read the proxy environment variables. Only
// WebRequest takes a proxy, and only when the caller names one: "http://"
// plus the given host:port. A proxy given as the empty text names no server
// to go through, so nothing is sent and the answer is CouldNotConnect (it
// never falls back to a direct connection).
//
// The scripting-object requests send what such an object sends beside the
// headers the program sets: Host, User-Agent (the program's), "Accept: */*"
// and "Accept-Language: zh-cn"; ScriptHttpPost's Content-Length is the one
// libcurl gives the body it sends (the same number). ScriptHttpRequest upper-cases the standard
// methods (DELETE, GET, HEAD, OPTIONS, POST, PUT) as a scripting object does,
// so "post" goes out as POST; a method other than GET and HEAD announces its
// empty body with "Content-Length: 0". User name and password are given to
// the server only when it asks for them (Basic or Digest). Both always wait
// for the answer: `async` has no effect here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ports/http.h"
#include "net/url.h"

namespace tv {

class CurlHttp : public HttpPort {
 public:
  struct Options {
    // How long a transfer may move no byte (connecting, sending or
    // receiving) before it ends with TimedOut. The program always runs with
    // kTimeoutMs; only tests shorten it, so a silent server fails them fast.
    int testOnlyLimitMs = kTimeoutMs;
    // How long a transfer may take in all; only tests shorten it.
    int testOnlyTotalLimitMs = kTransferLimitMs;
    // A cookie file (Netscape format) the shared store is loaded from when
    // the object is made and written back to (mode 0600) when it goes, if
    // the cookies changed, so a session outlives one process; "" keeps
    // cookies in memory only.
    std::string cookieFile = {};
  };

  // `pump` runs the front end's pending events; WebRequest calls it before
  // each 512-byte piece of an answer. It may start requests of its own.
  explicit CurlHttp(std::function<void()> pump);
  CurlHttp(std::function<void()> pump, Options options);
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  HttpResult WebRequest(const Text& url, const Text& method, const std::optional<Text>& proxy,
                        const Text& extraHeaders, const Text& body,
                        Text* rawHeadersOut) override;
  HttpResult ScriptHttpRequest(const Text& method, const Text& url, bool async, const Text& user,
                               const Text& password) override;
  HttpResult ScriptHttpPost(const Text& url, const Text& referer, const Text& body) override;
  HttpResult DownloadUrl(const Text& url) override;

  // The program is ending: the answer WebRequest is reading is given up
  // when the event pump returns, and every later request fails at once,
  // all with BrokenOff, so a window closed mid-query ends without waiting
  // for a slow site.
  void CancelTransfers();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tv
