/*
 * Tests the main window's rules against a frame that records its calls and a TestProgram whose
 * fakes count or list what each handler did. Covered here are the result area's size derived from
 * the window size, hiding into the tray on minimise and coming back from it, menu commands
 * reaching their handlers, and the fixed captions and places of the menus, the main window's
 * controls, the dialogs and the courier grid. Since FakeFrame logs one string per request, the
 * tests compare whole sequences, so both the order and the number of calls are checked.
 */
#include "app/window_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/layout.h"
#include "support/fakes.h"

namespace tv {
namespace {

using test::TestProgram;

// A frame that records what the rules asked of it, in order.
class FakeFrame : public FrameView {
 public:
  // What TrayAvailable reports; tests set it false to take the path where no tray exists.
  bool tray = true;
  // One entry per request in call order; expected vectors must match exactly, so an extra or
  // reordered call fails.
  std::vector<std::string> calls;
  // Keeps the last layout passed in, so a test can check its numbers and not only that "layout"
  // was logged.
  ResultLayout area{};
  bool TrayAvailable() override { return tray; }
  void HideWindow() override { calls.push_back("hide"); }
  void ShowWindow() override { calls.push_back("show"); }
  void RaiseWindow() override { calls.push_back("raise"); }
  void RestoreWindow() override { calls.push_back("restore"); }
  void SetTrayIconShown(bool shown) override { calls.push_back(shown ? "icon on" : "icon off"); }
  void ShowBalloon(const Text& text) override { calls.push_back("balloon " + text); }
  void SetResultArea(const ResultLayout& l) override {
    area = l;
    calls.push_back("layout");
  }
};

// The expected areas are the window less fixed margins: 926−300=626 and 591−110=481, then
// 926−285=641 and 591−85=506; 1920 by 1050 gives 1620, 940, 1635, 965 the same way. For 160 by 30
// these would go negative, and zeros are expected instead.
TEST(ResultLayout, FollowsTheWindowSize) {
  struct Case {
    Size window;
    ResultLayout expected;
  } cases[] = {
      {{926, 591}, {{626, 481}, {641, 506}}},
      {{1920, 1050}, {{1620, 940}, {1635, 965}}},
      {{160, 30}, {{0, 0}, {0, 0}}},  // a minimised frame: nothing negative
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyResultLayout(c.window), c.expected) << c.window.width;
  }
}

// The full hide, icon, balloon sequence is expected twice, so the balloon must appear on every
// minimise, not just the first.
TEST(Tray, MinimisingHidesIntoTheTrayWithTheBalloonEveryTime) {
  FakeFrame f;
  OnMainWindowSized(f, true, {160, 30});
  OnMainWindowSized(f, true, {160, 30});
  const std::string balloon = "balloon 程序已最小化到托盘里，双击托盘图标显示主界面";
  EXPECT_EQ(f.calls, (std::vector<std::string>{"hide", "icon on", balloon, "hide", "icon on", balloon}));
}

// With no tray the log must stay empty: the window is neither hidden nor given an icon.
TEST(Tray, WithoutATrayTheWindowStaysMinimisedAndVisible) {
  FakeFrame f;
  f.tray = false;
  OnMainWindowSized(f, true, {160, 30});
  EXPECT_TRUE(f.calls.empty());
}

// The double-click path (second argument true) puts a raise between show and restore; the menu
// command expects the same steps without it.
TEST(Tray, DoubleClickRaisesButShowMainWindowDoesNot) {
  FakeFrame f;
  RestoreFromTray(f, true);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"show", "raise", "restore", "icon off"}));
  f.calls.clear();
  TestProgram t;
  EXPECT_EQ(RunMenuCommand(t.program, f, MenuCommand::ShowMainWindow), AfterCommand::Continue);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"show", "restore", "icon off"}));
  // Restoring lays the result area out for the restored size.
  f.calls.clear();
  // A size event with the minimised flag false must lay the area out for the new size, here the
  // same numbers as the first layout case.
  OnMainWindowSized(f, false, {926, 591});
  EXPECT_EQ(f.area, (ResultLayout{{626, 481}, {641, 506}}));
}

