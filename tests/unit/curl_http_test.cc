// The libcurl transports against a raw server on 127.0.0.1: what each one
// puts on the wire, the shared cookie store, the event pump, how every kind
// of transport fault comes back, and what a query makes of answers from a
// server that misbehaves on purpose.
#include "platform/curl/curl_http.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "couriers/couriers.h"
#include "net/sites.h"
#include "query/query.h"
#include "support/fakes.h"
#include "support/loopback_server.h"

namespace tv {
namespace {

using test::HttpAnswer;
using test::LoopbackServer;
using Then = LoopbackServer::Then;

// A request as the server received it; header order is libcurl's business.
struct Wire {
  // Header order is ignored but repeats are counted, since the headers are a multiset.
  Text line;
  std::multiset<Text> headers;
  Text body;
  bool operator==(const Wire&) const = default;
};

// Lets gtest print a Wire readably when an EXPECT_EQ on two Wires fails.
void PrintTo(const Wire& w, std::ostream* os) {
  *os << "\n  " << w.line << "\n";
  for (const Text& h : w.headers) *os << "  " << h << "\n";
  *os << "  body: \"" << w.body << "\"";
}

// Splits at the first blank line: the first line is the request line, the remaining head lines are
// headers, and everything after the blank line is the body. The server records only whole
// requests, so the blank line is always there.
Wire Parse(const Text& request) {
  const std::size_t end = request.find("\r\n\r\n");
  const std::vector<Text> lines = SplitCrLf(request.substr(0, end));
  return {lines.at(0), {lines.begin() + 1, lines.end()}, request.substr(end + 4)};
}

// The cookie header must match exactly and appear exactly once.
bool SendsCookie(const Text& request, const Text& cookie) {
  return Parse(request).headers.count("Cookie: " + cookie) == 1;
}

constexpr const char* kAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kLongAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

// The four transports called the way the program calls them.
struct Transport {
  const char* name;
  // The text transports return the body up to its first zero byte, while DownloadUrl returns every
  // byte.
  bool cutsAtZero;
  std::function<HttpResult(CurlHttp&, const Text& url)> call;
};

// The order here is the order in which loops below call the transports.
const Transport kTransports[] = {
    {"WebRequest", true, [](CurlHttp& h, const Text& u) { return h.Get(u); }},
    {"ScriptHttpRequest", true,
     [](CurlHttp& h, const Text& u) { return h.ScriptHttpRequest("post", u, false, "", ""); }},
    {"ScriptHttpPost", true,
     [](CurlHttp& h, const Text& u) { return h.ScriptHttpPost(u, "http://ref.example/", "a=1"); }},
    {"DownloadUrl", false, [](CurlHttp& h, const Text& u) { return h.DownloadUrl(u); }},
};

class CurlHttpTest : public ::testing::Test {
 protected:
  // The server is declared first so that `host` can read its port and so that `http` is destroyed
  // before it.
  LoopbackServer server;
  const Text host = server.HostPort();
  int pumps = 0;
  std::function<void()> onPump;
  // Long enough for any loaded machine, short enough that a request that
  // waits for what never comes fails its test rather than hanging it.
  CurlHttp http{[this] {
                  // Counts each pump so that tests can check when the event pump runs.
                  ++pumps;
                  if (onPump) onPump();
                },
                {.testOnlyLimitMs = 5000}};

