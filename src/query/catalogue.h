// The courier catalogue: one entry for each of the 24 couriers.
#pragma once

#include <vector>

#include "query/courier_entry.h"

namespace tv {

// The 24 entries in the fixed order in which a query runs the couriers.
const std::vector<CourierEntry>& Catalogue();
// The entry of courier index 0-23.
const CourierEntry& CourierEntryAt(int index);

}  // namespace tv
