/*
 * Builds the program's main window in GTK and serves it to the core as its main view, saved-list
 * view, message-box port and frame view. The constructor lays out every control at its designed
 * place inside a GtkFixed. Attach must follow before any event: it stores the Program, browser and
 * tray, connects the signals and shows the window, and from then on every user action is passed to
 * a core rule with `*p_`. Texts cross into and out of the widgets through ToWidget and FromWidget,
 * and the last text the core set is cached so that it reads back unchanged. Quit runs the shutdown
 * in a fixed order, and the widgets themselves are destroyed only by the destructor, after the
 * main loop has returned.
 */
#include "gtk/main_window.h"

#include <algorithm>
#include <memory>

#include "about/about.h"
#include "app/layout.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "couriers/couriers.h"
#include "gtk/browser.h"
#include "gtk/dialogs.h"
#include "gtk/gtk_util.h"
#include "gtk/tray.h"
#include "saved/number_windows.h"
#include "saved/saved_list.h"
#include "settings/courier_settings.h"

namespace tv::gtk {

namespace {

// AddColumn ignores any column past this count, and AddRow writes only into the columns added so
// far.
constexpr int kMaxListColumns = 8;  // the model's columns; the table has three
// Column indices of courierStore_, which matches its creation below: a boolean tick, then the
// shown name.
enum { kTickColumn, kNameColumn };

// Left-aligned and vertically centred in its place; the caption is converted from GBK for display.
GtkWidget* NewLabel(const Text& caption) {
  GtkWidget* l = gtk_label_new(ToWidget(caption).c_str());
  gtk_label_set_xalign(GTK_LABEL(l), 0);
  gtk_label_set_yalign(GTK_LABEL(l), 0.5f);
  return l;
}

// Returns the widget, so a caller can create, place and store a control in one expression.
GtkWidget* PlaceItem(GtkFixed* fixed, GtkWidget* widget, MainItem item) {
  Place(fixed, widget, MainItemLayout(item).place);
  return widget;
}

// The caption's "&" letter becomes an underlined Alt mnemonic.
GtkWidget* NewButton(MainItem item) {
  return gtk_button_new_with_mnemonic(MnemonicLabel(MainItemLayout(item).caption).c_str());
}

// A status-bar part: a sunken frame holding a label.
GtkWidget* StatusPart(GtkWidget** label) {
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
  *label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(*label), 0);
  // A status text too long for its part is cut off with an ellipsis rather than widening the part.
  gtk_label_set_ellipsize(GTK_LABEL(*label), PANGO_ELLIPSIZE_END);
  gtk_widget_set_margin_start(*label, 3);
  gtk_container_add(GTK_CONTAINER(frame), *label);
  return frame;
}

// One of these is allocated for each menu item. It belongs to that item's activate handler and is
// deleted by the handler's destroy notify.
struct CommandData {
  MainWindow* window;
  MenuCommand command;
};

}  // namespace

