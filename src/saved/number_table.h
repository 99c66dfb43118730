// The saved-number table, Danhao.edb: three text fields in records of 136
// bytes, and the empty table that start-up writes when the file is missing.
#pragma once

#include "text/text.h"

namespace tv {

// The field names, as the table's descriptors hold them.
extern const char* const kNumberField;   // 单号: the tracking number, 20 bytes
extern const char* const kCompanyField;  // 公司: the courier's name, 12 bytes
extern const char* const kRemarkField;   // 备注: the remark (may hold CR LF), 100 bytes

// The table without records: 332 bytes, its next id 34.
Bytes EmptyNumberTable();

}  // namespace tv
