// The pure parts of a direct request: the URL's host, port and object, and
// the header text completed from the caller's lines.
#include "net/url.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

TEST(UrlParts, HostPortAndObject) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    const char* object;
  };
  const Case cases[] = {
      {"HTTP://Ab:8080/x/y?z=1", "ab", 8080, "/x/y?z=1"},
      {"ab/x", "ab", 80, "/x"},
      {"http://ab", "ab", 80, "/"},
      {"http://ab/x#top", "ab", 80, "/x#top"},
      // A colon with no number: port 0, which stands for the default port.
      {"http://ab:/x", "ab", 0, "/x"},
      // Full-width digits (GBK A3 B8, A3 B0, A3 B8, A3 B1) read as 8081.
      {"ab:\xA3\xB8\xA3\xB0\xA3\xB8\xA3\xB1/x", "ab", 8081, "/x"},
      // A number past every port stays past them instead of wrapping round.
      {"ab:99999999999/x", "ab", 2147483647, "/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
    EXPECT_EQ(UrlObject(c.url), c.object) << c.url;
  }
}

// User text in a URL: nothing can end the request line or start the URL's
// fragment; other printable ASCII goes as typed.
TEST(EscapeUrlText, EscapesWhatWouldBreakTheUrl) {
  const std::pair<std::string, std::string> cases[] = {
      {"AB#12?x", "AB%2312?x"},
      {"##", "%23%23"},
      {"a b\r\n\t", "a%20b%0D%0A%09"},
      {std::string("\0\x7F\x80\xFF", 4), "%00%7F%80%FF"},
      {"\xD5\xE6", "%D5%E6"},  // GBK bytes each as %XX
      {"!\"$%&'()*+,-./:;<=>?@[\\]^_`{|}~", "!\"$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      {"", ""},
  };
  for (const auto& [text, url] : cases) EXPECT_EQ(EscapeUrlText(text), url) << text;
}

TEST(CompleteHeaders, AppendsTheDefaultsInOrder) {
  EXPECT_EQ(CompleteHeaders("", "h/p", "post", "a=1"),
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
            "application/x-shockwave-flash, application/vnd.ms-excel, "
            "application/vnd.ms-powerpoint, application/msword, */*\r\n"
            "Referer: h/p\r\n"
            "Accept-Language: zh-cn\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 3\r\n");
  // A line without the blank after its colon is not the header: the
  // default goes in beside it.
  EXPECT_EQ(CompleteHeaders("Accept:*/*\r\nreferer: r\r\naccept-language: en\r\n", "u", "GET", ""),
            "Accept:*/*\r\nreferer: r\r\naccept-language: en\r\n"
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
            "application/x-shockwave-flash, application/vnd.ms-excel, "
            "application/vnd.ms-powerpoint, application/msword, */*\r\n");
}

}  // namespace
}  // namespace tv