MainWindow::MainWindow() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Opens at the designed size. The minimum-size hint, together with OnConfigure snapping back,
  // keeps a normal window at exactly that size.
  gtk_window_set_default_size(GTK_WINDOW(window_), kMainWindowSize.width, kMainWindowSize.height);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  // The edges cannot be dragged smaller or larger; maximise still works.
  GdkGeometry hints{};
  hints.min_width = kMainWindowSize.width;
  hints.min_height = kMainWindowSize.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // The icon theme is read once the window is up: it is not needed for the
  // first frame. So is the image decoder of the code pictures, so the first
  // picture does not wait for it to load.
  g_idle_add_full(G_PRIORITY_LOW, +[](gpointer w) -> gboolean {
    // gtk_window_set_icon keeps its own reference, so the one returned by ProgramIcon is released
    // here.
    if (GdkPixbuf* icon = ProgramIcon(64)) {
      gtk_window_set_icon(GTK_WINDOW(w), icon);
      g_object_unref(icon);
    }
    if (GdkPixbufLoader* png = gdk_pixbuf_loader_new_with_type("png", nullptr)) {
      // Closing a loader that was given no data fails, and that result is ignored; creating the
      // loader is all that is wanted here.
      gdk_pixbuf_loader_close(png, nullptr);
      g_object_unref(png);
    }
    // Runs once. The reference taken on the window for this source is dropped by g_object_unref
    // when the source is removed, so the window cannot vanish under it.
    return G_SOURCE_REMOVE;
  }, g_object_ref(window_), g_object_unref);

  // From top to bottom: the menu bar, the fixed area that takes all the spare height, and the
  // status bar, which is packed at the end.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  BuildMenus(box);
  fixed_ = gtk_fixed_new();
  gtk_box_pack_start(GTK_BOX(box), fixed_, TRUE, TRUE, 0);
  GtkFixed* fixed = GTK_FIXED(fixed_);

  // The group boxes first, so the controls they frame draw above them.
  GtkWidget* codeGroup = gtk_frame_new(ToWidget(MainItemLayout(MainItem::CodeGroup).caption).c_str());
  PlaceItem(fixed, codeGroup, MainItem::CodeGroup);
  // Kept so that SetResultArea can resize the result group along with the browser.
  w_.resultGroup = gtk_frame_new(ToWidget(MainItemLayout(MainItem::ResultGroup).caption).c_str());
  PlaceItem(fixed, w_.resultGroup, MainItem::ResultGroup);

  PlaceItem(fixed, NewLabel(MainItemLayout(MainItem::NumbersLabel).caption), MainItem::NumbersLabel);
  w_.numbers = gtk_text_view_new();
  // The numbers box centres its lines and turns typed letters into capitals. Its scroller always
  // shows a vertical bar and never scrolls sideways.
  gtk_text_view_set_justification(GTK_TEXT_VIEW(w_.numbers), GTK_JUSTIFY_CENTER);
  UpperCaseTyping(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w_.numbers)));
  GtkWidget* numbersScroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(numbersScroll), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(numbersScroll), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(numbersScroll), w_.numbers);
  PlaceItem(fixed, numbersScroll, MainItem::Numbers);

  PlaceItem(fixed, NewLabel(MainItemLayout(MainItem::CouriersLabel).caption), MainItem::CouriersLabel);
  // One row per courier, unticked, in index order. Row n is therefore courier n in IsTicked,
  // SetTicked and CourierToggled.
  courierStore_ = gtk_list_store_new(2, G_TYPE_BOOLEAN, G_TYPE_STRING);
  for (int i = 0; i < kCourierCount; ++i) {
    GtkTreeIter it;
    gtk_list_store_append(courierStore_, &it);
    gtk_list_store_set(courierStore_, &it, kTickColumn, FALSE, kNameColumn, ToWidget(CheckListLabel(i)).c_str(), -1);
  }
  w_.couriers = gtk_tree_view_new_with_model(GTK_TREE_MODEL(courierStore_));
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(w_.couriers), FALSE);
  GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
  // GTK passes the row as a path string such as "3", which atoi turns into 3. CourierToggled
  // rejects any index out of range.
  g_signal_connect(toggle, "toggled", G_CALLBACK(+[](GtkCellRendererToggle*, gchar* path, MainWindow* self) {
                     self->CourierToggled(std::atoi(path));
                   }),
                   this);
  // Position -1 appends the column. The tick column comes first and the name column second.
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(w_.couriers), -1, "", toggle, "active", kTickColumn,
                                              nullptr);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(w_.couriers), -1, "", gtk_cell_renderer_text_new(),
                                              "text", kNameColumn, nullptr);
  GtkWidget* courierScroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(courierScroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(courierScroll), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(courierScroll), w_.couriers);
  PlaceItem(fixed, courierScroll, MainItem::Couriers);

  w_.clear = PlaceItem(fixed, NewButton(MainItem::ClearButton), MainItem::ClearButton);
  w_.stop = PlaceItem(fixed, NewButton(MainItem::StopButton), MainItem::StopButton);
  w_.query = PlaceItem(fixed, NewButton(MainItem::QueryButton), MainItem::QueryButton);
  // Without can-default, the grab_default calls in Attach and SetDefaultButton would have no
  // effect.
  gtk_widget_set_can_default(w_.query, TRUE);
  w_.picture = PlaceItem(fixed, gtk_image_new(), MainItem::CodePicture);
  w_.code = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(w_.code), kCodeMaxChars);
  gtk_entry_set_width_chars(GTK_ENTRY(w_.code), kCodeMaxChars);
  gtk_entry_set_alignment(GTK_ENTRY(w_.code), 0.5f);
  // Enter in the code box activates the window's default widget, which is the query button.
  gtk_entry_set_activates_default(GTK_ENTRY(w_.code), TRUE);
  // Letters typed into the code box turn into capitals; its length in characters is already capped
  // by the entry's maximum length.
  LimitTyping(GTK_EDITABLE(w_.code), 0, true);
  PlaceItem(fixed, w_.code, MainItem::Code);
  w_.refresh = PlaceItem(fixed, NewButton(MainItem::RefreshButton), MainItem::RefreshButton);

  PlaceItem(fixed, NewLabel(MainItemLayout(MainItem::SavedLabel).caption), MainItem::SavedLabel);
  // The model gets every possible column, all strings, and keeps them. Clear and AddColumn change
  // only the view's columns.
  GType types[kMaxListColumns];
  std::fill(std::begin(types), std::end(types), G_TYPE_STRING);
  listStore_ = gtk_list_store_newv(kMaxListColumns, types);
  w_.list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(listStore_));
  gtk_tree_view_set_grid_lines(GTK_TREE_VIEW(w_.list), GTK_TREE_VIEW_GRID_LINES_BOTH);
  gtk_tree_view_set_headers_clickable(GTK_TREE_VIEW(w_.list), TRUE);
  // With single selection, SelectedRow has at most one row to report.
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(w_.list)), GTK_SELECTION_SINGLE);
  GtkWidget* listScroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(listScroll), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(listScroll), w_.list);
  PlaceItem(fixed, listScroll, MainItem::SavedList);
  BuildListMenu();

  // The status bar 状态条1: the credit (fixed width) and the viewer's status.
  GtkWidget* status = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  GtkWidget* part0 = StatusPart(&w_.statusCredit);
  // The credit part asks for a fixed width, and the text part beside it takes the rest of the bar.
  gtk_widget_set_size_request(part0, kStatusCreditWidth, -1);
  gtk_label_set_text(GTK_LABEL(w_.statusCredit), ToWidget(StatusCredit()).c_str());
  gtk_label_set_max_width_chars(GTK_LABEL(w_.statusCredit), 1);  // the part's width decides
  gtk_box_pack_start(GTK_BOX(status), part0, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(status), StatusPart(&w_.statusText), TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), status, FALSE, FALSE, 0);
}

