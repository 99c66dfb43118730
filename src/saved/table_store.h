// The saved-number table file: fixed-size records after a header and field
// descriptors, shared with other processes through byte-range locks.
#pragma once

namespace tv {

class TableStore {
 public:
  TableStore() = default;
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;
};

}  // namespace tv
