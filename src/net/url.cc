#include "net/url.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tv {
namespace {

// Steps 1 and 2 of finding the host: the text between the prefix and the
// first "/" after it, or before the first "/" when there is no prefix.
std::string_view HostPart(std::string_view url) {
  if (url.size() >= 7 && EqualsIgnoreCase(url.substr(0, 7), "http://")) {
    const std::string_view rest = url.substr(7);
    return rest.substr(0, rest.find('/'));
  }
  return url.substr(0, url.find('/'));
}

}  // namespace

Text UrlHost(std::string_view url) {
  std::string_view host = HostPart(url);
  host = host.substr(0, host.find(':'));
  return LowerAscii(host);
}

int UrlPort(std::string_view url) {
  const std::string_view host = HostPart(url);
  const std::size_t colon = host.find(':');
  if (colon == std::string_view::npos) return 80;
  // A number outside int's range cannot be converted as it stands; held at
  // the nearest end it stays a port no connection can use.
  const double port = std::trunc(TextToNumber(host.substr(colon + 1)));
  return static_cast<int>(std::clamp<double>(port, std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max()));
}

Text UrlObject(std::string_view url) {
  const std::size_t p = FindText(url, UrlHost(url), true);
  const std::size_t slash = url.find('/', p == kNotFound ? 0 : p);
  if (slash == std::string_view::npos) return "/";
  return Text(url.substr(slash));
}

Text SettleVerb(std::string_view method) {
  if (UpperAscii(method) == "POST") return Text(method);
  return "GET";
}

Text CompleteHeaders(std::string_view extraHeaders, std::string_view url,
                     std::string_view verb, std::string_view body) {
  Text h(extraHeaders);
  if (!ContainsText(h, "Accept: ", true)) {
    h += "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
         "application/x-shockwave-flash, application/vnd.ms-excel, "
         "application/vnd.ms-powerpoint, application/msword, */*\r\n";
  }
  if (!ContainsText(h, "Referer: ", true)) {
    h += "Referer: ";
    h += url;
    h += "\r\n";
  }
  if (!ContainsText(h, "Accept-Language: ", true)) h += "Accept-Language: zh-cn\r\n";
  if (verb != "GET" && !body.empty()) {
    h += "Content-Type: application/x-www-form-urlencoded\r\n";
    h += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  return h;
}

Text EscapeUrlText(std::string_view userText) {
  Text out;
  out.reserve(userText.size());
  for (const char ch : userText) {
    const auto c = static_cast<unsigned char>(ch);
    // "#" would start the URL's fragment, which no transport sends.
    if (c <= 0x20 || c >= 0x7F || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace tv
