#include "saved/journal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <chrono>
#include <thread>

namespace tv {

namespace {

constexpr char kMagic[8] = {'T', 'V', 'J', 'R', 'N', 'L', '0', '1'};
constexpr std::int64_t kHeadSize = 32;
constexpr std::int64_t kEntryHeadSize = 16;
// Regions are kept in entries of at most this many bytes, so that saving or
// playing back a large region needs one buffer of this size.
constexpr std::int64_t kPiece = 1 << 18;

void Put32(char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put64(char* at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t Get32(const char* at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(at[i]);
  return v;
}
std::uint64_t Get64(const char* at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(at[i]);
  return v;
}

// A checksum of some bytes, seeded with the journal's salt: eight bytes at a
// time, fast enough to be lost beside the disk.
class Checksum {
 public:
  explicit Checksum(std::uint32_t salt) : h_(0x9E3779B97F4A7C15ull ^ salt) {}
  void Add(const char* p, std::size_t n) {
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      Mix(w);
    }
    std::uint64_t last = n;
    for (std::size_t i = 0; i < n; ++i) last = last << 8 | static_cast<unsigned char>(p[i]);
    Mix(last);
  }
  std::uint32_t Value() const { return static_cast<std::uint32_t>(h_ ^ (h_ >> 32)); }

 private:
  void Mix(std::uint64_t w) {
    h_ = (h_ ^ w) * 0x100000001B3ull;
    h_ ^= h_ >> 29;
  }
  std::uint64_t h_;
};

std::uint32_t EntrySum(std::uint32_t salt, const char* head12, const char* data, std::size_t size) {
  Checksum sum(salt);
  sum.Add(head12, 12);
  sum.Add(data, size);
  return sum.Value();
}

std::uint32_t NewSalt() {
  static std::atomic<std::uint32_t> counter{0};
  std::random_device device;
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return device() ^ static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(now >> 32) ^
         (++counter * 0x9E3779B9u);
}

}  // namespace

std::filesystem::path Journal::PathFor(const std::filesystem::path& table) {
  std::filesystem::path journal = table;
  journal += "-journal";
  return journal;
}

Journal::Start Journal::Begin(const std::filesystem::path& tablePath, SharedFile& table) {
  Rollback();
  path_ = PathFor(tablePath);
  switch (file_.OpenHeld(path_, true)) {
    case SharedFile::Hold::kHeld:
      break;
    case SharedFile::Hold::kBusy:
      return Start::kBusy;
    default:
      return Start::kFailed;
  }
  // A journal with contents was left by a change that never finished.
  const std::int64_t left = file_.Length();
  if (left < 0 || (left > 0 && (!PlayBack(file_, table) || !file_.Truncate(0)))) {
    file_.Close();
    return Start::kFailed;
  }
  tableLength_ = table.Length();
  salt_ = NewSalt();
  char head[kHeadSize] = {};
  std::memcpy(head, kMagic, sizeof kMagic);
  Put32(head + 8, salt_);
  Put64(head + 16, static_cast<std::uint64_t>(tableLength_));
  Checksum sum(salt_);
  sum.Add(head, 24);
  Put32(head + 24, sum.Value());
  if (tableLength_ < 0 || !file_.WriteAt(0, head, sizeof head)) {
    file_.RemoveHeld(path_);
    return Start::kFailed;
  }
  table_ = &table;
  end_ = kHeadSize;
  unsynced_ = true;
  nameSynced_ = false;
  kept_.clear();
  return Start::kStarted;
}

bool Journal::Append(std::int64_t offset, std::string& entry) {
  const std::size_t size = entry.size() - kEntryHeadSize;
  Put64(entry.data(), static_cast<std::uint64_t>(offset));
  Put32(entry.data() + 8, static_cast<std::uint32_t>(size));
  Put32(entry.data() + 12, EntrySum(salt_, entry.data(), entry.data() + kEntryHeadSize, size));
  if (!file_.WriteAt(end_, entry.data(), entry.size())) return false;
  end_ += static_cast<std::int64_t>(entry.size());
  unsynced_ = true;
  return true;
}

bool Journal::Save(std::int64_t offset, std::int64_t size) { return Keep(offset, size, nullptr); }

bool Journal::SaveRead(std::int64_t offset, const char* bytes, std::size_t size) {
  return Keep(offset, static_cast<std::int64_t>(size), bytes);
}

bool Journal::Keep(std::int64_t offset, std::int64_t size, const char* bytes) {
  if (!Active()) return false;
  const std::int64_t from = std::max<std::int64_t>(offset, 0);
  const std::int64_t to = std::min(offset + size, tableLength_);
  if (from >= to) return true;
  // The parts of [from, to) not kept yet.
  std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
  std::int64_t at = from;
  for (const auto& [a, b] : kept_) {
    if (b <= at) continue;
    if (a >= to) break;
    if (a > at) gaps.emplace_back(at, a);
    at = std::max(at, b);
  }
  if (at < to) gaps.emplace_back(at, to);

  std::string entry;
  for (const auto& [a, b] : gaps) {
    for (std::int64_t p = a; p < b; p += kPiece) {
      const std::size_t n = static_cast<std::size_t>(std::min(kPiece, b - p));
      entry.resize(kEntryHeadSize + n);
      if (bytes != nullptr) {
        std::memcpy(entry.data() + kEntryHeadSize, bytes + (p - offset), n);
      } else if (!table_->ReadAt(p, entry.data() + kEntryHeadSize, n)) {
        return false;
      }
      if (!Append(p, entry)) return false;
    }
    kept_.emplace_back(a, b);
  }
  // Keep the list sorted and its regions apart.
  std::sort(kept_.begin(), kept_.end());
  std::vector<std::pair<std::int64_t, std::int64_t>> merged;
  for (const auto& r : kept_) {
    if (!merged.empty() && r.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, r.second);
    } else {
      merged.push_back(r);
    }
  }
  kept_ = std::move(merged);
  return true;
}

bool Journal::Sync() {
  if (!Active()) return false;
  if (!unsynced_) return true;
  if (!file_.Sync()) return false;
  // The journal's name must last too, or a crash could lose the journal
  // while the table holds half a change.
  if (!nameSynced_ && !SyncDirectory(path_.parent_path())) return false;
  nameSynced_ = true;
  unsynced_ = false;
  return true;
}

bool Journal::Finish() {
  if (!Active()) return false;
  table_ = nullptr;
  // An empty journal undoes nothing, so once it is emptied the change
  // stands; flushed, it stays standing should a power failure bring back
  // the removed name. (One flush of the journal costs far less than one of
  // the directory.) An empty journal left behind is removed at the next
  // open.
  if (file_.Truncate(0)) {
    file_.Sync();
    file_.RemoveHeld(path_);
    return true;
  }
  return file_.RemoveHeld(path_);
}

void Journal::Drop() {
  table_ = nullptr;
  file_.Close();
}

bool Journal::Rollback() {
  if (!Active()) return true;
  SharedFile& table = *table_;
  if (!PlayBack(file_, table)) {
    Drop();  // stays on the disk for the next open
    return false;
  }
  table_ = nullptr;
  if (!file_.RemoveHeld(path_)) return false;
  SyncDirectory(path_.parent_path());
  return true;
}

bool Journal::PlayBack(SharedFile& journal, SharedFile& table) {
  const std::int64_t length = journal.Length();
  char head[kHeadSize];
  if (length < kHeadSize || !journal.ReadAt(0, head, sizeof head)) return length >= 0;
  const std::uint32_t salt = Get32(head + 8);
  Checksum headSum(salt);
  headSum.Add(head, 24);
  // A head that was never completed: the table was never written.
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0 || Get32(head + 24) != headSum.Value()) return true;
  const auto tableLength = static_cast<std::int64_t>(Get64(head + 16));

