// MainWindow on GTK 3: the numbers box, the courier check list, the buttons,
// the code area, the saved list, the result viewer in its group box, the
// menus and the two-part status bar, at the designed places. It shows what
// the core hands it and forwards what the user does to the core's handlers;
// the message boxes are GtkMessageDialogs.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/window_rules.h"
#include "ports/views.h"

namespace tv::gtk {

class GtkBrowser;
class Tray;
struct DialogBase;

class MainWindow final : public MainView,
                         public SavedListView,
                         public MessageBoxPort,
                         public FrameView {
 public:
  MainWindow();
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Wires the window to the program, its viewer and its tray, then shows it.
  void Attach(Program& program, GtkBrowser& browser, Tray& tray);
  // Every way out ends here: cleans up once and leaves the main loop.
  void Quit();
  // Runs when the window must end a transfer it is waiting for (closing).
  std::function<void()> onEnding;

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  Tray* tray() const { return tray_; }

  // MainView.
  Text Numbers() override;
  void SetNumbers(const Text& text) override;
  Text Code() override;
  void SetCode(const Text& text) override;
  bool IsTicked(int courier) override;
  void SetTicked(int courier, bool ticked) override;
  int CurrentCourier() override;
  void SetCurrentCourier(int courier) override;
  void SetDefaultButton(MainControl button, bool isDefault) override;
  void SetFocus(MainControl control) override;
  void SetCodePicture(const Bytes& image) override;
  void SetCaption(const Text& caption) override;
  void SetTrayTip(const Text& tip) override;
  void SetStatusText(int part, const Text& text) override;
  void OpenModal(Win window) override;

  // SavedListView.
  void Clear() override;
  void AddColumn(const Text& header, int width) override;
  void AddRow(const std::vector<Text>& cells) override;
  void ReplaceRows(const std::vector<std::vector<Text>>& rows) override;
  void SetColumnWidth(int column, int width) override;
  void SetSortArrow(int column, int arrow) override;
  int SelectedRow() override;

  // MessageBoxPort.
  MsgAnswer MessageBox(const Text& text, const Text& title, int style) override;

  // FrameView.
  bool TrayAvailable() override;
  void HideWindow() override;
  void ShowWindow() override;
  void RaiseWindow() override;
  void RestoreWindow() override;
  void SetTrayIconShown(bool shown) override;
  void ShowBalloon(const Text& text) override;
  void SetResultArea(const ResultLayout& layout) override;

  // The widgets, for the test channel, which drives them as a user would.
  struct Widgets {
    GtkWidget* numbers;  // GtkTextView
    GtkWidget* couriers;  // GtkTreeView with a toggle column
    GtkWidget* clear;
    GtkWidget* stop;
    GtkWidget* query;
    GtkWidget* picture;  // GtkImage
    GtkWidget* code;     // GtkEntry
    GtkWidget* refresh;
    GtkWidget* list;  // GtkTreeView
    GtkWidget* resultGroup;
    GtkWidget* statusCredit;
    GtkWidget* statusText;
    GtkWidget* listMenu;  // the popup menu 保存列表
    std::vector<GtkWidget*> listMenuItems;
    std::vector<std::pair<MenuCommand, GtkWidget*>> menuItems;
  };
  const Widgets& widgets() const { return w_; }
  // The modal dialog open now (add, edit, settings, About, a message box), or null.
  GtkWidget* topDialog() const { return dialogs_.empty() ? nullptr : dialogs_.back(); }
  // The message box open now, with its style, or null.
  GtkWidget* messageBox() const { return messageBox_; }
  int messageStyle() const { return messageStyle_; }
  // A click on a saved row (after the selection moved), as the mouse does it.
  void ListClicked();
  // A courier's box clicked in the check list.
  void CourierToggled(int courier);
  void RunCommand(MenuCommand command);
  // The test channel's stand-in user for every message box (none: the boxes show).
  std::optional<MsgAnswer> testAnswer;
  // The dialog views open now, for the test channel.
  DialogBase* currentView = nullptr;

 private:
  void BuildMenus(GtkWidget* box);
  void BuildListMenu();
  GtkTreeViewColumn* ListColumn(int column);
  static gboolean OnListPress(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean OnListRelease(GtkWidget*, GdkEventButton* e, gpointer self);
  static void OnListActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer self);
  static gboolean OnListKeyPress(GtkWidget*, GdkEventKey* e, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);

  Program* p_ = nullptr;
  GtkBrowser* browser_ = nullptr;
  Tray* tray_ = nullptr;
  GtkWidget* window_;
  GtkWidget* fixed_;
  Widgets w_{};
  GtkListStore* courierStore_;
  GtkListStore* listStore_;
  int listColumns_ = 0;
  // What the program last wrote into the numbers box: read back as the
  // same bytes while the box still shows it unchanged.
  Text numbersSet_;
  std::string numbersShown_;
  Text codeSet_;
  std::string codeShown_;
  bool quitting_ = false;
  std::vector<GtkWidget*> dialogs_;
  GtkWidget* messageBox_ = nullptr;
  int messageStyle_ = 0;
  Size lastSize_{0, 0};
};

}  // namespace tv::gtk
