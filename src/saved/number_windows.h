// The add and edit windows, AddNumberWindow ("添加快递单号") and
// EditNumberWindow ("编辑快递单号"): a number box 编辑框_单号 (at most 20
// bytes), the courier drop-down 组合框1 (the couriers in CourierComboOrder()),
// the remark box 编辑框_备注, the window's button and 取消(&C), which only
// closes the window. Each is made afresh at every showing; front ends call
// these from its events.
#pragma once

#include "ports/views.h"
#include "saved/saved_context.h"

namespace tv {

// The text of the drop-down's item at `position` (empty when none).
Text ComboCourierText(int position);
// The drop-down position of a courier's exact name, or -1.
int ComboPositionOf(const Text& name);

// The remark box's first text, "备注".
Text RemarkPrompt();

// Either window created: an empty number, 中通, the remark "备注". All the
// add window needs before it is shown.
void InitNumberWindow(NumberDialogView& v);
// 添加(&A): appends a record with the three boxes' texts, reports, empties
// the number and remark boxes (the courier stays) and refills the list.
void OnAddButton(SavedContext& s, NumberDialogView& v);

// EditNumberWindow created: the initial contents, then the record
// SavedState::editRecordNumber, which stays open and current while the
// window is shown. When no table can be opened, or it no longer holds that
// record, the boxes keep their initial contents and no table stays open.
void LoadEditWindow(SavedContext& s, NumberDialogView& v);
// 编辑(&E): rewrites that record from the boxes; on success the window
// closes. Either way the outcome is shown and the list refilled.
void OnEditButton(SavedContext& s, NumberDialogView& v);

}  // namespace tv
