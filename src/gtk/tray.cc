/*
 * Shows the program's tray icon as a StatusNotifierItem with a menu built from TrayMenu(), follows
 * on the session bus whether a tray host owns the watcher name, and sends the balloon as a desktop
 * notification. The constructor starts the bus watch, whose callbacks set hostPresent_ and
 * hostKnown_ from the main loop. SetShown makes the indicator and its menu on the first show, then
 * switches the status between active and passive. SetTip can be called before that first show,
 * because the title is applied when the indicator is made. Each menu item calls run_ with its
 * command.
 */
#include "gtk/tray.h"

#include <libayatana-appindicator/app-indicator.h>

#include "gtk/gtk_util.h"

namespace tv::gtk {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// Data for one item's activate handler: a pointer to the Tray's run_ rather than a copy, plus the
// item's command. One is allocated per connected item.
struct MenuAction {
  std::function<void(MenuCommand)>* run;
  MenuCommand command;
};

}  // namespace

Tray::Tray(std::function<void(MenuCommand)> run) : run_(std::move(run)) {
  // Until either callback fires, hostKnown_ stays false and HostPresent() reads false.
  watch_ = g_bus_watch_name(
      G_BUS_TYPE_SESSION, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<Tray*>(self)->hostPresent_ = true;
        static_cast<Tray*>(self)->hostKnown_ = true;
      },
      +[](GDBusConnection*, const gchar*, gpointer self) {
        static_cast<Tray*>(self)->hostPresent_ = false;
        static_cast<Tray*>(self)->hostKnown_ = true;
      },
      this, nullptr);
}

Tray::~Tray() {
  // Unwatching stops the callbacks from writing into a destroyed Tray.
  if (watch_ != 0) g_bus_unwatch_name(watch_);
  if (indicator_ != nullptr) g_object_unref(indicator_);
}

void Tray::SetShown(bool shown) {
  shown_ = shown;
  if (indicator_ == nullptr) {
    // Hiding before any show creates nothing, though shown_ still records the request.
    if (!shown) return;
    auto* ind = app_indicator_new("tarvolin", "tarvolin", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    menu_ = gtk_menu_new();
    GtkWidget* first = nullptr;
    for (const MenuItem& item : TrayMenu()) {
      // An empty caption gives a separator, which gets no handler and cannot become the activation
      // target.
      GtkWidget* mi = item.caption.empty() ? gtk_separator_menu_item_new()
                                           : gtk_menu_item_new_with_label(ToWidget(item.caption).c_str());
      if (!item.caption.empty()) {
        if (first == nullptr) first = mi;
        // The destroy notifier frees the MenuAction when the handler is disconnected.
        g_signal_connect_data(mi, "activate", G_CALLBACK(+[](GtkMenuItem*, MenuAction* a) { (*a->run)(a->command); }),
                              new MenuAction{&run_, item.command},
                              [](gpointer d, GClosure*) { delete static_cast<MenuAction*>(d); }, GConnectFlags(0));
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), mi);
    }
    gtk_widget_show_all(menu_);
    app_indicator_set_menu(ind, GTK_MENU(menu_));
    // The tray's activation (a middle click on most hosts) shows the window.
    if (first != nullptr) app_indicator_set_secondary_activate_target(ind, first);
    // This applies a tip that SetTip stored before the indicator existed.
    app_indicator_set_title(ind, tip_.c_str());
    indicator_ = ind;
  }
  // Passive status hides the icon but keeps the indicator and menu for the next show.
  app_indicator_set_status(static_cast<AppIndicator*>(indicator_),
                           shown ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

void Tray::SetTip(const std::string& utf8) {
  tip_ = utf8;
  if (indicator_ != nullptr) app_indicator_set_title(static_cast<AppIndicator*>(indicator_), tip_.c_str());
}

void Tray::Notify(const std::string& utf8) {
  // A failed bus connection silently drops the notification.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return;
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Replaces-id 0 asks for a new notification and timeout -1 leaves the duration to the server.
  // NO_AUTO_START means an absent server is not started, and with no callback the reply is
  // ignored.
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify",
                         g_variant_new("(susssasa{sv}i)", tip_.c_str(), 0u, "tarvolin", tip_.c_str(),
                                       utf8.c_str(), &actions, &hints, -1),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  g_object_unref(bus);
}

}  // namespace tv::gtk
