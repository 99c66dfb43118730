#include "app/startup.h"

#include "app/main_window.h"
#include "net/sites.h"
#include "query/codes.h"
#include "saved/saved_list.h"
#include "saved/table_store.h"

namespace tv {

Text WelcomeUrl() { return SiteRoot(Site::Maker) + "/updata/welcome.txt"; }

void InitMainWindow(Program& p) {
  // The optional skin is the Windows front end's own affair, applied before.
  p.appVersion = kAppVersion;
  const Text caption = "Tarvolin v" + p.appVersion;
  p.window.SetCaption(Win::MainWindow, caption);
  WriteEmptyTableIfMissing(p);
  RefillList(p);
  p.window.SetTrayTip(caption);
  p.browser.Navigate(WelcomeUrl());
  RefreshEmsForm(p, true);
}

void ExitCleanup(Program& p) {
  // The program is ending: a query still running (a transfer lets events
  // run) stops at its next step instead of writing the page back.
  p.closing = true;
  p.platform.DeleteFileAt(p.platform.ResultPagePath());
  p.table->Close();
}

}  // namespace tv
