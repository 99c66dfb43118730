// The driver of saved_bench.sh: makes a large saved-number table, purges it,
// or reads it in batches as the list refill does, through TableStore.
// The script times it and measures its memory from outside.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "saved/number_table.h"
#include "saved/table_store.h"

namespace {

void PutInt(std::string& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

// A table of `count` records; with `deleteEvery` k > 0 every k-th is marked
// deleted.
int Make(const char* file, int count, int deleteEvery) {
  std::string header = tv::EmptyNumberTable();
  PutInt(header, 16, count);
  PutInt(header, 20, 34 + count);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::string record(136, '\0');
  for (int k = 1; k <= count; ++k) {
    std::memset(record.data(), 0, record.size());
    const bool deleted = deleteEvery > 0 && k % deleteEvery == 0;
    PutInt(record, 0, deleted ? -(33 + k) : 33 + k);
    const std::string number = "SF" + std::to_string(1000000000 + k);
    std::memcpy(record.data() + 4, number.data(), number.size());
    std::memcpy(record.data() + 24, "EMS", 3);
    std::memcpy(record.data() + 36, "remark", 6);
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  return out ? 0 : 1;
}

int Purge(const char* file) {
  tv::TableStore table;
  return table.Open(file) && table.Purge() ? 0 : 1;
}

// Opens and closes only: the same program's memory without the purge.
int Baseline(const char* file) {
  tv::TableStore table;
  return table.Open(file) ? 0 : 1;
}

// What RefillList asks of the table, without a list to fill.
int Refill(const char* file) {
  tv::TableStore table;
  if (!table.Open(file)) return 1;
  const int records = table.RecordCount();
  std::size_t bytes = 0;
  for (int k = 1; k <= records; k += 4096) {
    for (const auto& row : table.ReadRecords(k, 4096)) {
      for (const auto& cell : row) bytes += cell.size();
    }
  }
  table.Close();
  std::fprintf(stderr, "read %d records, %zu text bytes\n", records, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "make" && argc == 5) return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (mode == "purge" && argc == 3) return Purge(argv[2]);
  if (mode == "baseline" && argc == 3) return Baseline(argv[2]);
  if (mode == "refill" && argc == 3) return Refill(argv[2]);
  std::fprintf(stderr,
               "usage: saved_bench make FILE RECORDS DELETE_EVERY | purge FILE | baseline FILE | refill FILE\n");
  return 2;
}
