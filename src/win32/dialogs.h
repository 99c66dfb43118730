// The modal windows: AddNumberWindow, EditNumberWindow, CourierSelectWindow
// and AboutWindow, each made afresh from its dialog template at every
// showing, its controls at their designed pixel places.
#pragma once

#include <windows.h>

#include "ports/views.h"

namespace tv::win32 {

class MainWindow;

// Opens `window` modally above the main window; returns when it has closed.
void RunModal(MainWindow& main, Win window);

// The modal window open now, if any (for the test channel).
HWND CurrentDialog();

}  // namespace tv::win32
