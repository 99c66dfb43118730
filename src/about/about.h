// The help menu: the help message, the home page, the update check and the
// About window.
#pragma once

#include "app/program.h"

namespace tv {

// The maker's home page: the site's root, with no path.
Text HomePageUrl();
// Shows `url` in the user's default browser; whether that worked is not
// looked at.
void OpenInBrowser(Program& p, const Text& url);

// 帮助文件(&H): a short help message.
void ShowHelp(Program& p);
// 访问主页(&V) and the About window's 访问主页 button.
void VisitHomePage(Program& p);
// 检查更新(&U): compares this version with the version file on the maker's
// site and offers the home page when the file names a newer one.
void CheckForUpdate(Program& p);
// 关于(&A): AboutWindow, modal.
void ShowAboutWindow(Program& p);

// AboutWindow's product line, "Tarvolin v" and this build's version.
Text AboutProductLine();
// AboutWindow's credits text (标签1): eleven lines joined by CR LF.
Text AboutCreditsText();
// AboutWindow created: the product line goes into 标签3.
void InitAboutWindow(Program& p);
// 关闭按钮 clicked.
void CloseAboutWindow(Program& p);

}  // namespace tv
