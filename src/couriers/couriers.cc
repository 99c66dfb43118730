// The courier table. This source holds program text and is compiled to
// code page 936.
#include "couriers/couriers.h"

#include <algorithm>

namespace tv {
namespace {

// One row per courier; each place column is an independent position in another order, and a
// refreshPlace of -1 leaves the courier out of the code refresh.
struct CourierFacts {
  const char* name;
  bool severalNumbers;
  bool needsCode;
  int comboPlace;     // place in the add and edit windows' drop-down
  int settingsPlace;  // place of its key in set.ini
  int refreshPlace;   // place in the code refresh, -1: not refreshed
};

// By courier index.
constexpr std::array<CourierFacts, kCourierCount> kCouriers = {{
    {"中通", true, false, 0, 0, -1},
    {"天天", true, false, 1, 1, -1},
    {"申通", false, true, 2, 7, 3},
    {"速尔", true, false, 9, 4, -1},
    {"汇通", true, false, 4, 5, -1},
    {"圆通", true, true, 3, 2, 0},
    {"顺丰", true, true, 12, 3, 1},
    {"快捷", true, false, 13, 8, -1},
    {"亚风", true, false, 7, 9, -1},
    {"飞康达", true, false, 19, 18, -1},
    {"韵达", false, false, 8, 11, -1},
    {"德邦", false, false, 17, 12, -1},
    {"新邦", false, false, 10, 13, -1},
    {"中诚", true, false, 5, 10, -1},
    {"宅急送", false, false, 18, 19, -1},
    {"EMS", false, true, 16, 15, 2},
    {"DHL", false, false, 15, 16, -1},
    {"TNT", false, false, 14, 17, -1},
    {"中邮物流", false, false, 23, 20, -1},
    {"中铁", false, false, 6, 6, -1},
    {"星辰", false, false, 11, 14, -1},
    {"联邦国际", false, false, 20, 22, -1},
    {"联邦国内", false, false, 21, 23, -1},
    {"广东邮政", false, false, 22, 21, -1},
}};

// at() throws std::out_of_range for an index outside 0 to 23, and every public accessor passes its
// index through here.
const CourierFacts& Facts(int index) { return kCouriers.at(static_cast<std::size_t>(index)); }

// The courier indexes ordered by one of the place columns.
template <int CourierFacts::*place>
std::vector<int> OrderBy() {
  std::vector<int> order;
  for (int i = 0; i < kCourierCount; ++i) {
    // A negative place leaves the courier out; in the table only refreshPlace uses -1.
    if (Facts(i).*place >= 0) order.push_back(i);
  }
  // Sorts ascending by place; each column's places are distinct, so no ties arise. For
  // refreshPlace this gives 圆通 (5), 顺丰 (6), EMS (15), 申通 (2), that is {5, 6, 15, 2}.
  std::sort(order.begin(), order.end(), [](int a, int b) { return Facts(a).*place < Facts(b).*place; });
  return order;
}

// Slots after the ordered couriers would stay 0, but the combo and settings columns have no
// negative places, so all 24 slots are filled.
template <int CourierFacts::*place>
std::array<int, kCourierCount> FullOrderBy() {
  const std::vector<int> order = OrderBy<place>();
  std::array<int, kCourierCount> out{};
  std::copy(order.begin(), order.end(), out.begin());
  return out;
}

}  // namespace

Text CourierName(int index) { return Facts(index).name; }
bool TakesSeveralNumbers(int index) { return Facts(index).severalNumbers; }
bool NeedsCode(int index) { return Facts(index).needsCode; }

// For example, 中通 gives "中通*" and 申通 gives "申通".
Text CheckListLabel(int index) {
  Text label = CourierName(index);
  if (TakesSeveralNumbers(index)) label += "*";
  return label;
}

// The comparison is bytewise, so the name must be in the same code page as the table's literals.
int CourierIndexOf(std::string_view name) {
  for (int i = 0; i < kCourierCount; ++i) {
    if (name == Facts(i).name) return i;
  }
  return -1;
}

const std::array<int, kCourierCount>& CourierComboOrder() {
  // Built once, on the first call; the reference stays valid for the rest of the program.
  static const auto order = FullOrderBy<&CourierFacts::comboPlace>();
  return order;
}

const std::array<int, kCourierCount>& CourierSettingsOrder() {
  static const auto order = FullOrderBy<&CourierFacts::settingsPlace>();
  return order;
}

const std::vector<int>& CodeRefreshOrder() {
  // Four couriers, in the order 圆通, 顺丰, EMS, 申通, so 申通's image is fetched last.
  static const auto order = OrderBy<&CourierFacts::refreshPlace>();
  return order;
}

}  // namespace tv
