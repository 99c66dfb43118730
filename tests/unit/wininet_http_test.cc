// The Windows transports (WinINet and the scripting objects) against a raw
// server on 127.0.0.1, run under Wine: what each puts on the wire, the one
// cookie store of all four, the event pump, and how every kind of transport
// fault comes back. The system adds headers of its own (Host, Connection,
// cache control); the checks name the lines the program is responsible for.
#include "platform/wininet/wininet_http.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace tv {
namespace {

using test::HttpAnswer;
using test::LoopbackServer;
using Then = LoopbackServer::Then;

struct Wire {
  Text line;
  std::multiset<Text> headers;
  Text body;
};

Wire Parse(const Text& request) {
  const std::size_t end = request.find("\r\n\r\n");
  const std::vector<Text> lines = SplitCrLf(request.substr(0, end));
  return {lines.at(0), {lines.begin() + 1, lines.end()}, request.substr(end + 4)};
}

// How many header lines start with `name` (any letter case).
std::size_t CountHeader(const Wire& w, std::string_view name) {
  std::size_t n = 0;
  for (const Text& h : w.headers) n += h.size() >= name.size() && EqualsIgnoreCase(h.substr(0, name.size()), name);
  return n;
}

bool SendsCookie(const Text& request, const Text& cookie) {
  return Parse(request).headers.count("Cookie: " + cookie) == 1;
}

constexpr const char* kAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kLongAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

struct Transport {
  const char* name;
  bool cutsAtZero;
  std::function<HttpResult(WinInetHttp&, const Text& url)> call;
};

const Transport kTransports[] = {
    {"WebRequest", true, [](WinInetHttp& h, const Text& u) { return h.Get(u); }},
    {"ScriptHttpRequest", true,
     [](WinInetHttp& h, const Text& u) { return h.ScriptHttpRequest("post", u, false, "", ""); }},
    {"ScriptHttpPost", true,
     [](WinInetHttp& h, const Text& u) { return h.ScriptHttpPost(u, "http://ref.example/", "a=1"); }},
    {"DownloadUrl", false, [](WinInetHttp& h, const Text& u) { return h.DownloadUrl(u); }},
};

class WinInetHttpTest : public ::testing::Test {
 protected:
  LoopbackServer server;
  const Text host = server.HostPort();
  int pumps = 0;
  std::function<void()> onPump;
  WinInetHttp http{[this] {
                     ++pumps;
                     if (onPump) onPump();
                   },
                   {.testOnlyLimitMs = 5000}};

