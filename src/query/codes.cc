#include "query/codes.h"

#include <utility>

#include "couriers/couriers.h"
#include "net/sites.h"
#include "query/catalogue.h"
#include "query/query_texts.h"
#include "query/text_between.h"

namespace tv {
namespace {

Text EmsImageUrl() { return SiteRoot(Site::EMS) + "/servlet/ImageCaptchaServlet"; }
Text EmsFormUrl() { return SiteRoot(Site::EMS) + "/qcgzOutQueryAction.do?reqCode=gotoSearch"; }

// EMS's image is fetched at the end of a run, not by its catalogue entry.
Text CodeImageUrl(int courier) {
  if (courier == kEmsIndex) return EmsImageUrl();
  return AddressUrl(*CourierEntryAt(courier).codeImage);
}

}  // namespace

void FetchCodeImage(QueryContext& q, const Text& url) {
  const HttpResult image = q.http.DownloadUrl(url);
  if (q.state.closing) return;
  q.view.SetCodePicture(image.body);
}

void RefreshCodes(QueryContext& q) {
  bool any = false;
  for (const int courier : CodeRefreshOrder()) {
    if (!q.view.IsTicked(courier)) continue;
    any = true;
    FetchCodeImage(q, CodeImageUrl(courier));
    if (courier == kEmsIndex) RefreshEmsForm(q, false);
  }
  if (!any) q.Tell(texts::kNoCodeCourier);
  q.view.SetFocus(MainControl::Code);
}

ScriptRequest EmsFormRequest() { return {"post", EmsFormUrl(), false, "", ""}; }

void RefreshEmsForm(QueryContext& q, bool withFieldName) {
  const ScriptRequest request = EmsFormRequest();
  HttpResult reply =
      q.http.ScriptHttpRequest(request.method, request.url, request.async, request.user, request.password);
  if (q.state.closing) return;
  // A failed request gives the empty text, not the part of a page that came
  // before the failure: a broken-off form page yields no token.
  const Text form = reply.error == NetError::None ? std::move(reply.body) : Text();
  const texts::EmsFormMarkers& m = texts::EmsForm();
  q.state.emsFormToken = TextBetween(form, m.tokenStart, m.tokenEnd);
  if (!withFieldName) return;
  q.state.emsCodeField = TextBetween(form, m.fieldStart, m.fieldEnd);
}

void RenewEmsCode(QueryContext& q) {
  FetchCodeImage(q, EmsImageUrl());
  if (q.state.closing) return;
  RefreshEmsForm(q, false);
  if (q.state.closing) return;
  q.view.SetFocus(MainControl::Code);
}

}  // namespace tv
