#include "app/main_window.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace tv {
namespace {

using test::TestProgram;

TEST(AutoSelectEms, ANumberStartingWithEMakesEmsTheOnlyTick) {
  TestProgram t;
  t.window.ticks[0] = t.window.ticks[6] = true;
  t.window.SetText(Ctl::单号, "EA123");
  EXPECT_EQ(t.window.Ticked(), std::vector<int>{15});
  EXPECT_EQ(t.window.current, 15);

  // A courier ticked while the box starts with E is unticked at the next change.
  t.window.ticks[3] = true;
  t.window.SetText(Ctl::单号, "EA1234");
  EXPECT_EQ(t.window.Ticked(), std::vector<int>{15});
}

TEST(AutoSelectEms, OtherFirstBytesLeaveTheTicksAlone) {
  for (const Text& text : {Text(""), Text("e1"), Text("1E"), Text("\xC5\xC5")}) {
    TestProgram t;
    t.window.ticks[2] = true;
    t.window.SetText(Ctl::单号, text);
    EXPECT_EQ(t.window.Ticked(), std::vector<int>{2}) << text;
    EXPECT_EQ(t.window.current, -1);
  }
}

TEST(MainWindowRules, FocusAndDefaultButton) {
  TestProgram t;
  t.window.texts[Ctl::验证码输入] = "AB12";
  t.window.SetFocus(Ctl::验证码输入);
  EXPECT_EQ(t.window.GetText(Ctl::验证码输入), "");
  EXPECT_TRUE(t.window.defaultButton[Ctl::快递查询]);
  EXPECT_FALSE(t.window.defaultButton[Ctl::刷新验证码]);

  t.window.defaultButton.clear();
  t.window.SetFocus(Ctl::单号);
  EXPECT_TRUE(t.window.defaultButton[Ctl::快递查询]);
}

TEST(MainWindowRules, ClearInputsEmptiesTheFiveBoxesOnly) {
  TestProgram t;
  for (Ctl c : {Ctl::单号, Ctl::编辑框21, Ctl::编辑框22, Ctl::编辑框24, Ctl::验证码输入}) {
    t.window.texts.insert_or_assign(c, Text("x"));
  }
  t.window.ticks[4] = true;
  t.window.current = 4;
  ClearInputs(t.program);
  for (Ctl c : {Ctl::单号, Ctl::编辑框21, Ctl::编辑框22, Ctl::编辑框24, Ctl::验证码输入}) {
    EXPECT_EQ(t.window.GetText(c), "");
  }
  EXPECT_EQ(t.window.Ticked(), std::vector<int>{4});
  EXPECT_EQ(t.window.current, 4);
}

TEST(MainWindowRules, StatusTextGoesToPartOne) {
  TestProgram t;
  OnBrowserStatusText(t.program, "done");
  EXPECT_EQ(t.window.statusText[1], "done");
  EXPECT_EQ(t.window.statusText[0], "");
}

}  // namespace
}  // namespace tv