// The list menu was ref-sunk and never parented, so it is destroyed here. The stores are released
// after their views, which hold references of their own.
MainWindow::~MainWindow() {
  if (w_.listMenu != nullptr) gtk_widget_destroy(w_.listMenu);
  if (window_ != nullptr) gtk_widget_destroy(window_);
  g_object_unref(courierStore_);
  g_object_unref(listStore_);
}

// All menus share one accelerator group. The window holds it once it is added, so the local
// reference is dropped at the end. Each item is recorded with its command in menuItems.
void MainWindow::BuildMenus(GtkWidget* box) {
  GtkWidget* bar = gtk_menu_bar_new();
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window_), accel);
  for (const Menu& menu : MainMenuBar()) {
    GtkWidget* top = gtk_menu_item_new_with_mnemonic(MnemonicLabel(menu.caption).c_str());
    GtkWidget* sub = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(sub), accel);
    for (const MenuItem& item : menu.items) {
      GtkWidget* mi = gtk_menu_item_new_with_mnemonic(MnemonicLabel(item.caption).c_str());
      // The item's CommandData is passed to the handler as its argument and deleted when the
      // handler is disconnected.
      g_signal_connect_data(mi, "activate", G_CALLBACK(+[](GtkMenuItem*, CommandData* d) {
                              d->window->RunCommand(d->command);
                            }),
                            new CommandData{this, item.command},
                            [](gpointer d, GClosure*) { delete static_cast<CommandData*>(d); }, GConnectFlags(0));
      // A hidden item stays in the menu, never shown; its command still works.
      gtk_widget_set_no_show_all(mi, item.hidden);
      gtk_menu_shell_append(GTK_MENU_SHELL(sub), mi);
      w_.menuItems.emplace_back(item.command, mi);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), sub);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  g_object_unref(accel);
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
}

void MainWindow::BuildListMenu() {
  w_.listMenu = gtk_menu_new();
  // The popup has no parent widget, so this object owns it through the sunk reference until the
  // destructor.
  g_object_ref_sink(w_.listMenu);
  for (std::size_t i = 0; i < ListMenu().size(); ++i) {
    const std::string caption = ToWidget(ListMenu()[i].caption);
    // A caption such as "Delete\tDel" splits into the label "Delete" and the key label "Del".
    // Without a tab, the whole caption becomes the label.
    const std::size_t tab = caption.find('\t');
    GtkWidget* mi = gtk_menu_item_new();
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(caption.substr(0, tab).c_str()), FALSE, FALSE, 0);
    if (tab != std::string::npos) {
      // The key label at the item's right, as an accelerator is shown.
      GtkWidget* key = gtk_label_new(caption.substr(tab + 1).c_str());
      gtk_style_context_add_class(gtk_widget_get_style_context(key), "accelerator");
      gtk_box_pack_end(GTK_BOX(row), key, FALSE, FALSE, 0);
    }
    gtk_container_add(GTK_CONTAINER(mi), row);
    // Every item shares one handler, which reads this index back to find its ListMenu entry.
    g_object_set_data(G_OBJECT(mi), "index", GINT_TO_POINTER(static_cast<int>(i)));
    g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* item, MainWindow* self) {
                       const auto& entry = ListMenu()[static_cast<std::size_t>(
                           GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "index")))];
                       // An entry with no action, or a click before Attach, does nothing.
                       if (entry.run != nullptr && self->p_ != nullptr) entry.run(self->p_->saved);
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(w_.listMenu), mi);
    w_.listMenuItems.push_back(mi);
  }
  // Shown once here, so every later popup has its rows visible.
  gtk_widget_show_all(w_.listMenu);
}

