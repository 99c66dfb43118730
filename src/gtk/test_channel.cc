/*
 * Drives the GTK main window from a script of steps read at startup, as a user would, and writes
 * each step's outcome to a log file. FromEnvironment loads the steps and attaches a recursive 20
 * ms timeout whose callback calls Impl::Tick. Tick handles one step per firing. Wait steps are
 * polled until their condition holds or 30 s pass; other steps move the index on before Run
 * executes them, so a modal loop they open keeps ticking. Run turns each command into calls on
 * MainWindow, GtkBrowser and the open dialog view, and any failure logs, skips the remaining steps
 * and quits the window.
 */
#include "gtk/test_channel.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/program.h"
#include "couriers/couriers.h"
#include "gtk/browser.h"
#include "gtk/dialogs.h"
#include "gtk/gtk_util.h"
#include "gtk/main_window.h"
#include "gtk/tray.h"

namespace tv::gtk {

namespace {

using Clock = std::chrono::steady_clock;
// A wait or answer step that has not finished this long after it began fails the run.
constexpr auto kWaitLimit = std::chrono::seconds(30);
// Period of the timeout source; each firing runs at most one step or one poll of a wait.
constexpr guint kTickMs = 20;

// "a\nb" in a script stands for a line break.
std::string Unescape(const std::string& s) {
  std::string out;
  // Scans left to right: a backslash followed by n becomes one newline and both characters are
  // consumed; any other backslash, including a final one, is copied as written.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Log form of a text: each newline becomes the two characters backslash and n, and carriage
// returns are dropped, so "a\r\nb" logs as a\nb on one line; Rows uses it so cells compare with
// escaped expectations.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c != '\r') out += c;
  }
  return out;
}

}  // namespace

// State of one script run, shared by Tick and Run: the step list and the index of the next step,
// the open log, and the bookkeeping for the wait in progress. It holds references to the window,
// viewer and program, so it must not outlive them.
struct TestChannel::Impl {
  MainWindow& win;
  GtkBrowser& browser;
  Program& p;
  std::vector<std::string> steps;
  // Index of the step Tick handles next; Fail sets it to steps.size() to end the run.
  std::size_t next = 0;
  std::ofstream log;
  bool failed = false;
  // When the current wait or answer step was first polled; waiting says one is in progress, so
  // later ticks keep that start time.
  Clock::time_point waitStart{};
  bool waiting = false;
  // The page text that the last evaluation gave, and whether one is running.
  std::string pageText;
  // True from StartEvaluation until its callback runs, so wait-page never starts a second
  // evaluation while one is pending.
  bool evaluating = false;
  GSource* source = nullptr;
  // End of the current pause step, set on its first poll.
  Clock::time_point pauseUntil{};
  std::string lastAnswer;  // what the last msgbox step's box answered
  bool holding = false;     // a step lets events run that must not start the next one

  Impl(MainWindow& w, GtkBrowser& b, Program& prog) : win(w), browser(b), p(prog) {}

  // The number logged is next as it stands: for a step run by Run it has already moved past that
  // step, while for a timed-out wait it still points at the wait. Moving next to the end stops
  // every later step, and Quit leaves the main loop.
  void Fail(const std::string& why) {
    log << "FAIL step " << next << ": " << why << std::endl;
    failed = true;
    next = steps.size();
    win.Quit();
  }

  // A passing check is logged as an ok line; a failing one goes through Fail and ends the run.
  void Expect(bool ok, const std::string& what) {
    if (ok) log << "ok " << what << std::endl;
    else Fail(what);
  }

  // Maps a script name to one of the main window's widgets; an unknown name gives null, so
  // AnyWidget can try the open dialog.
  GtkWidget* Widget(const std::string& name) {
    const auto& w = win.widgets();
    if (name == "numbers") return w.numbers;
    if (name == "code") return w.code;
    if (name == "query") return w.query;
    if (name == "clear") return w.clear;
    if (name == "stop") return w.stop;
    if (name == "refresh") return w.refresh;
    return nullptr;
  }

