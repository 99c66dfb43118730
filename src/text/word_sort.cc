#include "text/word_sort.h"

#include "text/text.h"

namespace tv {
namespace {

// The characters that weigh only in a tie, lightest first (as Windows
// weighs them): DEL, apostrophes, hyphens and dashes, the kana voicing
// marks. 0 for every other character.
int TieMarkWeight(char16_t u) {
  switch (u) {
    case 0x007F: return 1;
    case 0x0027: return 2;
    case 0xFF07: return 3;
    case 0x002D: return 4;
    case 0xFF0D: return 5;
    case 0xFE63: return 6;
    case 0x2010: return 7;
    case 0x2013: return 8;
    case 0x2014: return 9;
    case 0xFE31: return 10;
    case 0x2015: return 11;
    case 0x309B: return 12;
    case 0x309C: return 13;
    default: return 0;
  }
}

bool IsRepeatMark(char16_t u) {
  return u == 0x3005 || u == 0x30FC || u == 0x30FD || u == 0x30FE || u == 0x309D || u == 0x309E;
}

bool IsKana(char16_t u) { return u >= 0x3041 && u <= 0x30FF; }

// A repeated character weighs as its plain form: a letter as a small
// ASCII letter, a full-width digit as an ASCII digit.
char16_t PlainForm(char16_t u) {
  if (u >= 'A' && u <= 'Z') return static_cast<char16_t>(u + 0x20);
  if (u >= 0xFF21 && u <= 0xFF3A) return static_cast<char16_t>(u - 0xFF21 + 'a');
  if (u >= 0xFF41 && u <= 0xFF5A) return static_cast<char16_t>(u - 0xFF41 + 'a');
  if (u >= 0xFF10 && u <= 0xFF19) return static_cast<char16_t>(u - 0xFF10 + '0');
  return u;
}

// Sorts after every character the collator knows.
constexpr char16_t kLast = 0xFFFF;

}  // namespace

void WordSortForm::Assign(std::string_view ansi) {
  AnsiToWide(ansi, units);
  marks.clear();
  char16_t previous = 0;  // as weighed, after repeat marks are resolved
  std::size_t kept = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    // Han, and ASCII but for DEL, apostrophe and hyphen: neither repeat
    // marks nor tie marks (the quick way through a sort's usual keys).
    if ((u >= 0x3400 && u < 0xFE00) || (u < 0x7F && u != 0x27 && u != 0x2D)) {
      previous = u;
      units[kept++] = u;
      continue;
    }
    // After kana, only 々 is a plain repeat; the others are left to the collator.
    if (IsRepeatMark(u) && (u == 0x3005 || i == 0 || !IsKana(previous))) {
      u = i == 0 ? kLast : PlainForm(previous);
    }
    previous = u;
    if (const int w = TieMarkWeight(u)) {
      marks.push_back(static_cast<std::uint32_t>(i) << 8 | static_cast<std::uint32_t>(w));
    } else {
      units[kept++] = u;
    }
  }
  units.resize(kept);
}

int CompareMarks(const WordSortForm& a, const WordSortForm& b) {
  for (std::size_t i = 0; i < a.marks.size() && i < b.marks.size(); ++i) {
    const std::uint32_t pa = a.marks[i] >> 8, pb = b.marks[i] >> 8;
    if (pa != pb) return pa < pb ? 1 : -1;  // the earlier mark weighs more
    const std::uint32_t wa = a.marks[i] & 0xFF, wb = b.marks[i] & 0xFF;
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  return (a.marks.size() > b.marks.size()) - (a.marks.size() < b.marks.size());
}

void AppendMarksKey(const WordSortForm& form, std::string& key) {
  for (const std::uint32_t mark : form.marks) {
    // A mark goes above the end (more marks weigh more); an earlier
    // position weighs more, so it is stored inverted; then the weight.
    const std::uint32_t place = ~(mark >> 8) & 0xFFFFFF;
    key += '\x01';
    key += static_cast<char>(place >> 16);
    key += static_cast<char>((place >> 8) & 0xFF);
    key += static_cast<char>(place & 0xFF);
    key += static_cast<char>(mark & 0xFF);
  }
  key += '\0';
}

void AppendCodeUnitsKey(std::u16string_view units, std::string& key) {
  for (const char16_t u : units) {
    key += static_cast<char>(u >> 8);
    key += static_cast<char>(u & 0xFF);
  }
  key.append(2, '\0');
}

}  // namespace tv
