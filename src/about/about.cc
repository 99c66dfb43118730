/*
 * Carries out the help menu's commands through the ports in AboutContext: message boxes, the HTTP
 * fetch, the browser and the main view's modal window. The update check fetches the version file
 * from the maker's site root. It reads that file and this build's version as numbers, and treats
 * the file as newer only when its number exceeds ours by more than the margin. The About window's
 * product line and credits text are built from the fixed texts.
 */
#include "about/about.h"

#include <iterator>

#include "about/about_texts.h"
#include "net/sites.h"
#include "tarvolin_version.h"

namespace tv {
namespace {

constexpr const char* kVersionFilePath = "/updata/updata.txt";

// A version file must name a version greater than ours by more than this to
// count as newer: reading the same version from two texts may round apart.
constexpr double kVersionMargin = 1e-7;

}  // namespace

Text AppVersion() { return kTarvolinVersion; }

Text HomePageUrl() { return SiteRoot(Site::Maker); }

void OpenInBrowser(AboutContext& c, const Text& url) { c.platform.OpenUrl(url); }

void ShowHelp(AboutContext& c) { c.boxes.Show(texts::kHelp); }

void VisitHomePage(AboutContext& c) { OpenInBrowser(c, HomePageUrl()); }

UpdateOutcome CheckForUpdate(AboutContext& c) {
  const HttpResult answer = c.http.Fetch(SiteRoot(Site::Maker) + kVersionFilePath);
  // When the fetch reports no answer, the warning is shown and Failed is returned. Any received
  // answer goes on to the comparison.
  if (answer.NoAnswer()) {
    c.boxes.Show(texts::kUpdateFailed);
    return UpdateOutcome::Failed;
  }
  // Example: a file reading "0.96" against our "0.95" differs by 0.01, which is over 1e-7, so
  // Newer. A file reading "0.95", or any lower version, gives UpToDate.
  if (TextToNumber(answer.body) - TextToNumber(AppVersion()) > kVersionMargin) {
    // Newer is returned whether the user accepts the offer or cancels it.
    if (c.boxes.Show(texts::kUpdateFound) == MsgAnswer::Ok) VisitHomePage(c);
    return UpdateOutcome::Newer;
  }
  c.boxes.Show(texts::kNoUpdate);
  return UpdateOutcome::UpToDate;
}

void ShowAboutWindow(AboutContext& c) { c.main.OpenModal(Win::AboutWindow); }

Text AboutProductLine() {
  Text line = "Tarvolin v";
  line += AppVersion();
  return line;
}

Text AboutCreditsText() {
  Text text;
  for (int i = 0; i < static_cast<int>(std::size(texts::kCreditsLines)); ++i) {
    // CR LF goes before every line but the first, so the text has no trailing separator.
    if (i > 0) text += "\r\n";
    text += texts::kCreditsLines[i];
    // Line kCreditsHomeLine (3) ends with "主    页 : ", and the maker's default host is appended
    // after it.
    if (i == texts::kCreditsHomeLine) text += DefaultSiteHost(Site::Maker);
  }
  return text;
}

void InitAboutWindow(AboutView& v) { v.SetProductLine(AboutProductLine()); }

void CloseAboutWindow(AboutView& v) { v.Close(); }

}  // namespace tv
