// The result page's heads and footer are program text: this source is
// compiled to code page 936.
#include "query/result_page.h"

#include <initializer_list>
#include <span>
#include <string_view>

#include "net/sites.h"
#include "query/query_texts.h"

namespace tv {
namespace {

// The heads, line by line, in groups that they share. The plain head is
// the top of the styled one, up to the body tag.
constexpr std::string_view kPlainHead[] = {
    "<html>",
    "<head>",
    "<title>Morvath-Tarvolin</title>",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
    "</head>",
    "",
    "<body bgcolor=\"#FFFFFF\" text=\"#000000\">",
};
constexpr std::string_view kBasicStyle[] = {
    "<style type=\"text/css\">",
    "<!--",
    "body,td,th {",
    "\tfont-size: 12px;",
    "}",
    "body {",
    "\tbackground-color: #FFFFFF;",
    "}",
};
// The styled head closes its style block without closing the comment, as
// its pages always have.
constexpr std::string_view kStyledHeadEnd[] = {"</style>"};

// The head for the couriers whose tables use these class names. It declares
// no charset, so the viewer shows it in the system's code page.
constexpr std::string_view kXhtmlTop[] = {
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">",
    "<head>",
};
constexpr std::string_view kXhtmlStyleAndBody[] = {
    ".txt-basic-info-e { font-size: 11px; font-family: Arial, Helvetica, sans-serif; "
    "word-spacing: normal; color: #333333; padding-top: 1px; letter-spacing: 0px; }",
    ".txt-basic-info-e-time { font-size: 11px; font-family: Arial, Helvetica, sans-serif; "
    "word-spacing: normal; color: #E60012; padding-top: 1px; letter-spacing: 0px; }",
    ".txt-main { font-size: 12px; color: #333333; letter-spacing: 2px; line-height: 19px; }",
    ".border-track-batch { background-color:#FFCC33; border: 1px dashed #666666; }",
    ".td-main1 { border-left-width: 1px; border-left-style: solid; border-left-color: #999999; "
    "font-size: 12px; color: #333333; text-align: left; padding-top: 4px; padding-bottom: 4px; "
    "padding-left: 8px; border-bottom-style: solid; border-bottom-color: #999999; "
    "border-bottom-width: 1px; background-color:#FFFF99; }",
    ".td-main2 { border-left-width: 1px; border-left-style: solid; border-left-color: #999999; "
    "font-size: 12px; color: #333333; text-align: left; padding-top: 4px; padding-bottom: 4px; "
    "border-bottom-width: 1px; border-bottom-style: solid; border-bottom-color: #999999; "
    "background-color:#FFFF66; padding-left: 8px; } ",
    ".tb-decor1 { background-color:#FF9900 }",
    ".td-tt1 { border-left-width: 1px; border-left-style: solid; border-left-color: #FF0000; "
    "background-color:#FF9900; font-size: 12px; color: #333333; text-align: left; "
    "padding-top: 4px; padding-bottom: 4px; border-bottom-width: 1px; border-bottom-style: solid; "
    "border-bottom-color: #999999; padding-left: 8px; line-height: 15px; } ",
    ".txt-basic-info { font-size: 11px; font-family: Arial, Helvetica, sans-serif; "
    "letter-spacing: 1px; word-spacing: normal; color: #333333; vertical-align: top; "
    "line-height: 13px; position: relative; top: 2px; }",
    "-->",
    "</style></head>",
    "",
    "<body>",
};

using Lines = std::span<const std::string_view>;

// The lines of all groups joined with CR LF, with none after the last.
Text JoinCrLf(std::initializer_list<Lines> groups) {
  Text out;
  bool first = true;
  for (const Lines group : groups) {
    for (const std::string_view line : group) {
      if (!first) out += "\r\n";
      out += line;
      first = false;
    }
  }
  return out;
}

}  // namespace

Text StyledHead() { return JoinCrLf({kPlainHead, kBasicStyle, kStyledHeadEnd}); }

Text PlainHead() { return JoinCrLf({kPlainHead}); }

Text XhtmlHead() { return JoinCrLf({kXhtmlTop, kBasicStyle, kXhtmlStyleAndBody}); }

// The link to the home page is never closed, so the whole credit is a link.
Text PageFooter() {
  return "<a href=\"" + SiteRoot(Site::Maker) +
         "/\" target=\"_blank\"><font color=\"#ff0000\" size=\"2\">"
         "查询结果由《Tarvolin》生成！感谢使用！</font>\r\n"
         "</body>\r\n"
         "</html>";
}

namespace {

Text HeadText(PageHead head) {
  switch (head) {
    case PageHead::Styled: return StyledHead();
    case PageHead::Plain: return PlainHead();
    case PageHead::Xhtml: return XhtmlHead();
  }
  return StyledHead();
}

}  // namespace

bool ShowResultPage(QueryContext& q, PageHead head, const Text& piece) {
  const auto path = q.platform.ResultPagePath();
  if (!q.platform.WriteFileBytes(path, HeadText(head) + piece + PageFooter())) {
    q.Tell(texts::kPageNotWritten);
    return false;
  }
  q.browser.NavigateFile(path);
  return true;
}

void ShowCourierPage(QueryContext& q, const Text& url) { q.browser.Navigate(url); }

}  // namespace tv
