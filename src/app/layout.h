// Where the desktop windows' controls stand and what they say: the main
// window, its menus, the add and edit windows, the settings window and the
// About window, as designed. Places are client coordinates in pixels. Both
// desktop programs build their windows from these tables; captions are GBK
// and may carry a Win32 mnemonic ("&" before the key letter).
#pragma once

#include <vector>

#include "couriers/couriers.h"
#include "text/text.h"

namespace tv {

struct Rect {
  int left, top, width, height;
  bool operator==(const Rect&) const = default;
};
struct Size {
  int width, height;
  bool operator==(const Size&) const = default;
};

// A control's place and caption (empty when it shows none).
struct ControlLayout {
  Rect place;
  Text caption;
};

// --- MainWindow ---

// The outer size the window opens with, centred; its edges cannot be dragged.
inline constexpr Size kMainWindowSize{926, 591};

enum class MainItem {
  NumbersLabel,   // 标签1
  Numbers,        // 单号
  CouriersLabel,  // 标签2
  Couriers,       // 选择列表框1
  ClearButton,    // 清空按钮
  StopButton,     // 停止按钮
  QueryButton,    // 快递查询, the default push button from the start
  CodeGroup,      // 分组框1
  CodePicture,    // 验证码图片
  Code,           // 验证码输入
  RefreshButton,  // 刷新验证码
  SavedLabel,     // 标签7
  SavedList,      // 超级列表框1
  ResultGroup,    // 分组框2, resized with the window
  Browser,        // 互联网浏览器1, resized with the window
};
inline constexpr int kMainItemCount = 15;
ControlLayout MainItemLayout(MainItem item);

// The code box takes at most this many characters.
inline constexpr int kCodeMaxChars = 4;
// The status bar: part 0 is this wide and shows the program's credit; part 1
// (the rest) shows the viewer's status text.
inline constexpr int kStatusCreditWidth = 100;
Text StatusCredit();

// The commands of the menus.
enum class MenuCommand {
  Query,           // 查询(&C)
  AddNumber,       // 添加单号(&A)
  SelectCouriers,  // 选择快递公司 (a hidden item)
  Exit,            // 退出(&X)
  Print,
  PrintPreview,
  PageSetup,
  Help,
  HomePage,
  CheckUpdate,
  About,
  ShowMainWindow,  // the tray menu's 显示主界面
  TrayExit,        // the tray menu's 退出
};

struct MenuItem {
  Text caption;  // empty for a separator
  MenuCommand command;
  bool hidden;  // in the menu's definition but never shown
};
struct Menu {
  Text caption;
  std::vector<MenuItem> items;
};
// The menu bar: 文件(&F), 打印(&P), 帮助(&H).
const std::vector<Menu>& MainMenuBar();
// The tray icon's pop-up menu 托盘菜单: 显示主界面, a separator, 退出.
const std::vector<MenuItem>& TrayMenu();

// --- AddNumberWindow and EditNumberWindow ---

inline constexpr Size kNumberWindowSize{277, 166};
// The number box takes at most this many bytes of GBK text.
inline constexpr int kNumberBoxBytes = 20;

enum class NumberItem { Number, Courier, Remark, OkButton, CancelButton };
ControlLayout NumberItemLayout(NumberItem item, bool edit);
Text NumberWindowCaption(bool edit);

// --- CourierSelectWindow ---

inline constexpr Size kCourierSelectSize{334, 259};
enum class SelectItem { Label, OkButton, CancelButton };
ControlLayout SelectItemLayout(SelectItem item);
Text CourierSelectCaption();
// The check box of a courier (by courier index), captioned with its name.
Rect CourierBoxPlace(int courier);

// --- AboutWindow ---

inline constexpr Rect kAboutWindowPlace{50, 50, 384, 250};
enum class AboutItem { ProductLine, Picture, Credits, HomeButton, CloseButton };
ControlLayout AboutItemLayout(AboutItem item);
Text AboutCaption();

// A Win32 caption's mnemonic marker, "&".
inline constexpr char kMnemonicMarker = '&';

}  // namespace tv
