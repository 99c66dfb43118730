/*
 * Renders a string of digits as an 8-bit grey PNG. Each digit is drawn from the 5 x 7 dot font,
 * enlarged kScale times, onto a grid filled with paper and framed by a margin. The rows are then
 * prefixed with their filter byte, deflated with zlib, and wrapped in header, data and end chunks,
 * each carrying its length and CRC.
 */
#include "sandbox/code_image.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tv::sandbox {
namespace {

// The digits in a 5 x 7 font, one text of '#' (ink) and '.' per row.
constexpr const char* kDigitGlyphs[10][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},  // 0
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},  // 2
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},  // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},  // 5
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},  // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},  // 8
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},  // 9
};
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kScale = 2;    // each font dot is kScale x kScale pixels
constexpr int kMargin = 4;   // pixels around the text
// Each character takes a 10-pixel glyph plus a 4-pixel gap, so characters start 14 pixels apart.
constexpr int kAdvance = (kGlyphWidth + 2) * kScale;  // from one character to the next
constexpr std::uint8_t kPaper = 0xF0;
constexpr std::uint8_t kInk = 0x30;

// PNG stores lengths, sizes and CRCs most significant byte first, so the shift runs down from 24.
void AppendBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts only the data, while the CRC covers the type and the data but not the length.
void AppendChunk(Bytes& png, std::string_view type, const Bytes& data) {
  AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  png += type;
  png += data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  AppendBigEndian(png, static_cast<std::uint32_t>(crc));
}

Bytes Deflate(const Bytes& raw) {
  // compressBound gives a buffer no compressed result can overflow; compress2 returns the bytes it
  // used in size, so packed is trimmed to that. Any zlib error throws instead of returning a
  // partial image.
  uLongf size = compressBound(raw.size());
  Bytes packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(), Z_BEST_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib could not compress the code image");
  packed.resize(size);
  return packed;
}

}  // namespace

Bytes CodeImagePng(std::string_view code) {
  // The gap after the last character is dropped. For "1234" the width is 2*4 + 4*14 - 4 = 60 and
  // the height is 8 + 14 = 22. An empty code gives 4 pixels.
  const int width = 2 * kMargin + static_cast<int>(code.size()) * kAdvance - 2 * kScale;
  const int height = 2 * kMargin + kGlyphHeight * kScale;
  std::vector<std::vector<std::uint8_t>> pixels(height, std::vector<std::uint8_t>(width, kPaper));
  for (std::size_t i = 0; i < code.size(); ++i) {
    // A non-digit still takes up its advance but is left as plain paper.
    if (code[i] < '0' || code[i] > '9') continue;
    const auto& glyph = kDigitGlyphs[code[i] - '0'];
    // Each pixel reads the font dot at (y / kScale, x / kScale), so every dot fills a kScale x
    // kScale square.
    for (int y = 0; y < kGlyphHeight * kScale; ++y)
      for (int x = 0; x < kGlyphWidth * kScale; ++x)
        if (glyph[y / kScale][x / kScale] == '#')
          pixels[kMargin + y][kMargin + static_cast<int>(i) * kAdvance + x] = kInk;
  }

  // Each scan line starts with its filter type, 0: the bytes as they are.
  Bytes scanLines;
  for (const auto& row : pixels) {
    scanLines += '\0';
    scanLines.append(row.begin(), row.end());
  }

  Bytes header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string{8, 0, 0, 0, 0};  // 8-bit grey; deflate; filter method 0; no interlace

  Bytes png = "\x89PNG\r\n\x1A\n";
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", Deflate(scanLines));
  // IEND has no data, so its CRC covers the type alone.
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace tv::sandbox
