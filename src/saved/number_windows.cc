#include "saved/number_windows.h"

#include "couriers/couriers.h"
#include "saved/number_table.h"
#include "saved/saved_list.h"
#include "saved/saved_texts.h"
#include "saved/table_store.h"

namespace tv {

namespace {

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

Text ComboCourierText(int position) {
  const auto& order = CourierComboOrder();
  return position >= 0 && position < static_cast<int>(order.size())
             ? CourierName(order[static_cast<std::size_t>(position)])
             : Text();
}

int ComboPositionOf(const Text& name) {
  for (int i = 0; i < kCourierCount; ++i) {
    if (ComboCourierText(i) == name) return i;
  }
  return -1;
}

Text RemarkPrompt() { return texts::kRemarkPrompt; }

void InitNumberWindow(NumberDialogView& v) {
  v.SetNumber("");
  v.SetCourierChoice(0);
  v.SetRemark(texts::kRemarkPrompt);
}

void OnAddButton(SavedContext& s, NumberDialogView& v) {
  const Text number = v.Number();
  if (number.empty()) {
    s.Tell(texts::kNoNumberToAdd);
    v.FocusNumber();
    return;
  }
  AddSavedNumber(s, number, ComboCourierText(v.CourierChoice()), v.Remark());
  v.SetNumber("");
  v.SetRemark("");
  v.FocusNumber();
}

void LoadEditWindow(SavedContext& s, NumberDialogView& v) {
  InitNumberWindow(v);
  TableStore& t = s.table();
  t.Open(s.platform.SavedNumberPath());
  // Without the chosen record the window shows its first contents, and
  // with the table closed 编辑(&E) fails rather than rewrite another record.
  if (!t.IsOpen() || !GoToRecord(t, s.state.editRecordNumber)) {
    t.Close();
    return;
  }
  v.SetNumber(t.ReadField(kNumberField));
  v.SetRemark(t.ReadField(kRemarkField));
  // The first item that begins with the stored courier text; 中通 when none.
  const Text company = t.ReadField(kCompanyField);
  for (int i = 0; i < kCourierCount; ++i) {
    if (StartsWithIgnoreCase(ComboCourierText(i), company)) {
      v.SetCourierChoice(i);
      break;
    }
  }
}

void OnEditButton(SavedContext& s, NumberDialogView& v) {
  // Only the record the window loaded is rewritten: when it could not be
  // loaded, no table stayed open and the edit fails.
  const bool loaded = s.table().IsOpen();
  const Text number = v.Number(), courier = ComboCourierText(v.CourierChoice()), remark = v.Remark();
  if (loaded && s.table().Modify({number, courier, remark})) {
    v.Close();
    s.Tell(texts::kEditOutcome.ok);
  } else {
    s.Tell(texts::kEditOutcome.failed);
  }
  RefillList(s);
}

}  // namespace tv
