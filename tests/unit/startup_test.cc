#include "app/startup.h"

#include <gtest/gtest.h>

#include "query/query.h"
#include "saved/table_store.h"
#include "support/fakes.h"

namespace tv {
namespace {

using test::ReadFileBytes;
using test::ReadFixture;
using test::TestProgram;

const Text kWelcome = "http://tarvolin.example.com/updata/welcome.txt";
const Text kEmsForm = "http://www.ems.com.cn/qcgzOutQueryAction.do?reqCode=gotoSearch";

TEST(InitMainWindow, RunsItsStepsInOrder) {
  TestProgram t;
  t.http.Reply(kEmsForm, ReadFixture("query/ems_form.htm"));
  std::vector<std::string> events;
  t.browser.onNavigate = [&](const Text& to) {
    events.push_back("navigate " + to);
    // The table exists and the list is filled before the welcome text shows.
    EXPECT_EQ(t.window.columns.size(), 3u);
  };
  t.http.duringTransfer = [&](const test::SentRequest& r) { events.push_back(r.transport + " " + r.url); };

  InitMainWindow(t.program);

  EXPECT_EQ(t.program.appVersion, "0.95");
  EXPECT_EQ(t.window.caption, "Tarvolin v0.95");
  EXPECT_EQ(t.window.trayTip, "Tarvolin v0.95");
  EXPECT_EQ(ReadFileBytes(t.platform.savedNumberPath), ReadFixture("saved/empty.edb"));
  // 单号, 公司, 备注
  EXPECT_EQ(t.window.columns,
            (std::vector<Text>{"\xB5\xA5\xBA\xC5", "\xB9\xAB\xCB\xBE", "\xB1\xB8\xD7\xA2"}));
  EXPECT_EQ(events, (std::vector<std::string>{"navigate " + kWelcome, "ScriptHttpRequest " + kEmsForm}));
  // The EMS form's token and code field name.
  EXPECT_EQ(t.program.query.state.emsFormToken, "b3f1a9c2e7");
  EXPECT_EQ(t.program.query.state.emsCodeField, "checkCode");
}

// A front end may show its window between the contents and the EMS form:
// the contents alone are the whole start-up but the network.
TEST(InitMainWindow, ContentsAreAllButTheEmsForm) {
  TestProgram t;
  t.http.Reply(kEmsForm, ReadFixture("query/ems_form.htm"));
  InitMainWindowContents(t.program);
  EXPECT_EQ(t.window.caption, "Tarvolin v0.95");
  EXPECT_EQ(t.window.trayTip, "Tarvolin v0.95");
  EXPECT_EQ(t.window.columns.size(), 3u);
  EXPECT_EQ(t.browser.navigations, (std::vector<Text>{kWelcome}));
  EXPECT_TRUE(t.http.sent.empty());
  EXPECT_EQ(t.program.query.state.emsCodeField, "");
}

TEST(InitMainWindow, LeavesAnExistingTableFileAlone) {
  for (const std::string& bytes : {std::string(), std::string("not a table")}) {
    TestProgram t;
    ASSERT_TRUE(t.platform.WriteFileBytes(t.platform.savedNumberPath, bytes));
    InitMainWindow(t.program);
    EXPECT_EQ(ReadFileBytes(t.platform.savedNumberPath), bytes);
    // A damaged table shows an empty list with no columns.
    EXPECT_TRUE(t.window.columns.empty());
  }
}

TEST(ExitCleanup, DeletesTheResultPageAndClosesTheTable) {
  TestProgram t;
  InitMainWindow(t.program);
  ASSERT_TRUE(t.platform.WriteFileBytes(t.platform.resultPagePath, "page"));
  ASSERT_TRUE(t.program.saved.table().Open(t.platform.savedNumberPath));
  ExitCleanup(t.program);
  EXPECT_FALSE(std::filesystem::exists(t.platform.resultPagePath));
  EXPECT_FALSE(t.program.saved.table().IsOpen());
  // A missing page is no error.
  ExitCleanup(t.program);
}

// The program ends while a transfer lets events run (the window closed, the
// tray menu's exit): the query must not write the page back once it is gone.
TEST(ExitCleanup, DuringAQueryLeavesNoPageBehind) {
  TestProgram t;
  t.window.SetNumbers("770000000001");
  t.window.ticks[1] = t.window.ticks[4] = true;  // 天天, 汇通
  t.window.current = 1;
  t.http.Reply("http://", ReadFixture("query/answers/tiantian.htm"));
  t.http.duringTransfer = [&](const test::SentRequest&) { ExitCleanup(t.program); };
  RunQuery(t.program.query);
  EXPECT_FALSE(std::filesystem::exists(t.platform.resultPagePath));
  EXPECT_TRUE(t.browser.navigations.empty());
  EXPECT_EQ(t.http.sent.size(), 1u);
}

}  // namespace
}  // namespace tv
