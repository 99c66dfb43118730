// The tray icon 托盘图标1 as a StatusNotifierItem (libayatana-appindicator),
// its menu 托盘菜单, and the balloon as a desktop notification. Whether a
// tray host is there is followed on the session bus
// (org.kde.StatusNotifierWatcher), so a desktop without one minimises
// normally instead of hiding the window.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/layout.h"

namespace tv::gtk {

class Tray {
 public:
  // `run` carries out a command of the tray menu.
  explicit Tray(std::function<void(MenuCommand)> run);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  bool HostPresent() const { return hostPresent_; }
  // Whether the bus has told yet if a tray host is there.
  bool HostKnown() const { return hostKnown_; }
  void SetShown(bool shown);
  bool Shown() const { return shown_; }
  void SetTip(const std::string& utf8);
  // A desktop notification (the balloon), when a notification server runs.
  void Notify(const std::string& utf8);

 private:
  std::function<void(MenuCommand)> run_;
  void* indicator_ = nullptr;  // AppIndicator, made on first use
  GtkWidget* menu_ = nullptr;
  std::string tip_;
  guint watch_ = 0;
  bool hostPresent_ = false;
  bool hostKnown_ = false;
  bool shown_ = false;
};

}  // namespace tv::gtk