  Wire LastRequest() const { return Parse(server.Requests().back()); }
};

TEST_F(CurlHttpTest, EachTransportSendsExactlyItsRequest) {
  // At 1100000 bytes, the body must still arrive as a single request with no extra header.
  const Text big(1100000, 'b');  // past the size at which libcurl would add "Expect"
  struct Case {
    const char* name;
    std::function<HttpResult()> call;
    Wire expected;
  };
  // The cases show the following. WebRequest sends a method as written, and an unknown one such as
  // "Put" becomes a GET without its body. A URL without a scheme gives a Referer without one too.
  // The caller's Accept and Referer replace the defaults whatever their case. ScriptHttpRequest
  // sends the method in capitals. DownloadUrl speaks HTTP/1.0 and drops the fragment.
  const Case cases[] = {
      {"WebRequest GET",
       [&] { return http.WebRequest(server.Url("/track?no=1&x=2"), "GET", {}, "", "", nullptr); },
       {"GET /track?no=1&x=2 HTTP/1.1",
        {"Host: " + host, kAgent, kLongAccept, "Referer: http://" + host + "/track?no=1&x=2",
         "Accept-Language: zh-cn"},
        ""}},
      {"WebRequest post, no scheme",
       [&] { return http.WebRequest(host + "/form", "post", {}, "", "no=1&b=%20", nullptr); },
       {"post /form HTTP/1.1",
        {"Host: " + host, kAgent, kLongAccept, "Referer: " + host + "/form",
         "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded",
         "Content-Length: 10"},
        "no=1&b=%20"}},
      {"WebRequest Put with a body sends GET without it",
       [&] { return http.WebRequest(server.Url("/g"), "Put", {}, "", "a=1", nullptr); },
       {"GET /g HTTP/1.1",
        {"Host: " + host, kAgent, kLongAccept, "Referer: http://" + host + "/g",
         "Accept-Language: zh-cn"},
        ""}},
      {"WebRequest POST without a body",
       [&] { return http.WebRequest(server.Url("/p"), "POST", {}, "", "", nullptr); },
       {"POST /p HTTP/1.1",
        {"Host: " + host, kAgent, kLongAccept, "Referer: http://" + host + "/p",
         "Accept-Language: zh-cn"},
        ""}},
      {"WebRequest caller's headers",
       [&] {
         return http.WebRequest(server.Url("/h"), "GET", {},
                                "accept: text/html\r\nREFERER: http://elsewhere.example/\r\n"
                                "X-Token: 7\r\nX-Empty:\r\n",
                                "", nullptr);
       },
       {"GET /h HTTP/1.1",
        {"Host: " + host, kAgent, "accept: text/html", "REFERER: http://elsewhere.example/",
         "X-Token: 7", "X-Empty:", "Accept-Language: zh-cn"},
        ""}},
      {"WebRequest big POST",
       [&] { return http.WebRequest(server.Url("/big"), "POST", {}, "", big, nullptr); },
       {"POST /big HTTP/1.1",
        {"Host: " + host, kAgent, kLongAccept, "Referer: http://" + host + "/big",
         "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded",
         "Content-Length: 1100000"},
        big}},
      {"ScriptHttpRequest post",
       [&] { return http.ScriptHttpRequest("post", server.Url("/q?a=b"), false, "", ""); },
       {"POST /q?a=b HTTP/1.1",
        {"Host: " + host, kAgent, "Accept: */*", "Accept-Language: zh-cn", "Content-Length: 0"},
        ""}},
      {"ScriptHttpRequest get",
       [&] { return http.ScriptHttpRequest("get", server.Url("/q"), false, "", ""); },
       {"GET /q HTTP/1.1", {"Host: " + host, kAgent, "Accept: */*", "Accept-Language: zh-cn"}, ""}},
      {"ScriptHttpPost",
       [&] { return http.ScriptHttpPost(server.Url("/form"), "http://ref.example/page", "a=1&b=2"); },
       {"POST /form HTTP/1.1",
        {"Host: " + host, kAgent, "Accept: */*", "Accept-Language: zh-cn",
         "Content-Type: application/x-www-form-urlencoded", "Referer: http://ref.example/page",
         "Content-Length: 7"},
        "a=1&b=2"}},
      {"ScriptHttpPost, empty body",
       [&] { return http.ScriptHttpPost(server.Url("/form"), "http://ref.example/", ""); },
       {"POST /form HTTP/1.1",
        {"Host: " + host, kAgent, "Accept: */*", "Accept-Language: zh-cn",
         "Content-Type: application/x-www-form-urlencoded", "Referer: http://ref.example/",
         "Content-Length: 0"},
        ""}},
      {"DownloadUrl",
       [&] { return http.DownloadUrl(server.Url("/img.aspx?s=1#part")); },
       {"GET /img.aspx?s=1 HTTP/1.0", {"Host: " + host, kAgent, "Accept: */*"}, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing counts proves that each call puts exactly one request on the wire.
    const std::size_t before = server.Requests().size();
    EXPECT_EQ(c.call().error, NetError::None);
    ASSERT_EQ(server.Requests().size(), before + 1);
    EXPECT_EQ(LastRequest(), c.expected);
  }
}

TEST_F(CurlHttpTest, RawHeadersAreTheFinalAnswersBlock) {
  server.On("/moved", {{"HTTP/1.1 302 Found\r\nLocation: /here\r\nContent-Length: 0\r\n\r\n"}});
  server.On("/here", {{"HTTP/1.1 200 OK\r\nX-Mark: 1\r\nContent-Length: 2\r\n\r\nok"}});
  // The raw-headers output is overwritten, not appended to, so "left over" must be gone.
  Text raw = "left over";
  const HttpResult r = http.WebRequest(server.Url("/moved"), "GET", {}, "", "", &raw);
  EXPECT_EQ(r.body, "ok");
  EXPECT_EQ(raw, "HTTP/1.1 200 OK\r\nX-Mark: 1\r\nContent-Length: 2\r\n\r\n");
}

TEST_F(CurlHttpTest, ProxyIsUsedOnlyWhenNamed) {
  // Through a proxy, the request line carries the whole URL, so the script is keyed by that URL.
  server.On("http://tracking.example/x?n=1", {{HttpAnswer("200 OK", "", "via proxy")}});
  const HttpResult viaProxy =
      http.WebRequest("http://tracking.example/x?n=1", "GET", host, "", "", nullptr);
  EXPECT_EQ(viaProxy.body, "via proxy");
  EXPECT_EQ(LastRequest().line, "GET http://tracking.example/x?n=1 HTTP/1.1");

  // An empty proxy names no server: nothing is sent anywhere.
  const std::size_t before = server.Requests().size();
  // Text() is an empty proxy, which is not the same as std::nullopt (no proxy at all).
  const HttpResult empty = http.WebRequest(server.Url("/x"), "GET", Text(), "", "", nullptr);
  EXPECT_EQ(empty.body, "");
  EXPECT_EQ(empty.error, NetError::CouldNotConnect);
  EXPECT_EQ(server.Requests().size(), before);

  // No proxy named: a direct connection, whatever the environment says.
  LoopbackServer envProxy;
  // A second server poses as the environment's proxy. It must receive nothing.
  setenv("http_proxy", envProxy.Url("").c_str(), 1);
  server.On("/direct", {{HttpAnswer("200 OK", "", "direct")}});
  const std::vector<HttpResult> direct = {
      http.Get(server.Url("/direct")),
      http.ScriptHttpRequest("GET", server.Url("/direct"), false, "", ""),
      http.ScriptHttpPost(server.Url("/direct"), "", ""),
      http.DownloadUrl(server.Url("/direct")),
  };
  // The variable is removed again so that it cannot reach other tests.
  unsetenv("http_proxy");
  for (const HttpResult& r : direct) EXPECT_EQ(r.body, "direct");
  EXPECT_EQ(envProxy.Requests().size(), 0u);
}

TEST_F(CurlHttpTest, CookieSetByOneTransportGoesBackOnTheOthers) {
  server.On("/set", {{HttpAnswer("200 OK", "Set-Cookie: sid=s1; Path=/\r\n", "set")}});
  for (const Transport& setter : kTransports) {
    // A fresh client per setter starts with an empty cookie store, so only this setter's cookie
    // can be sent.
    CurlHttp fresh(nullptr);
    setter.call(fresh, server.Url("/set"));
    // The setter's own request goes out before any cookie is stored.
    EXPECT_FALSE(SendsCookie(server.Requests().back(), "sid=s1")) << setter.name;
    for (const Transport& other : kTransports) {
      other.call(fresh, server.Url("/look"));
      EXPECT_TRUE(SendsCookie(server.Requests().back(), "sid=s1"))
          << "set by " << setter.name << ", not sent by " << other.name;
    }
  }
}

TEST_F(CurlHttpTest, PumpRunsBeforeEachPieceOfAWebRequestOnly) {
  server.On("/long", {{HttpAnswer("200 OK", "", Text(1300, 'x'))}});
  // Pieces of 512, 512 and 276 bytes, then the read that finds the end.
  EXPECT_EQ(http.Get(server.Url("/long")).body, Text(1300, 'x'));
  EXPECT_EQ(pumps, 4);
  // The other three transports must run without calling the pump even once.
  for (const Transport& t : kTransports) {
    if (t.name == std::string("WebRequest")) continue;
    pumps = 0;
    EXPECT_EQ(t.call(http, server.Url("/long")).body, Text(1300, 'x'));
    EXPECT_EQ(pumps, 0) << t.name;
  }
}

TEST_F(CurlHttpTest, WebRequestFromInsideThePumpWorks) {
  server.On("/outer", {{HttpAnswer("200 OK", "", Text(2000, 'o'))}});
  server.On("/inner", {{HttpAnswer("200 OK", "", Text(700, 'i'))}});
  std::optional<HttpResult> inner;
  // Calls Get again from inside the pump while the outer transfer is still open. Both transfers
  // must still finish whole.
  onPump = [&] {
    // The second pump comes after the first piece: the outer answer is on its way.
    if (pumps == 2) inner = http.Get(server.Url("/inner"));
  };
  const HttpResult outer = http.Get(server.Url("/outer"));
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->body, Text(700, 'i'));
  EXPECT_EQ(inner->error, NetError::None);
  EXPECT_EQ(outer.body, Text(2000, 'o'));
  EXPECT_EQ(outer.error, NetError::None);
}

TEST_F(CurlHttpTest, CancelledTransfersEndAtTheNextPumpAndNoneStartsAfter) {
  // An answer that announces more than it sends and then falls silent: only
  // the cancel can end the read before the stall limit (which gives TimedOut).
  const Text partial(600, 'p');
  // The answer announces 100000 bytes, sends 600, and then falls silent.
  server.On("/slow", {{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + partial, Then::FallSilent}});
  onPump = [&] {
    if (pumps == 2) http.CancelTransfers();  // after the first piece, as a closed window does
  };
  const HttpResult r = http.Get(server.Url("/slow"));
  // A cancelled transfer reports BrokenOff and counts as no answer.
  EXPECT_EQ(r.error, NetError::BrokenOff);
  EXPECT_TRUE(r.NoAnswer());
  const std::size_t sent = server.Requests().size();
  // After the cancel, every transport fails at once with BrokenOff and opens no connection, as the
  // unchanged request count shows.
  for (const Transport& t : kTransports) EXPECT_EQ(t.call(http, server.Url("/slow")).error, NetError::BrokenOff) << t.name;
  EXPECT_EQ(server.Requests().size(), sent);
}

TEST_F(CurlHttpTest, TransportFaultsComeBackAsErrorsBesideTheBody) {
  const Text partial(300, 'p');
  const Text announce1000 = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
  // The body is 700 'a's, a zero, then "cd", 703 bytes in all. The zero lies beyond the first
  // 512-byte piece.
  const Bytes withZero = Text(700, 'a') + Bytes("\0cd", 3);
  server.On("/there", {{HttpAnswer("200 OK", "", "moved here")}});
  struct Case {
    const char* name;
    std::optional<LoopbackServer::Reply> reply;  // none: nothing listens
    Text text;                                   // what the text transports return
    Bytes bytes;                                 // what DownloadUrl returns
    NetError error;
  };
  const Case cases[] = {
      {"refused", std::nullopt, "", "", NetError::CouldNotConnect},
      {"reset midway", LoopbackServer::Reply{announce1000 + partial, Then::Reset}, partial,
       partial, NetError::BrokenOff},
      {"closed midway", LoopbackServer::Reply{announce1000 + partial, Then::Close}, partial,
       partial, NetError::BrokenOff},
      {"closed before answering", LoopbackServer::Reply{"", Then::Close}, "", "",
       NetError::BrokenOff},
      {"zero byte in the second piece", LoopbackServer::Reply{HttpAnswer("200 OK", "", withZero)},
       Text(700, 'a'), withZero, NetError::None},
      {"404 page", LoopbackServer::Reply{HttpAnswer("404 Not Found", "", "<p>none</p>")},
       "<p>none</p>", "<p>none</p>", NetError::None},
      {"redirect",
       LoopbackServer::Reply{HttpAnswer("302 Found", "Location: /there\r\n", "see there")},
       "moved here", "moved here", NetError::None},
      {"silent", LoopbackServer::Reply{"", Then::FallSilent}, "", "", NetError::TimedOut},
      {"silent midway", LoopbackServer::Reply{announce1000 + partial, Then::FallSilent}, partial,
       partial, NetError::TimedOut},
  };
  // Only the answers that are meant to time out get the short limit: a
  // busy machine may well keep a good answer waiting that long.
  CurlHttp quick(nullptr, {.testOnlyLimitMs = 250});
  // The URL names a port whose server ended with this block, so nothing listens there.
  Text refused;
  {
    LoopbackServer gone;
    refused = gone.Url("/fault");
  }
  for (const Case& c : cases) {
    for (const Transport& t : kTransports) {
      SCOPED_TRACE(std::string(c.name) + " / " + t.name);
      if (c.reply) server.On("/fault", {*c.reply});
      // Only the TimedOut cases use the client with the 250 ms limit.
      CurlHttp& client = c.error == NetError::TimedOut ? quick : http;
      const HttpResult r = t.call(client, c.reply ? server.Url("/fault") : refused);
      // cutsAtZero picks between the two expected results. They differ only in the zero-byte case,
      // where the text stops at 700 'a's.
      EXPECT_EQ(r.body, t.cutsAtZero ? c.text : c.bytes);
      EXPECT_EQ(r.error, c.error);
    }
  }
}

TEST_F(CurlHttpTest, PostRedirectedToAGetCarriesNoBodyNorLength) {
  server.On("/post", {{HttpAnswer("302 Found", "Location: /there\r\n", "")}});
  server.On("/there", {{HttpAnswer("200 OK", "", "moved here")}});
  const HttpResult r = http.WebRequest(server.Url("/post"), "POST", {}, "", "a=1", nullptr);
  EXPECT_EQ(r.body, "moved here");
  EXPECT_EQ(r.error, NetError::None);
  // The last request is the one that followed the redirect.
  const Wire get = LastRequest();
  EXPECT_EQ(get.line, "GET /there HTTP/1.1");
  // A POST redirected by a 302 becomes a GET and leaves the 3-byte body and its length behind.
  EXPECT_EQ(get.headers.count("Content-Length: 3"), 0u);
}

TEST_F(CurlHttpTest, UrlsThatCannotBeFetchedSendNothing) {
  const std::pair<const char*, std::function<HttpResult()>> cases[] = {
      {"WebRequest, empty", [&] { return http.Get(""); }},
      {"DownloadUrl, empty", [&] { return http.DownloadUrl(""); }},
      {"DownloadUrl, ftp", [&] { return http.DownloadUrl("ftp://" + host + "/x"); }},
      {"ScriptHttpPost, file", [&] { return http.ScriptHttpPost("file:///etc/hostname", "", ""); }},
  };
  // Each of these URLs fails with BadUrl and an empty body.
  for (const auto& [name, call] : cases) {
    const HttpResult r = call();
    EXPECT_EQ(r.body, "") << name;
    EXPECT_EQ(r.error, NetError::BadUrl) << name;
  }
  // No connection at all proves that the URLs were refused before any connect.
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(CurlHttpTest, OnlyTheDownloadSessionKeepsItsConnection) {
  // An HTTP/1.0 answer that asks for keep-alive, on a connection the server leaves open.
  server.On("/keep", {{"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\nok",
                       Then::KeepOpen}});
  for (const Transport& t : kTransports) {
    const int before = server.Connections();
    EXPECT_EQ(t.call(http, server.Url("/keep")).body, "ok");
    EXPECT_EQ(t.call(http, server.Url("/keep")).body, "ok");
    // Two calls over one connection for DownloadUrl, and two connections for every other
    // transport.
    const int expected = t.name == std::string("DownloadUrl") ? 1 : 2;
    EXPECT_EQ(server.Connections() - before, expected) << t.name;
  }
}

TEST_F(CurlHttpTest, ScriptCredentialsAnswerTheServersChallenge) {
  // The first reply is a Basic challenge and every later one is the 200. The credentials must
  // therefore go out only on the second request.
  server.On("/auth", {{HttpAnswer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"t\"\r\n", "")},
                      {HttpAnswer("200 OK", "", "secret")}});
  const HttpResult r = http.ScriptHttpRequest("GET", server.Url("/auth"), false, "user", "pw");
  EXPECT_EQ(r.body, "secret");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Parse(requests[0]).headers.count("Authorization: Basic dXNlcjpwdw=="), 0u);
  EXPECT_EQ(Parse(requests[1]).headers.count("Authorization: Basic dXNlcjpwdw=="), 1u);
}

TEST_F(CurlHttpTest, ScriptHeadWaitsForNoBody) {
  // A HEAD answer announces a length it never sends, on a connection kept open.
  server.On("/h", {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", Then::KeepOpen}});
  // HEAD must finish without the 5 bytes announced. Waiting for them on the open connection would
  // end only at the 5000 ms limit, with TimedOut.
  const HttpResult r = http.ScriptHttpRequest("head", server.Url("/h"), false, "", "");
  EXPECT_EQ(r.error, NetError::None);
  EXPECT_EQ(LastRequest().line, "HEAD /h HTTP/1.1");
}

// The answer-size cap, to the byte: 16 MiB is an answer, one byte more is
// none, whether the length is announced or the answer just keeps coming.
TEST_F(CurlHttpTest, AnswersAreCutOffPast16MiB) {
  // 16777216 bytes is exactly 16 MiB.
  const Bytes atCap(16777216, 'c');
  struct Case {
    const char* name;
    std::string reply;
    NetError error;
  };
  const Case cases[] = {
      {"announced, at the cap", HttpAnswer("200 OK", "", atCap), NetError::None},
      {"announced, past the cap", HttpAnswer("200 OK", "", atCap + "c"), NetError::TooLarge},
      {"unannounced, at the cap", "HTTP/1.0 200 OK\r\n\r\n" + atCap, NetError::None},
      {"unannounced, past the cap", "HTTP/1.0 200 OK\r\n\r\n" + atCap + "c", NetError::TooLarge},
  };
  for (const Case& c : cases) {
    server.On("/big", {{c.reply}});
    for (const Transport& t : kTransports) {
      SCOPED_TRACE(std::string(c.name) + " / " + t.name);
      const HttpResult r = t.call(http, server.Url("/big"));
      EXPECT_EQ(r.error, c.error);
      // NoAnswer must be true exactly when an error is reported.
      EXPECT_EQ(r.NoAnswer(), c.error != NetError::None);
      if (c.error == NetError::None) {
        EXPECT_EQ(r.body.size(), atCap.size());
      } else {
        // A cut-off answer may keep part of its body, but never more than the cap.
        EXPECT_LE(r.body.size(), atCap.size());
      }
    }
  }
}

// --- A query against a hostile server ------------------------------------

using test::ShownMessage;

const ShownMessage kNoAnswer{"查询失败！无法连接到查询网站。", "查询失败", 48};
const ShownMessage kQuerySucceeded{"信息查询成功！稍后显示查询结果！", "查询成功", 0};
const ShownMessage kEmsFailed{"信息查询失败！可能是单号、验证码不正确或者超过官方查询期限。", "查询失败", 0};

// The libcurl transports, keeping how each request ended.
class RecordingHttp : public HttpPort {
 public:
  // This client has no pump callback.
  explicit RecordingHttp(CurlHttp::Options options) : http_(nullptr, options) {}
  // Keyed by full URL. A later request to the same URL overwrites the earlier entry.
  std::map<Text, NetError> errors;  // by URL, the latest request's

  HttpResult WebRequest(const Text& url, const Text& method, const std::optional<Text>& proxy,
                        const Text& extraHeaders, const Text& body, Text* rawHeadersOut) override {
    return Keep(url, http_.WebRequest(url, method, proxy, extraHeaders, body, rawHeadersOut));
  }
  HttpResult ScriptHttpRequest(const Text& method, const Text& url, bool async, const Text& user,
                               const Text& password) override {
    return Keep(url, http_.ScriptHttpRequest(method, url, async, user, password));
  }
  HttpResult ScriptHttpPost(const Text& url, const Text& referer, const Text& body) override {
    return Keep(url, http_.ScriptHttpPost(url, referer, body));
  }
  HttpResult DownloadUrl(const Text& url) override { return Keep(url, http_.DownloadUrl(url)); }

 private:
  HttpResult Keep(const Text& url, HttpResult r) {
    errors[url] = r.error;
    return r;
  }
  CurlHttp http_;
};

class HostileServer : public ::testing::Test {
 protected:
  // Passes the server's host and port to SetSitesOverride before each test and the empty text
  // after it, so that later tests start with no override.
  void SetUp() override { SetSitesOverride(server.HostPort()); }
  void TearDown() override { SetSitesOverride(""); }
  LoopbackServer server;
};

// Each case: one courier queried for the numbers typed, the request that
// reached the server for `target`, how the transfer ended, the messages
// shown, and the result page written (or none).
TEST_F(HostileServer, EachAnswerHasItsOutcome) {
  const Bytes tiantian = test::ReadFixture("query/answers/tiantian.htm");
  const Bytes tiantianPiece = test::ReadFixture("query/pieces/tiantian.htm");
  // The header announces 100000 bytes, far more than the drip will deliver.
  const Text tiantianAnswerHead = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
  // One chunk in chunked encoding: the hex size 4000 is 16384, followed by that many 'x's.
  const Text chunk = "4000\r\n" + Text(16384, 'x') + "\r\n";
  const Bytes zeroFirst = Bytes(1, '\0') + test::ReadFixture("query/answers/zhongtong.htm");
  // The '#' in the number and in the code goes out as %23, while '?' stays as it is.
  const Text yuantongTarget =
      "/service/pl_sql.aspx?NumberText=AB%2312?x&CodeText=12%2334&loginvip.x=53&loginvip.y=7";
  const Text emsForm = "/qcgzOutQueryAction.do?reqCode=gotoSearch";
  using Reply = LoopbackServer::Reply;
  struct Case {
    const char* name;
    int courier;
    Text numbers;
    Text target;
    Reply reply;
    Text requestLine, requestBody;
    NetError error;
    std::vector<ShownMessage> messages;
    std::optional<Text> page;  // the head fixture's name and the piece; none: no page
    std::optional<Text> piece;
    // The whole-transfer limit is 60 s unless a case sets its own.
    int totalLimitMs = 60000;
  };
  // Case 1 drips one 'x' every 100 ms, so the 5 s stall limit is never reached and only the 1.5 s
  // total limit ends it. Cases 2 and 3 pass the 16 MiB cap, one by announcing it and one by
  // sending chunks endlessly. The zero-first answers still write a page, with an empty piece. The
  // EMS form closes before its announced 4000 bytes arrive, so it ends BrokenOff.
  const Case cases[] = {
      {"an answer that trickles past the whole-transfer limit", 1, "1001",
       "/webquery/query.asp?wen=1001",
       Reply{tiantianAnswerHead + tiantian.substr(0, 200), Then::Drip, "x", 100},
       "GET /webquery/query.asp?wen=1001 HTTP/1.1", "", NetError::TimedOut, {kNoAnswer}, {}, {},
       1500},
      {"an answer that announces more than 16 MiB", 1, "1001", "/webquery/query.asp?wen=1001",
       Reply{"HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\n" + tiantian},
       "GET /webquery/query.asp?wen=1001 HTTP/1.1", "", NetError::TooLarge, {kNoAnswer}, {}, {}},
      {"an endless chunked answer", 1, "1001", "/webquery/query.asp?wen=1001",
       Reply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk, Then::Drip, chunk, 0},
       "GET /webquery/query.asp?wen=1001 HTTP/1.1", "", NetError::TooLarge, {kNoAnswer}, {}, {}},
      {"'#' in the number and the code reaches the site whole", 5, "AB#12?x", yuantongTarget,
       Reply{HttpAnswer("200 OK", "", test::ReadFixture("query/answers/yuantong.htm"))},
       "GET " + yuantongTarget + " HTTP/1.1", "", NetError::None, {}, "xhtml_head",
       test::ReadFixture("query/pieces/yuantong.htm")},
      {"an answer that starts with a zero byte is an empty text (GET)", 1, "1001",
       "/webquery/query.asp?wen=1001", Reply{HttpAnswer("200 OK", "", Bytes(1, '\0') + tiantian)},
       "GET /webquery/query.asp?wen=1001 HTTP/1.1", "", NetError::None, {}, "styled_head", ""},
      {"an answer that starts with a zero byte is an empty text (form POST)", 0, "1001",
       "/bill.aspx", Reply{HttpAnswer("200 OK", "", zeroFirst)}, "POST /bill.aspx HTTP/1.1",
       "ID=1001&Submit4=%CC%E1%BD%BB", NetError::None, {kQuerySucceeded}, "styled_head", ""},
      {"a broken-off EMS form page gives no token", kEmsIndex, "EA123456789CN", emsForm,
       Reply{"HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" +
             test::ReadFixture("query/ems_form.htm")},
       "POST " + emsForm + " HTTP/1.1", "", NetError::BrokenOff, {kEmsFailed}, {}, {}},
  };
  // One answer for the bare action path, shared by every case.
  server.On("/qcgzOutQueryAction.do",
            {{HttpAnswer("200 OK", "", test::ReadFixture("query/answers/ems_failed.htm"))}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeWindow window;
    test::FakeBrowser browser;
    test::FakePlatform platform;
    // The stall limit stays at 5 s, and each case sets its own total limit.
    RecordingHttp http({.testOnlyLimitMs = 5000, .testOnlyTotalLimitMs = c.totalLimitMs});
    Program program{window, window, window, browser, http, platform};
    window.program = &program;
    program.query.state.emsCodeField = "checkCode";
    // A non-empty token lets the EMS case show that the broken-off form clears it.
    program.query.state.emsFormToken = "token of the last form";
    window.SetNumbers(c.numbers);
    window.SetCode("12#34");
    window.ticks[c.courier] = true;
    window.current = c.courier;
    // The server is shared across cases, so Requests() accumulates. The loop below keeps the last
    // request whose line names this case's target.
    server.On(c.target, {c.reply});

    RunQuery(program.query);

    std::optional<Wire> request;
    for (const std::string& r : server.Requests()) {
      if (Parse(r).line.find(" " + c.target + " ") != Text::npos) request = Parse(r);
    }
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->line, c.requestLine);
    EXPECT_EQ(request->body, c.requestBody);
    // The latest outcome recorded for exactly this case's URL.
    EXPECT_EQ(http.errors[server.Url(c.target)], c.error);
    EXPECT_EQ(window.messages, c.messages);
    // Each case has a fresh platform, so the file exists only if this run wrote it.
    const bool written = std::filesystem::exists(platform.resultPagePath);
    EXPECT_EQ(written, c.page.has_value());
    if (c.page && written) {
      // The footer links to the maker's site, which is the server here too.
      Text footer = test::ReadFixture("pages/footer.htm");
      const Text maker = "http://tarvolin.example.com/";
      // The maker's link in the footer becomes the server's own URL before the page is compared.
      footer.replace(footer.find(maker), maker.size(), server.Url("/"));
      EXPECT_EQ(test::ReadFileBytes(platform.resultPagePath),
                test::ReadFixture("pages/" + *c.page + ".htm") + *c.piece + footer);
    }
    if (c.courier == kEmsIndex) {
      EXPECT_EQ(program.query.state.emsFormToken, "");
    }
  }
}

}  // namespace
}  // namespace tv