TEST(MenuCommands, BothExitsCleanUpAndQuit) {
  // Each exit command is run in a fresh program and frame so the two cannot affect each other.
  for (MenuCommand exit : {MenuCommand::Exit, MenuCommand::TrayExit}) {
    TestProgram t;
    FakeFrame f;
    { std::ofstream(t.platform.resultPagePath) << "page"; }
    EXPECT_EQ(RunMenuCommand(t.program, f, exit), AfterCommand::Quit);
    EXPECT_FALSE(std::filesystem::exists(t.platform.resultPagePath));
    EXPECT_TRUE(t.program.query.state.closing);
  }
}

TEST(MenuCommands, ReachTheirHandlers) {
  TestProgram t;
  FakeFrame f;
  RunMenuCommand(t.program, f, MenuCommand::Print);
  RunMenuCommand(t.program, f, MenuCommand::PrintPreview);
  RunMenuCommand(t.program, f, MenuCommand::PageSetup);
  EXPECT_EQ(t.browser.prints, 1);
  EXPECT_EQ(t.browser.previews, 1);
  EXPECT_EQ(t.browser.setups, 1);
  RunMenuCommand(t.program, f, MenuCommand::AddNumber);
  RunMenuCommand(t.program, f, MenuCommand::SelectCouriers);
  RunMenuCommand(t.program, f, MenuCommand::About);
  EXPECT_EQ(t.window.opened, (std::vector<Win>{Win::AddNumberWindow, Win::CourierSelectWindow,
                                               Win::AboutWindow}));
  RunMenuCommand(t.program, f, MenuCommand::Help);
  ASSERT_EQ(t.window.messages.size(), 1u);
  EXPECT_EQ(t.window.messages[0].title, "帮助");
  // With no numbers entered, Query makes the query button the default and adds a second message.
  RunMenuCommand(t.program, f, MenuCommand::Query);
  EXPECT_TRUE(t.window.defaultButton[MainControl::QueryButton]);
  EXPECT_EQ(t.window.messages.size(), 2u);  // the query's own refusal: no numbers
}

// The file menu has four items but the third, the courier choice, is hidden, so the shown list
// drops it; the tray menu's empty caption at index 1 is its separator.
TEST(Menus, TheBarAsDesigned) {
  const auto& bar = MainMenuBar();
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(bar[0].caption, "文件(&F)");
  EXPECT_EQ(bar[1].caption, "打印(&P)");
  EXPECT_EQ(bar[2].caption, "帮助(&H)");
  std::vector<std::string> file, shown;
  for (const MenuItem& i : bar[0].items) {
    file.push_back(i.caption);
    if (!i.hidden) shown.push_back(i.caption);
  }
  EXPECT_EQ(file, (std::vector<std::string>{"查询(&C)", "添加单号(&A)", "选择快递公司", "退出(&X)"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"查询(&C)", "添加单号(&A)", "退出(&X)"}));
  EXPECT_EQ(bar[0].items[2].command, MenuCommand::SelectCouriers);
  std::vector<std::string> print, help;
  for (const MenuItem& i : bar[1].items) print.push_back(i.caption);
  for (const MenuItem& i : bar[2].items) help.push_back(i.caption);
  EXPECT_EQ(print, (std::vector<std::string>{"打印(&P)", "打印预览(&V)", "页面设置(&U)"}));
  EXPECT_EQ(help, (std::vector<std::string>{"帮助文件(&H)", "访问主页(&V)", "检查更新(&U)", "关于(&A)"}));
  const auto& tray = TrayMenu();
  ASSERT_EQ(tray.size(), 3u);
  EXPECT_EQ(tray[0].caption, "显示主界面");
  EXPECT_EQ(tray[1].caption, "");
  EXPECT_EQ(tray[2].caption, "退出");
  EXPECT_EQ(tray[2].command, MenuCommand::TrayExit);
}