// Called once after construction. The handlers connected here use p_ without checking it, so they
// are connected only after it has been set.
void MainWindow::Attach(Program& program, GtkBrowser& browser, Tray& tray) {
  p_ = &program;
  browser_ = &browser;
  tray_ = &tray;
  PlaceItem(GTK_FIXED(fixed_), browser.widget(), MainItem::Browser);
  // The browser reports UTF-8; the core gets GBK.
  browser.onStatusText = [this](const std::string& utf8) { OnBrowserStatusText(*p_, Utf8ToAnsi(utf8)); };

  GtkTextBuffer* numbers = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w_.numbers));
  g_signal_connect(numbers, "changed", G_CALLBACK(+[](GtkTextBuffer*, MainWindow* self) {
                     OnNumbersChanged(*self->p_);
                   }),
                   this);
  // Returning FALSE lets GTK's own focus handling run after the core's rule.
  g_signal_connect(w_.numbers, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, MainWindow* self) -> gboolean {
                     OnNumbersFocus(*self->p_);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(w_.code, "changed", G_CALLBACK(+[](GtkEditable*, MainWindow* self) {
                     OnCodeChanged(*self->p_);
                   }),
                   this);
  g_signal_connect(w_.code, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, MainWindow* self) -> gboolean {
                     OnCodeFocus(*self->p_);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(w_.clear, "clicked", G_CALLBACK(+[](GtkButton*, MainWindow* self) { ClearInputs(*self->p_); }), this);
  g_signal_connect(w_.stop, "clicked", G_CALLBACK(+[](GtkButton*, MainWindow* self) { OnStopButton(*self->p_); }), this);
  g_signal_connect(w_.query, "clicked", G_CALLBACK(+[](GtkButton*, MainWindow* self) {
                     // The events before this click have just run, so the query's first transfer
                     // need not pump them again.
                     NoteEventsRan();
                     OnQueryButton(*self->p_);
                   }),
                   this);
  g_signal_connect(w_.refresh, "clicked", G_CALLBACK(+[](GtkButton*, MainWindow* self) {
                     NoteEventsRan();
                     OnRefreshButton(*self->p_);
                   }),
                   this);

  // A right press opens the list menu, a left release counts as a click, row activation also
  // counts as a click, and Delete removes an entry.
  g_signal_connect(w_.list, "button-press-event", G_CALLBACK(OnListPress), this);
  g_signal_connect(w_.list, "button-release-event", G_CALLBACK(OnListRelease), this);
  g_signal_connect(w_.list, "row-activated", G_CALLBACK(OnListActivated), this);
  g_signal_connect(w_.list, "key-press-event", G_CALLBACK(OnListKeyPress), this);

  // The window's close box goes through Quit, as the menu's exit command does.
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);

  // The result area starts at its size for the designed window size, before the window is first
  // shown.
  SetResultArea(ApplyResultLayout(kMainWindowSize));
  gtk_widget_show_all(window_);
  gtk_widget_grab_default(w_.query);  // the default push button from the start
  gtk_widget_grab_focus(w_.numbers);
}

// Only the first call does anything. The order is: the core's clean-up unless it is already
// closing, then cancelling transfers, then answering an open message box with Cancel so that its
// gtk_dialog_run returns, then hiding, ending the modal loops and leaving gtk_main.
void MainWindow::Quit() {
  if (quitting_) return;
  quitting_ = true;
  if (p_ != nullptr && !p_->query.state.closing) ExitCleanup(*p_);
  if (onEnding) onEnding();
  // Only the innermost box is answered, because MessageBox restores the outer box only after the
  // inner one returns.
  if (messageBox_ != nullptr) gtk_dialog_response(GTK_DIALOG(messageBox_), GTK_RESPONSE_CANCEL);
  gtk_widget_hide(window_);
  EndModalLoops();
  gtk_main_quit();
}

