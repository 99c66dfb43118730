/*
 * Builds the number, courier-select and About windows as GtkFixed forms, taking each control's
 * place and caption from the layout tables, and wires their buttons to the program's handlers
 * (OnAddButton or OnEditButton, OnSettingsOk, VisitHomePage, CloseAboutWindow). Each dialog also
 * implements a view interface, so those handlers read and write the fields as Text in the
 * program's ANSI encoding while the widgets hold UTF-8, converted through ToWidget and FromWidget.
 * Destroying a dialog's window is what ends the RunModal loop it runs in, which is why Cancel and
 * Close simply destroy it.
 */
#include "gtk/dialogs.h"

#include "about/about.h"
#include "app/layout.h"
#include "gtk/gtk_util.h"
#include "saved/number_windows.h"
#include "settings/courier_settings.h"

namespace tv::gtk {

namespace {

// The default size and the minimum size are both the designed size, and resizing is off, so the
// window keeps its designed size.
GtkWidget* NewDialogWindow(const Text& caption, Size size) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w), ToWidget(caption).c_str());
  gtk_window_set_default_size(GTK_WINDOW(w), size.width, size.height);
  gtk_widget_set_size_request(w, size.width, size.height);
  gtk_window_set_resizable(GTK_WINDOW(w), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_CENTER);
  return w;
}

// MnemonicLabel turns the caption's marker into GTK's underscore, so the marked letter becomes the
// Alt shortcut.
GtkWidget* NewButton(const Text& caption) {
  return gtk_button_new_with_mnemonic(MnemonicLabel(caption).c_str());
}

}  // namespace

// One class serves both the add and the edit window; `isEdit` picks the caption and the layout of
// every control.
NumberDialog::NumberDialog(Program& p, bool isEdit) : DialogBase(DialogKind::Number), edit(isEdit), p_(p) {
  window = NewDialogWindow(NumberWindowCaption(edit), kNumberWindowSize);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);

  number = gtk_entry_new();
  gtk_entry_set_alignment(GTK_ENTRY(number), 0.5f);
  // Enter in the number box activates the window's default widget, which is set to OK below, so
  // Enter runs the add or edit handler.
  gtk_entry_set_activates_default(GTK_ENTRY(number), TRUE);
  // The limit counts GBK bytes, not characters, and the typed letters keep their case.
  LimitTyping(GTK_EDITABLE(number), kNumberBoxBytes, false);
  courier = gtk_combo_box_text_new();
  // Row i holds ComboCourierText(i); CourierChoice returns the chosen row, or -1 when none is
  // chosen.
  for (int i = 0; i < kCourierCount; ++i) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(courier), ToWidget(ComboCourierText(i)).c_str());
  }
  remark = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(remark), GTK_WRAP_CHAR);
  // The text view draws no border of its own, so a sunken frame gives the remark box its edge.
  GtkWidget* remarkFrame = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(remarkFrame), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(remarkFrame), remark);
  ok = NewButton(NumberItemLayout(NumberItem::OkButton, edit).caption);
  cancel = NewButton(NumberItemLayout(NumberItem::CancelButton, edit).caption);

  Place(GTK_FIXED(fixed), number, NumberItemLayout(NumberItem::Number, edit).place);
  Place(GTK_FIXED(fixed), courier, NumberItemLayout(NumberItem::Courier, edit).place);
  Place(GTK_FIXED(fixed), remarkFrame, NumberItemLayout(NumberItem::Remark, edit).place);
  Place(GTK_FIXED(fixed), ok, NumberItemLayout(NumberItem::OkButton, edit).place);
  Place(GTK_FIXED(fixed), cancel, NumberItemLayout(NumberItem::CancelButton, edit).place);
  gtk_widget_set_can_default(ok, TRUE);
  gtk_window_set_default(GTK_WINDOW(window), ok);

  // A single handler serves both modes: the `edit` flag sends the click to OnEditButton or
  // OnAddButton, and both get the program's saved-number state.
  g_signal_connect(ok, "clicked", G_CALLBACK(+[](GtkButton*, NumberDialog* d) {
                     if (d->edit) OnEditButton(d->p_.saved, *d);
                     else OnAddButton(d->p_.saved, *d);
                   }),
                   this);
  g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_destroy), window);
}

// While the entry still shows exactly what SetNumber put there, the stored Text is returned as it
// was, so text that does not survive the trip from ANSI to UTF-8 and back is not altered by merely
// being shown.
Text NumberDialog::Number() {
  const std::string shown = gtk_entry_get_text(GTK_ENTRY(number));
  return shown == numberShown_ ? numberSet_ : FromWidget(shown);
}

void NumberDialog::SetNumber(const Text& text) {
  numberSet_ = text;
  numberShown_ = ToWidget(text);
  gtk_entry_set_text(GTK_ENTRY(number), numberShown_.c_str());
}

int NumberDialog::CourierChoice() { return gtk_combo_box_get_active(GTK_COMBO_BOX(courier)); }

// Takes a row position in the drop-down; -1 clears the choice.
void NumberDialog::SetCourierChoice(int position) {
  gtk_combo_box_set_active(GTK_COMBO_BOX(courier), position);
}

// Uses the same cache as Number; after an edit, FromWidget turns the text view's LF line ends back
// into CR LF.
Text NumberDialog::Remark() {
  const std::string shown = TextViewText(GTK_TEXT_VIEW(remark));
  return shown == remarkShown_ ? remarkSet_ : FromWidget(shown);
}

