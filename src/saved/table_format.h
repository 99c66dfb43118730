// How a table file is laid out: a 112-byte header, the field count, 72-byte
// field descriptors, then the records. All integers are 32-bit little-endian
// and signed.
#pragma once

#include <cstdint>

namespace tv::table_format {

inline constexpr char kMagic[4] = {'W', 'E', 'D', 'B'};
inline constexpr std::int32_t kVersion = 0x00010000;

// Header fields, by offset.
inline constexpr int kMagicAt = 0;
inline constexpr int kVersionAt = 4;
inline constexpr int kStampAt = 8;  // a date-time as a double, never interpreted
inline constexpr int kRecordCountAt = 16;
inline constexpr int kNextIdAt = 20;
inline constexpr int kRecordSizeAt = 24;
inline constexpr int kHeaderSize = 112;

inline constexpr int kFieldCountAt = 112;
inline constexpr int kDescriptorsAt = 116;
inline constexpr int kDescriptorSize = 72;

// Inside a descriptor. The name ends in a NUL within its first 17 bytes.
inline constexpr int kNameSize = 20;
inline constexpr int kNameNulWithin = 17;
inline constexpr int kTypeAt = 20;
inline constexpr int kOffsetAt = 24;
inline constexpr int kWidthAt = 28;
inline constexpr std::int32_t kFirstType = 1, kLastType = 12;
inline constexpr std::int32_t kTextType = 10;

// Each record starts with its id: positive while live, negated once deleted.
inline constexpr int kIdSize = 4;

inline std::int32_t GetInt(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                   std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
}

inline void PutInt(char* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace tv::table_format