void MainWindow::RunCommand(MenuCommand command) {
  // Menu or tray commands that arrive before Attach are ignored.
  if (p_ == nullptr) return;
  NoteEventsRan();
  if (RunMenuCommand(*p_, *this, command) == AfterCommand::Quit) Quit();
}

gboolean MainWindow::OnListPress(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // Only a single right-button press opens the menu. Returning TRUE keeps the tree view from also
  // handling that press, so a right click does not change the selection.
  if (e->type != GDK_BUTTON_PRESS || e->button != GDK_BUTTON_SECONDARY) return FALSE;
  // Opens whether or not a row is selected, a little right of and below the pointer.
  GdkRectangle at;
  // The event's coordinates are relative to e->window, which is also the window the menu is
  // anchored to.
  at.x = static_cast<int>(e->x) + kListMenuOffset;
  at.y = static_cast<int>(e->y) + kListMenuOffset;
  at.width = at.height = 1;
  gtk_menu_popup_at_rect(GTK_MENU(self->w_.listMenu), e->window, &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, reinterpret_cast<GdkEvent*>(e));
  return TRUE;
}

gboolean MainWindow::OnListRelease(GtkWidget*, GdkEventButton* e, gpointer data) {
  // Every left release counts as a click, on a row or not. Returning FALSE lets the tree view go
  // on handling the release.
  if (e->button == GDK_BUTTON_PRIMARY) static_cast<MainWindow*>(data)->ListClicked();
  return FALSE;
}

// A double click or Enter on a row is handled as a click too.
void MainWindow::OnListActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer data) {
  static_cast<MainWindow*>(data)->ListClicked();
}

gboolean MainWindow::OnListKeyPress(GtkWidget*, GdkEventKey* e, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // Delete and keypad Delete both become kDeleteKey; every other key is left to the tree view.
  if (e->keyval != GDK_KEY_Delete && e->keyval != GDK_KEY_KP_Delete) return FALSE;
  OnListKey(self->p_->saved, kDeleteKey);
  return TRUE;
}

gboolean MainWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  // The window goes when the main loop has ended, so a query still on the
  // stack (a transfer lets events run) never finds its widgets gone.
  static_cast<MainWindow*>(self)->Quit();
  return TRUE;
}

gboolean MainWindow::OnWindowState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // On becoming minimised, the core is told the current size with the minimised flag set.
  if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED)) {
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(self->window_), &w, &h);
    OnMainWindowSized(*self, true, {w, h});
  }
  // On leaving the maximised state, the window goes back to its designed size.
  if ((e->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) && !(e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED)) {
    gtk_window_resize(GTK_WINDOW(self->window_), kMainWindowSize.width, kMainWindowSize.height);
  }
  return FALSE;
}

gboolean MainWindow::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(self->window_), &w, &h);
  // Before the window is realised it has no GdkWindow, and a state of 0 counts as not maximised.
  const GdkWindowState state = gtk_widget_get_window(self->window_) != nullptr
                                   ? gdk_window_get_state(gtk_widget_get_window(self->window_))
                                   : GdkWindowState(0);
  const bool maximised = state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
  // For example, a normal window configured at any size other than kMainWindowSize is resized
  // back, and the designed size is what gets reported.
  if (!maximised && (w != kMainWindowSize.width || h != kMainWindowSize.height)) {
    // Not by dragging: a normal window keeps its designed size.
    gtk_window_resize(GTK_WINDOW(self->window_), kMainWindowSize.width, kMainWindowSize.height);
    w = kMainWindowSize.width;
    h = kMainWindowSize.height;
  }
  // Configure events that only move the window leave lastSize_ as it was, so the core hears only
  // about real size changes.
  if (Size{w, h} != self->lastSize_) {
    self->lastSize_ = {w, h};
    OnMainWindowSized(*self, false, {w, h});
  }
  return FALSE;
}

// --- MainView ---

Text MainWindow::Numbers() {
  // If the shown text is still exactly what SetNumbers put there, the core's own text is returned
  // instead of converting the widget text back to GBK.
  const std::string shown = TextViewText(GTK_TEXT_VIEW(w_.numbers));
  return shown == numbersShown_ ? numbersSet_ : FromWidget(shown);
}

