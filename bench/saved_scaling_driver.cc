// The driver of saved_scaling_bench.sh: times, inside one process, what the
// saved-number list does with a table of any size - a refill of the list, a
// sort by a column (with its write-back), an add, an edit, a delete - and a
// reference program that reads the file with one read and converts it into
// the same rows. Each mode prints the seconds its operation took; the script
// runs the modes side by side and measures peak memory from outside. The
// mode "durable" times only the disk's part of a crash-safe change.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "headless/memory_views.h"
#include "platform/platform.h"
#include "app/program.h"
#include "ports/http.h"
#include "saved/number_table.h"
#include "saved/number_windows.h"
#include "saved/saved_list.h"

namespace {

using Rows = std::vector<std::vector<tv::Text>>;

void PutInt(std::string& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}
std::int32_t GetInt(const char* at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(at[i]);
  return static_cast<std::int32_t>(v);
}

// Couriers as the add window stores them (GBK): 顺丰, 中通, 联邦国际, EMS.
const char* const kCouriers[] = {"\xcb\xb3\xb7\xe1", "\xd6\xd0\xcd\xa8", "\xc1\xaa\xb0\xee\xb9\xfa\xbc\xca", "EMS"};

// A table of `count` records in no particular order: numbers spread over ten
// digits, four couriers, remarks of a word (备注) and the record's number.
int Make(const char* file, int count) {
  std::string header = tv::EmptyNumberTable();
  PutInt(header, 16, count);
  PutInt(header, 20, 34 + count);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::string record(136, '\0');
  for (int k = 1; k <= count; ++k) {
    std::memset(record.data(), 0, record.size());
    PutInt(record, 0, 33 + k);
    const std::string number =
        "SF" + std::to_string(1000000000 + (static_cast<std::int64_t>(k) * 7919 * 104729) % 999999937);
    std::memcpy(record.data() + 4, number.data(), number.size());
    const char* courier = kCouriers[k % 4];
    std::memcpy(record.data() + 24, courier, std::strlen(courier));
    const std::string remark = "\xb1\xb8\xd7\xa2 " + std::to_string(k);
    std::memcpy(record.data() + 36, remark.data(), remark.size());
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  return out ? 0 : 1;
}

// What the driver needs of a table's head (its first kHeadBytes bytes):
// the record count and size, the field count, and where each field's
// descriptor and the first record lie.
constexpr std::size_t kHeadBytes = 116;
struct Shape {
  std::int64_t count, recordSize, fields;
  explicit Shape(const char* head)
      : count(GetInt(head + 16)), recordSize(GetInt(head + 24)), fields(GetInt(head + 112)) {}
  static std::int64_t Descriptor(std::int64_t field) { return kHeadBytes + 72 * field; }
  std::int64_t Record(std::int64_t index) const { return Descriptor(fields) + index * recordSize; }
};

// The reference: one read of the whole file, then the same rows a refill
// makes (each text field up to its NUL).
Rows Reference(const char* file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const char* b = bytes.data();
  const Shape shape(b);
  Rows rows;
  rows.reserve(static_cast<std::size_t>(shape.count));
  for (std::int64_t r = 0; r < shape.count; ++r) {
    const char* record = b + shape.Record(r);
    std::vector<tv::Text> cells;
    cells.reserve(static_cast<std::size_t>(shape.fields));
    for (std::int64_t j = 0; j < shape.fields; ++j) {
      const char* d = b + Shape::Descriptor(j);
      const char* at = record + GetInt(d + 24);
      const auto width = static_cast<std::size_t>(GetInt(d + 28));
      const void* nul = std::memchr(at, 0, width);
      cells.emplace_back(at, nul ? static_cast<const char*>(nul) : at + width);
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// The least any change that survives a crash or power loss pays to rewrite
// records [first, first + count) of a table in place: their old bytes
// written to a new journal file and flushed (with the directory that names
// it), the records written and the table flushed, the journal removed. No
// reading of the table as a table, no locks, no checksums: the disk's part
// of a change, which the refill it is compared with never pays.
int DurableRewrite(const char* file, std::int64_t first, std::int64_t count) {
  std::string head(kHeadBytes, '\0');
  const int table = ::open(file, O_RDWR | O_CLOEXEC);
  if (table < 0 || ::pread(table, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) return 1;
  const Shape shape(head.data());
  const std::int64_t from = shape.Record(first), length = count * shape.recordSize;
  const std::string journalPath = std::string(file) + "-floor";
  std::string dir = journalPath.substr(0, journalPath.rfind('/') + 1);
  if (dir.empty()) dir = ".";
  const auto start = std::chrono::steady_clock::now();
  const int journal = ::open(journalPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (journal < 0) return 1;
  std::string chunk(1 << 20, '\0');
  auto copy = [&](int to, std::int64_t toAt) {
    for (std::int64_t done = 0; done < length;) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(chunk.size(), length - done));
      if (::pread(table, chunk.data(), n, from + done) != static_cast<ssize_t>(n) ||
          ::pwrite(to, chunk.data(), n, toAt + done) != static_cast<ssize_t>(n)) {
        return false;
      }
      done += static_cast<std::int64_t>(n);
    }
    return true;
  };
  const int directory = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = copy(journal, 0) && ::fdatasync(journal) == 0 && directory >= 0 && ::fsync(directory) == 0 &&
                  copy(table, from) && ::fdatasync(table) == 0 && ::unlink(journalPath.c_str()) == 0;
  ::close(directory);
  ::close(journal);  // frees the journal's blocks, as removing a journal does
  ::close(table);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) return 1;
  std::printf("%.6f\n", s);
  return 0;
}

class BenchWindow final : public tv::MemoryWindow {
 public:
  tv::MsgAnswer MessageBox(const tv::Text& text, const tv::Text&, int) override {
    messages.push_back(text);
    return tv::MsgAnswer::Ok;
  }
  std::vector<tv::Text> messages;
};

class NoBrowser final : public tv::BrowserPort {
 public:
  void Navigate(const tv::Text&) override {}
  void NavigateFile(const std::filesystem::path&) override {}
  void Stop() override {}
  void Print() override {}
  void PrintPreview() override {}
  void PageSetup() override {}
};

class NoHttp final : public tv::HttpPort {
 public:
  tv::HttpResult WebRequest(const tv::Text&, const tv::Text&, const std::optional<tv::Text>&, const tv::Text&,
                            const tv::Text&, tv::Text*) override {
    return {};
  }
  tv::HttpResult ScriptHttpRequest(const tv::Text&, const tv::Text&, bool, const tv::Text&,
                                   const tv::Text&) override {
    return {};
  }
  tv::HttpResult ScriptHttpPost(const tv::Text&, const tv::Text&, const tv::Text&) override { return {}; }
  tv::HttpResult DownloadUrl(const tv::Text&) override { return {}; }
};

// The platform of this machine, with the table at a given path; with
// `bytewise` the sort compares bytes instead of asking the system's
// collation, to tell the sort's own cost from the comparisons'.
class BenchPlatform final : public tv::PlatformPort {
 public:
  BenchPlatform(std::filesystem::path table, bool bytewise) : table_(std::move(table)), bytewise_(bytewise) {}
  std::filesystem::path SavedNumberPath() override { return table_; }
  std::filesystem::path SettingsPath() override { return table_.parent_path() / "set.ini"; }
  std::filesystem::path ResultPagePath() override { return table_.parent_path() / "temp.htm"; }
  bool WriteFileBytes(const std::filesystem::path&, const tv::Bytes&) override { return false; }
  void DeleteFileAt(const std::filesystem::path&) override {}
  tv::Bytes SortKey(const tv::Text& text) override { return bytewise_ ? text : native_.SortKey(text); }
  void OpenUrl(const tv::Text&) override {}
  void PumpEvents() override {}

 private:
  std::filesystem::path table_;
  bool bytewise_;
  tv::NativePlatform native_;
};

template <class Op>
double Seconds(Op op) {
  const auto start = std::chrono::steady_clock::now();
  op();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(const std::string& mode, const char* file, int arg) {
  if (mode == "reference") {
    std::size_t rows = 0;
    std::printf("%.6f\n", Seconds([&] { rows = Reference(file).size(); }));
    return rows > 0 ? 0 : 1;
  }
  BenchWindow window;
  NoBrowser browser;
  NoHttp http;
  BenchPlatform platform(std::filesystem::absolute(file), mode == "sort-bytes");
  tv::Program p(window, window, window, browser, http, platform);
  tv::MemoryNumberDialog dialog;
  double s = 0;
  if (mode == "refill") {
    s = Seconds([&] { tv::RefillList(p.saved); });
  } else {
    // The list as the program shows it before the user acts on it.
    tv::RefillList(p.saved);
    if (mode == "sort" || mode == "sort-bytes") {
      s = Seconds([&] { tv::SortByColumn(p.saved, arg); });
    } else if (mode == "add") {
      dialog.number = "SF0000000001";
      dialog.remark = "\xb1\xb8\xd7\xa2";
      s = Seconds([&] { tv::OnAddButton(p.saved, dialog); });
    } else if (mode == "edit") {
      p.saved.state.editRecordNumber = arg + 1;
      s = Seconds([&] {
        tv::LoadEditWindow(p.saved, dialog);
        dialog.remark = "edited";
        tv::OnEditButton(p.saved, dialog);
      });
    } else if (mode == "delete") {
      window.selectedRow = arg;
      s = Seconds([&] { tv::DeleteSelected(p.saved); });
    } else {
      return 2;
    }
  }
  std::printf("%.6f\n", s);
  // Every operation here ends with a success message, or with none.
  for (const tv::Text& m : window.messages) {
    if (m.find("\xca\xa7\xb0\xdc") != tv::Text::npos) {  // 失败
      std::fprintf(stderr, "%s failed\n", mode.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "make" && argc == 4) return Make(argv[2], std::atoi(argv[3]));
  if (mode == "durable" && argc == 5) return DurableRewrite(argv[2], std::atoll(argv[3]), std::atoll(argv[4]));
  if (argc == 3 || argc == 4) return Run(mode, argv[2], argc == 4 ? std::atoi(argv[3]) : 0);
  std::fprintf(stderr,
               "usage: saved_scaling_driver make FILE RECORDS | reference FILE | refill FILE |\n"
               "       sort FILE COLUMN | sort-bytes FILE COLUMN | add FILE | edit FILE ROW | delete FILE ROW |\n"
               "       durable FILE FIRST COUNT\n");
  return 2;
}
