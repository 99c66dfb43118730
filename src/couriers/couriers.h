// The 24 couriers: the one table of what the program knows about each of
// them apart from how it is queried. Everything that counts couriers counts
// by courier index, the position in the main window's check list
// 选择列表框1; every other order (the add and edit windows' drop-down, the
// settings file, the code refresh) is derived from this table.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace tv {

inline constexpr int kCourierCount = 24;
inline constexpr int kEmsIndex = 15;

// The courier's name, without the "*" of the check list.
Text CourierName(int index);
// Whether the courier accepts several numbers in one query.
bool TakesSeveralNumbers(int index);
// Whether its site asks for a typed verification code with the query.
bool NeedsCode(int index);

// The courier's text in the check list: its name, with "*" when it takes
// several numbers.
Text CheckListLabel(int index);
// The courier index of an exact name, or -1.
int CourierIndexOf(std::string_view name);

// Courier indexes in the order of the add and edit windows' drop-down 组合框1.
const std::array<int, kCourierCount>& CourierComboOrder();
// Courier indexes in the order set.ini's keys are written.
const std::array<int, kCourierCount>& CourierSettingsOrder();
// The couriers whose code image 刷新验证码 fetches, in the order it fetches
// them (the picture keeps the last).
const std::vector<int>& CodeRefreshOrder();

}  // namespace tv