void MainWindow::SetNumbers(const Text& text) {
  GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w_.numbers));
  numbersSet_ = text;
  numbersShown_ = ToWidget(text);
  // One change, as the box's own text change: the rule runs once, with the new text.
  g_signal_handlers_block_matched(b, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  gtk_text_buffer_set_text(b, numbersShown_.c_str(), -1);
  g_signal_handlers_unblock_matched(b, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  // The cursor goes to the end of the text and the view scrolls to show it.
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(b, &end);
  gtk_text_buffer_place_cursor(b, &end);
  gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(w_.numbers), gtk_text_buffer_get_insert(b), 0, FALSE, 0, 0);
  // Before Attach there is no Program, so the rule does not run.
  if (p_ != nullptr) OnNumbersChanged(*p_);
}

Text MainWindow::Code() {
  const std::string shown = gtk_entry_get_text(GTK_ENTRY(w_.code));
  // As in Numbers: an unchanged entry gives back the core's exact text.
  return shown == codeShown_ ? codeSet_ : FromWidget(shown);
}

void MainWindow::SetCode(const Text& text) {
  codeSet_ = text;
  codeShown_ = ToWidget(text);
  // Stops the entry's changed handler from running during set_text; OnCodeChanged then runs once
  // below.
  g_signal_handlers_block_matched(w_.code, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  gtk_entry_set_text(GTK_ENTRY(w_.code), codeShown_.c_str());
  g_signal_handlers_unblock_matched(w_.code, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
  if (p_ != nullptr) OnCodeChanged(*p_);
}

bool MainWindow::IsTicked(int courier) {
  GtkTreeIter it;
  gboolean ticked = FALSE;
  // A courier index with no row leaves ticked as FALSE.
  if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(courierStore_), &it, nullptr, courier)) {
    gtk_tree_model_get(GTK_TREE_MODEL(courierStore_), &it, kTickColumn, &ticked, -1);
  }
  return ticked;
}

void MainWindow::SetTicked(int courier, bool ticked) {
  GtkTreeIter it;
  if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(courierStore_), &it, nullptr, courier)) {
    gtk_list_store_set(courierStore_, &it, kTickColumn, ticked, -1);
  }
}

int MainWindow::CurrentCourier() {
  GtkTreePath* path = nullptr;
  // The cursor row, not the tick, is the current courier; -1 means no cursor has been set yet.
  gtk_tree_view_get_cursor(GTK_TREE_VIEW(w_.couriers), &path, nullptr);
  if (path == nullptr) return -1;
  const int i = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return i;
}

void MainWindow::SetCurrentCourier(int courier) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(courier, -1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(w_.couriers), path, nullptr, FALSE);
  gtk_tree_path_free(path);
}

void MainWindow::CourierToggled(int courier) {
  if (courier < 0 || courier >= kCourierCount) return;
  SetTicked(courier, !IsTicked(courier));
  // Moving the cursor to the toggled row makes CurrentCourier report the courier just changed.
  SetCurrentCourier(courier);
}

void MainWindow::SetDefaultButton(MainControl button, bool isDefault) {
  // GTK has one default widget per window: making the query button the
  // default is the one change that shows.
  if (button == MainControl::QueryButton && isDefault) gtk_widget_grab_default(w_.query);
}

void MainWindow::SetFocus(MainControl control) {
  switch (control) {
    case MainControl::Numbers: gtk_widget_grab_focus(w_.numbers); break;
    case MainControl::Code: gtk_widget_grab_focus(w_.code); break;
    case MainControl::QueryButton: gtk_widget_grab_focus(w_.query); break;
    case MainControl::RefreshButton: gtk_widget_grab_focus(w_.refresh); break;
  }
  // A window that is not focused gets no focus-in: run the box's rule as a click would.
  if (!gtk_window_is_active(GTK_WINDOW(window_)) && p_ != nullptr) {
    if (control == MainControl::Numbers) OnNumbersFocus(*p_);
    if (control == MainControl::Code) OnCodeFocus(*p_);
  }
}

void MainWindow::SetCodePicture(const Bytes& image) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  // An empty image skips the decoder altogether. gdk_pixbuf_loader_write receives the whole byte
  // buffer in one call.
  if (!image.empty() &&
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    // The pixbuf belongs to the loader, and gtk_image_set_from_pixbuf keeps its own reference
    // before the loader is released.
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  // A picture that cannot be decoded leaves the box empty.
  if (pixbuf != nullptr) gtk_image_set_from_pixbuf(GTK_IMAGE(w_.picture), pixbuf);
  else gtk_image_clear(GTK_IMAGE(w_.picture));
  g_object_unref(loader);
}

void MainWindow::SetCaption(const Text& caption) {
  gtk_window_set_title(GTK_WINDOW(window_), ToWidget(caption).c_str());
}

void MainWindow::SetTrayTip(const Text& tip) {
  if (tray_ != nullptr) tray_->SetTip(ToWidget(tip));
}

