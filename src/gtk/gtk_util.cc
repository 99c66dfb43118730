/*
 * Holds the helpers that the GTK windows share: conversion between the program's Text (ANSI, CR
 * LF) and widget UTF-8 (LF), mnemonic captions, fixed placement, typing limits, a modal loop
 * runner, throttled event pumping, CSS, the process tree's peak memory and the program icon.
 * RunModal and EndModalLoops share the stack of running loops and the ending flag; once
 * EndModalLoops has run, every open loop quits, and any later RunModal shows its window and
 * destroys it straight away. PumpEvents and NoteEventsRan share the time of the last event run.
 * The typing limits are insert-text handlers that replace the inserted text.
 */
#include "gtk/gtk_util.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tv::gtk {

namespace {

// 20 000 µs, that is 20 ms between event runs.
constexpr gint64 kPumpGapUs = 20000;
gint64 g_lastEvents = 0;  // when the window's events last ran
bool g_ending = false;
// The running modal loops with the innermost last; each nested RunModal pushes one loop.
std::vector<GMainLoop*> g_modalLoops;

// Changes ASCII letters only; the bytes of UTF-8 multibyte characters pass through unchanged. A
// negative length means the text ends at its NUL, as GTK passes it.
std::string Upper(const char* text, gint length) {
  std::string s(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

struct Limit {
  int maxBytes;
  bool upperCase;
};

// The prefix of `utf8` whose GBK form fits in `room` bytes, whole characters only.
std::string FittingPrefix(const std::string& utf8, std::size_t room) {
  std::string out;
  std::size_t used = 0;
  // Each UTF-8 character is converted alone to count its GBK bytes, and the walk stops at the
  // first one that does not fit. For example, with room 3, "a中b" costs 1 then 2 bytes, and "b"
  // would make 4, so the result is "a中".
  for (const char* p = utf8.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    const std::string ch(p, static_cast<const char*>(g_utf8_next_char(p)));
    const std::size_t bytes = Utf8ToAnsi(ch).size();
    if (used + bytes > room) break;
    used += bytes;
    out += ch;
  }
  return out;
}

// If the upper-cased, trimmed text equals what was typed, GTK inserts it as usual. Otherwise the
// replacement is inserted here with this handler blocked, so it does not run again on its own
// insert, and the emission is stopped so the original is not inserted as well.
void OnLimitedInsert(GtkEditable* editable, const gchar* text, gint length, gint* position,
                     gpointer data) {
  const Limit* limit = static_cast<const Limit*>(data);
  std::string typed = limit->upperCase ? Upper(text, length)
                                       : std::string(text, length < 0 ? std::strlen(text)
                                                                      : static_cast<std::size_t>(length));
  // A maxBytes of zero or less means no limit.
  if (limit->maxBytes > 0) {
    gchar* now = gtk_editable_get_chars(editable, 0, -1);
    const std::size_t used = Utf8ToAnsi(now).size();
    g_free(now);
    // The room is clamped at 0 when the box already holds the maximum or more. For example, a
    // maximum of 10 with 7 bytes used leaves room for 3.
    const std::size_t room = used >= static_cast<std::size_t>(limit->maxBytes)
                                 ? 0
                                 : static_cast<std::size_t>(limit->maxBytes) - used;
    typed = FittingPrefix(typed, room);
  }
  if (typed == std::string(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length))) {
    return;  // as typed
  }
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnLimitedInsert), data);
  gtk_editable_insert_text(editable, typed.c_str(), static_cast<gint>(typed.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnLimitedInsert), data);
  g_signal_stop_emission_by_name(editable, "insert-text");
}

// Only upper-cases the text; stopping the emission keeps the original from being inserted after
// the upper-cased copy.
void OnBufferInsert(GtkTextBuffer* buffer, GtkTextIter* where, gchar* text, gint length, gpointer) {
  const std::string upper = Upper(text, length);
  if (upper == std::string(text, static_cast<std::size_t>(length))) return;
  g_signal_stop_emission_by_name(buffer, "insert-text");
  g_signal_handlers_block_by_func(buffer, reinterpret_cast<gpointer>(OnBufferInsert), nullptr);
  gtk_text_buffer_insert(buffer, where, upper.c_str(), static_cast<gint>(upper.size()));
  g_signal_handlers_unblock_by_func(buffer, reinterpret_cast<gpointer>(OnBufferInsert), nullptr);
}

}  // namespace

