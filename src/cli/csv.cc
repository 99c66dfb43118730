/*
 * Writes and reads the export's CSV. CsvField quotes a single field only when needed; ParseCsv
 * walks the text once, building records field by field while counting lines so each record knows
 * where it started.
 */
#include "cli/csv.h"

namespace tv::cli {

std::string CsvField(std::string_view field) {
  // Example: a"b,c becomes "a""b,c".
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::vector<CsvRecord> ParseCsv(std::string_view text, int& malformed) {
  malformed = 0;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CsvRecord> records;
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    CsvRecord record{line, {}};
    std::string field;
    bool ended = false;
    while (!ended) {
      // Line breaks inside quotes are part of the field but still counted, so the record keeps its
      // start line.
      if (i < text.size() && text[i] == '"') {
        ++i;
        bool closed = false;
        while (i < text.size()) {
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field += '"';
              ++i;
              continue;
            }
            closed = true;
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        if (!closed) {
          // The records before the unclosed field are returned.
          malformed = record.line;
          return records;
        }
      }
      // Unquoted text, or what follows a closing quote, up to the separator.
      while (i < text.size() && text[i] != ',' && text[i] != '\n') field += text[i++];
      // A CR before LF or at the text's end is dropped, so CR LF and LF files read alike; x"ab"c
      // gives abc.
      if (!field.empty() && field.back() == '\r' && (i >= text.size() || text[i] == '\n')) field.pop_back();
      record.fields.push_back(std::move(field));
      field.clear();
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      ended = true;
      if (i < text.size()) ++i, ++line;  // the line break
    }
    // A blank line gives one empty field and is skipped; a line holding only "," gives two and is
    // kept.
    if (record.fields.size() == 1 && record.fields[0].empty()) continue;
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace tv::cli
