// The 24 couriers by courier index: the order of the main window's check
// list 选择列表框1, which every part of the program counts by.
#pragma once

#include <array>

#include "text/text.h"

namespace tv {

inline constexpr int kCourierCount = 24;
inline constexpr int kEmsIndex = 15;

// Names without the "*" that the check list shows after couriers that take
// several numbers in one query.
inline constexpr std::array<const char*, kCourierCount> kCourierNames = {
    "中通", "天天", "申通", "速尔", "汇通", "圆通",   "顺丰",     "快捷",
    "亚风", "飞康达", "韵达", "德邦", "新邦", "中诚", "宅急送",   "EMS",
    "DHL",  "TNT",  "中邮物流", "中铁", "星辰", "联邦国际", "联邦国内", "广东邮政",
};

// Whether the courier accepts several numbers in one query.
inline constexpr bool TakesSeveralNumbers(int index) {
  switch (index) {
    case 0: case 1: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 13:
      return true;
    default:
      return false;
  }
}

// The courier's text in the check list: its name, with "*" when it takes
// several numbers.
inline Text CheckListLabel(int index) {
  Text label = kCourierNames[static_cast<std::size_t>(index)];
  if (TakesSeveralNumbers(index)) label += "*";
  return label;
}

// The courier index of an exact name, or -1.
inline int CourierIndexOf(std::string_view name) {
  for (int i = 0; i < kCourierCount; ++i) {
    if (name == kCourierNames[static_cast<std::size_t>(i)]) return i;
  }
  return -1;
}

}  // namespace tv
