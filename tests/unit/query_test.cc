// The query driver: input checks, the fixed order, the number modes and
// their limits, verification codes, answer tests, failures, re-entry and
// closing during a query.
#include "query/query.h"

#include <gtest/gtest.h>

#include <new>

#include "couriers/couriers.h"
#include "app/main_window.h"
#include "query/catalogue.h"
#include "query_test_support.h"

namespace tv {
namespace {

using test::Choose;
using test::ExpectedPage;
using test::ExpectRequest;
using test::ReadFileBytes;
using test::ReadFixture;
using test::SentRequest;
using test::ShownMessage;
using test::TestProgram;

const ShownMessage kNoAnswer{"查询失败！无法连接到查询网站。", "查询失败", 48};
const Text kTiantianUrl = "http://192.0.2.11/webquery/query.asp?wen=";

// --- Input checks -------------------------------------------------------

TEST(RunQueryInput, EmptyBoxIsRefusedBeforeAnything) {
  TestProgram t;
  Choose(t, 1);
  t.program.query.state.numberList = {"old"};
  RunQuery(t.program.query);
  EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{{"请输入快递单号！", "提示", 48}}));
  EXPECT_TRUE(t.http.sent.empty());
  EXPECT_TRUE(t.program.query.state.numberList.empty());
}

TEST(RunQueryInput, NoCurrentItemIsRefusedWhateverIsTicked) {
  TestProgram t;
  t.window.SetNumbers("123");
  t.window.ticks[1] = t.window.ticks[17] = true;
  RunQuery(t.program.query);
  EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{{"请选择欲查询的快递公司！", "提示", 0}}));
  EXPECT_TRUE(t.http.sent.empty());
  EXPECT_TRUE(t.browser.navigations.empty());
}

TEST(RunQueryInput, CurrentItemWithNothingTickedRunsNoCourier) {
  TestProgram t;
  t.window.SetNumbers("123");
  t.window.current = 1;
  RunQuery(t.program.query);
  EXPECT_TRUE(t.window.messages.empty());
  EXPECT_TRUE(t.http.sent.empty());
  EXPECT_TRUE(t.browser.navigations.empty());
}

TEST(RunQueryInput, BoxIsTrimmedAndWrittenBack) {
  TestProgram t;
  t.window.SetNumbers("\xA1\xA1 123\r\n456 \xA1\xA1");
  Choose(t, 17);
  RunQuery(t.program.query);
  EXPECT_EQ(t.window.numbers, "123\r\n456");
  // The list was split before trimming.
  EXPECT_EQ(t.program.query.state.numberList, (std::vector<Text>{"\xA1\xA1 123", "456 \xA1\xA1"}));
}

// Only spaces pass the empty test: the courier is queried with no number.
TEST(RunQueryInput, BoxOfSpacesQueriesAnEmptyNumber) {
  TestProgram t;
  t.window.SetNumbers("   ");
  Choose(t, 1);
  RunQuery(t.program.query);
  ASSERT_EQ(t.http.sent.size(), 1u);
  EXPECT_EQ(t.http.sent[0].url, kTiantianUrl);
  EXPECT_EQ(t.window.numbers, "");
}

TEST(RunQueryInput, MenuCommandMakesTheQueryButtonDefaultFirst) {
  TestProgram t;
  QueryMenuCommand(t.program);
  EXPECT_TRUE(t.window.defaultButton[MainControl::QueryButton]);
  EXPECT_EQ(t.window.messages.size(), 1u);
}

// --- Order and outcomes across couriers ----------------------------------