TEST(Layout, MainWindowControlsAsDesigned) {
  struct Case {
    MainItem item;
    Rect place;
    const char* caption;
  } cases[] = {
      {MainItem::NumbersLabel, {8, 0, 80, 24}, "请输入单号："},
      {MainItem::Numbers, {9, 24, 143, 136}, ""},
      {MainItem::CouriersLabel, {172, 0, 92, 24}, "请选择快递公司："},
      {MainItem::Couriers, {164, 24, 100, 136}, ""},
      {MainItem::ClearButton, {164, 173, 100, 26}, "清空单号"},
      {MainItem::StopButton, {164, 204, 100, 26}, "停止查询"},
      {MainItem::QueryButton, {164, 236, 100, 51}, "查询(&C)"},
      {MainItem::CodeGroup, {9, 167, 143, 121}, "验证码输入"},
      {MainItem::CodePicture, {45, 186, 70, 30}, ""},
      {MainItem::Code, {45, 223, 70, 26}, ""},
      {MainItem::RefreshButton, {45, 255, 70, 26}, "刷新验证码"},
      {MainItem::SavedLabel, {10, 296, 262, 23}, "保存的快递单号："},
      {MainItem::SavedList, {9, 319, 255, 193}, ""},
      {MainItem::ResultGroup, {272, 6, 344, 168}, "结果输出框，如果单号较多请耐心等待结果输出"},
      {MainItem::Browser, {280, 24, 136, 72}, ""},
  };
  // Ties the table to the item count, so adding a main item without a row here stops compilation.
  static_assert(std::size(cases) == kMainItemCount);
  for (const Case& c : cases) {
    const ControlLayout l = MainItemLayout(c.item);
    EXPECT_EQ(l.place, c.place) << c.caption;
    EXPECT_EQ(l.caption, c.caption);
  }
  EXPECT_EQ(kMainWindowSize, (Size{926, 591}));
}

TEST(Layout, DialogsAsDesigned) {
  // The number window's caption and OK button depend on the edit flag; the other dialogs take no
  // argument.
  EXPECT_EQ(NumberWindowCaption(false), "添加快递单号");
  EXPECT_EQ(NumberWindowCaption(true), "编辑快递单号");
  EXPECT_EQ(NumberItemLayout(NumberItem::OkButton, false).caption, "添加(&A)");
  EXPECT_EQ(NumberItemLayout(NumberItem::OkButton, true).caption, "编辑(&E)");
  EXPECT_EQ(NumberItemLayout(NumberItem::CancelButton, true).place, (Rect{200, 104, 64, 24}));
  EXPECT_EQ(NumberItemLayout(NumberItem::Remark, true).place, (Rect{8, 40, 256, 56}));
  EXPECT_EQ(CourierSelectCaption(), "选择快递公司");
  EXPECT_EQ(SelectItemLayout(SelectItem::Label).caption, "选择好快递公司后点击确定");
  EXPECT_EQ(SelectItemLayout(SelectItem::OkButton).place, (Rect{152, 192, 80, 28}));
  EXPECT_EQ(AboutCaption(), "关于Tarvolin");
  EXPECT_EQ(AboutItemLayout(AboutItem::HomeButton).caption, "访问主页(&H)");
  EXPECT_EQ(AboutItemLayout(AboutItem::CloseButton).place, (Rect{288, 184, 80, 28}));
}

// Couriers are looked up by name, so the test holds whatever order the courier list uses. Columns
// start at 8 plus 80 per column and rows at 32 plus 24 per row; for example row 2, column 1 gives
// {88, 80, 80, 24}.
TEST(Layout, SettingsGridByCourierName) {
  const char* grid[6][4] = {
      {"中通", "天天", "申通", "速尔"},     {"圆通", "顺丰", "韵达", "EMS"},
      {"汇通", "宅急送", "中诚", "快捷"},   {"亚风", "德邦", "新邦", "中铁"},
      {"星辰", "DHL", "TNT", "飞康达"},     {"中邮物流", "广东邮政", "联邦国际", "联邦国内"},
  };
  const int lefts[4] = {8, 88, 168, 248};
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 4; ++col) {
      const int courier = CourierIndexOf(grid[row][col]);
      // A negative index means the name is unknown; ASSERT stops before it is used as a place.
      ASSERT_GE(courier, 0) << grid[row][col];
      EXPECT_EQ(CourierBoxPlace(courier), (Rect{lefts[col], 32 + 24 * row, 80, 24})) << grid[row][col];
    }
  }
}

}  // namespace
}  // namespace tv