void MainWindow::SetStatusText(int part, const Text& text) {
  // Part 0 is the credit; any other part number sets the viewer's status text.
  GtkWidget* label = part == 0 ? w_.statusCredit : w_.statusText;
  gtk_label_set_text(GTK_LABEL(label), ToWidget(text).c_str());
}

void MainWindow::OpenModal(Win which) {
  // Nothing opens before Attach or while the program is ending.
  if (p_ == nullptr || Ending()) return;
  std::unique_ptr<DialogBase> owner;
  // Dialogs can nest, so the outer dialog's view is restored once the inner one closes.
  DialogBase* const previous = currentView;
  switch (which) {
    case Win::AddNumberWindow:
    case Win::EditNumberWindow: {
      auto d = std::make_unique<NumberDialog>(*p_, which == Win::EditNumberWindow);
      // An edit window is filled from the selected saved entry, while an add window starts from
      // its initial state.
      if (which == Win::EditNumberWindow) LoadEditWindow(p_->saved, *d);
      else InitNumberWindow(*d);
      currentView = d.get();
      owner = std::move(d);
      break;
    }
    case Win::CourierSelectWindow: {
      auto d = std::make_unique<CourierSelectDialog>(*p_);
      InitCourierSelectWindow(p_->settings, *d);
      currentView = d.get();
      owner = std::move(d);
      break;
    }
    case Win::AboutWindow: {
      auto d = std::make_unique<AboutDialog>(*p_);
      InitAboutWindow(*d);
      currentView = d.get();
      owner = std::move(d);
      break;
    }
  }
  // dialogs_ holds the open dialog windows, innermost last, for as long as each modal loop runs.
  dialogs_.push_back(owner->window);
  // Blocks until the dialog is destroyed or the program is ending. owner frees the dialog object
  // when this function returns.
  RunModal(GTK_WINDOW(owner->window), GTK_WINDOW(window_));
  dialogs_.pop_back();
  currentView = previous;
}

// --- SavedListView ---

GtkTreeViewColumn* MainWindow::ListColumn(int column) {
  return gtk_tree_view_get_column(GTK_TREE_VIEW(w_.list), column);
}

void MainWindow::Clear() {
  // Both the rows and every view column go. The model keeps its eight string columns for the next
  // table.
  gtk_list_store_clear(listStore_);
  while (GtkTreeViewColumn* c = ListColumn(0)) gtk_tree_view_remove_column(GTK_TREE_VIEW(w_.list), c);
  listColumns_ = 0;
}

void MainWindow::AddColumn(const Text& header, int width) {
  if (listColumns_ >= kMaxListColumns) return;
  // Columns take the next model column in order. For example, the third call binds column 2 to
  // model column 2, and a ninth call is ignored.
  const int index = listColumns_++;
  GtkCellRenderer* r = gtk_cell_renderer_text_new();
  // A remark with line breaks stays on one line of its row.
  g_object_set(r, "single-paragraph-mode", TRUE, nullptr);
  GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes(ToWidget(header).c_str(), r, "text", index, nullptr);
  gtk_tree_view_column_set_clickable(c, TRUE);
  gtk_tree_view_column_set_resizable(c, TRUE);
  // The shared clicked handler reads this index to sort the saved list by that column.
  g_object_set_data(G_OBJECT(c), "index", GINT_TO_POINTER(index));
  g_signal_connect(c, "clicked", G_CALLBACK(+[](GtkTreeViewColumn* col, MainWindow* self) {
                     SortByColumn(self->p_->saved, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(col), "index")));
                   }),
                   this);
  gtk_tree_view_append_column(GTK_TREE_VIEW(w_.list), c);
  SetColumnWidth(index, width);
}

void MainWindow::AddRow(const std::vector<Text>& cells) {
  GtkTreeIter it;
  gtk_list_store_append(listStore_, &it);
  // Cells beyond the columns added so far are dropped, and a row with fewer cells leaves its
  // remaining columns empty.
  for (int i = 0; i < static_cast<int>(cells.size()) && i < listColumns_; ++i) {
    gtk_list_store_set(listStore_, &it, i, ToWidget(cells[static_cast<std::size_t>(i)]).c_str(), -1);
  }
}

void MainWindow::ReplaceRows(const std::vector<std::vector<Text>>& rows) {
  gtk_list_store_clear(listStore_);
  for (const auto& row : rows) AddRow(row);
}