// Drops the CR of each CR LF pair, so "a\r\nb" becomes "a\nb"; a lone CR is kept.
std::string ToWidget(const Text& text) {
  std::string utf8 = AnsiToUtf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    out += utf8[i];
  }
  return out;
}

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb", then converts the result to ANSI.
Text FromWidget(const std::string& utf8) {
  std::string crlf;
  crlf.reserve(utf8.size());
  for (char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return Utf8ToAnsi(crlf);
}

// Literal underscores are doubled so that GTK shows them, and the program's marker becomes GTK's
// underscore.
std::string MnemonicLabel(const Text& caption) {
  std::string out;
  for (char c : ToWidget(caption)) {
    if (c == '_') out += "__";
    else if (c == kMnemonicMarker) out += '_';
    else out += c;
  }
  return out;
}

void Place(GtkFixed* fixed, GtkWidget* widget, const Rect& place) {
  gtk_widget_set_size_request(widget, place.width, place.height);
  gtk_fixed_put(fixed, widget, place.left, place.top);
}

// The extra reference keeps the window alive through the destroy and unref that follow the loop,
// even if a handler has already destroyed it. The handler is disconnected only when it is still
// connected, because destroying the window has already removed it. Every way out of the loop ends
// with the window destroyed.
void RunModal(GtkWindow* window, GtkWindow* parent) {
  gtk_window_set_modal(window, TRUE);
  if (parent != nullptr) gtk_window_set_transient_for(window, parent);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_modalLoops.push_back(loop);
  const gulong id = g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  g_object_ref(window);
  gtk_widget_show_all(GTK_WIDGET(window));
  if (!g_ending) g_main_loop_run(loop);
  if (g_signal_handler_is_connected(window, id)) g_signal_handler_disconnect(window, id);
  g_modalLoops.erase(std::find(g_modalLoops.begin(), g_modalLoops.end(), loop));
  g_main_loop_unref(loop);
  gtk_widget_destroy(GTK_WIDGET(window));
  g_object_unref(window);
}

// The flag is set before the loops quit, so any RunModal started afterwards skips its loop, and
// waits such as the print preview's see Ending().
void EndModalLoops() {
  g_ending = true;
  for (GMainLoop* loop : g_modalLoops) g_main_loop_quit(loop);
}

bool Ending() { return g_ending; }

void PumpEvents() {
  // Events run at most every kPumpGapUs: often enough that the window
  // answers and repaints at once, seldom enough that a quick run of
  // transfers is not slowed down by drawing frame after frame.
  const gint64 now = g_get_monotonic_time();
  if (now - g_lastEvents < kPumpGapUs) return;
  // A call runs at most 200 non-blocking iterations, so a flood of events cannot hold the caller.
  for (int i = 0; i < 200 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  // The time is taken after the run, so the next gap is counted from its end.
  g_lastEvents = g_get_monotonic_time();
}

// A caller that ran the events in another way moves the next pump back by the gap.
void NoteEventsRan() { g_lastEvents = g_get_monotonic_time(); }

std::string TextViewText(GtkTextView* view) {
  GtkTextBuffer* b = gtk_text_view_get_buffer(view);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(b, &start, &end);
  // TRUE includes hidden characters in the text; the string returned is owned here and freed
  // below.
  gchar* s = gtk_text_buffer_get_text(b, &start, &end, TRUE);
  std::string out = s;
  g_free(s);
  return out;
}

void LimitTyping(GtkEditable* editable, int maxBytes, bool upperCase) {
  // Each editable gets its own Limit, which the closure's destroy notify deletes when the handler
  // is dropped.
  auto* limit = new Limit{maxBytes, upperCase};
  g_signal_connect_data(editable, "insert-text", G_CALLBACK(OnLimitedInsert), limit,
                        [](gpointer data, GClosure*) { delete static_cast<Limit*>(data); },
                        GConnectFlags(0));
}

// The handler is connected with null data, which is the data OnBufferInsert passes when it blocks
// itself by function.
void UpperCaseTyping(GtkTextBuffer* buffer) {
  g_signal_connect(buffer, "insert-text", G_CALLBACK(OnBufferInsert), nullptr);
}

// A single provider at application priority covers every widget on the default screen; the screen
// holds its own reference, so this one is dropped.
void ApplyCompactStyle() {
  static const char kCss[] =
      "button { padding: 0 4px; min-height: 0; min-width: 0; }"
      "entry { min-height: 0; padding: 0 4px; }"
      "combobox button { padding: 0 4px; }"
      "checkbutton { padding: 0; }"
      // The About window's credits: eleven lines in their designed 144
      // pixels, indented by blanks as wide as the designed font's.
      "label.credits { font-family: Monospace; font-size: 10px; }";
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

namespace {

// VmHWM is the peak resident size in kB; atol skips the blanks after the key. A status file that
// cannot be read gives 0.
long PeakKbOf(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Adds up the peaks of the process and, recursively, of every child listed in each thread's
// children file; `ec` makes a missing task directory contribute nothing. The result is a sum of
// separate peaks.
long TreePeakKbFrom(const std::string& pid) {
  long kb = PeakKbOf(pid);
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    for (std::string child; children >> child;) kb += TreePeakKbFrom(child);
  }
  return kb;
}

}  // namespace

long TreePeakKb() { return TreePeakKbFrom(std::to_string(::getpid())); }

// The caller owns the returned pixbuf, which is null when the theme has no "tarvolin" icon.
GdkPixbuf* ProgramIcon(int size) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  return gtk_icon_theme_load_icon(theme, "tarvolin", size, GTK_ICON_LOOKUP_FORCE_SIZE, nullptr);
}

}  // namespace tv::gtk
