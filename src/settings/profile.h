// An initialisation file ("[section]" lines and key=value lines) read and
// written the way the system's private-profile functions treat it, in our
// own code so that a file written on Linux and one written on Windows are
// the same bytes:
// - section names and keys match without regard to ASCII letter case
//   (double-byte characters compare whole, so a trail byte is never folded);
// - blanks around a key or value are not part of it, and a value in a
//   matching pair of quotes is read without them; a line starting with ";"
//   is a comment;
// - the first section and the first key of a name are the ones used;
// - rewriting a key keeps its line where it is (and its spelling); a new
//   key goes after the last non-blank line of its section, a new section at
//   the end of the file;
// - every line is written with CR LF; all other lines keep their bytes;
// - a value ends at its first zero byte, as the system's strings do;
// - a file that starts with the UTF-16LE byte-order mark (FF FE) is a
//   Unicode file: it is read and written as UTF-16LE, its mark kept, and
//   names and values cross to and from code page 936 only where they are
//   asked for or set, so its other lines keep every character. Any other
//   file is code page 936 throughout.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace tv {

class ProfileText {
 public:
  // Parses the file's bytes; LF alone ends a line as CR LF does.
  explicit ProfileText(std::string_view bytes);

  // The value of `key` in `section`, or nothing when either is missing.
  std::optional<Text> Get(std::string_view section, std::string_view key) const;
  // Sets `key` in `section` to `value`, adding the key or the section.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The whole file.
  Bytes ToBytes() const;

 private:
  bool unicode_ = false;                   // the file starts with FF FE
  std::vector<Text> lines_;                // a code page 936 file's lines
  std::vector<std::u16string> wideLines_;  // a Unicode file's lines
};

}  // namespace tv
