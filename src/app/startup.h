// Start-up and exit of the main window, shared by every front end.
#pragma once

#include "app/program.h"

namespace tv {

// The main window's created handler: version and caption, the empty table
// file when there is none, the saved list, the tray tip, the welcome text,
// and the EMS form values.
void InitMainWindow(Program& p);
// The same without the EMS form, which comes from the network: for a front
// end that shows its window filled before it waits for the form (asked for
// then by RefreshEmsForm(p.query, true)).
void InitMainWindowContents(Program& p);

// Every exit path: stops a running query, deletes the result page file and
// closes the table.
void ExitCleanup(Program& p);

// The maker's welcome text shown at start-up.
Text WelcomeUrl();

}  // namespace tv