  // The dialog widgets by name, in the dialog open now.
  GtkWidget* DialogWidget(const std::string& name) {
    // Null when no dialog view is open; otherwise the view's kind picks the concrete type for the
    // static_cast, and a name that kind lacks falls through to null.
    if (win.currentView == nullptr) return nullptr;
    DialogBase* base = win.currentView;
    switch (base->kind) {
      case DialogKind::Number: {
        auto* d = static_cast<NumberDialog*>(base);
        if (name == "number") return d->number;
        if (name == "remark") return d->remark;
        if (name == "ok") return d->ok;
        if (name == "cancel") return d->cancel;
        if (name == "courier") return d->courier;
        break;
      }
      case DialogKind::CourierSelect: {
        auto* d = static_cast<CourierSelectDialog*>(base);
        if (name == "ok") return d->ok;
        if (name == "cancel") return d->cancel;
        break;
      }
      case DialogKind::About: {
        auto* d = static_cast<AboutDialog*>(base);
        if (name == "home") return d->home;
        if (name == "close") return d->close;
        if (name == "product") return d->productLine;
        break;
      }
    }
    return nullptr;
  }

  GtkWidget* AnyWidget(const std::string& name) {
    // Main-window names are tried first, so they win over a dialog widget of the same name.
    if (GtkWidget* w = Widget(name)) return w;
    return DialogWidget(name);
  }

