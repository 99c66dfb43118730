// The ICU collator of ChineseSortRules() as ICU saves a built collator
// (ucol_cloneBinary), made at build time by collator_image_gen.cc with the
// ICU the program runs with, so that the first sort opens it at once instead
// of building it from the rules (which takes a good part of a second).
// Defined where ICU is at hand (not in the Windows build).
#pragma once

#include <cstdint>
#include <span>

namespace tv {

std::span<const std::uint8_t> ChineseCollatorImage();

}  // namespace tv