void MainWindow::SetColumnWidth(int column, int width) {
  GtkTreeViewColumn* c = ListColumn(column);
  if (c == nullptr) return;
  // kAutoWidth lets GTK size the column to its contents; any other value is a fixed width in
  // pixels.
  if (width == kAutoWidth) {
    gtk_tree_view_column_set_sizing(c, GTK_TREE_VIEW_COLUMN_AUTOSIZE);
  } else {
    gtk_tree_view_column_set_sizing(c, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(c, width);
  }
}

void MainWindow::SetSortArrow(int column, int arrow) {
  GtkTreeViewColumn* c = ListColumn(column);
  if (c == nullptr) return;
  // Any arrow value other than kNoArrow shows an indicator. kArrowUp maps to descending and every
  // other value to ascending.
  gtk_tree_view_column_set_sort_indicator(c, arrow != kNoArrow);
  // GTK draws a descending order as an upward arrow: ask for what shows.
  gtk_tree_view_column_set_sort_order(c, arrow == kArrowUp ? GTK_SORT_DESCENDING : GTK_SORT_ASCENDING);
}

int MainWindow::SelectedRow() {
  GtkTreeModel* model = nullptr;
  GtkTreeIter it;
  // -1 when nothing is selected; otherwise the row's index in the store's order.
  if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(w_.list)), &model, &it)) return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &it);
  const int row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return row;
}

void MainWindow::ListClicked() {
  if (p_ != nullptr) OnListClick(p_->saved);
}

// --- MessageBoxPort ---

MsgAnswer MainWindow::MessageBox(const Text& text, const Text& title, int style) {
  // While the program is ending no box is shown and the answer is Cancel. A preset testAnswer is
  // returned without showing a box.
  if (Ending()) return MsgAnswer::Cancel;
  if (testAnswer) return *testAnswer;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  // The style's high nibble picks the icon and its low nibble picks the buttons. For example,
  // kMbWarn with a low nibble of 1 gives a warning box with OK and Cancel, and any other low
  // nibble gives OK only.
  if ((style & 0xF0) == kMbWarn) type = GTK_MESSAGE_WARNING;
  if ((style & 0xF0) == kMbInfo) type = GTK_MESSAGE_INFO;
  const bool okCancel = (style & 0x0F) == 1;
  // A hidden main window, such as one in the tray, is not used as the parent.
  GtkWidget* box = gtk_message_dialog_new(gtk_widget_get_visible(window_) ? GTK_WINDOW(window_) : nullptr,
                                          GTK_DIALOG_MODAL, type, okCancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK,
                                          "%s", ToWidget(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), ToWidget(title).c_str());
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  // The outer box and its style are saved so a nested box can restore them, which lets Quit always
  // answer the innermost open box.
  GtkWidget* outerBox = messageBox_;
  const int outerStyle = messageStyle_;
  messageBox_ = box;
  messageStyle_ = style;
  dialogs_.push_back(box);
  // gtk_dialog_run runs its own loop. A Cancel response sent by Quit ends it, as Cancel from the
  // user would.
  const gint response = gtk_dialog_run(GTK_DIALOG(box));
  dialogs_.pop_back();
  messageBox_ = outerBox;
  messageStyle_ = outerStyle;
  gtk_widget_destroy(box);
  // An OK-only box closed by its close box answers OK, as on Windows.
  if (response == GTK_RESPONSE_OK || (!okCancel && response == GTK_RESPONSE_DELETE_EVENT)) return MsgAnswer::Ok;
  return MsgAnswer::Cancel;
}

// --- FrameView ---

bool MainWindow::TrayAvailable() { return tray_ != nullptr && tray_->HostPresent(); }
void MainWindow::HideWindow() { gtk_widget_hide(window_); }
void MainWindow::ShowWindow() { gtk_widget_show(window_); }
// Brings the window to the front and gives it focus, which RaiseWindow needs and ShowWindow does
// not do.
void MainWindow::RaiseWindow() { gtk_window_present(GTK_WINDOW(window_)); }
void MainWindow::RestoreWindow() { gtk_window_deiconify(GTK_WINDOW(window_)); }
void MainWindow::SetTrayIconShown(bool shown) {
  // Without a tray, the tray calls do nothing.
  if (tray_ != nullptr) tray_->SetShown(shown);
}
void MainWindow::ShowBalloon(const Text& text) {
  if (tray_ != nullptr) tray_->Notify(ToWidget(text));
}

void MainWindow::SetResultArea(const ResultLayout& layout) {
  // Before Attach there is no browser, so only the group box is resized.
  if (browser_ != nullptr) gtk_widget_set_size_request(browser_->widget(), layout.browser.width, layout.browser.height);
  gtk_widget_set_size_request(w_.resultGroup, layout.group.width, layout.group.height);
}

}  // namespace tv::gtk