  Wire LastRequest() const { return Parse(server.Requests().back()); }
};

TEST_F(WinInetHttpTest, EachTransportSendsItsRequest) {
  struct Case {
    const char* name;
    std::function<HttpResult()> call;
    Text line;
    std::vector<Text> headers;  // each exactly once
    std::vector<Text> absent;   // header names never sent
    Text body;
  };
  const Case cases[] = {
      {"WebRequest GET, fragment not sent",
       [&] { return http.WebRequest(server.Url("/track?no=1&x=2#top"), "GET", {}, "", "", nullptr); },
       "GET /track?no=1&x=2 HTTP/1.1",
       {kAgent, kLongAccept, "Referer: http://" + host + "/track?no=1&x=2#top",
        "Accept-Language: zh-cn"},
       {"Content-Type", "Content-Length"},
       ""},
      {"WebRequest post, no scheme",
       [&] { return http.WebRequest(host + "/form", "post", {}, "", "no=1&b=%20", nullptr); },
       "post /form HTTP/1.1",
       {kAgent, kLongAccept, "Referer: " + host + "/form", "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded", "Content-Length: 10"},
       {},
       "no=1&b=%20"},
      {"WebRequest Put with a body sends GET without it",
       [&] { return http.WebRequest(server.Url("/g"), "Put", {}, "", "a=1", nullptr); },
       "GET /g HTTP/1.1", {kAgent, kLongAccept}, {"Content-Type", "Content-Length"}, ""},
      {"WebRequest caller's headers",
       [&] {
         return http.WebRequest(server.Url("/h"), "GET", {},
                                "accept: text/html\r\nREFERER: http://elsewhere.example/\r\nX-Token: 7\r\n",
                                "", nullptr);
       },
       "GET /h HTTP/1.1",
       {"X-Token: 7", "Accept-Language: zh-cn"},
       {},
       ""},
      {"ScriptHttpRequest post",
       [&] { return http.ScriptHttpRequest("post", server.Url("/q?a=b"), false, "", ""); },
       "POST /q?a=b HTTP/1.1", {"Content-Length: 0"}, {"Cookie"}, ""},
      {"ScriptHttpPost",
       [&] { return http.ScriptHttpPost(server.Url("/form"), "http://ref.example/page", "a=1&b=2"); },
       "POST /form HTTP/1.1",
       {"Content-Type: application/x-www-form-urlencoded", "Referer: http://ref.example/page",
        "Content-Length: 7"},
       {},
       "a=1&b=2"},
      {"ScriptHttpPost, empty body",
       [&] { return http.ScriptHttpPost(server.Url("/form"), "http://ref.example/", ""); },
       "POST /form HTTP/1.1",
       {"Content-Type: application/x-www-form-urlencoded", "Referer: http://ref.example/",
        "Content-Length: 0"},
       {},
       ""},
      {"DownloadUrl",
       [&] { return http.DownloadUrl(server.Url("/img.aspx?s=1#part")); },
       "GET /img.aspx?s=1 HTTP/1.0", {kAgent, "Accept: */*"}, {"Referer"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server.Requests().size();
    EXPECT_EQ(c.call().error, NetError::None);
    ASSERT_EQ(server.Requests().size(), before + 1);
    const Wire w = LastRequest();
    EXPECT_EQ(w.line, c.line) << server.Requests().back();
    for (const Text& h : c.headers) EXPECT_EQ(w.headers.count(h), 1u) << h << "\n" << server.Requests().back();
    for (const Text& name : c.absent) EXPECT_EQ(CountHeader(w, name), 0u) << name;
    EXPECT_EQ(w.body, c.body);
  }
  // A caller's Accept and Referer lines, in any letter case, replace the defaults.
  const Wire own = Parse(server.Requests()[3]);
  EXPECT_EQ(CountHeader(own, "Referer:"), 1u);
  EXPECT_EQ(own.headers.count(kLongAccept), 0u);
}

TEST_F(WinInetHttpTest, CookieSetByOneTransportGoesBackOnTheOthers) {
  // The store is the process's: each setter uses a cookie of its own.
  int n = 0;
  for (const Transport& setter : kTransports) {
    ++n;
    const Text cookie = "sid" + std::to_string(n) + "=s" + std::to_string(n);
    server.On("/set" + std::to_string(n),
              {{HttpAnswer("200 OK", "Set-Cookie: " + cookie + "; Path=/\r\n", "set")}});
    setter.call(http, server.Url("/set" + std::to_string(n)));
    for (const Transport& other : kTransports) {
      other.call(http, server.Url("/look"));
      EXPECT_TRUE(SendsCookie(server.Requests().back(), cookie) ||
                  server.Requests().back().find(cookie) != std::string::npos)
          << "set by " << setter.name << ", not sent by " << other.name << "\n"
          << server.Requests().back();
    }
  }
}

// Requests for `target` the server has seen.
std::size_t RequestsFor(const LoopbackServer& server, const Text& target) {
  std::size_t n = 0;
  for (const std::string& r : server.Requests()) n += Parse(r).line.find(" " + target + " ") != Text::npos;
  return n;
}

TEST_F(WinInetHttpTest, ARequestStartedEarlyAnswersTheNextCallOnlyWhenItMatches) {
  server.On("/form", {{HttpAnswer("200 OK", "", "early")}, {HttpAnswer("200 OK", "", "again")}});
  server.On("/other", {{HttpAnswer("200 OK", "", "other")}});
  const Text form = server.Url("/form");
  // The matching call takes the early answer: one request on the wire.
  http.StartScriptHttpRequest({"post", form, false, "", ""});
  HttpResult r = http.ScriptHttpRequest("post", form, false, "", "");
  EXPECT_EQ(r.body, "early");
  EXPECT_EQ(r.error, NetError::None);
  EXPECT_EQ(RequestsFor(server, "/form"), 1u);
  // Once only: the next call sends its own.
  r = http.ScriptHttpRequest("post", form, false, "", "");
  EXPECT_EQ(r.body, "again");
  EXPECT_EQ(r.error, NetError::None);
  EXPECT_EQ(RequestsFor(server, "/form"), 2u);
  // Any other call drops it, and a matching call after that sends its own.
  http.StartScriptHttpRequest({"post", form, false, "", ""});
  EXPECT_EQ(http.ScriptHttpRequest("post", server.Url("/other"), false, "", "").body, "other");
  EXPECT_EQ(http.ScriptHttpRequest("post", form, false, "", "").body, "again");
  for (int i = 0; i < 500 && RequestsFor(server, "/form") < 4; ++i) Sleep(10);
  EXPECT_EQ(RequestsFor(server, "/form"), 4u);
  // Arguments must match whole: another method is another request.
  http.StartScriptHttpRequest({"get", form, false, "", ""});
  http.ScriptHttpRequest("post", form, false, "", "");
  for (int i = 0; i < 500 && RequestsFor(server, "/form") < 6; ++i) Sleep(10);
  EXPECT_EQ(RequestsFor(server, "/form"), 6u);
  // A URL that cannot be fetched starts nothing.
  http.StartScriptHttpRequest({"post", "ftp://127.0.0.1/form", false, "", ""});
  EXPECT_EQ(http.ScriptHttpRequest("post", "ftp://127.0.0.1/form", false, "", "").error, NetError::BadUrl);
}

TEST_F(WinInetHttpTest, PumpRunsBeforeEachPieceOfAWebRequestOnly) {
  server.On("/long", {{HttpAnswer("200 OK", "", Text(1300, 'x'))}});
  // Pieces of 512, 512 and 276 bytes, then the read that finds the end.
  EXPECT_EQ(http.Get(server.Url("/long")).body, Text(1300, 'x'));
  EXPECT_EQ(pumps, 4);
  for (const Transport& t : kTransports) {
    if (t.name == std::string("WebRequest")) continue;
    pumps = 0;
    EXPECT_EQ(t.call(http, server.Url("/long")).body, Text(1300, 'x'));
    EXPECT_EQ(pumps, 0) << t.name;
  }
}

TEST_F(WinInetHttpTest, WebRequestFromInsideThePumpWorks) {
  server.On("/outer", {{HttpAnswer("200 OK", "", Text(2000, 'o'))}});
  server.On("/inner", {{HttpAnswer("200 OK", "", Text(700, 'i'))}});
  std::optional<HttpResult> inner;
  onPump = [&] {
    if (pumps == 2) inner = http.Get(server.Url("/inner"));
  };
  const HttpResult outer = http.Get(server.Url("/outer"));
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->body, Text(700, 'i'));
  EXPECT_EQ(outer.body, Text(2000, 'o'));
  EXPECT_EQ(outer.error, NetError::None);
}

TEST_F(WinInetHttpTest, TransportFaultsComeBackAsErrorsBesideTheBody) {
  const Text partial(300, 'p');
  const Text announce1000 = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
  const Bytes withZero = Text(700, 'a') + Bytes("\0cd", 3);
  server.On("/there", {{HttpAnswer("200 OK", "", "moved here")}});
  struct Case {
    const char* name;
    std::optional<LoopbackServer::Reply> reply;  // none: nothing listens
    Text text;
    Bytes bytes;
    NetError error;
  };
  const Case cases[] = {
      {"refused", std::nullopt, "", "", NetError::CouldNotConnect},
      {"closed midway", LoopbackServer::Reply{announce1000 + partial, Then::Close}, partial,
       partial, NetError::BrokenOff},
      {"reset midway", LoopbackServer::Reply{announce1000 + partial, Then::Reset}, partial,
       partial, NetError::BrokenOff},
      {"closed before answering", LoopbackServer::Reply{"", Then::Close}, "", "", NetError::BrokenOff},
      {"zero byte in the second piece", LoopbackServer::Reply{HttpAnswer("200 OK", "", withZero)},
       Text(700, 'a'), withZero, NetError::None},
      {"404 page", LoopbackServer::Reply{HttpAnswer("404 Not Found", "", "<p>none</p>")},
       "<p>none</p>", "<p>none</p>", NetError::None},
      {"redirect",
       LoopbackServer::Reply{HttpAnswer("302 Found", "Location: /there\r\n", "see there")},
       "moved here", "moved here", NetError::None},
      {"silent", LoopbackServer::Reply{"", Then::FallSilent}, "", "", NetError::TimedOut},
  };
  // The scripting objects have no stall limit: the whole-transfer limit
  // ends their wait.
  WinInetHttp quick(nullptr, {.testOnlyLimitMs = 500, .testOnlyWholeLimitMs = 1500});
  Text refused;
  {
    LoopbackServer gone;
    refused = gone.Url("/fault");
  }
  for (const Case& c : cases) {
    for (const Transport& t : kTransports) {
      SCOPED_TRACE(std::string(c.name) + " / " + t.name);
      if (c.reply) server.On("/fault", {*c.reply});
      const bool scripted = t.name[0] == 'S';
      WinInetHttp& client = c.error == NetError::TimedOut ? quick : http;
      const HttpResult r = t.call(client, c.reply ? server.Url("/fault") : refused);
      const Bytes& expected = t.cutsAtZero ? c.text : c.bytes;
      if (c.reply && c.reply->then == Then::Reset) {
        // A reset may overtake bytes not read yet: what came is a part of them.
        EXPECT_EQ(expected.rfind(r.body, 0), 0u);
      } else {
        EXPECT_EQ(r.body, expected);
      }
      if (scripted && std::string(c.name) == "closed before answering") {
        // Wine's scripting objects take this for an empty answer: its body
        // is empty, which the program counts as no answer all the same.
        EXPECT_EQ(r.body, "");
      } else if (scripted && c.error != NetError::None) {
        // The scripting objects tell only that the request failed.
        EXPECT_NE(r.error, NetError::None);
      } else {
        EXPECT_EQ(r.error, c.error);
      }
    }
  }
}

TEST_F(WinInetHttpTest, WholeTransferLimitAndAnswerCapEndTheTransfer) {
  server.On("/big", {{HttpAnswer("200 OK", "", Text(3000, 'b'))}});
  WinInetHttp capped(nullptr, {.testOnlyLimitMs = 5000, .testOnlyWholeLimitMs = 60000, .testOnlyCap = 2000});
  for (const auto& call : {+[](WinInetHttp& h, const Text& u) { return h.Get(u); },
                           +[](WinInetHttp& h, const Text& u) { return h.DownloadUrl(u); }}) {
    const HttpResult r = call(capped, server.Url("/big"));
    EXPECT_EQ(r.body, Text(2000, 'b'));
    EXPECT_NE(r.error, NetError::None);
  }
  // An answer still coming when the whole-transfer limit is up (each read
  // waits up to the stall limit, longer than the whole limit here).
  server.On("/slow", {{"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + Text(600, 's'), Then::FallSilent}});
  WinInetHttp pumped([] {}, {.testOnlyLimitMs = 1500, .testOnlyWholeLimitMs = 300});
  const HttpResult slow = pumped.Get(server.Url("/slow"));
  EXPECT_EQ(slow.error, NetError::TimedOut);
  // Wine's read waits to fill its 512 bytes and drops the 88 it has when
  // the wait fails; Windows hands them over.
  EXPECT_TRUE(slow.body == Text(600, 's') || slow.body == Text(512, 's')) << slow.body.size();
}

TEST_F(WinInetHttpTest, PostRedirectedToAGetCarriesNoBodyNorLength) {
  server.On("/post", {{HttpAnswer("302 Found", "Location: /there\r\n", "")}});
  server.On("/there", {{HttpAnswer("200 OK", "", "moved here")}});
  const HttpResult r = http.WebRequest(server.Url("/post"), "POST", {}, "", "a=1", nullptr);
  EXPECT_EQ(r.body, "moved here");
  const Wire get = LastRequest();
  EXPECT_EQ(get.line, "GET /there HTTP/1.1");
  EXPECT_EQ(get.headers.count("Content-Length: 3"), 0u);
  EXPECT_EQ(get.body, "");
}

TEST_F(WinInetHttpTest, UrlsThatCannotBeFetchedSendNothing) {
  const std::pair<const char*, std::function<HttpResult()>> cases[] = {
      {"WebRequest, empty", [&] { return http.Get(""); }},
      {"DownloadUrl, empty", [&] { return http.DownloadUrl(""); }},
      {"DownloadUrl, ftp", [&] { return http.DownloadUrl("ftp://" + host + "/x"); }},
      {"ScriptHttpPost, file", [&] { return http.ScriptHttpPost("file:///C:/windows/win.ini", "", ""); }},
  };
  for (const auto& [name, call] : cases) {
    const HttpResult r = call();
    EXPECT_EQ(r.body, "") << name;
    EXPECT_EQ(r.error, NetError::BadUrl) << name;
  }
  EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
}  // namespace tv
