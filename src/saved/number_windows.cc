#include "saved/number_windows.h"

#include "saved/number_table.h"
#include "saved/outcome.h"
#include "saved/saved_list.h"
#include "saved/table_store.h"

namespace tv {

namespace {

constexpr const char* kRemarkPrompt = "备注";

constexpr Outcome kAddOutcome = {"添加成功！", "添加成功", "添加失败！", "添加失败"};
constexpr Outcome kEditOutcome = {"编辑成功！", "编辑成功", "编辑失败！", "编辑失败"};

// The text of 组合框1: its selected item.
Text ComboText(WindowPort& w) {
  const int i = w.ComboSelection();
  return i >= 0 && i < static_cast<int>(kComboCouriers.size()) ? kComboCouriers[static_cast<std::size_t>(i)]
                                                               : Text();
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

void InitNumberWindow(Program& p) {
  WindowPort& w = p.window;
  w.SetText(Ctl::编辑框_单号, "");
  w.SetComboSelection(0);
  w.SetText(Ctl::编辑框_备注, kRemarkPrompt);
}

void OnAddButton(Program& p) {
  WindowPort& w = p.window;
  const Text number = w.GetText(Ctl::编辑框_单号);
  if (number.empty()) {
    w.MessageBox("请输入单号！", "提示", kMbWarn);
    w.SetFocus(Ctl::编辑框_单号);
    return;
  }
  TableStore& t = *p.table;
  t.Open(p.platform.SavedNumberPath());
  // [table safety] The new record and its three fields are one change, kept
  // only when the remark was written: a failed add leaves no blank record.
  // All three writes are made (a table may lack a field); the add stands or
  // falls with the remark's write, and with no write having failed on the
  // way. Without a new record the current one is another: nothing is
  // written then.
  bool added = false;
  {
    TableStore::Change change(t);
    if (change.Begun() && t.AddBlank()) {
      t.WriteField(kNumberField, number);
      t.WriteField(kCompanyField, ComboText(w));
      added = t.WriteField(kRemarkField, w.GetText(Ctl::编辑框_备注)) && change.Commit();
    }
  }
  ReportOutcome(w, added, kAddOutcome);
  w.SetText(Ctl::编辑框_单号, "");
  w.SetText(Ctl::编辑框_备注, "");
  w.SetFocus(Ctl::编辑框_单号);
  RefillList(p);
}

void LoadEditWindow(Program& p) {
  InitNumberWindow(p);
  WindowPort& w = p.window;
  TableStore& t = *p.table;
  t.Open(p.platform.SavedNumberPath());
  // Without the chosen record the window shows its first contents, and
  // with the table closed 编辑(&E) fails rather than rewrite another record.
  if (!t.IsOpen() || !GoToRecord(t, p.editRecordNumber)) {
    t.Close();
    return;
  }
  w.SetText(Ctl::编辑框_单号, t.ReadField(kNumberField));
  w.SetText(Ctl::编辑框_备注, t.ReadField(kRemarkField));
  // The first item that begins with the stored courier text; 中通 when none.
  const Text company = t.ReadField(kCompanyField);
  for (std::size_t i = 0; i < kComboCouriers.size(); ++i) {
    if (StartsWithIgnoreCase(kComboCouriers[i], company)) {
      w.SetComboSelection(static_cast<int>(i));
      break;
    }
  }
}

void OnEditButton(Program& p) {
  WindowPort& w = p.window;
  const bool edited =
      p.table->Modify({w.GetText(Ctl::编辑框_单号), ComboText(w), w.GetText(Ctl::编辑框_备注)});
  if (edited) w.CloseWindow(Win::EditNumberWindow);
  ReportOutcome(w, edited, kEditOutcome);
  RefillList(p);
}

}  // namespace tv
