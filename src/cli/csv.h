// CSV as the saved-number export and import write and read it: fields
// separated by commas, quoted when they hold a comma, a quote or a line
// break, quotes doubled inside quotes; lines end in CR LF (LF is read too).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tv::cli {

// One field, quoted when it needs to be.
std::string CsvField(std::string_view field);

struct CsvRecord {
  int line;  // where it starts, from 1
  std::vector<std::string> fields;
};

// The records of a CSV text (a UTF-8 byte-order mark before the first is
// dropped); empty lines are skipped. `malformed` is set to the line of a
// quoted field that never ends (the records before it are kept), 0 when
// none.
std::vector<CsvRecord> ParseCsv(std::string_view text, int& malformed);

}  // namespace tv::cli
