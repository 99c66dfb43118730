// The boundary between the core's GBK texts and GTK's UTF-8, and a few
// helpers every window of this program uses.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/layout.h"
#include "text/text.h"

namespace tv::gtk {

// A core text as a widget shows it: UTF-8, CR LF as "\n".
std::string ToWidget(const Text& text);
// What the user typed into a widget, as the core's text: GBK, "\n" as CR LF.
Text FromWidget(const std::string& utf8);
// A Win32 caption with "&" before its key letter, as a GTK mnemonic label.
std::string MnemonicLabel(const Text& caption);

// Puts `widget` into `fixed` at the designed place and size.
void Place(GtkFixed* fixed, GtkWidget* widget, const Rect& place);

// Runs `window` modally above `parent` until it is destroyed (or the
// program is ending). The window is shown here.
void RunModal(GtkWindow* window, GtkWindow* parent);
// The program is ending: every modal loop returns.
void EndModalLoops();
bool Ending();

// Lets pending GTK events run: the event pump of the transports. Bounded,
// so a source that is always ready cannot keep a transfer waiting forever,
// and run at most fifty times a second.
void PumpEvents();
// A handler of the main loop starts: the events before it have just run,
// so its first transfer need not run them again.
void NoteEventsRan();

// The whole text of a text view (UTF-8).
std::string TextViewText(GtkTextView* view);

// Holds an editable's typing to `maxBytes` bytes of GBK text, cutting no
// character, and (with upperCase) turns letters into capitals as typed.
void LimitTyping(GtkEditable* editable, int maxBytes, bool upperCase);
// Turns letters typed into a text buffer into capitals.
void UpperCaseTyping(GtkTextBuffer* buffer);

// Controls as compact as the designed places need (the theme's padding
// would make a 24-pixel button taller than its place).
void ApplyCompactStyle();

// The peak resident memory (VmHWM) of this process and all its
// descendants, in KiB: the web view's processes count with the program.
long TreePeakKb();

// The program's icon at `size` pixels (from the icons installed beside it
// or in the icon theme).
GdkPixbuf* ProgramIcon(int size);

}  // namespace tv::gtk
