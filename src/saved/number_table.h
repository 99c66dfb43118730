// The saved-number table, Danhao.edb: three text fields in records of 136
// bytes, and the empty table that start-up writes when the file is missing.
#pragma once

#include "text/text.h"

namespace tv {

// The field names, as the table's descriptors hold them.
inline constexpr const char* kNumberField = "单号";   // the tracking number, 20 bytes
inline constexpr const char* kCompanyField = "公司";  // the courier's name, 12 bytes
inline constexpr const char* kRemarkField = "备注";   // the remark (may hold CR LF), 100 bytes

// The table without records: 332 bytes, its next id 34.
Bytes EmptyNumberTable();

}  // namespace tv
