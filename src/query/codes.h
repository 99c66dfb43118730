// Verification codes: the code images of 申通, 圆通, 顺丰 and EMS, and the
// two values EMS's query form asks for (its token and the name of its code
// field). The sites match the typed code to the image through the session
// cookie that the transports' shared cookie store carries.
#pragma once

#include "query/query_context.h"
#include "text/text.h"

namespace tv {

// Where EMS's form page holds its token (the value of the hidden field
// myEmsbarCode) and the name of its code field: the text between each pair.
struct EmsFormMarkers {
  Text tokenStart, tokenEnd, fieldStart, fieldEnd;
};
const EmsFormMarkers& EmsFormMarkerTexts();

// Fetches a code image into 验证码图片 (no picture when nothing came).
void FetchCodeImage(QueryContext& q, const Text& url);

// The refresh button 刷新验证码: fresh images for the ticked couriers that
// need a code, the EMS token with EMS's image, then the focus to the code
// box, which empties it for the new code.
void RefreshCodes(QueryContext& q);

// Fetches EMS's query form and keeps its token; with withFieldName (at
// start-up) also the name of its code field.
void RefreshEmsForm(QueryContext& q, bool withFieldName);

// The scripting-object request by which RefreshEmsForm fetches EMS's form:
// the start-up's first request, which a front end may start early.
ScriptRequest EmsFormRequest();

// The end of a query run with EMS ticked: a new EMS image and token, since
// the site takes each only once, and the focus to the code box.
void RenewEmsCode(QueryContext& q);

}  // namespace tv
