// Code page 936 as the Windows API converts it, as two lookup tables
// generated at build time (cp936_table_gen.cc).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tv::detail {

// UTF-16 unit of each single byte (index: the byte), then of each lead byte
// 81-FE with each byte after it (index: 256 + (lead - 0x81) * 256 + trail).
// A lead byte alone stands for a character cut off: U+003F.
inline constexpr std::size_t kCp936ToWideSize = 256 + 126 * 256;
extern const char16_t kCp936ToWide[kCp936ToWideSize];

// Bytes of each UTF-16 unit: one byte when below 0x100, else the lead byte
// times 256 plus the trail byte.
extern const std::uint16_t kWideToCp936[0x10000];

}  // namespace tv::detail