// Every courier ticked: each runs in the fixed order, the status bar naming
// it while it runs, and the status bar is emptied when the run ends.
TEST(RunQueryOrder, CouriersRunInTheFixedOrder) {
  TestProgram t;
  t.window.SetNumbers("123");
  t.window.code = "K";
  for (int i = 0; i < kCourierCount; ++i) t.window.ticks[i] = true;
  t.window.current = 0;
  std::vector<Text> log;
  t.http.duringTransfer = [&](const SentRequest& r) {
    if (r.transport == "WebRequest" || r.transport == "ScriptHttpPost") {
      log.push_back(t.window.statusText[1]);
    }
  };
  t.browser.onNavigate = [&](const Text&) { log.push_back(t.window.statusText[1]); };

  RunQuery(t.program.query);

  const std::vector<Text> order = {
      "中通", "天天", "申通", "汇通", "中诚", "联邦国际", "中铁",     "亚风",
      "飞康达", "韵达", "速尔", "联邦国内", "TNT", "DHL", "星辰", "德邦",
      "新邦", "宅急送", "广东邮政", "圆通", "顺丰", "EMS", "快捷", "中邮物流"};
  ASSERT_EQ(log.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(log[i], "正在查询：" + order[i]);
  EXPECT_EQ(t.window.statusText[1], "");
  // The thirteen couriers that fetch got no answer; each said so.
  EXPECT_EQ(t.window.messages, std::vector<ShownMessage>(13, kNoAnswer));
}

// A front end that labels what it shows by courier hears of each one as its
// part starts, before anything of that part is shown.
TEST(RunQueryOrder, EachCourierIsToldAsItsPartStarts) {
  TestProgram t;
  t.window.SetNumbers("1001");
  Choose(t, 16);  // DHL navigates
  Choose(t, 1);
  Choose(t, 0);   // 中通 gets no answer
  t.http.Reply(kTiantianUrl, ReadFixture("query/answers/tiantian.htm"));
  std::vector<int> started;
  std::vector<std::size_t> shownBefore;  // messages and navigations before each start
  t.program.query.onCourierStart = [&](int courier) {
    started.push_back(courier);
    shownBefore.push_back(t.window.messages.size() + t.browser.navigations.size());
  };
  const std::vector<CourierResult> results = RunQuery(t.program.query);
  EXPECT_EQ(started, (std::vector<int>{0, 1, 16}));
  EXPECT_EQ(shownBefore, (std::vector<std::size_t>{0, 1, 2}));
  ASSERT_EQ(results.size(), 3u);
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].courier, started[i]);
}

TEST(RunQueryOrder, EachPageReplacesTheLastOne) {
  TestProgram t;
  t.window.SetNumbers("50000000001");
  Choose(t, 1);
  Choose(t, 4);
  t.http.Reply(kTiantianUrl, ReadFixture("query/answers/tiantian.htm"));
  t.http.Reply("http://www.htky365.com/", ReadFixture("query/answers/huitong.htm"));
  RunQuery(t.program.query);
  const Text file = "file:" + t.platform.resultPagePath.string();
  EXPECT_EQ(t.browser.navigations, (std::vector<Text>{file, file}));
  EXPECT_EQ(ReadFileBytes(t.platform.resultPagePath),
            ExpectedPage("xhtml_head", ReadFixture("query/pieces/huitong.htm")));
}

// --- Numbers ----------------------------------------------------------------

TEST(JoinNumbers, TrimsEachLineAndJoinsWithTheSeparator) {
  struct Case {
    std::vector<Text> lines;
    Text separator;
    Text joined;
  };
  const Case cases[] = {
      {{"A", "", "B"}, "%0D%0A", "A%0D%0A%0D%0AB"},
      {{" A ", "\xA1\xA1" "B"}, "%2F", "A%2FB"},
      {{"\xD6\xD0 1"}, "%0D%0A", "\xD6\xD0 1"},
      {{" ", " "}, "%0d%0a", "%0d%0a"},
  };
  for (const Case& c : cases) {
    TestProgram t;
    t.program.query.state.numberList = c.lines;
    t.program.query.state.joinedNumbers = "stale";
    EXPECT_EQ(JoinNumbers(t.program.query.state, c.separator), static_cast<int>(c.lines.size()));
    EXPECT_EQ(t.program.query.state.joinedNumbers, c.joined);
    for (const Text& line : t.program.query.state.numberList) EXPECT_EQ(line, Trim(line));
  }
}

Text Lines(int count) {
  Text box;
  for (int i = 1; i <= count; ++i) box += (i > 1 ? "\r\n" : "") + std::to_string(i);
  return box;
}

