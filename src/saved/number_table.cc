// The table's field names are program text: this source is compiled to
// code page 936.
#include "saved/number_table.h"

#include <cstring>
#include <iterator>

#include "saved/table_format.h"

namespace tv {

namespace fmt = table_format;

const char* const kNumberField = "单号";
const char* const kCompanyField = "公司";
const char* const kRemarkField = "备注";

namespace {

struct FieldLayout {
  const char* name;
  std::int32_t offset, width;
};

// Each field starts where the one before ends, from byte 4: 4 + 20 = 24, 24 + 12 = 36, 36 + 100 =
// 136, which is kRecordSize; changing a width means moving the later offsets and the record size
// too.
constexpr FieldLayout kFields[] = {
    {kNumberField, 4, 20},
    {kCompanyField, 24, 12},
    {kRemarkField, 36, 100},
};
// Must equal the last field's offset plus its width, 36 + 100.
constexpr std::int32_t kRecordSize = 136;
constexpr std::int32_t kFirstId = 34;
// The date-time the table was made, 2010-01-27 23:49:10, as a little-endian
// double (40205.992476851854 days since 1899-12-30).
constexpr unsigned char kStamp[8] = {0x98, 0xD0, 0x5E, 0xC2, 0xBF, 0xA1, 0xE3, 0x40};

}  // namespace

Bytes EmptyNumberTable() {
  constexpr int kFieldCount = static_cast<int>(std::size(kFields));
  // One descriptor per field after the header; every byte starts zero, so header fields not set
  // below stay zero.
  Bytes table(fmt::kDescriptorsAt + fmt::kDescriptorSize * kFieldCount, '\0');
  char* b = table.data();
  std::memcpy(b + fmt::kMagicAt, fmt::kMagic, sizeof fmt::kMagic);
  fmt::PutInt(b + fmt::kVersionAt, fmt::kVersion);
  std::memcpy(b + fmt::kStampAt, kStamp, sizeof kStamp);
  fmt::PutInt(b + fmt::kRecordCountAt, 0);
  fmt::PutInt(b + fmt::kNextIdAt, kFirstId);
  fmt::PutInt(b + fmt::kRecordSizeAt, kRecordSize);
  fmt::PutInt(b + fmt::kFieldCountAt, kFieldCount);
  for (int i = 0; i < kFieldCount; ++i) {
    char* d = b + fmt::kDescriptorsAt + fmt::kDescriptorSize * i;
    // The name is copied without its terminator; the zeroed descriptor bytes after it end the
    // name.
    std::memcpy(d, kFields[i].name, std::strlen(kFields[i].name));
    fmt::PutInt(d + fmt::kTypeAt, fmt::kTextType);
    fmt::PutInt(d + fmt::kOffsetAt, kFields[i].offset);
    fmt::PutInt(d + fmt::kWidthAt, kFields[i].width);
  }
  return table;
}

}  // namespace tv
