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
// - every line is written with CR LF; all other lines keep their bytes.
#pragma once

#include <cstddef>
#include <optional>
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
  struct Span {
    std::size_t header;  // index of the "[section]" line
    std::size_t end;     // one past the section's last line
  };
  std::optional<Span> FindSection(std::string_view section) const;
  std::optional<std::size_t> FindKey(const Span& s, std::string_view key) const;

  std::vector<Text> lines_;  // without their line ends
};

}  // namespace tv
