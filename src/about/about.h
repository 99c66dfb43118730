// The help menu: the help message, the home page, the update check and the
// About window.
#pragma once

#include "ports/http.h"
#include "ports/platform.h"
#include "ports/views.h"

namespace tv {

struct AboutContext {
  MainView& main;
  MessageBoxPort& boxes;
  HttpPort& http;
  PlatformPort& platform;
};

// This build's version, "0.95": shown in captions and compared by the
// update check.
Text AppVersion();

// The maker's home page: the site's root, with no path.
Text HomePageUrl();
// Shows `url` in the user's default browser; whether that worked is not
// looked at.
void OpenInBrowser(AboutContext& c, const Text& url);

// 帮助文件(&H): a short help message.
void ShowHelp(AboutContext& c);
// 访问主页(&V) and the About window's 访问主页 button.
void VisitHomePage(AboutContext& c);

enum class UpdateOutcome { Newer, UpToDate, Failed };
// 检查更新(&U): compares this version with the version file on the maker's
// site and offers the home page when the file names a newer one.
UpdateOutcome CheckForUpdate(AboutContext& c);

// 关于(&A): AboutWindow, modal.
void ShowAboutWindow(AboutContext& c);
// AboutWindow's product line, "Tarvolin v" and this build's version.
Text AboutProductLine();
// AboutWindow's credits text (标签1): eleven lines joined by CR LF.
Text AboutCreditsText();
// AboutWindow created: the product line goes into 标签3.
void InitAboutWindow(AboutView& v);
// 关闭按钮 clicked.
void CloseAboutWindow(AboutView& v);

}  // namespace tv
