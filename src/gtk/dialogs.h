// The secondary windows, each made afresh at every showing and run modally
// above the main window: AddNumberWindow / EditNumberWindow,
// CourierSelectWindow and AboutWindow.
#pragma once

#include <gtk/gtk.h>

#include <array>

#include "app/program.h"
#include "couriers/couriers.h"
#include "ports/views.h"

namespace tv::gtk {

// The window each dialog is, for the test channel.
enum class DialogKind { Number, CourierSelect, About };

struct DialogBase {
  explicit DialogBase(DialogKind k) : kind(k) {}
  virtual ~DialogBase() = default;
  DialogBase(const DialogBase&) = delete;
  DialogBase& operator=(const DialogBase&) = delete;
  DialogKind kind;
  GtkWidget* window = nullptr;
};

class NumberDialog final : public DialogBase, public NumberDialogView {
 public:
  NumberDialog(Program& p, bool edit);
  Text Number() override;
  void SetNumber(const Text& text) override;
  int CourierChoice() override;
  void SetCourierChoice(int position) override;
  Text Remark() override;
  void SetRemark(const Text& text) override;
  void FocusNumber() override;
  void Close() override;

  bool edit;
  GtkWidget* number;  // GtkEntry
  GtkWidget* courier;  // GtkComboBoxText
  GtkWidget* remark;  // GtkTextView
  GtkWidget* ok;
  GtkWidget* cancel;

 private:
  Program& p_;
  // What the program wrote last, read back unchanged while still shown.
  Text numberSet_, remarkSet_;
  std::string numberShown_, remarkShown_;
};

class CourierSelectDialog final : public DialogBase, public CourierSelectView {
 public:
  explicit CourierSelectDialog(Program& p);
  bool IsBoxTicked(int courier) override;
  void SetBoxTicked(int courier, bool ticked) override;
  std::array<GtkWidget*, kCourierCount> boxes{};
  GtkWidget* ok;
  GtkWidget* cancel;
};

class AboutDialog final : public DialogBase, public AboutView {
 public:
  explicit AboutDialog(Program& p);
  void SetProductLine(const Text& text) override;
  void Close() override;
  GtkWidget* productLine;
  GtkWidget* home;
  GtkWidget* close;
};

}  // namespace tv::gtk
