#include "sandbox/routes.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sandbox/code_image.h"
#include "sandbox/pages.h"

namespace tv::sandbox {
namespace {

enum class Charset { Gbk, Utf8 };

// A tracking page: the numbers arrive in one field; each known number gets
// a row of the table.
struct TrackingSite {
  std::string_view path;
  std::string_view page;
  std::string numbersField;
  std::string_view separator;  // between two numbers in the decoded field
  Charset charset = Charset::Gbk;
  // The query must carry, in `codeField`, the code that this image showed
  // last to the same session.
  std::string_view codeImage = {};
  std::string codeField = {};
  // Answered when no number is known. Without it every number is known;
  // with it, numbers starting with "0" are not.
  std::string_view noRecordPage = {};
};

const TrackingSite kTrackingSites[] = {
    {.path = "/bill.aspx", .page = "zhongtong.html", .numbersField = "ID", .separator = "\r\n",
     .noRecordPage = "zhongtong_none.html"},
    {.path = "/webquery/query.asp", .page = "tiantian.html", .numbersField = "wen", .separator = "\r\n"},
    {.path = "/sto-express.php", .page = "shentong.html", .numbersField = "wen", .separator = "\r\n",
     .codeImage = "/stocode.php", .codeField = "code"},
    {.path = "/track.do", .page = "huitong.html", .numbersField = "inputNumber", .separator = "\r\n"},
    {.path = "/express_oa/ui/trackpod_cces/frmtrackpod_cces.aspx", .page = "zhongcheng.html",
     .numbersField = "jobno", .separator = "\r\n", .charset = Charset::Utf8},
    {.path = "/jsp/hwcx/cxh.jsp", .page = "zhongtie.html", .numbersField = "QueryNO", .separator = "\r\n"},
    {.path = "/query/query.asp", .page = "feikangda.html", .numbersField = "wen", .separator = "\r\n"},
    {.path = "/yd.asp", .page = "yunda.html", .numbersField = "No", .separator = "\r\n"},
    {.path = "/query/trackquery.asp", .page = "suer.html", .numbersField = "BillCode", .separator = "\r\n"},
    {.path = "/zjs.asp", .page = "zhaijisong.html", .numbersField = "no", .separator = "\r\n"},
    {.path = "/service/pl_sql.aspx", .page = "yuantong.html", .numbersField = "NumberText", .separator = "/",
     .codeImage = "/link/CreateValidCode.aspx", .codeField = "CodeText"},
    {.path = "/tabid/521/Default.aspx", .page = "shunfeng.html", .numbersField = "TrackList",
     .separator = "\r\n", .charset = Charset::Utf8, .codeImage = "/Countersign.aspx", .codeField = "code"},
};

// A courier's own tracking page, where the program sends the browser.
struct LandingPage {
  std::string_view path;
  const char* courier;
  std::string numbersField;  // numbers separated by CR LF
};

const LandingPage kLandingPages[] = {
    {"/Tracking/Detail", "联邦国际", "trackNum"},
    {"/app/track", "联邦国内", "tn"},
    {"/query.asp", "亚风", "wen"},
    {"/EasWeb/show1.jsp", "快捷", "id"},
    {"/tracker/trackandtracequerybycons.do", "TNT", "conNos"},
    {"/publish/cn/zh/eshipping/track.high.html", "DHL", "AWB"},
    {"/Search/ReadPage.aspx", "星辰", "id"},
    {"/online/Tracking_result.aspx", "德邦", "bill"},
    {"/ws-goods.do", "新邦", "sn"},
    {"/hml/customer/orderinfo1.jsp", "广东邮政", "outorderid"},
    {"/webclient/query/vipQueryFlow.do", "中邮物流", "id"},
};

// A verification-code picture; each request shows a fresh code.
struct CodeImage {
  std::string_view path;
  std::string requiredField = {};  // a field the image URL must carry, with this value
  std::string_view requiredValue = {};
};

constexpr std::string_view kEmsImage = "/servlet/ImageCaptchaServlet";

const CodeImage kCodeImages[] = {
    {"/stocode.php"},
    {"/link/CreateValidCode.aspx"},
    {"/Countersign.aspx", "CountersignName", "CustomerRigester"},
    {kEmsImage},
};

// The name under which the EMS form asks for the typed code.
constexpr const char* kEmsCodeField = "checkCode";

// The n-th code image shows this code. Stepping by a number prime to 10000
// gives each image a code that differs from those of the 9999 before it.
std::string NthCode(int n) {
  char code[8];
  std::snprintf(code, sizeof code, "%04lld", (n * 7919LL + 4271) % 10000);
  return code;
}

// The n-th EMS form carries this token: n, mixed (splitmix64's finaliser),
// so no two forms share one.
std::string NthToken(int n) {
  std::uint64_t x = static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  char token[24];
  std::snprintf(token, sizeof token, "%016" PRIX64, x);
  return token;
}

std::string_view Field(const Call& call, const std::string& name) {
  const auto found = call.fields.lower_bound(name);
  if (found == call.fields.end() || found->first != name) return {};
  return found->second;
}

// The numbers of `field`, empty ones left out.
std::vector<Text> Numbers(const Call& call, const std::string& field, std::string_view separator) {
  const std::string_view all = Field(call, field);
  std::vector<Text> numbers;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find(separator, at);
    if (end == std::string_view::npos) end = all.size();
    if (end > at) numbers.emplace_back(all.substr(at, end - at));
    at = end + separator.size();
  }
  return numbers;
}

// One row of a tracking table. Date and status follow from the number (its
// FNV-1a hash), so a number always shows the same record.
PageValues TrackingRow(const Text& number) {
  static constexpr const char* kStatuses[] = {"已收件", "已发往下一站", "已到达派件网点", "正在派件", "已签收"};
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : number) hash = (hash ^ c) * 16777619u;
  char date[32];
  std::snprintf(date, sizeof date, "2010-09-%02u %02u:%02u", 17 + hash % 10, 8 + (hash >> 8) % 12,
                (hash >> 16) % 60);
  return {{"number", number}, {"date", date}, {"status", kStatuses[(hash >> 24) % 5]}};
}

