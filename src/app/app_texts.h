// The desktop windows' fixed texts: captions, menus, the status credit and
// the tray's balloon.
#pragma once

namespace tv::texts {

extern const char* const kMainCaptions[15];  // by MainItem; nullptr for none
extern const char* const kStatusCredit;
extern const char* const kMenuBarCaptions[3];
extern const char* const kFileMenu[4];   // 查询, 添加单号, 选择快递公司, 退出
extern const char* const kPrintMenu[3];
extern const char* const kHelpMenu[4];
extern const char* const kTrayMenu[2];   // 显示主界面, 退出
extern const char* const kTrayBalloon;
extern const char* const kAddCaption;
extern const char* const kEditCaption;
extern const char* const kAddButton;
extern const char* const kEditButton;
extern const char* const kCancelNumberButton;
extern const char* const kSelectCaption;
extern const char* const kSelectLabel;
extern const char* const kSelectOk;
extern const char* const kSelectCancel;
extern const char* const kAboutCaption;
extern const char* const kAboutHomeButton;
extern const char* const kAboutCloseButton;

}  // namespace tv::texts
