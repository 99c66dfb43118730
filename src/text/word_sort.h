// What a Chinese Windows system's default text comparison (CompareString for
// zh-CN without flags, the "word sort" behind lstrcmp) does beyond what an
// ICU collator does by itself, so that a collator built from
// ChineseSortRules() and fed WordSortForm's units sorts as Windows does:
// - Han characters in Windows' pinyin order (polyphonic ones by Windows'
//   reading: 重 as zhòng), after Latin letters and all other scripts;
// - hyphens and apostrophes (and the dashes Windows groups with them) weigh
//   nothing until all else is equal; then the text that has one earlier, or
//   a heavier one at the same place, or more of them, is greater;
// - a repeat mark (々, and ー ヽ ヾ ゝ ゞ after anything but kana) weighs as
//   the character before it; with none before it, it sorts after everything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// ICU tailoring rules of the root order that give Han and private-use
// characters the order of a Chinese Windows system.
std::u16string_view ChineseSortRules();

struct WordSortForm {
  std::u16string units;               // the text for the collator
  std::vector<std::uint32_t> marks;   // each hyphen or apostrophe: position << 8 | weight

  // Makes the form of a code page 936 text, reusing the storage it has.
  void Assign(std::string_view ansi);
};

// <0, 0 or >0: what the hyphens and apostrophes of two texts decide once
// the collator finds their units equal.
int CompareMarks(const WordSortForm& a, const WordSortForm& b);

// Appends to a sort key the bytes of CompareMarks' order, for keys whose
// other bytes end in a zero byte and hold no other (so the marks decide
// only between texts that are otherwise equal).
void AppendMarksKey(const WordSortForm& form, std::string& key);

// Appends the sort key of plain code unit order, for when no collator is at
// hand: each unit high byte first, then two zero bytes (below every unit,
// so a text sorts before the longer texts it begins).
void AppendCodeUnitsKey(std::u16string_view units, std::string& key);

}  // namespace tv
