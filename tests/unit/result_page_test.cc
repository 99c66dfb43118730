// The result page: its heads and footer byte for byte, and how it is
// written and shown.
#include "query/result_page.h"

#include <gtest/gtest.h>

#include "query_test_support.h"

namespace tv {
namespace {

using test::ReadFileBytes;
using test::ReadFixture;
using test::ShownMessage;
using test::TestProgram;

// Each head and the footer are compared byte for byte with their fixture files, so a change to the
// page text has to be made in the fixture as well.
TEST(ResultPage, HeadsAndFooterMatchTheirFixtures) {
  EXPECT_EQ(StyledHead(), ReadFixture("pages/styled_head.htm"));
  EXPECT_EQ(PlainHead(), ReadFixture("pages/plain_head.htm"));
  EXPECT_EQ(XhtmlHead(), ReadFixture("pages/xhtml_head.htm"));
  EXPECT_EQ(PageFooter(), ReadFixture("pages/footer.htm"));
}

// The piece follows the head's last character and is followed directly by
// the footer; the file ends without CR LF.
TEST(ResultPage, PieceStandsBetweenHeadAndFooterWithNothingAdded) {
  TestProgram t;
  // With the plain head and the piece "abc", the expected bytes show the piece placed directly
  // after the body tag and the footer closing the file with "</html>" and no trailing line end.
  ShowResultPage(t.program.query, PageHead::Plain, "abc");
  EXPECT_EQ(ReadFileBytes(t.platform.resultPagePath),
            "<html>\r\n<head>\r\n<title>Morvath-Tarvolin</title>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n"
            "</head>\r\n\r\n<body bgcolor=\"#FFFFFF\" text=\"#000000\">"
            "abc<a href=\"http://tarvolin.example.com/\" target=\"_blank\">"
            "<font color=\"#ff0000\" size=\"2\">查询结果由《Tarvolin》生成！感谢使用！</font>\r\n"
            "</body>\r\n</html>");
  // After a successful write the browser gets exactly one navigation: "file:" joined to the result
  // page's path.
  EXPECT_EQ(t.browser.navigations,
            std::vector<Text>{"file:" + t.platform.resultPagePath.string()});
}

TEST(ResultPage, EachPageReplacesTheFileWhole) {
  TestProgram t;
  // A 5000-byte page is written first so that the shorter second page would leave a visible tail
  // if the file were not truncated.
  ShowResultPage(t.program.query, PageHead::Styled, std::string(5000, 'x'));
  ShowResultPage(t.program.query, PageHead::Xhtml, "");
  EXPECT_EQ(ReadFileBytes(t.platform.resultPagePath),
            ReadFixture("pages/xhtml_head.htm") + ReadFixture("pages/footer.htm"));
}

TEST(ResultPage, PageThatCannotBeWrittenIsReportedAndNotShown) {
  TestProgram t;
  // With every platform write refused, one error message is expected and the browser must not be
  // sent to a page that was never written.
  t.platform.failWrites = true;
  ShowResultPage(t.program.query, PageHead::Styled, "abc");
  EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{{"无法写入结果页面！", "错误", 48}}));
  EXPECT_TRUE(t.browser.navigations.empty());
}

TEST(ResultPage, CourierPageIsNavigatedToAsGiven) {
  TestProgram t;
  // The courier's own address goes to the browser unchanged, and no result file is created for it.
  ShowCourierPage(t.program.query, "http://www.tnt.com/x?conNos=1");
  EXPECT_EQ(t.browser.navigations, std::vector<Text>{"http://www.tnt.com/x?conNos=1"});
  EXPECT_FALSE(std::filesystem::exists(t.platform.resultPagePath));
}

}  // namespace
}  // namespace tv