  bool wrote = false;
  std::string data;
  for (std::int64_t at = kHeadSize; at + kEntryHeadSize <= length;) {
    char entry[kEntryHeadSize];
    if (!journal.ReadAt(at, entry, sizeof entry)) return false;
    const auto offset = static_cast<std::int64_t>(Get64(entry));
    const std::uint32_t size = Get32(entry + 8);
    if (size > kPiece || at + kEntryHeadSize + size > length || offset < 0) break;
    data.resize(size);
    if (!journal.ReadAt(at + kEntryHeadSize, data.data(), size)) return false;
    if (Get32(entry + 12) != EntrySum(salt, entry, data.data(), size)) break;
    if (!table.WriteAt(offset, data.data(), size)) return false;
    wrote = true;
    at += kEntryHeadSize + size;
  }
  const std::int64_t now = table.Length();
  if (now < 0) return false;
  if (now > tableLength) {
    if (!table.Truncate(tableLength)) return false;
    wrote = true;
  }
  return !wrote || table.Sync();
}

bool Journal::Recover(const std::filesystem::path& tablePath, SharedFile& table) {
  const std::filesystem::path path = PathFor(tablePath);
  SharedFile journal;
  switch (journal.OpenHeld(path, false)) {
    case SharedFile::Hold::kMissing:
    case SharedFile::Hold::kBusy:  // a change that is running; it ends itself
      return true;
    case SharedFile::Hold::kFailed:
      return false;
    case SharedFile::Hold::kHeld:
      break;
  }
  if (!PlayBack(journal, table)) return false;
  if (!journal.RemoveHeld(path)) return false;
  SyncDirectory(path.parent_path());
  return true;
}

}  // namespace tv
