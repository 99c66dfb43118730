// The HTTP port: the four transports the program talks through. Each front
// end provides one implementation (libcurl on Linux, WinINet and the
// scripting objects on Windows); tests provide fakes. All four share one
// cookie store for the life of the program, so a session cookie set when a
// verification-code image is fetched goes back with the query that carries
// the typed code.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "text/text.h"

namespace tv {

// Why a transfer gave no (complete) answer. The core tells "no answer" from
// "an empty page" by this, never by guessing from the body.
enum class NetError {
  None,
  BadUrl,           // the URL could not be parsed
  CouldNotConnect,  // name lookup failed or the connection was refused
  TimedOut,         // connect, send or receive took longer than the limit
  BrokenOff,        // the transfer ended before the answer was complete
  TooLarge,         // the answer grew past kMaxAnswerBytes (or past what memory holds)
  Other,
};

struct HttpResult {
  HttpResult() = default;
  // An answer whose bytes are all in `answer`: none was cut off.
  HttpResult(Bytes answer, NetError err = NetError::None)
      : body(std::move(answer)), error(err), received(body.size()) {}
  HttpResult(Bytes answer, NetError err, std::size_t receivedBytes)
      : body(std::move(answer)), error(err), received(receivedBytes) {}

  // WebRequest, ScriptHttpRequest and ScriptHttpPost: the answer body up to
  // its first zero byte. DownloadUrl: the bytes untouched. After a broken-off
  // transfer, what arrived until then.
  Bytes body;
  NetError error = NetError::None;
  // How many bytes of body arrived, before any cut at a zero byte: an answer
  // that starts with a zero byte is an answer whose text is empty.
  std::size_t received = 0;

  // A transport error, or an answer of no bytes at all.
  bool NoAnswer() const { return error != NetError::None || received == 0; }
};

// The arguments of one ScriptHttpRequest, for a request named ahead of its
// call (see EmsFormRequest).
struct ScriptRequest {
  Text method, url;
  bool async = false;
  Text user, password;
  bool operator==(const ScriptRequest&) const = default;
};

class HttpPort {
 public:
  virtual ~HttpPort() = default;

  // One self-contained request (HTTP/1.1). `method` "POST" in any case sends
  // a POST with the caller's spelling; anything else sends GET. A supplied
  // proxy is used even when empty; std::nullopt means a direct connection.
  // The front end's event pump runs before each 512-byte piece is read.
  virtual HttpResult WebRequest(const Text& url, const Text& method,
                                const std::optional<Text>& proxy, const Text& extraHeaders,
                                const Text& body, Text* rawHeadersOut) = 0;

  // The scripting object "Microsoft.XMLHTTP": open(method, url, async, user,
  // password), then send() with no body.
  virtual HttpResult ScriptHttpRequest(const Text& method, const Text& url, bool async,
                                       const Text& user, const Text& password) = 0;

  // The scripting object "MSXML2.XMLHTTP": a synchronous form POST with
  // Content-Type, Referer and Content-Length set by the program.
  virtual HttpResult ScriptHttpPost(const Text& url, const Text& referer, const Text& body) = 0;

  // A plain GET (HTTP/1.0, http or https) returning the body's bytes as
  // they are; one session for the life of the program.
  virtual HttpResult DownloadUrl(const Text& url) = 0;

  // The shapes in which the program calls them.
  HttpResult Get(const Text& url) { return WebRequest(url, "GET", std::nullopt, "", "", nullptr); }
  HttpResult Fetch(const Text& url) { return WebRequest(url, "", std::nullopt, "", "", nullptr); }
};

}  // namespace tv
