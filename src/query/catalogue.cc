// The catalogue's markers and messages are program text: this source is
// compiled to code page 936.
#include "query/catalogue.h"

#include <stdexcept>
#include <utility>

#include "couriers/couriers.h"
#include "query/markers.h"

namespace tv {
namespace {

// The CR LF that separates joined number lines, written URL-encoded because an entry's separator
// is stored already encoded; every separator in the listing is this one except 圆通's.
constexpr const char* kCrLf = "%0D%0A";
// URL-encoded slash, the separator 圆通 (index 5) puts between its numbers.
constexpr const char* kSlash = "%2F";
// Short names so that templates read like the requests they build: {"ID=", N} filled with the
// numbers 123 gives ID=123.
constexpr auto N = Field::Numbers;
// Filled from the typed verification code; only the templates of 申通, 圆通, 顺丰 and EMS use it.
constexpr auto Code = Field::Code;

// One success message shared by the answer tests of 中通 (index 0) and EMS (index 15), shown when
// the test passes.
const Message kQuerySucceeded{"信息查询成功！稍后显示查询结果！", "查询成功", kMbOk};

// A courier whose page the viewer loads itself: one number, the box text
// appended to the courier's own tracking URL.
CourierEntry OwnPage(int index, Site site, Template pathAndQuery) {
  // Leaves the transport at None, so RunCourier builds the URL and hands it to ShowCourierPage
  // instead of fetching it, and no markers, referer or body are needed. The SingleLine mode set
  // here stands only if MakeCatalogue's final loop does not switch the courier to Joined.
  return {.index = index,
          .numberMode = NumberMode::SingleLine,
          .url = {site, std::move(pathAndQuery)}};
}

// Builds the listing once, for Catalogue. The vector's order is the run order, not index order, so
// courier 3 sits eleventh; each index 0-23 appears exactly once. Markers must reproduce the page's
// bytes exactly, CR LF and counted space runs included, for the cut to find them.
std::vector<CourierEntry> MakeCatalogue() {
  // Designated initializers must follow CourierEntry's declaration order; omitted fields keep its
  // defaults, so indices 8 and 7, naming no transport, are shown in the viewer like OwnPage
  // entries. Send dereferences referer for every ScriptHttpPost entry and CutPiece dereferences
  // endMarker whenever startMarker is set; every entry here supplies both. For 中通, finding
  // 无此运单跟踪记录 means failure, while for EMS, finding 您的邮件于 means success. 顺丰 converts its whole
  // answer from UTF-8 before the markers are sought; 中诚 seeks them in the raw answer and converts
  // only the piece.
  std::vector<CourierEntry> entries = {
      {.index = 0,
       .separator = kCrLf,
       .transport = Transport::ScriptHttpPost,
       .url = {Site::中通, {"/bill.aspx"}},
       .referer = Address{Site::中通, {"/"}},
       .body = {"ID=", N, "&Submit4=%CC%E1%BD%BB"},
       .answerTest = AnswerTest{AnswerTest::FailureText, "无此运单跟踪记录", kQuerySucceeded,
                                {"查询失败！无此运单跟踪记录！", "查询失败", kMbOk}},
       .startMarker = "<table id=\"ctl00_ContentPlaceHolder1_DataListBill\" cellspacing=\"0\" "
                      "border=\"0\" style=\"background-color:White;width:480px;"
                      "border-collapse:collapse;\">",
       .endMarker = Cat({"</div>\r\n", Sp(28), "\r\n", Sp(24), "</td>\r\n\t</tr>\r\n</table>"}),
       .pageHead = PageHead::Styled},

      {.index = 1,
       .separator = kCrLf,
       .lineLimit = 10,
       .limitMessage = "最多支持查询10行单号！",
       .transport = Transport::WebRequest,
       .url = {Site::天天, {"/webquery/query.asp?wen=", N}},
       .startMarker = "</style>\r\n</head >",
       .endMarker = "<p align=\"center\">",
       .pageHead = PageHead::Styled},

      {.index = 2,
       .numberMode = NumberMode::WholeBox,
       .codeImage = Address{Site::查询网一, {"/stocode.php"}},
       .focusOnCode = true,
       .transport = Transport::ScriptHttpPost,
       .url = {Site::查询网一, {"/sto-express.php"}},
       .referer = Address{Site::查询网一, {}},
       .body = {"wen=", N, "&code=", Code, "&Submit2=%C9%EA%CD%A8%B2%E9%D1%AF"},
       .startMarker = "<input type=\"submit\" name=\"Submit2\" value=\"申通查询\">",
       .endMarker = "<td class=\"tdc\">查询注意事项：",
       .pageHead = PageHead::Plain},

      {.index = 4,
       .separator = kCrLf,
       .lineLimit = 10,
       .limitMessage = "最多支持查询10行单号！",
       .transport = Transport::WebRequest,
       .url = {Site::汇通, {"/track.do?inputNumber=", N}},
       .startMarker = Cat({Sp(14), "<tr>\r\n",                        //
                           Sp(16), "<td width=\"61\" ></td>\r\n",     //
                           Sp(16), "<td colspan=\"3\" align=\"center\">\r\n",
                           Sp(16), "<table width=\"96%\" cellpadding=\"0\" cellspacing=\"0\">"}),
       .endMarker = Cat({Sp(16), "<tr>\r\n",                     //
                         Sp(16), "<td width=\"61\" ></td>\r\n",  //
                         Sp(16), "<td colspan=\"3\" align=\"center\" >"}),
       .pageHead = PageHead::Xhtml},

      {.index = 13,
       .separator = kCrLf,
       .transport = Transport::ScriptHttpPost,
       .url = {Site::中诚, {"/express_oa/ui/trackpod_cces/frmtrackpod_cces.aspx"}},
       .referer = Address{Site::中诚官网, {"/"}},
       .body = {"jobno=", N},
       .decoding = AnswerDecoding::Utf8Piece,
       .startMarker = Cat({Sp(12), "</tr>\r\n",  //
                           Sp(12), "<tr style=\"font-family: Times New Roman\">\r\n",
                           Sp(16), "<td>"}),
       .endMarker = Cat({Sp(4), "</div>\r\n", Sp(4), "</form>"}),
       .pageHead = PageHead::Styled},

      OwnPage(21, Site::联邦国际,
              {"/Tracking/Detail?ascend_header=1&totalPieceNum=&clienttype=dotcomreg"
               "&cntry_code=cn&tracknumber_list=",
               N, "&language=sim&trackNum=", N}),

      {.index = 19,
       .numberMode = NumberMode::WholeBox,
       .transport = Transport::ScriptHttpPost,
       .url = {Site::中铁, {"/jsp/hwcx/cxh.jsp"}},
       .referer = Address{Site::中铁, {}},
       .body = {"ColumnID=33&QueryNO=", N},
       .pageHead = PageHead::Plain},

      {.index = 8,
       .separator = kCrLf,
       .url = {Site::亚风, {"/query.asp?wen=", N, "&Submit=%ACd%B8%DF"}}},

      {.index = 9,
       .separator = kCrLf,
       .transport = Transport::WebRequest,
       .url = {Site::飞康达, {"/query/query.asp?wen=", N}},
       .pageHead = PageHead::Styled},

      {.index = 10,
       .numberMode = NumberMode::SingleLine,
       .transport = Transport::WebRequest,
       .url = {Site::查询网二, {"/yd.asp?No=", N}},
       .startMarker = "<span class=\"tdc\"><font color=\"#ff0000\">如出现乱码请过30分钟再查询，"
                      "或使用<a href=\"yd2.asp\">备用查询页</a></font></span>",
       .endMarker = Cat({"<tr>\r\n", Sp(4), "<td class=\"tdc\">"}),
       .pageHead = PageHead::Xhtml},

      // The start marker is the image map link on 速尔's page, which names
      // the courier's own host whatever host answered.
      {.index = 3,
       .separator = kCrLf,
       .lineLimit = 5,
       .limitMessage = "最多支持查询5行单号！",
       .transport = Transport::WebRequest,
       .url = {Site::速尔, {"/query/trackquery.asp?BillCode=", N}},
       .startMarker = Cat({Sp(2), "<area shape=\"rect\" coords=\"15,8,267,70\" href=\"http://",
                           DefaultSiteHost(Site::速尔), "/index.htm\" />\r\n</map>"}),
       .endMarker = Cat({Sp(6), "<!-------查货单跟踪记录----------->\r\n",  //
                         Sp(6), "\r\n",                                    //
                         Sp(6), "<br>"}),
       .pageHead = PageHead::Plain},

      OwnPage(22, Site::联邦国内,
              {"/app/track?method=query&language=zh&region=CN&tn=", N}),
      OwnPage(17, Site::TNT, {"/tracker/trackandtracequerybycons.do?conNos=", N}),
      OwnPage(16, Site::DHL,
              {"/publish/cn/zh/eshipping/track.high.html?pageToInclude=RESULTS&AWB=", N,
               "&type=fasttrack"}),
      OwnPage(20, Site::星辰, {"/Search/ReadPage.aspx?id=", N}),
      // The vertical bar goes unencoded: the site expects it so.
      OwnPage(11, Site::德邦, {"/online/Tracking_result.aspx?catid=41|133&bill=", N}),
      OwnPage(12, Site::新邦, {"/ws-goods.do?dispatch=list&pageType=02&subType=0&sn=", N}),

      {.index = 14,
       .numberMode = NumberMode::WholeBox,
       .transport = Transport::WebRequest,
       .url = {Site::查询网二, {"/zjs.asp?no=", N}},
       .startMarker = "<span class=\"tdc\">〖如查询不了请过2小时再查询〗</span>",
       .endMarker = "<script type=\"text/javascript\">",
       .pageHead = PageHead::Plain},

      OwnPage(23, Site::广东邮政, {"/hml/customer/orderinfo1.jsp?origin=&outorderid=", N}),

      // The start marker is the courier's own head tag, so the piece begins
      // with the rest of its head section.
      {.index = 5,
       .separator = kSlash,
       .lineLimit = 20,
       .limitMessage = "最多支持查询20行运单！",
       .codeImage = Address{Site::圆通, {"/link/CreateValidCode.aspx"}},
       .transport = Transport::WebRequest,
       .url = {Site::圆通,
               {"/service/pl_sql.aspx?NumberText=", N, "&CodeText=", Code,
                "&loginvip.x=53&loginvip.y=7"}},
       .startMarker = "<head id=\"Head1\">",
       .endMarker = Cat({"\t\t\t", Sp(6), "</div>\r\n",  //
                         Sp(12),
                         "<table  cellpadding=\"0\" cellspacing=\"0\" border=\"0\" align=\"center\" "
                         "style=\"background:url(../image/news_image/bg5.gif) repeat-y; "
                         "width:804px;\">\r\n",
                         Sp(9), "\r\n",  //
                         Sp(12), "\r\n",  //
                         Sp(13), "<tr>"}),
       .pageHead = PageHead::Xhtml},

      {.index = 6,
       .separator = kCrLf,
       .lineLimit = 20,
       .limitMessage = "最多支持查询20行运单！",
       .codeImage = Address{Site::顺丰, {"/Countersign.aspx?CountersignName=CustomerRigester"}},
       .focusOnCode = true,
       .transport = Transport::WebRequest,
       .url = {Site::顺丰,
               {"/tabid/521/Default.aspx?TrackList=", N, "&code=", Code},
               /*withScheme=*/false},
       .decoding = AnswerDecoding::Utf8Answer,
       .startMarker = Cat({Sp(8), "</td>\r\n", Sp(4), "</tr>\r\n</table>"}),
       .endMarker = Cat({"<table width=\"550\" border=\"0\" align=\"center\" cellpadding=\"0\" "
                         "cellspacing=\"0\">\r\n",
                         Sp(4), "<tbody>\r\n",  //
                         Sp(8), "<tr>"}),
       .pageHead = PageHead::Styled},

      // EMS fetches its code image at the end of the run, not here; the
      // token and the code field name come from its query form.
      {.index = 15,
       .numberMode = NumberMode::OneLine,
       .transport = Transport::ScriptHttpPost,
       .url = {Site::EMS, {"/qcgzOutQueryAction.do"}},
       .referer = Address{Site::EMS, {"/qcgzOutQueryAction.do"}},
       .body = {"reqCode=browseBASE&myEmsbarCode=", Field::EmsFormToken, "&mailNum=", N, "&",
                Field::EmsCodeField, "=", Code, "&optijiaot.x=15&optijiaot.y=10"},
       .answerTest = AnswerTest{AnswerTest::SuccessText, "您的邮件于", kQuerySucceeded,
                                {"信息查询失败！可能是单号、验证码不正确或者超过官方查询期限。",
                                 "查询失败", kMbOk}},
       .startMarker = Cat({"<td height=\"500\" valign=\"top\" class=\"l-border\" "
                           "align=\"center\"><br />\r\n",
                           Sp(14), "<br /><br />"}),
       .endMarker = Cat({"<br />\r\n", Sp(10), "<form name=\"form1\"  method=\"post\" action="}),
       .pageHead = PageHead::Xhtml,
       .keepsAnswer = true},

      {.index = 7,
       .separator = kCrLf,
       .url = {Site::快捷, {"/EasWeb/show1.jsp?id=", N}}},

      OwnPage(18, Site::中邮物流, {"/webclient/query/vipQueryFlow.do?id=", N}),
  };
  // A courier that takes several numbers gets them joined; the courier
  // table says which.
  for (CourierEntry& e : entries) {
    // Runs after the listing, so it overrides any mode written above, OwnPage's SingleLine
    // included; an entry given a separator whose courier TakesSeveralNumbers rejects keeps its own
    // mode and never uses that separator.
    if (TakesSeveralNumbers(e.index)) e.numberMode = NumberMode::Joined;
  }
  return entries;
}

}  // namespace

// A function-local static: built by the first call, with C++ making concurrent first calls wait
// for that one build, and kept for the program's life, so the returned reference stays valid.
const std::vector<CourierEntry>& Catalogue() {
  static const std::vector<CourierEntry> entries = MakeCatalogue();
  return entries;
}

// Searches by the index field, not by position, because positions follow run order; a linear scan
// over the 24 entries.
const CourierEntry& CourierEntryAt(int index) {
  for (const CourierEntry& e : Catalogue()) {
    if (e.index == index) return e;
  }
  // Any index absent from the listing, such as -1 or 24, ends here with std::out_of_range.
  throw std::out_of_range("no courier with this index");
}

}  // namespace tv