  // Typing: the text goes in where the caret is, through the widget's own
  // insert handling (upper case, length limits, change signals).
  void Type(GtkWidget* w, const std::string& text) {
    // Focus first, so the caret used below is the widget's own; the text view insert is
    // interactive with default-editable TRUE, so non-editable text refuses it.
    gtk_widget_grab_focus(w);
    if (GTK_IS_TEXT_VIEW(w)) {
      gtk_text_buffer_insert_interactive_at_cursor(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), text.c_str(), -1, TRUE);
    } else if (GTK_IS_EDITABLE(w)) {
      // insert_text moves pos to the end of the inserted text; writing it back puts the caret
      // after the typed text, as typing would.
      gint pos = gtk_editable_get_position(GTK_EDITABLE(w));
      gtk_editable_insert_text(GTK_EDITABLE(w), text.c_str(), -1, &pos);
      gtk_editable_set_position(GTK_EDITABLE(w), pos);
    }
  }

  // Text views, entries and labels report what they show; any other widget reads as empty, so an
  // expect on a button compares against "".
  std::string Shown(GtkWidget* w) {
    if (GTK_IS_TEXT_VIEW(w)) return TextViewText(GTK_TEXT_VIEW(w));
    if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
    if (GTK_IS_LABEL(w)) return gtk_label_get_text(GTK_LABEL(w));
    return "";
  }

  // Ticked courier indices in ascending order joined by commas: couriers 0 and 3 give "0,3", and
  // nothing ticked gives "none", the form an expect ticked step takes.
  std::string Ticked() {
    std::string out;
    for (int i = 0; i < kCourierCount; ++i) {
      if (!win.IsTicked(i)) continue;
      if (!out.empty()) out += ',';
      out += std::to_string(i);
    }
    return out.empty() ? "none" : out;
  }

  // Serialises the saved list for comparison: rows joined by ";", cells by "|", each cell escaped.
  // Two rows of two cells read "a|b;c|d". The column count comes from the view, and model column c
  // is read as a string for each view column c.
  std::string Rows() {
    GtkTreeModel* m = gtk_tree_view_get_model(GTK_TREE_VIEW(win.widgets().list));
    const int columns = static_cast<int>(gtk_tree_view_get_n_columns(GTK_TREE_VIEW(win.widgets().list)));
    std::string out;
    GtkTreeIter it;
    for (bool more = gtk_tree_model_get_iter_first(m, &it); more; more = gtk_tree_model_iter_next(m, &it)) {
      if (!out.empty()) out += ";";
      for (int c = 0; c < columns; ++c) {
        gchar* s = nullptr;
        gtk_tree_model_get(m, &it, c, &s, -1);
        if (c > 0) out += '|';
        out += Escape(s != nullptr ? s : "");
        g_free(s);
      }
    }
    return out;
  }

  // Asks the web view, asynchronously, for the page title and body text separated by a newline.
  // The callback stores the text in pageText, or a "(no page text: ...)" note on failure, and
  // clears evaluating either way; this is the callback's data, so the Impl must outlive the call.
  void StartEvaluation() {
    evaluating = true;
    webkit_web_view_evaluate_javascript(
        browser.view(), "document.title + '\\n' + (document.body ? document.body.innerText : '')", -1, nullptr,
        nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<Impl*>(data);
          self->evaluating = false;
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
          if (value == nullptr) {
            self->pageText = std::string("(no page text: ") + (error ? error->message : "?") + ")";
            g_clear_error(&error);
            return;
          }
          gchar* s = jsc_value_to_string(value);
          self->pageText = s != nullptr ? s : "";
          g_free(s);
          g_object_unref(value);
        },
        this);
  }

  // The step's words: the command, then its arguments (the last one takes the rest of the line).
  static std::vector<std::string> Split(const std::string& line, std::size_t parts) {
    // Splits on single spaces into at most parts words; the last keeps the rest of the line,
    // spaces included. With parts 3, "type numbers a b" gives "type", "numbers", "a b". A line
    // with no space gives one word, "cmd " gives "cmd" and "", and an empty line gives one empty
    // word, so a[0] always exists.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size() && out.size() + 1 < parts) {
      const std::size_t sp = line.find(' ', i);
      if (sp == std::string::npos) break;
      out.push_back(line.substr(i, sp - i));
      i = sp + 1;
    }
    if (i <= line.size()) out.push_back(line.substr(i));
    return out;
  }

  // Whether a wait step still waits (false: go on with the next step).
  bool StillWaiting(const std::string& line) {
    // The command and the whole rest of the line as one unescaped argument, so wait-page text and
    // dialog titles may contain spaces.
    const auto a = Split(line, 2);
    const std::string& cmd = a[0];
    const std::string arg = a.size() > 1 ? Unescape(a[1]) : "";
    if (cmd == "pause") return Clock::now() < pauseUntil;
    if (cmd == "wait-page") {
      // Done as soon as the last page text read contains the argument; otherwise a new evaluation
      // starts only when none is pending and the view is not loading, so text is read again once a
      // load finishes.
      if (pageText.find(arg) != std::string::npos) return false;
      if (!evaluating && !webkit_web_view_is_loading(browser.view())) StartEvaluation();
      return true;
    }
    if (cmd == "wait-message") return win.messageBox() == nullptr;
    if (cmd == "wait-dialog") {
      GtkWidget* top = win.topDialog();
      // Waits until the topmost dialog's title equals the argument exactly.
      return top == nullptr || gtk_window_get_title(GTK_WINDOW(top)) != arg;
    }
    if (cmd == "wait-no-dialog") return win.topDialog() != nullptr;
    // Lasts while the program reports a query running.
    if (cmd == "wait-idle") return p.query.state.running;
    if (cmd == "wait-preview") return browser.previewWindow() == nullptr;
    if (cmd == "wait-tray-host") return !win.TrayAvailable();
    if (cmd == "wait-tray-known") return win.tray() == nullptr || !win.tray()->HostKnown();
    // Unknown wait names end at once.
    return false;
  }

  static bool IsWait(const std::string& line) {
    // A prefix test only: every line beginning with wait- or pause is polled as a wait.
    return line.rfind("wait-", 0) == 0 || line.rfind("pause", 0) == 0;
  }

  void Tick() {
    // Nothing happens after the last step, or while a step that pumps events itself has set
    // holding.
    if (next >= steps.size() || holding) return;
    const std::string line = steps[next];
    if (IsWait(line)) {
      if (!waiting) {
        waiting = true;
        waitStart = Clock::now();
        // First poll of a pause: the milliseconds after "pause " set its end, so "pause 500" ends
        // half a second later; a missing or non-numeric count gives 0 and ends it at once.
        if (line.rfind("pause ", 0) == 0) {
          pauseUntil = Clock::now() + std::chrono::milliseconds(std::atoi(line.c_str() + 6));
        }
      }
      if (StillWaiting(line)) {
        // The limit is checked only while the wait still waits; a wait-page failure also logs the
        // page text last read.
        if (Clock::now() - waitStart > kWaitLimit) {
          Fail("timed out: " + line + (line.rfind("wait-page", 0) == 0 ? " (page: " + Escape(pageText) + ")" : ""));
        }
        return;
      }
      waiting = false;
      log << "ok " << line << std::endl;
      ++next;
      return;
    }
    // A message box comes when the step before shows it: wait for it.
    if (line.rfind("answer", 0) == 0 && win.messageBox() == nullptr) {
      if (!waiting) {
        waiting = true;
        waitStart = Clock::now();
      }
      if (Clock::now() - waitStart > kWaitLimit) Fail("no message box came: " + line);
      return;
    }
    // Cleared so the next wait step records its own start time.
    waiting = false;
    ++next;  // before running: the step may open a modal window whose loop ticks on
    log << "step " << line << std::endl;
    Run(line);
  }

  void Run(const std::string& line) {
    // Command, first word and rest; only the rest is unescaped, so widget names and numbers are
    // taken literally. Each branch returns after its first failure.
    const auto a = Split(line, 3);
    const std::string& cmd = a[0];
    const std::string arg1 = a.size() > 1 ? a[1] : "";
    const std::string arg2 = a.size() > 2 ? Unescape(a[2]) : "";
    if (cmd == "type") {
      GtkWidget* w = AnyWidget(arg1);
      if (w == nullptr) return Fail("no widget " + arg1);
      Type(w, arg2);
    } else if (cmd == "click") {
      GtkWidget* w = AnyWidget(arg1);
      if (w == nullptr) return Fail("no button " + arg1);
      gtk_button_clicked(GTK_BUTTON(w));
    } else if (cmd == "focus") {
      GtkWidget* w = AnyWidget(arg1);
      if (w == nullptr) return Fail("no widget " + arg1);
      gtk_widget_grab_focus(w);
    } else if (cmd == "enter") {
      // Enter in a single-line box clicks the window's default button.
      GtkWidget* w = AnyWidget(arg1);
      if (w == nullptr) return Fail("no widget " + arg1);
      gtk_widget_grab_focus(w);
      gtk_widget_activate(w);
    } else if (cmd == "expect") {
      // Looked up first but used only when none of the named checks below matches.
      GtkWidget* w = AnyWidget(arg1);
      if (arg1 == "ticked") return Expect(Ticked() == arg2, "ticked " + Ticked() + " == " + arg2);
      if (arg1 == "current") {
        return Expect(std::to_string(win.CurrentCourier()) == arg2, "current " + std::to_string(win.CurrentCourier()));
      }
      // The expectation is escaped as Rows escapes cells, so a \n in the script matches a newline
      // inside a cell.
      if (arg1 == "rows") return Expect(Rows() == Escape(arg2), "rows [" + Rows() + "] == [" + Escape(arg2) + "]");
      if (arg1 == "page-lacks") {
        return Expect(pageText.find(arg2) == std::string::npos, "page lacks " + arg2);
      }
      if (arg1.rfind("menu-", 0) == 0) {
        // A menu item by its command's place in the bar: shown or hidden.
        const std::string name = arg1.substr(5);
        static const std::pair<const char*, MenuCommand> kItems[] = {
            {"query", MenuCommand::Query}, {"add", MenuCommand::AddNumber},
            {"select", MenuCommand::SelectCouriers}, {"exit", MenuCommand::Exit}};
        for (const auto& [n, command] : kItems) {
          if (name != n) continue;
          for (const auto& [c, item] : win.widgets().menuItems) {
            if (c != command) continue;
            const bool shown = gtk_widget_get_visible(item);
            const std::string label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
            // The expectation reads "shown LABEL" or "hidden LABEL"; only the first item bound to
            // the command is checked.
            return Expect((shown ? "shown " : "hidden ") + label == arg2, arg1 + (shown ? " shown " : " hidden ") + label);
          }
        }
        return Fail("no menu item " + name);
      }
      if (arg1 == "result-area") {
        // The viewer's and its group box's sizes, as "WxH WxH".
        auto size = [](GtkWidget* w) {
          int width = 0, height = 0;
          // These are requested sizes, not allocated ones; a dimension never requested reads as
          // -1.
          gtk_widget_get_size_request(w, &width, &height);
          return std::to_string(width) + "x" + std::to_string(height);
        };
        const std::string shown = size(browser.widget()) + " " + size(win.widgets().resultGroup);
        return Expect(shown == arg2, "result area " + shown);
      }
      if (arg1 == "answer") return Expect(lastAnswer == arg2, "answer " + lastAnswer);
      if (arg1 == "file") {
        // A file of the program's, by its place: result, saved or settings.
        std::filesystem::path f = arg2 == "result" ? p.platform.ResultPagePath()
                                  : arg2 == "preview" ? browser.previewFile()
                                                      : std::filesystem::path();
        // "result" maps to the program's result page and "preview" to the viewer's preview file;
        // any other word gives an empty path, which fails the check.
        std::error_code ec;
        return Expect(!f.empty() && std::filesystem::exists(f, ec), "file " + f.string());
      }
      if (arg1 == "picture") {
        // Only an image holding a pixbuf counts as a picture; an empty image reads as no.
        const bool has = gtk_image_get_storage_type(GTK_IMAGE(win.widgets().picture)) == GTK_IMAGE_PIXBUF;
        return Expect(has == (arg2 == "yes"), std::string("picture ") + (has ? "yes" : "no"));
      }
      if (arg1 == "title") {
        return Expect(gtk_window_get_title(win.window()) == arg2, std::string("title ") + gtk_window_get_title(win.window()));
      }
      if (arg1 == "status") {
        const std::string s = gtk_label_get_text(GTK_LABEL(win.widgets().statusText));
        return Expect(s == arg2, "status [" + s + "]");
      }
      if (arg1 == "visible") {
        const bool v = gtk_widget_get_visible(GTK_WIDGET(win.window()));
        return Expect(v == (arg2 == "yes"), std::string("visible ") + (v ? "yes" : "no"));
      }
      if (arg1 == "courier-choice") {
        auto* d = win.currentView != nullptr && win.currentView->kind == DialogKind::Number ? static_cast<NumberDialog*>(win.currentView) : nullptr;
        return Expect(d != nullptr && std::to_string(d->CourierChoice()) == arg2, "courier choice");
      }
      if (arg1.rfind("box", 0) == 0) {
        auto* d = win.currentView != nullptr && win.currentView->kind == DialogKind::CourierSelect ? static_cast<CourierSelectDialog*>(win.currentView) : nullptr;
        // "boxN" reads box N of the courier select dialog; with no such dialog open every box
        // reads as off.
        const int i = std::atoi(arg1.c_str() + 3);
        const bool on = d != nullptr && d->IsBoxTicked(i);
        return Expect(on == (arg2 == "on"), arg1 + (on ? " on" : " off"));
      }
      if (arg1.rfind("arrow", 0) == 0) {
        // "arrowN" reads view column N: descending order shows as "up", ascending as "down", and
        // no indicator or no column as "none".
        GtkTreeViewColumn* c = gtk_tree_view_get_column(GTK_TREE_VIEW(win.widgets().list), std::atoi(arg1.c_str() + 5));
        std::string shown = "none";
        if (c != nullptr && gtk_tree_view_column_get_sort_indicator(c)) {
          shown = gtk_tree_view_column_get_sort_order(c) == GTK_SORT_DESCENDING ? "up" : "down";
        }
        return Expect(shown == arg2, arg1 + " " + shown);
      }
      if (w == nullptr) return Fail("nothing to expect: " + arg1);
      Expect(Shown(w) == arg2, arg1 + " [" + Escape(Shown(w)) + "] == [" + Escape(arg2) + "]");
    } else if (cmd == "tick") {
      // Goes through CourierToggled, as a click in the check list does, rather than through the
      // store.
      win.CourierToggled(std::atoi(arg1.c_str()));
    } else if (cmd == "menu") {
      static const std::pair<const char*, MenuCommand> kMenus[] = {
          {"query", MenuCommand::Query},       {"add", MenuCommand::AddNumber},
          {"select", MenuCommand::SelectCouriers}, {"exit", MenuCommand::Exit},
          {"print", MenuCommand::Print},       {"preview", MenuCommand::PrintPreview},
          {"pagesetup", MenuCommand::PageSetup}, {"help", MenuCommand::Help},
          {"homepage", MenuCommand::HomePage}, {"update", MenuCommand::CheckUpdate},
          {"about", MenuCommand::About},
      };
      for (const auto& [name, command] : kMenus) {
        if (arg1 != name) continue;
        for (const auto& [c, item] : win.widgets().menuItems) {
          if (c == command) return gtk_menu_item_activate(GTK_MENU_ITEM(item));
        }
      }
      Fail("no menu item " + arg1);
    } else if (cmd == "row-click") {
      // Moves the list cursor to the row index first, so ListClicked sees the new selection.
      GtkTreePath* path = gtk_tree_path_new_from_indices(std::atoi(arg1.c_str()), -1);
      gtk_tree_view_set_cursor(GTK_TREE_VIEW(win.widgets().list), path, nullptr, FALSE);
      gtk_tree_path_free(path);
      win.ListClicked();
    } else if (cmd == "popup") {
      const auto& items = win.widgets().listMenuItems;
      const std::size_t i = static_cast<std::size_t>(std::atoi(arg1.c_str()));
      if (i >= items.size()) return Fail("no popup item " + arg1);
      gtk_menu_item_activate(GTK_MENU_ITEM(items[i]));
    } else if (cmd == "key-delete") {
      // A synthetic Delete key press for the list's GdkWindow, with the default seat's keyboard as
      // its device, delivered to the list directly; the window gets its own reference because
      // freeing the event drops one.
      GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
      e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(win.widgets().list)));
      e->key.keyval = GDK_KEY_Delete;
      e->key.send_event = TRUE;
      gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
      gtk_widget_event(win.widgets().list, e);
      gdk_event_free(e);
    } else if (cmd == "sort") {
      GtkTreeViewColumn* c = gtk_tree_view_get_column(GTK_TREE_VIEW(win.widgets().list), std::atoi(arg1.c_str()));
      if (c == nullptr) return Fail("no column " + arg1);
      gtk_tree_view_column_clicked(c);
    } else if (cmd == "choose") {
      GtkWidget* w = DialogWidget("courier");
      if (w == nullptr) return Fail("no courier drop-down");
      gtk_combo_box_set_active(GTK_COMBO_BOX(w), std::atoi(arg1.c_str()));
    } else if (cmd == "box") {
      auto* d = win.currentView != nullptr && win.currentView->kind == DialogKind::CourierSelect ? static_cast<CourierSelectDialog*>(win.currentView) : nullptr;
      if (d == nullptr) return Fail("no settings window");
      // Clicks check button N of the courier select dialog, as the user would.
      gtk_button_clicked(GTK_BUTTON(d->boxes[static_cast<std::size_t>(std::atoi(arg1.c_str()))]));
    } else if (cmd == "answer") {
      // The message box open now: what it shows, then the user's answer.
      GtkWidget* box = win.messageBox();
      if (box == nullptr) return Fail("no message box");
      // The box's message type indexes kTypes and a Cancel response picks ok-cancel, so a warning
      // with OK and Cancel titled T reads "warning/ok-cancel/T". The seen string is logged, the
      // response is given, then it is compared.
      GtkMessageType type;
      gchar* text = nullptr;
      g_object_get(box, "message-type", &type, "text", &text, nullptr);
      const bool hasCancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL) != nullptr;
      static const char* kTypes[] = {"info", "warning", "question", "error", "other"};
      const std::string seen = std::string(kTypes[type]) + "/" + (hasCancel ? "ok-cancel" : "ok") + "/" +
                               gtk_window_get_title(GTK_WINDOW(box));
      log << "message style=" << win.messageStyle() << " " << seen << " text=" << Escape(text != nullptr ? text : "")
          << std::endl;
      g_free(text);
      gtk_dialog_response(GTK_DIALOG(box), arg1 == "cancel" ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
      // "answer ok TYPE/BUTTONS/TITLE" also checks what the box showed.
      if (!arg2.empty()) Expect(seen == arg2, "message " + seen + " == " + arg2);
    } else if (cmd == "msgbox") {
      const int style = std::atoi(arg1.c_str());
      // Calls the window's MessageBox directly with the given style; Ok is recorded as "ok" and
      // any other answer as "cancel", for expect answer.
      const MsgAnswer answer = win.MessageBox(Utf8ToAnsi(arg2), Utf8ToAnsi("test"), style);
      lastAnswer = answer == MsgAnswer::Ok ? "ok" : "cancel";
      log << "answer " << lastAnswer << std::endl;
    } else if (cmd == "shot") {
      const char* dir = std::getenv("TARVOLIN_TEST_SHOTS");
      // Screenshots are taken only when this variable names a directory.
      if (dir == nullptr) return;
      // Draw everything first, then take the whole screen.
      holding = true;
      gdk_display_sync(gdk_display_get_default());
      PumpEvents();
      holding = false;
      const std::string file = std::string(dir) + "/" + arg1 + ".png";
      // Runs the import command found on PATH to capture the root window into DIR/NAME.png; a
      // spawn failure is only logged.
      gchar* argv[] = {const_cast<gchar*>("import"), const_cast<gchar*>("-window"), const_cast<gchar*>("root"),
                       const_cast<gchar*>(file.c_str()), nullptr};
      gint status = 0;
      if (!g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status,
                        nullptr)) {
        log << "no screenshot " << file << std::endl;
      }
    } else if (cmd == "minimise") {
      // What the window manager's minimise reports to the window.
      int w = 0, h = 0;
      gtk_window_get_size(win.window(), &w, &h);
      // Iconifies, then reports the size from before with the minimised flag, as a real minimise
      // reaches OnMainWindowSized.
      gtk_window_iconify(win.window());
      OnMainWindowSized(win, true, {w, h});
    } else if (cmd == "sized") {
      // What a maximise or restore reports: the window's new outer size.
      OnMainWindowSized(win, false, {std::atoi(arg1.c_str()), std::atoi(arg2.c_str())});
    } else if (cmd == "tray-show") {
      win.RunCommand(MenuCommand::ShowMainWindow);
    } else if (cmd == "tray-exit") {
      win.RunCommand(MenuCommand::TrayExit);
    } else if (cmd == "clear") {
      // Select all and delete, as the keyboard does.
      GtkWidget* w = AnyWidget(arg1);
      if (w == nullptr) return Fail("no widget " + arg1);
      if (GTK_IS_TEXT_VIEW(w)) {
        GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(b, &start, &end);
        gtk_text_buffer_delete_interactive(b, &start, &end, TRUE);
      } else if (GTK_IS_EDITABLE(w)) {
        gtk_editable_delete_text(GTK_EDITABLE(w), 0, -1);
      }
    } else if (cmd == "navigate") {
      // A file of the tests' own, shown as the viewer shows result pages.
      pageText.clear();
      std::filesystem::path file = arg1;
      if (file.is_relative()) {
        // A relative path resolves against the script file's directory, so "page.html" means the
        // file beside the script.
        file = std::filesystem::absolute(std::getenv("TARVOLIN_TEST_SCRIPT")).parent_path() / file;
      }
      browser.NavigateFile(file);
    } else if (cmd == "close-preview") {
      if (GtkWidget* w = browser.previewWindow()) gtk_widget_destroy(w);
    } else if (cmd == "close-dialog") {
      if (GtkWidget* top = win.topDialog()) gtk_window_close(GTK_WINDOW(top));
    } else if (cmd == "close") {
      gtk_window_close(win.window());
    } else if (cmd == "auto-answer") {
      // cancel selects Cancel; any other word selects Ok.
      win.testAnswer = arg1 == "cancel" ? MsgAnswer::Cancel : MsgAnswer::Ok;
    } else if (cmd == "tick-all") {
      // As clicks on every box would: the last one clicked is current.
      for (int i = 0; i < kCourierCount; ++i) win.CourierToggled(i);
    } else if (cmd == "timed") {
      // The step after "timed" (a click runs its whole handler), with its wall time.
      const auto start = Clock::now();
      // Runs the text after "timed " as its own step, so "timed click query" measures the click
      // handler.
      Run(line.substr(6));
      log << "elapsed-us "
          << std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() << std::endl;
    } else if (cmd == "log") {
      // The text after "log " goes into the log unchanged.
      log << line.substr(4) << std::endl;
    } else if (cmd == "done") {
      log << (failed ? "FAILED" : "PASS") << std::endl;
    } else if (!cmd.empty() && cmd[0] != '#') {
      Fail("unknown step " + line);
    }
  }
};

