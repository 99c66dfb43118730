#include "app/startup.h"

#include "net/sites.h"
#include "query/codes.h"
#include "saved/saved_list.h"

namespace tv {

Text WelcomeUrl() { return SiteRoot(Site::Maker) + "/updata/welcome.txt"; }

void InitMainWindow(Program& p) {
  InitMainWindowContents(p);
  RefreshEmsForm(p.query, true);
}

void InitMainWindowContents(Program& p) {
  // The optional skin is the Windows front end's own affair, applied before.
  p.appVersion = AppVersion();
  const Text caption = AboutProductLine();  // "Tarvolin v" and the version
  p.main.SetCaption(caption);
  WriteEmptyTableIfMissing(p.saved);
  RefillList(p.saved);
  p.main.SetTrayTip(caption);
  p.browser.Navigate(WelcomeUrl());
}

void ExitCleanup(Program& p) {
  // The program is ending: a query still running (a transfer lets events
  // run) stops at its next step instead of writing the page back.
  p.query.state.closing = true;
  p.platform.DeleteFileAt(p.platform.ResultPagePath());
  p.saved.table().Close();
}

}  // namespace tv
