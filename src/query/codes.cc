#include "query/codes.h"

#include <utility>

#include "app/couriers.h"
#include "net/sites.h"
#include "query/catalogue.h"
#include "query/markers.h"
#include "query/text_between.h"

namespace tv {
namespace {

// The couriers the refresh button serves, in the order it fetches their
// images: the picture box keeps the last one.
constexpr int kRefreshOrder[] = {5, 6, kEmsIndex, 2};  // 圆通, 顺丰, EMS, 申通

Text EmsImageUrl() { return SiteRoot(Site::EMS) + "/servlet/ImageCaptchaServlet"; }
Text EmsFormUrl() { return SiteRoot(Site::EMS) + "/qcgzOutQueryAction.do?reqCode=gotoSearch"; }

// EMS's image is fetched at the end of a run, not by its catalogue entry.
Text CodeImageUrl(int courier) {
  if (courier == kEmsIndex) return EmsImageUrl();
  return AddressUrl(*CourierEntryAt(courier).codeImage);
}

}  // namespace

const EmsFormMarkers& EmsFormMarkerTexts() {
  static const EmsFormMarkers markers{
      .tokenStart = "myEmsbarCode\" value=\"",
      .tokenEnd = Cat({"\"/>\r\n",
                       Sp(26), "<table width=\"400\" border=\"0\" align=\"center\" "
                               "cellpadding=\"0\" cellspacing=\"0\">\r\n",
                       Sp(28), "<tr>\r\n",
                       Sp(30), "<td width=\"29\" rowspan=\"2\" align=\"center\"></td>\r\n",
                       Sp(30), "<td width=\"121\" align=\"left\" valign=\"top\" class=\"txt-main\">"}),
      .fieldStart = Cat({"</td>\r\n",  //
                         Sp(26), "</tr>\r\n",
                         Sp(26), "<tr>\r\n",
                         Sp(28), "<td valign=\"top\" align=\"left\" height=\"3\">"
                                 "<span class=\"txt-main\">输入验证码</span></td>\r\n",
                         Sp(28), "<td width=\"160\" align=\"left\" valign=\"middle\"><input name=\""}),
      .fieldEnd = Cat({"\" type=\"text\" maxlength=\"5\" class=\"input1\" "
                       "style=\"width:43px;height:20px;top:-1px;\" /></td>\r\n",
                       Sp(28), "<td width=\"88\" align=\"left\"></td>\r\n",
                       Sp(26), "</tr>"}),
  };
  return markers;
}

void FetchCodeImage(Program& p, const Text& url) {
  const HttpResult image = p.http.DownloadUrl(url);
  if (p.closing) return;
  p.window.SetPicture(image.body);
}

void RefreshCodes(Program& p) {
  bool any = false;
  for (const int courier : kRefreshOrder) {
    if (!p.window.IsTicked(courier)) continue;
    any = true;
    FetchCodeImage(p, CodeImageUrl(courier));
    if (courier == kEmsIndex) RefreshEmsForm(p, false);
  }
  if (!any) p.window.MessageBox("请选择欲查询的快递公司！圆通、顺丰或者EMS？", "提示", kMbWarn);
  p.window.SetFocus(Ctl::验证码输入);
}

void RefreshEmsForm(Program& p, bool withFieldName) {
  HttpResult reply = p.http.ScriptHttpRequest("post", EmsFormUrl(), false, "", "");
  if (p.closing) return;
  // A failed request gives the empty text, not the part of a page that came
  // before the failure: a broken-off form page yields no token.
  const Text form = reply.error == NetError::None ? std::move(reply.body) : Text();
  const EmsFormMarkers& m = EmsFormMarkerTexts();
  p.window.SetText(Ctl::编辑框22, TextBetween(form, m.tokenStart, m.tokenEnd));
  if (!withFieldName) return;
  p.emsCodeField = TextBetween(form, m.fieldStart, m.fieldEnd);
  p.window.SetText(Ctl::编辑框21, p.emsCodeField);
}

void RenewEmsCode(Program& p) {
  FetchCodeImage(p, EmsImageUrl());
  if (p.closing) return;
  RefreshEmsForm(p, false);
  if (p.closing) return;
  p.window.SetFocus(Ctl::验证码输入);
}

}  // namespace tv
