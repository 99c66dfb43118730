/*
 * Turns the fixed caption tables into places and captions for each desktop window. The main
 * window's places sit in a table indexed by MainItem, parallel to kMainCaptions, so both must
 * follow the enum's order. The other windows pick their places by switch. The settings window
 * places each courier's box by finding the courier index in a six-by-four grid and turning its row
 * and column into pixels. The two menus are built once into function-local statics and returned by
 * reference.
 */
#include "app/layout.h"

#include <array>

#include "app/app_texts.h"

namespace tv {

namespace {

// Turns a nullptr caption entry into an empty caption.
Text Caption(const char* text) { return text != nullptr ? Text(text) : Text(); }

// One entry per MainItem in enum order. Fewer initialisers would leave the later items at an
// all-zero Rect without any error.
constexpr std::array<Rect, kMainItemCount> kMainPlaces = {{
    {8, 0, 80, 24},      // 标签1
    {9, 24, 143, 136},   // 单号
    {172, 0, 92, 24},    // 标签2
    {164, 24, 100, 136}, // 选择列表框1
    {164, 173, 100, 26}, // 清空按钮
    {164, 204, 100, 26}, // 停止按钮
    {164, 236, 100, 51}, // 快递查询
    {9, 167, 143, 121},  // 分组框1
    {45, 186, 70, 30},   // 验证码图片
    {45, 223, 70, 26},   // 验证码输入
    {45, 255, 70, 26},   // 刷新验证码
    {10, 296, 262, 23},  // 标签7
    {9, 319, 255, 193},  // 超级列表框1
    {272, 6, 344, 168},  // 分组框2
    {280, 24, 136, 72},  // 互联网浏览器1
}};

// The settings window's grid: six rows of four, by courier index.
constexpr int kSelectGrid[6][4] = {
    {0, 1, 2, 3},      // 中通 天天 申通 速尔
    {5, 6, 10, 15},    // 圆通 顺丰 韵达 EMS
    {4, 14, 13, 7},    // 汇通 宅急送 中诚 快捷
    {8, 11, 12, 19},   // 亚风 德邦 新邦 中铁
    {20, 16, 17, 9},   // 星辰 DHL TNT 飞康达
    {18, 23, 21, 22},  // 中邮物流 广东邮政 联邦国际 联邦国内
};
// Column lefts are 80 apart, equal to kSelectBoxWidth, so the boxes in a row touch.
constexpr int kSelectColumns[4] = {8, 88, 168, 248};
// Example: EMS (index 15) is at row 1, column 3, giving {248, 32 + 24, 80, 24} = {248, 56, 80,
// 24}.
constexpr int kSelectFirstRow = 32, kSelectRowStep = 24;
constexpr int kSelectBoxWidth = 80, kSelectBoxHeight = 24;

}  // namespace

ControlLayout MainItemLayout(MainItem item) {
  const int i = static_cast<int>(item);
  // The enum's integer value indexes both tables without a range check, so only declared
  // enumerators are valid.
  return {kMainPlaces[static_cast<std::size_t>(i)], Caption(texts::kMainCaptions[i])};
}

Text StatusCredit() { return texts::kStatusCredit; }

const std::vector<Menu>& MainMenuBar() {
  using C = MenuCommand;
  // Built on the first call; every later call returns the same vector.
  static const std::vector<Menu> bar = {
      {texts::kMenuBarCaptions[0],
       {{texts::kFileMenu[0], C::Query, false},
        {texts::kFileMenu[1], C::AddNumber, false},
        {texts::kFileMenu[2], C::SelectCouriers, true},
        {texts::kFileMenu[3], C::Exit, false}}},
      {texts::kMenuBarCaptions[1],
       {{texts::kPrintMenu[0], C::Print, false},
        {texts::kPrintMenu[1], C::PrintPreview, false},
        {texts::kPrintMenu[2], C::PageSetup, false}}},
      {texts::kMenuBarCaptions[2],
       {{texts::kHelpMenu[0], C::Help, false},
        {texts::kHelpMenu[1], C::HomePage, false},
        {texts::kHelpMenu[2], C::CheckUpdate, false},
        {texts::kHelpMenu[3], C::About, false}}},
  };
  return bar;
}

const std::vector<MenuItem>& TrayMenu() {
  static const std::vector<MenuItem> menu = {
      {texts::kTrayMenu[0], MenuCommand::ShowMainWindow, false},
      {"", MenuCommand::ShowMainWindow, false},  // the separator
      {texts::kTrayMenu[1], MenuCommand::TrayExit, false},
  };
  return menu;
}

ControlLayout NumberItemLayout(NumberItem item, bool edit) {
  switch (item) {
    case NumberItem::Number: return {{8, 8, 152, 25}, ""};
    case NumberItem::Courier: return {{176, 8, 88, 20}, ""};
    case NumberItem::Remark: return {{8, 40, 256, 56}, ""};
    case NumberItem::OkButton:
      // The same rectangle serves both windows; only the caption changes, to 编辑(&E) when edit is
      // true.
      return {{132, 104, 64, 24}, edit ? texts::kEditButton : texts::kAddButton};
    case NumberItem::CancelButton: return {{200, 104, 64, 24}, texts::kCancelNumberButton};
  }
  // Reached only for a value outside the enum, and yields a zero Rect with an empty caption.
  return {};
}

Text NumberWindowCaption(bool edit) { return edit ? texts::kEditCaption : texts::kAddCaption; }

ControlLayout SelectItemLayout(SelectItem item) {
  switch (item) {
    case SelectItem::Label: return {{8, 8, 184, 24}, texts::kSelectLabel};
    case SelectItem::OkButton: return {{152, 192, 80, 28}, texts::kSelectOk};
    case SelectItem::CancelButton: return {{240, 192, 80, 28}, texts::kSelectCancel};
  }
  return {};
}

Text CourierSelectCaption() { return texts::kSelectCaption; }

Rect CourierBoxPlace(int courier) {
  // Each courier index from 0 to 23 appears exactly once in kSelectGrid.
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (kSelectGrid[row][col] == courier) {
        return {kSelectColumns[col], kSelectFirstRow + row * kSelectRowStep, kSelectBoxWidth,
                kSelectBoxHeight};
      }
    }
  }
  // An index outside the grid, such as -1 or 24, gets an all-zero Rect.
  return {};
}

ControlLayout AboutItemLayout(AboutItem item) {
  switch (item) {
    case AboutItem::ProductLine: return {{14, 6, 352, 24}, ""};
    case AboutItem::Picture: return {{16, 46, 48, 48}, ""};
    case AboutItem::Credits: return {{8, 32, 360, 144}, ""};
    case AboutItem::HomeButton: return {{202, 184, 80, 28}, texts::kAboutHomeButton};
    case AboutItem::CloseButton: return {{288, 184, 80, 28}, texts::kAboutCloseButton};
  }
  return {};
}

Text AboutCaption() { return texts::kAboutCaption; }

}  // namespace tv
