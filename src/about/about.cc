#include "about/about.h"

#include <iterator>

#include "app/main_window.h"
#include "net/sites.h"

namespace tv {
namespace {

constexpr const char* kVersionFilePath = "/updata/updata.txt";

// A version file must name a version greater than ours by more than this to
// count as newer: reading the same version from two texts may round apart.
constexpr double kVersionMargin = 1e-7;

constexpr const char* kCreditsIndent = "           ";

}  // namespace

Text HomePageUrl() { return SiteRoot(Site::Maker); }

void OpenInBrowser(Program& p, const Text& url) { p.platform.OpenUrl(url); }

void ShowHelp(Program& p) {
  p.window.MessageBox("这么简单的软件不用帮助吧……\r\n\r\n快递公司后带 * 号的为支持多运单查询！",
                      "帮助", kMbOk);
}

void VisitHomePage(Program& p) { OpenInBrowser(p, HomePageUrl()); }

void CheckForUpdate(Program& p) {
  const HttpResult answer = p.http.Fetch(SiteRoot(Site::Maker) + kVersionFilePath);
  if (answer.NoAnswer()) {
    p.window.MessageBox("检查更新失败，无法连接到服务器！", "检查更新", kMbWarn);
    return;
  }
  if (TextToNumber(answer.body) - TextToNumber(kAppVersion) > kVersionMargin) {
    if (p.window.MessageBox("发现更新，是否访问主页进行下载？", "检查更新", kMbOkCancelInfo) ==
        MsgAnswer::Ok) {
      VisitHomePage(p);
    }
  } else {
    p.window.MessageBox("本软件已是最新版本，不需要更新！", "无更新", kMbInfo);
  }
}

void ShowAboutWindow(Program& p) { p.window.OpenModal(Win::AboutWindow); }

Text AboutProductLine() { return Text("Tarvolin v") + kAppVersion; }

Text AboutCreditsText() {
  const Text indent = kCreditsIndent;
  const Text lines[] = {
      "             ",
      indent + "作    者 : Morvath 开发组",
      indent + "编译日期 : 2010.9.26",
      indent + "主    页 : " + DefaultSiteHost(Site::Maker),
      indent + "Copyright (C) 2010 Morvath",
      "",
      "~软件编写过程中参考了很多例程和源码，在此对其作者表示感谢。",
      "",
      "~感谢所有试用本软件并提出意见的朋友！",
      "",
      "~提前祝大家国庆节快乐！祖国繁荣昌盛！",
  };
  Text text = lines[0];
  for (std::size_t i = 1; i < std::size(lines); ++i) text += "\r\n" + lines[i];
  return text;
}

void InitAboutWindow(Program& p) { p.window.SetText(Ctl::标签3, AboutProductLine()); }

void CloseAboutWindow(Program& p) { p.window.CloseWindow(Win::AboutWindow); }

}  // namespace tv
