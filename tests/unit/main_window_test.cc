/*
 * Tests main-window behaviour on a TestProgram: the tick list reacting to the numbers box, the
 * focus and default-button rules, what ClearInputs empties and keeps, and which status part
 * receives browser status text. Each test builds its own TestProgram, so no state carries between
 * tests.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace tv {
namespace {

using test::TestProgram;

// Ticks 0 and 6 are set beforehand to show that an E-first number clears every other tick rather
// than adding 15 beside them.
TEST(AutoSelectEms, ANumberStartingWithEMakesEmsTheOnlyTick) {
  TestProgram t;
  t.window.ticks[0] = t.window.ticks[6] = true;
  t.window.SetNumbers("EA123");
  EXPECT_EQ(t.window.Ticked(), std::vector<int>{15});
  EXPECT_EQ(t.window.current, 15);

  // A courier ticked while the box starts with E is unticked at the next change.
  t.window.ticks[3] = true;
  t.window.SetNumbers("EA1234");
  EXPECT_EQ(t.window.Ticked(), std::vector<int>{15});
}

TEST(AutoSelectEms, OtherFirstBytesLeaveTheTicksAlone) {
  // The empty text, a lower-case e, an E that is not first, and two bytes above 0x7F each leave
  // tick 2 as it was and current at -1.
  for (const Text& text : {Text(""), Text("e1"), Text("1E"), Text("\xC5\xC5")}) {
    TestProgram t;
    t.window.ticks[2] = true;
    t.window.SetNumbers(text);
    EXPECT_EQ(t.window.Ticked(), std::vector<int>{2}) << text;
    EXPECT_EQ(t.window.current, -1);
  }
}

TEST(MainWindowRules, FocusAndDefaultButton) {
  TestProgram t;
  t.window.code = "AB12";
  // Focusing the code box empties it and makes the query button, not refresh, the default.
  t.window.SetFocus(MainControl::Code);
  EXPECT_EQ(t.window.code, "");
  EXPECT_TRUE(t.window.defaultButton[MainControl::QueryButton]);
  EXPECT_FALSE(t.window.defaultButton[MainControl::RefreshButton]);

  // The map is cleared first so the check shows that focusing the numbers box sets the default by
  // itself.
  t.window.defaultButton.clear();
  t.window.SetFocus(MainControl::Numbers);
  EXPECT_TRUE(t.window.defaultButton[MainControl::QueryButton]);
}

TEST(MainWindowRules, ClearInputsEmptiesTheBoxesAndTheEmsTokenOnly) {
  TestProgram t;
  const Text x(1, 'x');
  t.window.numbers = x;
  t.window.code = x;
  QueryState& q = t.program.query.state;
  q.emsFormToken = x;
  q.emsAnswer = x;
  q.emsCodeField = x;
  t.window.ticks[4] = true;
  t.window.current = 4;
  ClearInputs(t.program);
  EXPECT_EQ(t.window.numbers, "");
  EXPECT_EQ(t.window.code, "");
  EXPECT_EQ(q.emsFormToken, "");
  EXPECT_EQ(q.emsAnswer, "");
  // The code field's name is read once at start-up and kept.
  EXPECT_EQ(q.emsCodeField, "x");
  EXPECT_EQ(t.window.Ticked(), std::vector<int>{4});
  EXPECT_EQ(t.window.current, 4);
}

TEST(MainWindowRules, StatusTextGoesToPartOne) {
  TestProgram t;
  // Part 0 stays empty, so the text is not copied into both parts.
  OnBrowserStatusText(t.program, "done");
  EXPECT_EQ(t.window.statusText[1], "done");
  EXPECT_EQ(t.window.statusText[0], "");
}

}  // namespace
}  // namespace tv
