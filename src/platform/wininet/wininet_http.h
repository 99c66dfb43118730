// The HTTP port on Windows: WebRequest and DownloadUrl on WinINet, and the
// two scripting-object requests on "Microsoft.XMLHTTP" and "MSXML2.XMLHTTP"
// driven late-bound through IDispatch. The scripting objects fetch through
// WinINet too, and WinINet keeps one cookie store for the whole process, so
// a session cookie set on one transport goes back on all four.
//
// Decided behaviour, the same as the libcurl transports':
// - every answer comes with its NetError: no session, no connection, a
//   refused or failed send, a stall, a broken-off answer are told apart from
//   an answer of no bytes;
// - connect, send and every read give up after kTimeoutMs of silence; a
//   WebRequest or a download whose answer has not ended kWholeTransferMs
//   after it started stops at its next read (TimedOut), and an answer that
//   grows past kAnswerCap stops at the cap (Other); both keep what came;
// - redirects are followed (a POST answered with 301, 302 or 303 goes on as
//   a GET without its body); the "#" part of a URL is never sent;
// - only http and https URLs are fetched; anything else is BadUrl and sends
//   nothing.
// The scripting objects wait for their answer synchronously, as the program
// always asks them to (`async` is passed on but the answer is read right
// after send). They offer no stall limit; each runs on a thread of its own,
// and one that has not answered after kWholeTransferMs is given up
// (TimedOut). A connection they find closed early is BrokenOff when the
// answer announced more bytes than came. No window message of the program
// runs while they wait.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "net/url.h"
#include "ports/http.h"

namespace tv {

// A transfer that has not ended after this long stops at its next read.
inline constexpr int kWholeTransferMs = 60000;
// An answer that grows past this many bytes stops at the cap.
inline constexpr std::size_t kAnswerCap = std::size_t{16} << 20;

class WinInetHttp : public HttpPort {
 public:
  struct Options {
    // The stall limit of connect, send and each read. The program always
    // runs with kTimeoutMs; only tests shorten these.
    int testOnlyLimitMs = kTimeoutMs;
    int testOnlyWholeLimitMs = kWholeTransferMs;
    std::size_t testOnlyCap = kAnswerCap;
  };

  // `pump` runs the front end's pending window messages; WebRequest calls
  // it before each 512-byte read. It may start requests of its own.
  explicit WinInetHttp(std::function<void()> pump);
  WinInetHttp(std::function<void()> pump, Options options);
  ~WinInetHttp() override;
  WinInetHttp(const WinInetHttp&) = delete;
  WinInetHttp& operator=(const WinInetHttp&) = delete;

  HttpResult WebRequest(const Text& url, const Text& method, const std::optional<Text>& proxy,
                        const Text& extraHeaders, const Text& body,
                        Text* rawHeadersOut) override;
  HttpResult ScriptHttpRequest(const Text& method, const Text& url, bool async, const Text& user,
                               const Text& password) override;
  HttpResult ScriptHttpPost(const Text& url, const Text& referer, const Text& body) override;
  HttpResult DownloadUrl(const Text& url) override;

  // Starts now, on its own thread, the scripting-object request that the
  // next ScriptHttpRequest call is to make, so that its answer is on its
  // way while the program does other work (the start-up's EMS form while
  // the window is made and painted). That call takes this request's answer
  // if its arguments are the same; any other call drops it, unanswered.
  void StartScriptHttpRequest(const ScriptRequest& request);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace tv