TEST(LineLimit, CouriersRefuseOneLineMoreThanTheirLimit) {
  struct Case {
    int courier, limit;
    ShownMessage refusal;
  };
  const Case cases[] = {
      {1, 10, {"最多支持查询10行单号！", "警告", 48}},  // 天天
      {4, 10, {"最多支持查询10行单号！", "警告", 48}},  // 汇通
      {3, 5, {"最多支持查询5行单号！", "警告", 48}},    // 速尔
      {5, 20, {"最多支持查询20行运单！", "警告", 48}},  // 圆通
      {6, 20, {"最多支持查询20行运单！", "警告", 48}},  // 顺丰
  };
  for (const Case& c : cases) {
    for (const int lines : {c.limit, c.limit + 1}) {
      SCOPED_TRACE(std::to_string(c.courier) + ": " + std::to_string(lines) + " lines");
      TestProgram t;
      t.window.code = "K";
      t.window.SetNumbers(Lines(lines));
      Choose(t, c.courier);
      RunQuery(t.program.query);
      if (lines > c.limit) {
        EXPECT_EQ(t.window.messages, std::vector<ShownMessage>{c.refusal});
        EXPECT_TRUE(t.http.sent.empty());
      } else {
        EXPECT_EQ(t.window.messages, std::vector<ShownMessage>{kNoAnswer});
        EXPECT_EQ(t.http.sent.size(), 1u);
      }
    }
  }
}

TEST(LineLimit, TenLinesGoJoinedIntoOneRequest) {
  TestProgram t;
  t.window.SetNumbers(Lines(10));
  Choose(t, 1);
  RunQuery(t.program.query);
  ASSERT_EQ(t.http.sent.size(), 1u);
  EXPECT_EQ(t.http.sent[0].url,
            kTiantianUrl + "1%0D%0A2%0D%0A3%0D%0A4%0D%0A5%0D%0A6%0D%0A7%0D%0A8%0D%0A9%0D%0A10");
}

// Enter after the number leaves a CR LF in the box: a single-number courier
// refuses it, a joining courier sees one line.
TEST(SingleLine, TrailingCrLfIsRefusedByOneNumberCouriersOnly) {
  TestProgram t;
  t.window.SetNumbers("123\r\n");
  Choose(t, 1);
  Choose(t, 17);  // TNT
  RunQuery(t.program.query);
  EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{kNoAnswer, {"目前只能查询1个快递单号", "提示", 64}}));
  ASSERT_EQ(t.http.sent.size(), 1u);
  EXPECT_EQ(t.http.sent[0].url, kTiantianUrl + "123");
  EXPECT_TRUE(t.browser.navigations.empty());
}

TEST(SingleLine, EmsRefusesSeveralLinesButStillRenewsItsCode) {
  TestProgram t;
  t.window.SetNumbers("EA1\r\nEA2");
  t.window.code = "K";
  RunQuery(t.program.query);  // the E ticked EMS alone and made it current
  EXPECT_EQ(t.window.messages,
            (std::vector<ShownMessage>{{"EMS 查询暂时不支持多运单查询！", "提示", 64}}));
  ASSERT_EQ(t.http.sent.size(), 2u);
  EXPECT_EQ(t.http.sent[0].transport, "DownloadUrl");
  EXPECT_EQ(t.http.sent[1].transport, "ScriptHttpRequest");
}

// User text in a URL is escaped so that it cannot break the request line;
// a form body carries it as typed.
TEST(UserText, EscapedInUrlsAndAsTypedInBodies) {
  TestProgram t;
  t.window.SetNumbers("12 \xD6\xD0/%");
  t.window.code = "a b";
  Choose(t, 10);  // 韵达
  Choose(t, 19);  // 中铁
  Choose(t, 5);   // 圆通
  RunQuery(t.program.query);
  ASSERT_EQ(t.http.sent.size(), 3u);
  EXPECT_EQ(t.http.sent[0].url, "http://zhongtie.example.com/jsp/hwcx/cxh.jsp");
  EXPECT_EQ(t.http.sent[0].body, "ColumnID=33&QueryNO=12 \xD6\xD0/%");
  EXPECT_EQ(t.http.sent[1].url, "http://track2.example.com/yd.asp?No=12%20%D6%D0/%");
  EXPECT_EQ(t.http.sent[2].url,
            "http://www.yto.net.cn/service/pl_sql.aspx?NumberText=12%20%D6%D0/%&CodeText=a%20b"
            "&loginvip.x=53&loginvip.y=7");
}

// --- Verification codes -----------------------------------------------------

