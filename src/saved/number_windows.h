// The add and edit windows, AddNumberWindow ("添加快递单号") and
// EditNumberWindow ("编辑快递单号"): a number box 编辑框_单号 (at most 20
// bytes), the courier drop-down 组合框1, the remark box 编辑框_备注, the
// window's button and 取消(&C), which only closes the window. Each is made
// afresh at every showing; front ends call these from its events.
#pragma once

#include <array>

#include "app/program.h"

namespace tv {

// The items of 组合框1, in the windows' own order.
inline constexpr std::array<const char*, 24> kComboCouriers = {
    "中通", "天天", "申通", "圆通", "汇通", "中诚",   "中铁",     "亚风",
    "韵达", "速尔", "新邦", "星辰", "顺丰", "快捷",   "TNT",      "DHL",
    "EMS",  "德邦", "宅急送", "飞康达", "联邦国际", "联邦国内", "广东邮政", "中邮物流",
};

// Either window created: an empty number, 中通, the remark "备注". All the
// add window needs before it is shown.
void InitNumberWindow(Program& p);
// 添加(&A): appends a record with the three boxes' texts, reports, empties
// the number and remark boxes (the courier stays) and refills the list.
void OnAddButton(Program& p);

// EditNumberWindow created: the initial contents, then
// the record Program::editRecordNumber, which stays open and current while
// the window is shown. When no table can be opened, or it no longer holds
// that record, the boxes keep their initial contents and no table stays open.
void LoadEditWindow(Program& p);
// 编辑(&E): rewrites that record from the boxes; on success the window
// closes. Either way the outcome is shown and the list refilled.
void OnEditButton(Program& p);

}  // namespace tv
