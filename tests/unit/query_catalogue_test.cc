// Every courier of the catalogue, run through RunQuery with a typical input:
// what it sends (or where it sends the viewer), the piece it cuts from an
// answer shaped like its real page, and the result page it writes.
#include <algorithm>
#include <gtest/gtest.h>

#include "couriers/couriers.h"
#include "query/catalogue.h"
#include "query/query.h"
#include "query_test_support.h"

namespace tv {
namespace {

using test::ExpectedPage;
using test::ExpectRequest;
using test::Get;
using test::Post;
using test::ReadFileBytes;
using test::ReadFixture;
using test::SentRequest;
using test::ShownMessage;
using test::TestProgram;

const ShownMessage kSucceeded{"信息查询成功！稍后显示查询结果！", "查询成功", 0};

struct CourierCase {
  int index;
  Text numbers;                  // the numbers box
  SentRequest request = {};      // a courier that fetches its answer
  Text navigation = {};          // a courier whose own page is shown
  std::string fixture = {};      // query/answers/<fixture>.htm, query/pieces/<fixture>.htm
  std::string head = {};         // pages/<head>.htm
  std::vector<ShownMessage> messages = {};
};

// In the fixed order of a run. Every courier is queried with the code K7P2,
// the EMS form token tok-4711 and the EMS code field checkCode.
const CourierCase kCases[] = {
    {.index = 0,
     .numbers = " 680000000001\r\n680000000002 ",
     .request = Post("http://www.zto.cn/bill.aspx", "http://www.zto.cn/",
                 "ID=680000000001%0D%0A680000000002&Submit4=%CC%E1%BD%BB"),
     .fixture = "zhongtong",
     .head = "styled_head",
     .messages = {kSucceeded}},
    {.index = 1,
     .numbers = "770000000001\r\n770000000002",
     .request = Get("http://192.0.2.11/webquery/query.asp?wen=770000000001%0D%0A770000000002"),
     .fixture = "tiantian",
     .head = "styled_head"},
    {.index = 2,
     .numbers = "368000000001\r\n368000000002",
     .request = Post("http://track1.example.com/sto-express.php", "http://track1.example.com",
                 "wen=368000000001\r\n368000000002&code=K7P2&Submit2=%C9%EA%CD%A8%B2%E9%D1%AF"),
     .fixture = "shentong",
     .head = "plain_head"},
    {.index = 4,
     .numbers = "50000000001",
     .request = Get("http://www.htky365.com/track.do?inputNumber=50000000001"),
     .fixture = "huitong",
     .head = "xhtml_head"},
    {.index = 13,
     .numbers = "CC100001\r\nCC100002",
     .request = Post("http://192.0.2.43/express_oa/ui/trackpod_cces/frmtrackpod_cces.aspx", "http://zhongcheng.example.com/", "jobno=CC100001%0D%0ACC100002"),
     .fixture = "zhongcheng",
     .head = "styled_head"},
    {.index = 21,
     .numbers = "794600000001",
     .navigation = "http://www.fedex.com/Tracking/Detail?ascend_header=1&totalPieceNum="
                   "&clienttype=dotcomreg&cntry_code=cn&tracknumber_list=794600000001"
                   "&language=sim&trackNum=794600000001"},
    {.index = 19,
     .numbers = "ZT001\r\nZT002",
     .request = Post("http://zhongtie.example.com/jsp/hwcx/cxh.jsp", "http://zhongtie.example.com", "ColumnID=33&QueryNO=ZT001\r\nZT002"),
     .fixture = "zhongtie",
     .head = "plain_head"},
    {.index = 8,
     .numbers = "AF01\r\nAF02",
     .navigation = "http://yafeng.example.com:8088/query.asp?wen=AF01%0D%0AAF02&Submit=%ACd%B8%DF"},
    {.index = 9,
     .numbers = "FK001",
     .request = Get("http://203.0.113.29/query/query.asp?wen=FK001"),
     .fixture = "feikangda",
     .head = "styled_head"},
    {.index = 10,
     .numbers = "1200000001",
     .request = Get("http://track2.example.com/yd.asp?No=1200000001"),
     .fixture = "yunda",
     .head = "xhtml_head"},
    {.index = 3,
     .numbers = "SR01\r\nSR02",
     .request = Get("http://www.sure56.com/query/trackquery.asp?BillCode=SR01%0D%0ASR02"),
     .fixture = "suer",
     .head = "plain_head"},
    {.index = 22,
     .numbers = "794600000002",
     .navigation =
         "http://cndxp.apac.fedex.com/app/track?method=query&language=zh&region=CN&tn=794600000002"},
    {.index = 17,
     .numbers = "GD123456789WW",
     .navigation = "http://www.tnt.com/tracker/trackandtracequerybycons.do?conNos=GD123456789WW"},
    {.index = 16,
     .numbers = "1234567890",
     .navigation = "http://www.cn.dhl.com/publish/cn/zh/eshipping/track.high.html"
                   "?pageToInclude=RESULTS&AWB=1234567890&type=fasttrack"},
    {.index = 20,
     .numbers = "XC0001",
     .navigation = "http://xingchen.example.com/Search/ReadPage.aspx?id=XC0001"},
    {.index = 11,
     .numbers = "DB0001",
     .navigation = "http://www.deppon.com/online/Tracking_result.aspx?catid=41|133&bill=DB0001"},
    {.index = 12,
     .numbers = "XB0001",
     .navigation = "http://www.xbwl.cn/ws-goods.do?dispatch=list&pageType=02&subType=0&sn=XB0001"},
    {.index = 14,
     .numbers = "ZJS01\r\nZJS02",
     .request = Get("http://track2.example.com/zjs.asp?no=ZJS01%0D%0AZJS02"),
     .fixture = "zhaijisong",
     .head = "plain_head"},
    {.index = 23,
     .numbers = "GZ0001",
     .navigation =
         "http://guangdong-post.example.com/hml/customer/orderinfo1.jsp?origin=&outorderid=GZ0001"},
    {.index = 5,
     .numbers = "A1\r\nB2\r\nC3",
     .request = Get("http://www.yto.net.cn/service/pl_sql.aspx?NumberText=A1%2FB2%2FC3&CodeText=K7P2"
                 "&loginvip.x=53&loginvip.y=7"),
     .fixture = "yuantong",
     .head = "xhtml_head"},
    {.index = 6,
     .numbers = "102000000001",
     .request = Get("www.sf-express.com/tabid/521/Default.aspx?TrackList=102000000001&code=K7P2"),
     .fixture = "shunfeng",
     .head = "styled_head"},
    {.index = 15,
     .numbers = "EA123456789CN",
     .request = Post("http://www.ems.com.cn/qcgzOutQueryAction.do", "http://www.ems.com.cn/qcgzOutQueryAction.do",
                 "reqCode=browseBASE&myEmsbarCode=tok-4711&mailNum=EA123456789CN&checkCode=K7P2"
                 "&optijiaot.x=15&optijiaot.y=10"),
     .fixture = "ems",
     .head = "xhtml_head",
     .messages = {kSucceeded}},
    {.index = 7,
     .numbers = "KJ01\r\nKJ02",
     .navigation = "http://198.51.100.17/EasWeb/show1.jsp?id=KJ01%0D%0AKJ02"},
    {.index = 18,
     .numbers = "ZY0001",
     .navigation = "http://www.cnpl.com.cn/webclient/query/vipQueryFlow.do?id=ZY0001"},
};

TEST(Catalogue, EveryCourierQueriesAndShowsItsOutcome) {
  ASSERT_EQ(std::size(kCases), 24u);
  for (const CourierCase& c : kCases) {
    SCOPED_TRACE("courier " + std::to_string(c.index));
    TestProgram t;
    t.program.query.state.emsCodeField = "checkCode";
    t.window.code = "K7P2";
    t.program.query.state.emsFormToken = "tok-4711";
    t.window.SetNumbers(c.numbers);
    test::Choose(t, c.index);
    const bool fetches = !c.fixture.empty();
    if (fetches) t.http.Reply(c.request.url, ReadFixture("query/answers/" + c.fixture + ".htm"));

    RunQuery(t.program.query);

    EXPECT_EQ(t.window.messages, c.messages);
    if (!fetches) {
      EXPECT_TRUE(t.http.sent.empty());
      EXPECT_EQ(t.browser.navigations, std::vector<Text>{c.navigation});
      EXPECT_FALSE(std::filesystem::exists(t.platform.resultPagePath));
      continue;
    }
    // EMS's run ends with a fresh code image and form token.
    ASSERT_EQ(t.http.sent.size(), c.index == kEmsIndex ? 3u : 1u);
    ExpectRequest(t.http.sent[0], c.request);
    EXPECT_EQ(ReadFileBytes(t.platform.resultPagePath),
              ExpectedPage(c.head, ReadFixture("query/pieces/" + c.fixture + ".htm")));
    EXPECT_EQ(t.browser.navigations,
              std::vector<Text>{"file:" + t.platform.resultPagePath.string()});
  }
}

// The couriers marked "*" in the check list join their numbers, each with
// its separator; the others send one number.
TEST(Catalogue, CouriersMarkedInTheCheckListJoinTheirNumbers) {
  const std::vector<int> marked = {0, 1, 3, 4, 5, 6, 7, 8, 9, 13};
  ASSERT_EQ(Catalogue().size(), 24u);
  for (const CourierEntry& e : Catalogue()) {
    const bool joins = std::count(marked.begin(), marked.end(), e.index) > 0;
    EXPECT_EQ(e.numberMode == NumberMode::Joined, joins) << e.index;
    EXPECT_EQ(!e.separator.empty(), joins) << e.index;
    EXPECT_EQ(CheckListLabel(e.index).back() == '*', joins) << e.index;
  }
}

// The override moves every request and page to the one address, but 速尔's
// start marker keeps naming the courier's own host, as its pages do.
TEST(Catalogue, SitesOverrideMovesEveryAddressButNotTheMarkerOfSuer) {
  struct OverrideScope {
    OverrideScope() { SetSitesOverride("127.0.0.1:8080"); }
    ~OverrideScope() { SetSitesOverride(""); }
  } scope;
  for (const CourierCase& c : kCases) {
    SCOPED_TRACE("courier " + std::to_string(c.index));
    TestProgram t;
    t.window.code = "K7P2";
    t.window.SetNumbers(c.numbers);
    test::Choose(t, c.index);
    t.http.Reply("http://127.0.0.1:8080/query/", ReadFixture("query/answers/suer.htm"));
    RunQuery(t.program.query);
    for (const SentRequest& r : t.http.sent) {
      EXPECT_EQ(r.url.rfind(c.index == 6 ? "127.0.0.1:8080/" : "http://127.0.0.1:8080/", 0), 0u)
          << r.url;
      if (!r.referer.empty()) {
        EXPECT_EQ(r.referer.rfind("http://127.0.0.1:8080", 0), 0u);
      }
    }
    for (const Text& n : t.browser.navigations) {
      if (n.rfind("file:", 0) != 0) {
        EXPECT_EQ(n.rfind("http://127.0.0.1:8080/", 0), 0u) << n;
      }
    }
    if (c.index == 3) {
      const std::string page = ReadFileBytes(t.platform.resultPagePath);
      EXPECT_NE(page.find(ReadFixture("query/pieces/suer.htm")), std::string::npos);
      EXPECT_NE(page.find("<a href=\"http://127.0.0.1:8080/\""), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

// Every marker, byte for byte, against a golden file checked once against
// the couriers' pages as documented. Cutting the answer fixtures cannot see a
// marker that lost a leading blank: the shorter marker still finds the same
// place. Records: "#<index> start|end" LF, the marker, LF.
TEST(CatalogueMarkers, MatchTheGoldenFile) {
  std::map<std::string, std::string> expected = test::ReadGoldenMarkers("query/markers.txt");
  std::size_t seen = 0;
  for (const CourierEntry& e : Catalogue()) {
    if (!e.startMarker) continue;
    const std::string index = std::to_string(e.index);
    EXPECT_EQ(*e.startMarker, expected[index + " start"]) << e.index;
    EXPECT_EQ(*e.endMarker, expected[index + " end"]) << e.index;
    seen += 2;
  }
  EXPECT_EQ(seen, expected.size());
}

}  // namespace
}  // namespace tv