TEST(CheckCode, EmptyCodeBoxTellsMovesTheFocusAndFetchesAnImage) {
  struct Case {
    int courier;
    bool focus;
    Text image;  // "" when none is fetched
  };
  const Case cases[] = {
      {2, true, "http://track1.example.com/stocode.php"},
      {5, false, "http://www.yto.net.cn/link/CreateValidCode.aspx"},
      {6, true, "http://www.sf-express.com/Countersign.aspx?CountersignName=CustomerRigester"},
      {15, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.courier);
    TestProgram t;
    t.http.Reply("http://", "GIF89a-image");
    EXPECT_FALSE(CheckCode(t.program.query, CourierEntryAt(c.courier)));
    EXPECT_EQ(t.window.messages,
              (std::vector<ShownMessage>{{"请输入验证码后进行查询！", "警告", 48}}));
    EXPECT_EQ(t.window.focusMoves,
              c.focus ? std::vector<MainControl>{MainControl::Code} : std::vector<MainControl>{});
    if (c.image.empty()) {
      EXPECT_TRUE(t.http.sent.empty());
      EXPECT_EQ(t.window.pictureSets, 0);
    } else {
      ASSERT_EQ(t.http.sent.size(), 1u);
      ExpectRequest(t.http.sent[0], test::Download(c.image));
      EXPECT_EQ(t.window.picture, "GIF89a-image");
    }
  }
}

TEST(CheckCode, TypedCodeGoesOn) {
  TestProgram t;
  t.window.code = "x";
  EXPECT_TRUE(CheckCode(t.program.query, CourierEntryAt(2)));
  EXPECT_TRUE(t.window.messages.empty());
  EXPECT_TRUE(t.http.sent.empty());
}

TEST(CheckCode, ShentongWithoutCodeSendsOnlyTheImageRequest) {
  TestProgram t;
  t.window.SetNumbers("368000000001\r\n368000000002");
  Choose(t, 2);
  RunQuery(t.program.query);
  ASSERT_EQ(t.http.sent.size(), 1u);
  EXPECT_EQ(t.http.sent[0].url, "http://track1.example.com/stocode.php");
}

// "#" in a number would start the URL's fragment: it goes as %23 in the
// requests and in the viewer's navigations alike.
TEST(RunQueryUrls, HashInANumberReachesTheCourier) {
  TestProgram t;
  t.window.SetNumbers("AF#1");
  Choose(t, 1);
  t.window.ticks[8] = true;  // 亚风: the viewer goes to its page
  RunQuery(t.program.query);
  ASSERT_EQ(t.http.sent.size(), 1u);
  EXPECT_EQ(t.http.sent[0].url, kTiantianUrl + "AF%231");
  EXPECT_EQ(t.browser.navigations,
            std::vector<Text>{"http://yafeng.example.com:8088/query.asp?wen=AF%231&Submit=%ACd%B8%DF"});
}

// --- Answer tests -------------------------------------------------------------

TEST(AnswerTest, ZhongtongWithoutRecordShowsOnlyItsFailure) {
  TestProgram t;
  t.window.SetNumbers("680000000009");
  Choose(t, 0);
  t.http.Reply("http://www.zto.cn/", ReadFixture("query/answers/zhongtong_norecord.htm"));
  t.platform.WriteFileBytes(t.platform.resultPagePath, "earlier page");
  RunQuery(t.program.query);
  EXPECT_EQ(t.window.messages,
            (std::vector<ShownMessage>{{"查询失败！无此运单跟踪记录！", "查询失败", 0}}));
  EXPECT_EQ(ReadFileBytes(t.platform.resultPagePath), "earlier page");
  EXPECT_TRUE(t.browser.navigations.empty());
}

TEST(AnswerTest, EmsFailureShowsItsMessageAndKeepsTheAnswer) {
  TestProgram t;
  t.window.SetNumbers("EA123456789CN");
  t.window.code = "K";
  const Text answer = ReadFixture("query/answers/ems_failed.htm");
  t.http.Reply("http://www.ems.com.cn/qcgzOutQueryAction.do", answer);
  t.http.Reply("http://www.ems.com.cn/qcgzOutQueryAction.do?reqCode=gotoSearch", "");
  RunQuery(t.program.query);
  EXPECT_EQ(t.window.messages,
            (std::vector<ShownMessage>{
                {"信息查询失败！可能是单号、验证码不正确或者超过官方查询期限。", "查询失败", 0}}));
  EXPECT_FALSE(std::filesystem::exists(t.platform.resultPagePath));
  EXPECT_TRUE(t.browser.navigations.empty());
  EXPECT_EQ(t.program.query.state.emsAnswer, answer);
}