void NumberDialog::SetRemark(const Text& text) {
  remarkSet_ = text;
  remarkShown_ = ToWidget(text);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(remark)), remarkShown_.c_str(), -1);
}

void NumberDialog::FocusNumber() { gtk_widget_grab_focus(number); }

void NumberDialog::Close() { gtk_widget_destroy(window); }

// Box i belongs to courier index i, sits at CourierBoxPlace(i) and shows the bare name, without
// the check list's "*".
CourierSelectDialog::CourierSelectDialog(Program& p) : DialogBase(DialogKind::CourierSelect) {
  window = NewDialogWindow(CourierSelectCaption(), kCourierSelectSize);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  const ControlLayout label = SelectItemLayout(SelectItem::Label);
  GtkWidget* l = gtk_label_new(ToWidget(label.caption).c_str());
  gtk_label_set_xalign(GTK_LABEL(l), 0);
  Place(GTK_FIXED(fixed), l, label.place);
  for (int i = 0; i < kCourierCount; ++i) {
    boxes[static_cast<std::size_t>(i)] = gtk_check_button_new_with_label(ToWidget(CourierName(i)).c_str());
    Place(GTK_FIXED(fixed), boxes[static_cast<std::size_t>(i)], CourierBoxPlace(i));
  }
  ok = NewButton(SelectItemLayout(SelectItem::OkButton).caption);
  cancel = NewButton(SelectItemLayout(SelectItem::CancelButton).caption);
  Place(GTK_FIXED(fixed), ok, SelectItemLayout(SelectItem::OkButton).place);
  Place(GTK_FIXED(fixed), cancel, SelectItemLayout(SelectItem::CancelButton).place);
  // A signal handler gets only one user-data pointer, so the program and the dialog are bundled on
  // the heap; the closure's destroy notify deletes the bundle when the handler goes away with the
  // button.
  struct Ok {
    Program* p;
    CourierSelectDialog* d;
  };
  g_signal_connect_data(ok, "clicked", G_CALLBACK(+[](GtkButton*, Ok* o) { OnSettingsOk(o->p->settings, *o->d); }),
                        new Ok{&p, this}, [](gpointer data, GClosure*) { delete static_cast<Ok*>(data); },
                        GConnectFlags(0));
  g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_destroy), window);
}

// `courier` must be a courier index from 0 to 23, because `[]` on the array is unchecked.
bool CourierSelectDialog::IsBoxTicked(int courier) {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(boxes[static_cast<std::size_t>(courier)]));
}

void CourierSelectDialog::SetBoxTicked(int courier, bool ticked) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(boxes[static_cast<std::size_t>(courier)]), ticked);
}

// NewDialogWindow centres the window, so the position is reset to none before the move; otherwise
// the designed left and top of kAboutWindowPlace would not hold.
AboutDialog::AboutDialog(Program& p) : DialogBase(DialogKind::About) {
  window = NewDialogWindow(AboutCaption(), {kAboutWindowPlace.width, kAboutWindowPlace.height});
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_NONE);
  gtk_window_move(GTK_WINDOW(window), kAboutWindowPlace.left, kAboutWindowPlace.top);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  // The label stays empty until SetProductLine fills it.
  productLine = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(productLine), 0.5f);
  GtkWidget* credits = gtk_label_new(ToWidget(AboutCreditsText()).c_str());
  gtk_label_set_xalign(GTK_LABEL(credits), 0);
  gtk_label_set_yalign(GTK_LABEL(credits), 0);
  // The "credits" class selects the monospace rule in ApplyCompactStyle.
  gtk_style_context_add_class(gtk_widget_get_style_context(credits), "credits");
  GtkWidget* picture = gtk_image_new();
  // ProgramIcon gives a new reference, or null when the theme has no such icon, in which case the
  // picture stays blank; the image keeps its own reference, so this one is dropped.
  if (GdkPixbuf* icon = ProgramIcon(48)) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(picture), icon);
    g_object_unref(icon);
  }
  home = NewButton(AboutItemLayout(AboutItem::HomeButton).caption);
  close = NewButton(AboutItemLayout(AboutItem::CloseButton).caption);
  Place(GTK_FIXED(fixed), credits, AboutItemLayout(AboutItem::Credits).place);
  Place(GTK_FIXED(fixed), picture, AboutItemLayout(AboutItem::Picture).place);
  Place(GTK_FIXED(fixed), productLine, AboutItemLayout(AboutItem::ProductLine).place);
  Place(GTK_FIXED(fixed), home, AboutItemLayout(AboutItem::HomeButton).place);
  Place(GTK_FIXED(fixed), close, AboutItemLayout(AboutItem::CloseButton).place);
  // Unlike Cancel, Close goes through CloseAboutWindow instead of destroying the window directly.
  g_signal_connect(home, "clicked", G_CALLBACK(+[](GtkButton*, Program* prog) { VisitHomePage(prog->about); }), &p);
  g_signal_connect(close, "clicked", G_CALLBACK(+[](GtkButton*, AboutDialog* d) { CloseAboutWindow(*d); }), this);
}

void AboutDialog::SetProductLine(const Text& text) {
  gtk_label_set_text(GTK_LABEL(productLine), ToWidget(text).c_str());
}

void AboutDialog::Close() { gtk_widget_destroy(window); }

}  // namespace tv::gtk
