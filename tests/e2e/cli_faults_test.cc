// Transport faults end to end: the command line queries 天天 (a direct GET)
// and 中通 (a scripted form POST) against a small local server that
// misbehaves on purpose. A courier that gets no answer reports it and writes
// no page; whatever does answer - an error page, a redirected page, a text
// cut at a zero byte - is cut and shown like any page. Nothing crashes and
// nothing hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "cli/cli.h"
#include "support/loopback_server.h"
#include "support/test_support.h"

namespace tv {
namespace {

using test::HttpAnswer;
using test::LoopbackServer;
using Then = LoopbackServer::Then;

std::string U8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

const std::string kTiantian = "/webquery/query.asp?wen=1001";
// 天天 is courier 1, 中通 courier 0.
std::string NoAnswer(const std::string& courier) {
  return (courier == "1" ? U8(u8"天天: ") : U8(u8"中通: ")) + U8(u8"[查询失败] 查询失败！无法连接到查询网站。\n");
}

// 天天's page around its cut: the piece is what stands between the two markers.
std::string TiantianPage(const std::string& piece) {
  return "<html><head><style></style>\r\n</head >" + piece + "<p align=\"center\">end</p></html>";
}

struct Outcome {
  int code;
  std::string out, err;
  std::string page;  // the result page written, "" for none
};

class CliFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto run = home.path() / "run";
    std::filesystem::create_directory(run);
    ::chmod(run.c_str(), 0700);
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  }

  Outcome Query(const std::string& hostPort, const std::string& courier) {
    std::ostringstream out, err;
    cli::CliIo io{out, err, nullptr, 500};
    const int code = cli::CliMain({"--sites", hostPort, "query", "--courier", courier, "--show", "1001"}, io);
    const std::string o = out.str();
    const auto at = o.rfind("result page: ");
    std::string page;
    if (at != std::string::npos) {
      page = test::ReadFileBytes(o.substr(at + 13, o.find('\n', at) - at - 13));
    }
    return {code, o, err.str(), page};
  }

  test::TempDir home;
  LoopbackServer server;
};

TEST_F(CliFaults, NoAnswerIsReportedAndWritesNoPage) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n";
  const struct {
    const char* name;
    LoopbackServer::Reply reply;
  } cases[] = {
      {"reset in the middle of the body", {head + TiantianPage("<tr>"), Then::Reset}},
      {"closed before the announced length", {head + TiantianPage("<tr>"), Then::Close}},
      {"slower than the limit", {head + "<html>", Then::FallSilent}},
      {"closed without a byte", {"", Then::Close}},
      {"an empty body", {HttpAnswer("200 OK", "", ""), Then::Close}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.On(kTiantian, {c.reply});
    const Outcome o = Query(server.HostPort(), "1");
    EXPECT_EQ(o.err, NoAnswer("1"));
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.page, "");
  }
}

TEST_F(CliFaults, NothingListeningIsNoAnswerForEveryTransport) {
  std::string closed;
  {
    const LoopbackServer gone;
    closed = gone.HostPort();
  }  // nothing listens on its port any more
  for (const char* courier : {"1", "0"}) {
    SCOPED_TRACE(courier);
    const Outcome o = Query(closed, courier);
    EXPECT_EQ(o.err, NoAnswer(courier));
    EXPECT_EQ(o.page, "");
  }
}

TEST_F(CliFaults, WhateverAnswersIsShown) {
  struct Case {
    const char* name;
    std::vector<LoopbackServer::Reply> replies;
    std::string expectPiece;  // what the page holds between head and footer
  };
  const Case cases[] = {
      // The status is not looked at: a 404 page is an answer, without the markers.
      {"a 404 page", {{HttpAnswer("404 Not Found", "", "<html>no such page</html>")}}, ""},
      {"a redirect", {{HttpAnswer("302 Found", "Location: /moved\r\n", "")}}, "<tr>moved</tr>"},
      // Text ends at the first zero byte.
      {"a zero byte", {{HttpAnswer("200 OK", "", TiantianPage("<tr>a</tr>") + std::string(1, '\0') + "tail")}},
       "<tr>a</tr>"},
  };
  server.On("/moved", {{HttpAnswer("200 OK", "", TiantianPage("<tr>moved</tr>"))}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.On(kTiantian, c.replies);
    const Outcome o = Query(server.HostPort(), "1");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.code, 0);
    const std::string head = "<style type=\"text/css\">\r\n<!--\r\nbody,td,th {\r\n\tfont-size: 12px;\r\n"
                             "}\r\nbody {\r\n\tbackground-color: #FFFFFF;\r\n}\r\n</style>";
    const auto start = o.page.find(head);
    ASSERT_NE(start, std::string::npos) << o.page;
    const auto end = o.page.find("<a href=\"");
    EXPECT_EQ(o.page.substr(start + head.size(), end - start - head.size()), c.expectPiece);
  }
}

// A page may hold anything; what reaches the terminal of it holds no control
// byte (an escape sequence could retitle or reprogram the terminal).
TEST_F(CliFaults, NoControlByteOfAPageReachesTheTerminal) {
  const std::string piece = "<tr><td>\x1b]0;owned\x07 1001</td><td>\x1b[2J\x1b[31mred\x08\x7f</td></tr>"
                            "<tr><td>&lt;b&gt; &amp; &#27;[1m</td><!-- <td>hidden</td> --><td title=\"a>b\">c</td></tr>";
  server.On(kTiantian, {{HttpAnswer("200 OK", "", TiantianPage(piece))}});
  const Outcome o = Query(server.HostPort(), "1");
  ASSERT_EQ(o.code, 0) << o.err;
  for (const char c : o.out) {
    EXPECT_TRUE((static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) || c == '\n') << int(c) << " in " << o.out;
  }
  // The parser decodes entities, leaves comments out and reads attributes whole.
  EXPECT_NE(o.out.find("]0;owned 1001  [2J[31mred\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("<b> & [1m      c\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("hidden"), std::string::npos) << o.out;
}

TEST_F(CliFaults, ABrokenOffPostIsNoAnswerToo) {
  server.On("/bill.aspx", {{"HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n<html>", Then::Reset}});
  const Outcome o = Query(server.HostPort(), "0");
  // 中通's success message is not shown for an answer that never came.
  EXPECT_EQ(o.err, NoAnswer("0"));
  EXPECT_EQ(o.page, "");
}

}  // namespace
}  // namespace tv