TEST(AnswerTest, EmsSuccessKeepsTheAnswerToo) {
  TestProgram t;
  t.window.SetNumbers("EA123456789CN");
  t.window.code = "K";
  const Text answer = ReadFixture("query/answers/ems.htm");
  t.http.Reply("http://www.ems.com.cn/qcgzOutQueryAction.do", answer);
  RunQuery(t.program.query);
  EXPECT_EQ(t.program.query.state.emsAnswer, answer);
  EXPECT_TRUE(std::filesystem::exists(t.platform.resultPagePath));
}

// --- Failures ---------------------------------------------------------------------

// No answer is a failure, whatever the courier: no page, the viewer keeps
// what it showed, and the next courier still runs.
TEST(NoAnswer, IsReportedAndTheNextCourierRuns) {
  const HttpResult failures[] = {
      {"", NetError::CouldNotConnect},
      {"", NetError::TimedOut},
      {"<html><body>half a pa", NetError::BrokenOff},
      {"", NetError::None},
  };
  for (const HttpResult& failure : failures) {
    TestProgram t;
    t.window.SetNumbers("1");
    Choose(t, 0);  // 中通, whose success message an empty answer must not bring
    Choose(t, 1);
    Choose(t, 6);  // 顺丰, UTF-8
    t.window.code = "K";
    t.http.replies["http://www.zto.cn/"] = failure;
    t.http.replies["www.sf-express.com/"] = failure;
    t.http.Reply(kTiantianUrl, ReadFixture("query/answers/tiantian.htm"));
    RunQuery(t.program.query);
    EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{kNoAnswer, kNoAnswer}));
    EXPECT_EQ(t.http.sent.size(), 3u);
    EXPECT_EQ(t.browser.navigations.size(), 1u);
    EXPECT_EQ(ReadFileBytes(t.platform.resultPagePath),
              ExpectedPage("styled_head", ReadFixture("query/pieces/tiantian.htm")));
  }
}

// An answer that starts with a zero byte came, though its text is empty: it
// takes the path of an empty text (the empty piece, 中通's success message,
// EMS's failure message), not that of no answer.
TEST(NoAnswer, AnAnswerWhoseTextIsEmptyIsAnAnswer) {
  const Bytes zeroFirst("\0<html>", 7);
  struct Case {
    int courier;
    Text urlPrefix;
    std::vector<ShownMessage> messages;
    bool page;
  };
  const Case cases[] = {
      {0, "http://www.zto.cn/", {{"信息查询成功！稍后显示查询结果！", "查询成功", 0}}, true},
      {1, kTiantianUrl, {}, true},
      {15, "http://www.ems.com.cn/qcgzOutQueryAction.do",
       {{"信息查询失败！可能是单号、验证码不正确或者超过官方查询期限。", "查询失败", 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.courier);
    TestProgram t;
    t.window.SetNumbers("1");
    t.window.code = "K";
    Choose(t, c.courier);
    t.http.Reply(c.urlPrefix, zeroFirst);
    RunQuery(t.program.query);
    EXPECT_EQ(t.window.messages, c.messages);
    ASSERT_EQ(std::filesystem::exists(t.platform.resultPagePath), c.page);
    if (c.page) {
      EXPECT_EQ(ReadFileBytes(t.platform.resultPagePath), ExpectedPage("styled_head", ""));
    }
  }
}

// Memory that runs out while one courier is queried fails that courier
// only; the program goes on with the next.
TEST(NoAnswer, RunningOutOfMemoryFailsThatCourierOnly) {
  TestProgram t;
  t.window.SetNumbers("1");
  Choose(t, 0);
  Choose(t, 1);
  t.http.Reply(kTiantianUrl, ReadFixture("query/answers/tiantian.htm"));
  t.http.duringTransfer = [](const SentRequest& r) {
    if (r.url.starts_with("http://www.zto.cn/")) throw std::bad_alloc();
  };
  RunQuery(t.program.query);
  EXPECT_EQ(t.window.messages, std::vector<ShownMessage>{kNoAnswer});
  EXPECT_EQ(ReadFileBytes(t.platform.resultPagePath),
            ExpectedPage("styled_head", ReadFixture("query/pieces/tiantian.htm")));
  EXPECT_FALSE(t.program.query.state.running);
}

TEST(NoAnswer, AnswerWithoutMarkersGivesAnEmptyPage) {
  TestProgram t;
  t.window.SetNumbers("1");
  Choose(t, 4);
  t.http.Reply("http://www.htky365.com/", "<html><body>系统繁忙</body></html>");
  RunQuery(t.program.query);
  EXPECT_TRUE(t.window.messages.empty());
  EXPECT_EQ(ReadFileBytes(t.platform.resultPagePath), ExpectedPage("xhtml_head", ""));
}

TEST(WriteFailure, IsReportedAndTheViewerStays) {
  TestProgram t;
  t.platform.failWrites = true;
  t.window.SetNumbers("1");
  Choose(t, 1);
  t.http.Reply(kTiantianUrl, ReadFixture("query/answers/tiantian.htm"));
  RunQuery(t.program.query);
  EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{{"无法写入结果页面！", "错误", 48}}));
  EXPECT_TRUE(t.browser.navigations.empty());
}

