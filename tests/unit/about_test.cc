/*
 * Tests the update check, help, home-page and about-window actions through TestProgram fakes. A
 * scripted HTTP reply plays the version file, the fake window records message boxes and returns
 * queued answers, and the fake platform records URLs opened in the browser. The update check runs
 * over a table of version-file bodies, each of which must lead to exactly one message. The home
 * page is then opened only after the offer.
 */
#include "about/about.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace tv {
namespace {

using test::ShownMessage;
using test::TestProgram;

const Text kVersionUrl = "http://tarvolin.example.com/updata/updata.txt";
const Text kHomePage = "http://tarvolin.example.com";

// Of these three messages, only kOffer leads to the home page being opened.
const ShownMessage kOffer{"发现更新，是否访问主页进行下载？", "检查更新", 65};
const ShownMessage kLatest{"本软件已是最新版本，不需要更新！", "无更新", 64};
const ShownMessage kFailed{"检查更新失败，无法连接到服务器！", "检查更新", 48};

TEST(CheckForUpdate, ComparesTheVersionFileWithThisVersion) {
  struct Case {
    const char* name;
    std::optional<Bytes> body;  // nothing: the site cannot be reached
    NetError error;
    ShownMessage shown;
  };
  // The cases show that the version is read as a number and compared with 0.95. "0.100" is 0.1 and
  // so older, and full-width digits and points count too. A small tolerance applies: 0.95000001
  // counts as the same version but 0.9500002 is newer. Text that is not a number gives "latest",
  // but an empty body, no reply, or a transfer error gives the failure message even when the body
  // is a valid version.
  const Case cases[] = {
      {"newer, line break after", Bytes("0.96\r\n"), NetError::None, kOffer},
      {"newer, text after", Bytes("  0.96 beta"), NetError::None, kOffer},
      {"same", Bytes("0.95"), NetError::None, kLatest},
      {"older", Bytes("0.9"), NetError::None, kLatest},
      {"major", Bytes("1.0"), NetError::None, kOffer},
      {"numeric, not textual", Bytes("0.100"), NetError::None, kLatest},
      {"full-width digits", Bytes("０.９６"), NetError::None, kOffer},
      {"full-width point too", Bytes("０．９６"), NetError::None, kOffer},
      {"within the margin", Bytes("0.95000001"), NetError::None, kLatest},
      {"just past the margin", Bytes("0.9500002"), NetError::None, kOffer},
      {"error page", Bytes("<html><body>404 Not Found</body></html>"), NetError::None, kLatest},
      {"empty answer", Bytes(""), NetError::None, kFailed},
      {"no connection", std::nullopt, NetError::None, kFailed},
      {"broken off", Bytes("0.96"), NetError::BrokenOff, kFailed},
  };
  for (const Case& c : cases) {
    TestProgram t;
    // With no body, no reply is scripted for the version URL.
    if (c.body) t.http.Reply(kVersionUrl, *c.body, c.error);
    CheckForUpdate(t.program.about);

    ASSERT_EQ(t.http.sent.size(), 1u) << c.name;
    EXPECT_EQ(t.http.sent[0].transport, "WebRequest");
    EXPECT_EQ(t.http.sent[0].url, kVersionUrl);
    // The version file is fetched with an empty method text.
    EXPECT_EQ(t.http.sent[0].method, "");
    EXPECT_EQ(t.window.messages, std::vector<ShownMessage>{c.shown}) << c.name;
    // The question is answered with OK.
    const bool offered = c.shown == kOffer;
    // The OK answer to the offer is what opens the home page. Every other outcome must open
    // nothing.
    EXPECT_EQ(t.platform.openedUrls, offered ? std::vector<Text>{kHomePage} : std::vector<Text>{})
        << c.name;
  }
}

TEST(CheckForUpdate, CancelLeavesTheHomePageClosed) {
  TestProgram t;
  t.http.Reply(kVersionUrl, "0.96");
  // The queued Cancel answers the offer, so no page may be opened.
  t.window.answers.push_back(MsgAnswer::Cancel);
  CheckForUpdate(t.program.about);
  EXPECT_EQ(t.window.messages, std::vector<ShownMessage>{kOffer});
  EXPECT_TRUE(t.platform.openedUrls.empty());
}

TEST(HelpMenu, HelpMessageAndHomePage) {
  TestProgram t;
  ShowHelp(t.program.about);
  EXPECT_EQ(t.window.messages,
            (std::vector<ShownMessage>{
                {"这么简单的软件不用帮助吧……\r\n\r\n快递公司后带 * 号的为支持多运单查询！",
                 "帮助", 0}}));

  VisitHomePage(t.program.about);
  // The URL is handed on with its space untouched.
  OpenInBrowser(t.program.about, "http://example.com/a b");
  EXPECT_EQ(t.platform.openedUrls, (std::vector<Text>{kHomePage, "http://example.com/a b"}));
  EXPECT_TRUE(t.http.sent.empty());
}

TEST(AboutWindow, TextsAndLifetime) {
  TestProgram t;
  Text productLine;
  // The hook runs while the modal window is open, so the view is created, read and closed inside
  // ShowAboutWindow.
  t.window.onOpenModal = [&](Win) {  // created, read, closed
    InitAboutWindow(t.aboutView);
    productLine = t.aboutView.productLine;
    CloseAboutWindow(t.aboutView);
  };
  ShowAboutWindow(t.program.about);
  EXPECT_EQ(productLine, "Tarvolin v0.95");
  EXPECT_EQ(t.window.opened, std::vector<Win>{Win::AboutWindow});
  EXPECT_TRUE(t.aboutView.closed);

  EXPECT_EQ(AboutCreditsText(),
            "             \r\n"
            "           作    者 : Morvath 开发组\r\n"
            "           编译日期 : 2010.9.26\r\n"
            "           主    页 : tarvolin.example.com\r\n"
            "           Copyright (C) 2010 Morvath\r\n"
            "\r\n"
            "~软件编写过程中参考了很多例程和源码，在此对其作者表示感谢。\r\n"
            "\r\n"
            "~感谢所有试用本软件并提出意见的朋友！\r\n"
            "\r\n"
            "~提前祝大家国庆节快乐！祖国繁荣昌盛！");
}

}  // namespace
}  // namespace tv
