// The pure pieces of the direct HTTP request: the URL's host, port and
// object, the verb rule and the completion of the request headers. Both the
// libcurl and the WinINet transports send what these say.
#pragma once

#include "text/text.h"

namespace tv {

inline constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// A transfer that moves no byte for kTimeoutMs ends; so does one that has
// not ended after kTransferLimitMs in all, however slowly bytes keep coming,
// and one whose answer grows past kMaxAnswerBytes. Each is no answer.
inline constexpr int kTimeoutMs = 18000;
inline constexpr int kTransferLimitMs = 60000;
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{16} << 20;

// Host name of an http URL (the "http://" prefix may be left out), in lower case.
Text UrlHost(std::string_view url);
// The port the URL names, 80 when it names none, 0 for a colon with no number.
int UrlPort(std::string_view url);
// Path and query (and any "#" part), "/" when the URL has no path.
Text UrlObject(std::string_view url);

// "POST" in any letter case gives the method as the caller spelled it;
// every other method, and none, gives "GET".
Text SettleVerb(std::string_view method);

// The header text sent with a direct request: the caller's lines, then the
// default Accept, Referer (the URL as passed) and Accept-Language lines where
// the caller gave none, then Content-Type and Content-Length for a non-GET
// request with a body.
Text CompleteHeaders(std::string_view extraHeaders, std::string_view url,
                     std::string_view verb, std::string_view body);

// User text placed into a URL: control characters (CR and LF included),
// space, "#" and bytes of 0x80 or more become %XX, so nothing the user types
// can break the request line or be cut off as the URL's fragment; other
// printable ASCII stays as typed.
Text EscapeUrlText(std::string_view userText);

}  // namespace tv