// --- Re-entry and closing -------------------------------------------------------

TEST(Reentry, SecondQueryDuringATransferIsRefused) {
  TestProgram t;
  t.window.SetNumbers("1");
  Choose(t, 1);
  int nested = 0;
  t.http.duringTransfer = [&](const SentRequest&) {
    if (nested++ > 0) return;
    t.window.defaultButton.clear();
    RunQuery(t.program.query);
    QueryMenuCommand(t.program);
    EXPECT_TRUE(t.window.defaultButton.empty());
  };
  RunQuery(t.program.query);
  EXPECT_EQ(t.http.sent.size(), 1u);
  EXPECT_FALSE(t.program.query.state.running);

  RunQuery(t.program.query);  // once it has ended, the next one runs
  EXPECT_EQ(t.http.sent.size(), 2u);
}

// Closing the window during a query stops it at its next step: no page, no
// further courier, no EMS renewal.
TEST(Closing, StopsTheQueryAtItsNextStep) {
  struct Case {
    std::vector<int> couriers;
    Text numbers;
    std::string closeOn;  // a transport, or "message"
    std::size_t sent, messages;
  };
  const Case cases[] = {
      {{1, 4, 15}, "123", "WebRequest", 1, 0},       // 天天 fetching
      {{17, 12, 15}, "123\r\n", "message", 0, 1},   // TNT refusing the CR LF
      {{5, 15}, "123", "DownloadUrl", 1, 1},         // 圆通 fetching a code image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closeOn);
    TestProgram t;
    t.window.SetNumbers(c.numbers);
    for (const int courier : c.couriers) Choose(t, courier);
    t.http.Reply("http://", "<html>any answer</html>");
    t.window.onMessage = [&](const ShownMessage&) {
      if (c.closeOn == "message") t.program.query.state.closing = true;
    };
    t.http.duringTransfer = [&](const SentRequest& r) {
      if (r.transport == c.closeOn) t.program.query.state.closing = true;
    };
    RunQuery(t.program.query);
    EXPECT_EQ(t.http.sent.size(), c.sent);
    EXPECT_EQ(t.window.messages.size(), c.messages);
    EXPECT_FALSE(t.program.query.state.running);
    EXPECT_EQ(t.window.pictureSets, 0);
    EXPECT_TRUE(t.window.focusMoves.empty());
    EXPECT_TRUE(t.browser.navigations.empty());
    EXPECT_FALSE(std::filesystem::exists(t.platform.resultPagePath));
  }
}

TEST(Closing, QueryDoesNotStartOnceClosing) {
  TestProgram t;
  t.window.SetNumbers("");
  Choose(t, 15);
  t.program.query.state.closing = true;
  RunQuery(t.program.query);
  EXPECT_TRUE(t.window.messages.empty());
  EXPECT_TRUE(t.http.sent.empty());
}

}  // namespace
}  // namespace tv
