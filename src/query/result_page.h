// The result page: a courier's cut answer wrapped in a page of the
// program's own, written to temp.htm and shown in the result viewer; or,
// for couriers whose pages are not cut, the viewer sent to their own page.
#pragma once

#include "query/query_context.h"
#include "text/text.h"

namespace tv {

// The head templates a courier's result page can start with.
enum class PageHead { Styled, Plain, Xhtml };

// The three heads and the footer, byte for byte. A head's last line has no
// CR LF after it: the piece follows its last character directly.
Text StyledHead();
Text PlainHead();
Text XhtmlHead();
Text PageFooter();

// Head, piece, footer written to the result page file and shown. A page
// that cannot be written is reported and the viewer is left where it was,
// never sent to a stale file.
// False when it could not be written.
bool ShowResultPage(QueryContext& q, PageHead head, const Text& piece);
// The viewer loads the courier's own page; the program does not read it.
void ShowCourierPage(QueryContext& q, const Text& url);

}  // namespace tv