std::unique_ptr<TestChannel> TestChannel::FromEnvironment(MainWindow& window, GtkBrowser& browser, Program& p) {
  const char* script = std::getenv("TARVOLIN_TEST_SCRIPT");
  const char* logFile = std::getenv("TARVOLIN_TEST_LOG");
  // Without both the script and log variables there is no channel, and null is returned.
  if (script == nullptr || logFile == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>(window, browser, p);
  // The log is opened for appending, so runs sharing a log file add to it.
  impl->log.open(logFile, std::ios::app);
  std::ifstream in(script);
  for (std::string line; std::getline(in, line);) {
    // Carriage returns from script files with CRLF line ends are removed; blank lines and lines
    // starting with # never become steps.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    impl->steps.push_back(line);
  }
  // The channel reads the page back with a script of its own: the engine
  // runs it, while the pages' own scripts (markup) stay off.
  webkit_settings_set_enable_javascript(webkit_web_view_get_settings(browser.view()), TRUE);
  // Keys and focus go to the main window, as after a click on it.
  gtk_window_present(window.window());
  // Impl keeps the reference to this source, attached below to the default main context; the
  // destructor releases it.
  impl->source = g_timeout_source_new(kTickMs);
  // Steps keep running inside the modal loops a step opens.
  g_source_set_can_recurse(impl->source, TRUE);
  g_source_set_callback(
      impl->source, +[](gpointer data) -> gboolean {
        static_cast<Impl*>(data)->Tick();
        return G_SOURCE_CONTINUE;
      },
      impl.get(), nullptr);
  g_source_attach(impl->source, nullptr);
  return std::unique_ptr<TestChannel>(new TestChannel(std::move(impl)));
}

TestChannel::TestChannel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Destroying the source stops further ticks before impl_ is freed, since the callback holds a raw
// pointer to it.
TestChannel::~TestChannel() {
  if (impl_->source != nullptr) {
    g_source_destroy(impl_->source);
    g_source_unref(impl_->source);
  }
}

}  // namespace tv::gtk
