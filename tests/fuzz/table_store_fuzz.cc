// Feeds arbitrary bytes to TableStore as a table file: Open, then the reads
// that a list refill makes, one by one and in batches. Checks that nothing
// crashes, that a file which fails its checks is left byte for byte as it
// was, and that an opened file was at most repaired (its record count
// lowered, bytes after the last record cut off).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "saved/table_store.h"

namespace {

std::filesystem::path TableFile() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tarvolin-fuzz-" + std::to_string(::getpid()) + ".edb");
  return file;
}

void Write(const std::string& bytes) {
  std::ofstream out(TableFile(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read() {
  std::ifstream in(TableFile(), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// Reads everything a refill reads, and a little more: fields by number and
// by name, including numbers and names that do not exist.
void ReadAll(tv::TableStore& table) {
  const int fields = table.FieldCount();
  const int records = table.RecordCount();
  Check(records >= 0);
  for (int k = 0; k <= records + 1 && k <= 64; ++k) {
    table.GoTo(k);
    for (int j = 0; j <= fields + 1; ++j) {
      table.ReadField(j);
      table.ReadField(table.FieldName(j));
    }
  }
  // The refill's batches, and batches that run past the end.
  table.ReadRecords(1, 64);
  table.ReadRecords(records, 2);
  table.ReadRecords(records + 1, 1);
  table.GoFirst();
  for (int k = 0; k <= records && k <= 64; ++k) {
    if (!table.Skip()) break;
  }
  table.ReadField(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Write(input);
  tv::TableStore table;
  const bool opened = table.Open(TableFile());
  if (opened) ReadAll(table);
  table.Close();

  const std::string after = Read();
  if (!opened) {
    Check(after == input);
  } else {
    // A prefix of the input, apart from the record count it may lower.
    Check(after.size() <= input.size() && after.size() >= 116);
    Check(after.compare(0, 16, input, 0, 16) == 0);
    Check(after.compare(20, std::string::npos, input, 20, after.size() - 20) == 0);
  }
  return 0;
}
