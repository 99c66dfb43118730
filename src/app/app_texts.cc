// The desktop windows' fixed texts. This source holds program text and is
// compiled to code page 936.
#include "app/app_texts.h"

namespace tv::texts {

// Indexed by MainItem, so the entries must keep the enum's order and count of 15. A nullptr marks
// a control with no caption, and layout's Caption turns it into an empty text.
const char* const kMainCaptions[15] = {
    "请输入单号：",
    nullptr,
    "请选择快递公司：",
    nullptr,
    "清空单号",
    "停止查询",
    "查询(&C)",
    "验证码输入",
    nullptr,
    nullptr,
    "刷新验证码",
    "保存的快递单号：",
    nullptr,
    "结果输出框，如果单号较多请耐心等待结果输出",
    nullptr,
};
const char* const kStatusCredit = "Morvath 出品";

const char* const kMenuBarCaptions[3] = {"文件(&F)", "打印(&P)", "帮助(&H)"};
// Entry 2, 选择快递公司, becomes the hidden SelectCouriers item in MainMenuBar.
const char* const kFileMenu[4] = {"查询(&C)", "添加单号(&A)", "选择快递公司", "退出(&X)"};
const char* const kPrintMenu[3] = {"打印(&P)", "打印预览(&V)", "页面设置(&U)"};
const char* const kHelpMenu[4] = {"帮助文件(&H)", "访问主页(&V)", "检查更新(&U)", "关于(&A)"};
// TrayMenu puts a separator between these two entries; the separator is not part of this table.
const char* const kTrayMenu[2] = {"显示主界面", "退出"};
const char* const kTrayBalloon = "程序已最小化到托盘里，双击托盘图标显示主界面";

const char* const kAddCaption = "添加快递单号";
const char* const kEditCaption = "编辑快递单号";
const char* const kAddButton = "添加(&A)";
const char* const kEditButton = "编辑(&E)";
const char* const kCancelNumberButton = "取消(&C)";

const char* const kSelectCaption = "选择快递公司";
const char* const kSelectLabel = "选择好快递公司后点击确定";
const char* const kSelectOk = "确定";
const char* const kSelectCancel = "取消";

const char* const kAboutCaption = "关于Tarvolin";
const char* const kAboutHomeButton = "访问主页(&H)";
const char* const kAboutCloseButton = "关闭(&C)";

}  // namespace tv::texts