std::vector<PageValues> TrackingRows(const std::vector<Text>& numbers) {
  std::vector<PageValues> rows;
  for (const Text& number : numbers) rows.push_back(TrackingRow(number));
  return rows;
}

Answer Html(Charset charset, const Text& page) {
  if (charset == Charset::Utf8) return {200, "text/html; charset=utf-8", AnsiToUtf8(page)};
  return {200, "text/html; charset=GBK", page};
}

Answer NotFound() {
  return {404, "text/html", "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>"};
}

bool CodeMatches(const Call& call, std::string_view image, const std::string& field) {
  const auto code = call.session.codes.find(image);
  return code != call.session.codes.end() && Field(call, field) == code->second;
}

Answer Track(const TrackingSite& site, const Call& call) {
  if (!site.codeImage.empty() && !CodeMatches(call, site.codeImage, site.codeField)) {
    const char* charset = site.charset == Charset::Utf8 ? "utf-8" : "gb2312";
    return Html(site.charset, FillPage("code_refused.html", {{"charset", charset}}));
  }
  std::vector<Text> known = Numbers(call, site.numbersField, site.separator);
  if (!site.noRecordPage.empty()) {
    std::erase_if(known, [](const Text& number) { return number.front() == '0'; });
    if (known.empty()) return Html(site.charset, FillPage(site.noRecordPage, {}));
  }
  return Html(site.charset, FillPage(site.page, {}, TrackingRows(known)));
}

Answer Landing(const LandingPage& page, const Call& call) {
  const std::vector<Text> numbers = Numbers(call, page.numbersField, "\r\n");
  return Html(Charset::Gbk, FillPage("landing.html", {{"courier", page.courier}}, TrackingRows(numbers)));
}

Answer ShowCode(const CodeImage& image, const Call& call) {
  if (!image.requiredField.empty() && Field(call, image.requiredField) != image.requiredValue)
    return NotFound();
  const std::string code = NthCode(++call.state.imagesServed);
  call.session.codes[std::string(image.path)] = code;
  call.state.latestCode = code;
  return {200, "image/png", CodeImagePng(code)};
}

bool IsRightEmsNumber(std::string_view number) {
  return number.size() == 13 && number.starts_with('E') && number.ends_with("CN");
}

// The EMS site's one path serves both the query form and the query.
Answer Ems(const Call& call) {
  const std::string_view step = Field(call, "reqCode");
  if (step == "gotoSearch") {
    call.session.emsToken = NthToken(++call.state.formsServed);
    return Html(Charset::Gbk,
                FillPage("ems_form.html", {{"token", call.session.emsToken}, {"field", kEmsCodeField}}));
  }
  if (step != "browseBASE") return NotFound();

  const Text number(Field(call, "mailNum"));
  const bool found = IsRightEmsNumber(number) && !call.session.emsToken.empty() &&
                     Field(call, "myEmsbarCode") == call.session.emsToken &&
                     CodeMatches(call, kEmsImage, kEmsCodeField);
  if (!found) return Html(Charset::Gbk, FillPage("ems_failure.html", {}));
  return Html(Charset::Gbk, FillPage("ems_result.html", {}, {TrackingRow(number)}));
}

using Handler = std::function<Answer(const Call&)>;

const std::map<std::string, Handler, std::less<>>& RoutingTable() {
  static const auto table = [] {
    std::map<std::string, Handler, std::less<>> routes;
    for (const TrackingSite& site : kTrackingSites)
      routes.emplace(site.path, [&site](const Call& call) { return Track(site, call); });
    for (const LandingPage& page : kLandingPages)
      routes.emplace(page.path, [&page](const Call& call) { return Landing(page, call); });
    for (const CodeImage& image : kCodeImages)
      routes.emplace(image.path, [&image](const Call& call) { return ShowCode(image, call); });
    routes.emplace("/qcgzOutQueryAction.do", Ems);
    // The maker's site.
    routes.emplace("/updata/welcome.txt", [](const Call&) {
      return Answer{200, "text/plain; charset=GBK", FillPage("welcome.txt", {})};
    });
    routes.emplace("/updata/updata.txt", [](const Call& call) {
      return Answer{200, "text/plain", call.state.options.latestVersion + "\r\n"};
    });
    routes.emplace("/", [](const Call& call) {
      return Html(Charset::Gbk, FillPage("home.html", {{"version", call.state.options.latestVersion}}));
    });
    return routes;
  }();
  return table;
}

}  // namespace

Answer Route(const Call& call) {
  const auto& table = RoutingTable();
  const auto route = table.find(call.request.path);
  return route == table.end() ? NotFound() : route->second(call);
}

}  // namespace tv::sandbox
