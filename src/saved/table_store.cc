#include "saved/table_store.h"

#include <algorithm>
#include <climits>
#include <chrono>
#include <cstring>
#include <thread>

#include "saved/table_format.h"

namespace tv {

namespace fmt = table_format;

namespace {

// Lock retries of RecordCount, GoTo and Skip: for up to 2 s, pausing 20 ms
// plus the tick count modulo 20 ms between tries, so that two waiting
// programs do not keep retrying in step.
constexpr std::uint64_t kLockWaitMs = 2000;
constexpr int kPauseMs = 20;

// Purge moves records through one buffer of at most this many bytes (but at
// least one record), whatever the size of the table.
constexpr std::int64_t kPurgeChunkBytes = 163840;

// A record of more than this is no table this program could have made, and
// it would make every add write that much.
constexpr std::int32_t kMaxRecordSize = 65536;

// WriteRows rewrites records through one buffer of about this size.
constexpr std::int64_t kRowsChunkBytes = 1 << 20;
// How many rows ahead WriteRows fetches a row's cells.
[[maybe_unused]] constexpr std::size_t kRowsAhead = 8;

// A change waits for another program's change to end, a millisecond at a
// time, for as long as the count readers wait for their lock.
constexpr int kJournalPauseMs = 1;

class SystemClock final : public RetryClock {
 public:
  std::uint64_t TickCount() override {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

RetryClock& SystemRetryClock() {
  static SystemClock clock;
  return clock;
}

// Full paths name the same table when they differ only in ASCII letter case,
// as on the file systems the program was made for.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto& x = a.native();
  const auto& y = b.native();
  auto fold = [](auto c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
  return x.size() == y.size() &&
         std::equal(x.begin(), x.end(), y.begin(), [&](auto c, auto d) { return fold(c) == fold(d); });
}

}  // namespace

TableStore::TableStore() : TableStore(SystemRetryClock()) {}
TableStore::TableStore(RetryClock& clock) : clock_(clock) {}
TableStore::~TableStore() { Close(); }

// --- Opening ---

bool TableStore::ReadLayout(SharedFile& file, Layout* layout) {
  char header[fmt::kHeaderSize];
  if (!file.ReadAt(0, header, sizeof header)) return false;
  if (std::memcmp(header + fmt::kMagicAt, fmt::kMagic, sizeof fmt::kMagic) != 0) return false;
  if (fmt::GetInt(header + fmt::kVersionAt) > fmt::kVersion) return false;
  std::int32_t count = fmt::GetInt(header + fmt::kRecordCountAt);
  const std::int32_t recordSize = fmt::GetInt(header + fmt::kRecordSizeAt);
  if (recordSize <= 0 || recordSize > kMaxRecordSize || count < 0 ||
      fmt::GetInt(header + fmt::kNextIdAt) <= 0) {
    return false;
  }

  char countBytes[4];
  if (!file.ReadAt(fmt::kFieldCountAt, countBytes, sizeof countBytes)) return false;
  const std::int32_t fieldCount = fmt::GetInt(countBytes);
  if (fieldCount <= 0) return false;
  const std::int64_t length = file.Length();
  const std::int64_t dataStart =
      fmt::kDescriptorsAt + std::int64_t{fmt::kDescriptorSize} * fieldCount;
  // Descriptors the file does not hold make a short read: checked before
  // the buffer is made, so a damaged count cannot ask for gigabytes.
  if (length < dataStart) return false;
  std::string descriptors(static_cast<std::size_t>(dataStart - fmt::kDescriptorsAt), '\0');
  if (!file.ReadAt(fmt::kDescriptorsAt, descriptors.data(), descriptors.size())) return false;

  Layout out;
  out.recordSize = recordSize;
  out.dataStart = dataStart;
  for (std::int32_t i = 0; i < fieldCount; ++i) {
    const char* d = descriptors.data() + std::size_t{fmt::kDescriptorSize} * static_cast<std::size_t>(i);
    if (std::memchr(d, 0, fmt::kNameNulWithin) == nullptr) return false;
    Field f{Text(d), fmt::GetInt(d + fmt::kTypeAt), fmt::GetInt(d + fmt::kOffsetAt),
            fmt::GetInt(d + fmt::kWidthAt)};
    if (f.offset < 0 || f.type < fmt::kFirstType || f.type > fmt::kLastType) return false;
    if (f.type == fmt::kTextType && f.width <= 0) return false;
    // A field must lie inside the record.
    if (f.offset >= recordSize || f.width < 0 || std::int64_t{f.offset} + f.width > recordSize) return false;
    out.fields.push_back(std::move(f));
  }

  // Repair: the count cannot exceed the whole records present, and nothing
  // follows the last counted record.
  const std::int64_t present = (length - dataStart) / recordSize;
  if (present < count) {
    count = static_cast<std::int32_t>(present);
    char bytes[4];
    fmt::PutInt(bytes, count);
    if (!file.WriteAt(fmt::kRecordCountAt, bytes, sizeof bytes)) return false;
  }
  const std::int64_t end = dataStart + std::int64_t{count} * recordSize;
  if (length > end && !file.Truncate(end)) return false;

  *layout = std::move(out);
  return true;
}

bool TableStore::Open(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
  if (ec || (IsOpen() && SamePath(full, path_)) || Changing()) return false;
  SharedFile file;
  if (!file.Open(full)) return false;
  Layout layout;
  {
    FileLock whole(file, 0, SharedFile::kToEnd);
    if (!whole.held() || !Journal::Recover(full, file) || !ReadLayout(file, &layout)) return false;
  }
  file_ = std::move(file);
  path_ = full;
  layout_ = std::move(layout);
  position_ = 1;
  return true;
}

void TableStore::Close() {
  if (Changing()) RollbackChange();
  file_.Close();
  path_.clear();
  layout_ = Layout();
  position_ = 1;
}

// --- Small pieces ---

bool TableStore::ReadInt(std::int64_t offset, std::int32_t* value) {
  char bytes[4];
  if (!file_.ReadAt(offset, bytes, sizeof bytes)) return false;
  *value = fmt::GetInt(bytes);
  return true;
}

bool TableStore::WriteInt(std::int64_t offset, std::int32_t value) {
  char bytes[4];
  fmt::PutInt(bytes, value);
  return Write(offset, bytes, sizeof bytes);
}

bool TableStore::WaitForLock(std::uint64_t start) {
  const std::uint64_t now = clock_.TickCount();
  if (now - start >= kLockWaitMs) return false;
  clock_.SleepMs(kPauseMs + static_cast<int>(now % kPauseMs));
  return true;
}

bool TableStore::ReadCountRetrying(std::int32_t* count) {
  const std::uint64_t start = clock_.TickCount();
  FileLock lock(file_, fmt::kRecordCountAt, 1, [&] { return WaitForLock(start); });
  if (!lock.held() || !ReadInt(fmt::kRecordCountAt, count)) return false;
  *count = std::max(*count, 0);
  return true;
}

bool TableStore::HasIds() const { return layout_.recordSize >= fmt::kIdSize; }

std::int64_t TableStore::RecordOffset(std::int64_t record) const {
  return layout_.dataStart + (record - 1) * layout_.recordSize;
}

bool TableStore::CurrentRecordInFile() {
  const std::int64_t length = file_.Length();
  return position_ >= 1 && length >= 0 && RecordOffset(position_ + 1) <= length;
}

const TableStore::Field* TableStore::TextField(int field) const {
  if (field < 1 || field > FieldCount()) return nullptr;
  const Field& f = layout_.fields[static_cast<std::size_t>(field - 1)];
  const bool inRecord = f.offset >= fmt::kIdSize &&
                        std::int64_t{f.offset} + f.width <= layout_.recordSize;
  return f.type == fmt::kTextType && inRecord ? &f : nullptr;
}

const TableStore::Field* TableStore::TextField(std::string_view name) const {
  for (int i = 1; i <= FieldCount(); ++i) {
    if (EqualsIgnoreCase(layout_.fields[static_cast<std::size_t>(i - 1)].name, name)) {
      return TextField(i);
    }
  }
  return nullptr;
}

// --- Positions ---

bool TableStore::GoFirst() {
  if (!IsOpen()) return false;
  position_ = 1;
  return true;
}

int TableStore::RecordCount() {
  std::int32_t count = 0;
  return IsOpen() && ReadCountRetrying(&count) ? count : 0;
}

Text TableStore::FieldName(int field) const {
  return field >= 1 && field <= FieldCount() ? layout_.fields[static_cast<std::size_t>(field - 1)].name
                                             : Text();
}

bool TableStore::GoTo(int record) {
  std::int32_t count = 0;
  if (!IsOpen() || !ReadCountRetrying(&count)) return false;
  position_ = count == 0 ? 1 : std::clamp<std::int64_t>(record, 1, count);
  return true;
}

bool TableStore::Skip() {
  std::int32_t count = 0;
  if (!IsOpen() || !ReadCountRetrying(&count)) return false;
  if (count == 0 || position_ > count) return false;
  ++position_;
  return true;
}

std::vector<std::vector<Text>> TableStore::ReadRecords(int first, int count) {
  std::vector<std::vector<Text>> rows;
  std::int32_t stored = 0;
  if (!IsOpen() || first < 1 || count < 1 || !ReadCountRetrying(&stored) || first > stored) return rows;
  const std::int64_t n = std::min<std::int64_t>(count, std::int64_t{stored} - first + 1);
  const std::int64_t size = layout_.recordSize;
  const std::int64_t length = file_.Length();
  // The records wholly inside the file; those after them read as empty.
  const std::int64_t whole =
      std::clamp<std::int64_t>(length < 0 ? 0 : (length - RecordOffset(first)) / size, 0, n);
  std::string bytes(static_cast<std::size_t>(whole * size), '\0');
  bool read = false;
  if (whole > 0) {
    // One lock over the first bytes of all the records: it meets every
    // other holder's lock of any of them.
    FileLock lock(file_, RecordOffset(first), (whole - 1) * size + 1);
    read = lock.held() && file_.ReadAt(RecordOffset(first), bytes.data(), bytes.size());
  }
  std::vector<const Field*> fields;
  for (int j = 1; j <= FieldCount(); ++j) fields.push_back(TextField(j));
  rows.resize(static_cast<std::size_t>(n));
  for (std::int64_t r = 0; r < n; ++r) {
    std::vector<Text>& cells = rows[static_cast<std::size_t>(r)];
    cells.resize(fields.size());
    if (!read || r >= whole) continue;
    const char* record = bytes.data() + r * size;
    for (std::size_t j = 0; j < fields.size(); ++j) {
      if (fields[j] == nullptr) continue;
      const char* at = record + fields[j]->offset;
      const void* nul = std::memchr(at, 0, static_cast<std::size_t>(fields[j]->width));
      cells[j].assign(at, nul ? static_cast<const char*>(nul) : at + fields[j]->width);
    }
  }
  return rows;
}

// --- Changes ---

bool TableStore::WaitForJournal(std::uint64_t start) {
  if (clock_.TickCount() - start >= kLockWaitMs) return false;
  clock_.SleepMs(kJournalPauseMs);
  return true;
}

bool TableStore::BeginChange() {
  if (!IsOpen() || Changing()) return false;
  const std::uint64_t start = clock_.TickCount();
  for (;;) {
    switch (journal_.Begin(path_, file_)) {
      case Journal::Start::kStarted:
        spoiled_ = wrote_ = cutPending_ = false;
        positionAtBegin_ = position_;
        return true;
      case Journal::Start::kBusy:
        if (!WaitForJournal(start)) return false;
        break;
      case Journal::Start::kFailed:
        return false;
    }
  }
}

bool TableStore::CommitChange() {
  if (!Changing()) return false;
  if (spoiled_ || (wrote_ && !file_.Sync())) {
    RollbackChange();
    return false;
  }
  if (!journal_.Finish()) {
    // The journal is still there: undo the change now rather than at the
    // next open.
    Journal::Recover(path_, file_);
    wholeLock_.reset();
    position_ = positionAtBegin_;
    return false;
  }
  if (cutPending_) CutAfterLastRecord();
  wholeLock_.reset();
  return true;
}

void TableStore::RollbackChange() {
  if (!Changing()) return;
  journal_.Rollback();
  wholeLock_.reset();
  position_ = positionAtBegin_;
}

template <class Op>
bool TableStore::AsChange(Op op) {
  if (Changing()) return op();
  if (!BeginChange()) return false;
  if (!op()) {
    RollbackChange();
    return false;
  }
  return CommitChange();
}

bool TableStore::Spoil() {
  spoiled_ = true;
  return false;
}

bool TableStore::Write(std::int64_t offset, const void* data, std::size_t size) {
  const bool kept = journal_.Save(offset, static_cast<std::int64_t>(size)) &&
                    (!journal_.Reaches(offset) || journal_.Sync());
  if (!kept) return Spoil();
  wrote_ = true;
  return file_.WriteAt(offset, data, size) || Spoil();
}

bool TableStore::LockWholeForChange() {
  if (!wholeLock_) wholeLock_.emplace(file_, 0, SharedFile::kToEnd);
  if (wholeLock_->held()) return true;
  wholeLock_.reset();
  return false;
}

// Purge and Clear leave the records they remove past the count until their
// change stands, as the journal does not keep them. The cut needs no flush:
// should it fail or be lost, the next Open makes it.
void TableStore::CutAfterLastRecord() {
  std::int32_t count = 0;
  if (!wholeLock_ || !ReadInt(fmt::kRecordCountAt, &count)) return;
  const std::int64_t end = RecordOffset(std::int64_t{std::max(count, 0)} + 1);
  if (file_.Length() > end) file_.Truncate(end);
}

// --- Fields ---

Text TableStore::ReadTextField(const Field* f) {
  // Checked first: a damaged width must not ask for more memory than the
  // file holds.
  if (f == nullptr || !CurrentRecordInFile()) return {};
  const std::int64_t record = RecordOffset(position_);
  FileLock lock(file_, record, 1);
  Text bytes(static_cast<std::size_t>(f->width), '\0');
  if (!lock.held() || !file_.ReadAt(record + f->offset, bytes.data(), bytes.size())) return {};
  return CutAtNul(bytes);
}

Text TableStore::ReadField(int field) { return ReadTextField(TextField(field)); }
Text TableStore::ReadField(std::string_view name) { return ReadTextField(TextField(name)); }

void TableStore::PutText(char* record, const Field& f, const Text& text, bool zeroTail) {
  // Whole characters only: a text never ends in half a double-byte one.
  const Text stored = ClipToWidth(text, static_cast<std::size_t>(f.width));
  char* at = record + f.offset;
  std::memcpy(at, stored.data(), stored.size());
  const std::size_t rest = static_cast<std::size_t>(f.width) - stored.size();
  if (rest > 0) std::memset(at + stored.size(), 0, zeroTail ? rest : 1);
}

bool TableStore::PutFields(const std::vector<std::pair<const Field*, Text>>& texts, bool zeroTails) {
  if (!IsOpen() || !CurrentRecordInFile()) return false;
  std::int64_t from = layout_.recordSize, to = 0;
  for (const auto& [f, text] : texts) {
    if (f == nullptr) return false;
    from = std::min<std::int64_t>(from, f->offset);
    to = std::max<std::int64_t>(to, std::int64_t{f->offset} + f->width);
  }
  if (texts.empty()) return true;

  return AsChange([&] {
    const std::int64_t record = RecordOffset(position_);
    FileLock lock(file_, record, 1);
    if (!lock.held()) return Spoil();
    std::string span(static_cast<std::size_t>(to - from), '\0');
    // Only a single field cleared whole needs nothing of what is there now.
    const bool overwritesAll = zeroTails && texts.size() == 1;
    if (!overwritesAll && !file_.ReadAt(record + from, span.data(), span.size())) return Spoil();
    for (const auto& [f, text] : texts) PutText(span.data() - from, *f, text, zeroTails);
    return Write(record + from, span.data(), span.size());
  });
}

bool TableStore::WriteField(std::string_view name, std::string_view text) {
  return PutFields({{TextField(name), Text(text)}}, true);
}

bool TableStore::WriteFields(const std::vector<std::pair<Text, Text>>& namedTexts) {
  std::vector<std::pair<const Field*, Text>> texts;
  for (const auto& [name, text] : namedTexts) texts.emplace_back(TextField(name), text);
  return PutFields(texts, true);
}

bool TableStore::Modify(const std::vector<Text>& texts) {
  std::vector<std::pair<const Field*, Text>> fields;
  for (std::size_t i = 0; i < texts.size() && i < layout_.fields.size(); ++i) {
    fields.emplace_back(TextField(static_cast<int>(i) + 1), texts[i]);
  }
  return PutFields(fields, false);
}

bool TableStore::WriteRows(const std::vector<Text>& names, const std::vector<std::vector<Text>>& rows) {
  if (!IsOpen()) return false;
  std::vector<std::pair<std::size_t, const Field*>> fields;  // cell, field
  std::int64_t from = layout_.recordSize, to = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (const Field* f = TextField(names[i])) {
      fields.emplace_back(i, f);
      from = std::min<std::int64_t>(from, f->offset);
      to = std::max<std::int64_t>(to, std::int64_t{f->offset} + f->width);
    }
  }
  std::int32_t stored = 0;
  if (!ReadCountRetrying(&stored) || stored < static_cast<std::int64_t>(rows.size())) return false;
  if (fields.empty() || rows.empty()) return true;

  return AsChange([&] {
    const std::int64_t size = layout_.recordSize;
    const auto n = static_cast<std::int64_t>(rows.size());
    // Everything the rewrite may touch is kept at once, then flushed once.
    if (!journal_.Save(RecordOffset(1), n * size) || !journal_.Sync()) return Spoil();
    const std::int64_t perChunk = std::max<std::int64_t>(1, kRowsChunkBytes / size);
    std::string chunk;
    for (std::int64_t first = 0; first < n; first += perChunk) {
      const std::int64_t count = std::min(perChunk, n - first);
      const std::int64_t at = RecordOffset(first + 1);
      // One lock over the records' first bytes, as one per record would.
      FileLock lock(file_, at, (count - 1) * size + 1);
      chunk.resize(static_cast<std::size_t>(count * size));
      if (!lock.held() || !file_.ReadAt(at, chunk.data(), chunk.size())) return Spoil();
      for (std::int64_t r = 0; r < count; ++r) {
        const auto i = static_cast<std::size_t>(first + r);
#if defined(__GNUC__)
        // Sorted rows lie all over memory: the cells of a row further on are
        // fetched while this one is written.
        if (i + kRowsAhead < rows.size()) __builtin_prefetch(rows[i + kRowsAhead].data());
#endif
        const std::vector<Text>& row = rows[i];
        for (const auto& [cell, f] : fields) {
          PutText(chunk.data() + r * size, *f, cell < row.size() ? row[cell] : Text(), true);
        }
      }
      // One write for the chunk's fields, so no record is written in pieces.
      const auto span = static_cast<std::size_t>((count - 1) * size + to - from);
      if (!Write(at + from, chunk.data() + from, span)) return false;
    }
    return true;
  });
}

// --- Records ---

bool TableStore::AddBlank() {
  if (!IsOpen() || !HasIds()) return false;
  return AsChange([&] {
    FileLock countLock(file_, fmt::kRecordCountAt, 1);
    char counts[8];  // recordCount, then nextId
    if (!countLock.held() || !file_.ReadAt(fmt::kRecordCountAt, counts, sizeof counts)) return false;
    const std::int32_t count = std::max(fmt::GetInt(counts), 0);
    const std::int32_t id = std::max(fmt::GetInt(counts + 4), 1);
    // One more would overflow the count or give a negative, "deleted" id.
    if (count == INT32_MAX || id == INT32_MAX) return false;

    const std::int64_t record = RecordOffset(std::int64_t{count} + 1);
    FileLock recordLock(file_, record, 1);
    if (!recordLock.held() || file_.Length() < record) return false;
    std::string blank(static_cast<std::size_t>(layout_.recordSize), '\0');
    fmt::PutInt(blank.data(), id);
    if (!Write(record, blank.data(), blank.size())) return false;
    fmt::PutInt(counts, count + 1);
    fmt::PutInt(counts + 4, id + 1);
    if (!Write(fmt::kRecordCountAt, counts, sizeof counts)) return false;
    position_ = std::int64_t{count} + 1;
    return true;
  });
}

bool TableStore::MarkDeleted() {
  if (!IsOpen() || !HasIds() || !CurrentRecordInFile()) return false;
  return AsChange([&] {
    const std::int64_t record = RecordOffset(position_);
    FileLock lock(file_, record, 1);
    std::int32_t id = 0;
    if (!lock.held() || !ReadInt(record, &id)) return false;
    return id <= 0 || WriteInt(record, -id);
  });
}

bool TableStore::Purge(std::int64_t alsoRecord) {
  if (!IsOpen() || !HasIds()) return false;
  return AsChange([&] {
    std::int32_t stored = 0;
    if (!LockWholeForChange() || !ReadInt(fmt::kRecordCountAt, &stored)) return false;
    const std::int64_t count = std::max(stored, 0);
    const std::int64_t size = layout_.recordSize;
    const std::int64_t perChunk = std::max<std::int64_t>(1, kPurgeChunkBytes / size);
    std::string chunk(static_cast<std::size_t>(std::min(perChunk, count) * size), '\0');
    auto readChunk = [&](std::int64_t first, std::int64_t n) {
      return file_.ReadAt(RecordOffset(first + 1), chunk.data(), static_cast<std::size_t>(n * size));
    };
    // Record `first + r` (counted from 0) of a chunk read at `first`.
    auto dropped = [&](std::int64_t first, std::int64_t r) {
      const std::int32_t id = fmt::GetInt(chunk.data() + r * size);
      return id < 0 || (id > 0 && first + r + 1 == alsoRecord);
    };

    // First the records that stay in place (all before the first dropped
    // one): every record from that one on may be rewritten, so their bytes
    // go to the journal as they are read, and must be on the disk before
    // the first of them is rewritten.
    std::int64_t firstDropped = -1;
    for (std::int64_t first = 0; first < count; first += perChunk) {
      const std::int64_t n = std::min(perChunk, count - first);
      if (!readChunk(first, n)) return Spoil();
      for (std::int64_t r = 0; r < n && firstDropped < 0; ++r) {
        if (dropped(first, r)) firstDropped = first + r;
      }
      if (firstDropped >= 0) {
        const std::int64_t from = std::max(firstDropped, first);
        if (!journal_.SaveRead(RecordOffset(from + 1), chunk.data() + (from - first) * size,
                               static_cast<std::size_t>((first + n - from) * size))) {
          return Spoil();
        }
      }
    }
    position_ = 1;
    if (firstDropped < 0) return true;
    if (!journal_.Save(fmt::kRecordCountAt, 4) || !journal_.Sync()) return Spoil();

    // Then the records after it move up, chunk by chunk, behind the ones
    // kept so far.
    std::int64_t kept = firstDropped;
    for (std::int64_t first = firstDropped; first < count;) {
      const std::int64_t n = std::min(perChunk, count - first);
      if (!readChunk(first, n)) return Spoil();
      std::int64_t keptHere = 0;
      for (std::int64_t r = 0; r < n; ++r) {
        if (dropped(first, r)) continue;
        const char* rec = chunk.data() + r * size;
        if (keptHere != r) std::memmove(chunk.data() + keptHere * size, rec, static_cast<std::size_t>(size));
        ++keptHere;
      }
      if (keptHere > 0 &&
          !Write(RecordOffset(kept + 1), chunk.data(), static_cast<std::size_t>(keptHere * size))) {
        return false;
      }
      kept += keptHere;
      first += n;
    }
    if (!WriteInt(fmt::kRecordCountAt, static_cast<std::int32_t>(kept))) return false;
    cutPending_ = true;
    return true;
  });
}

bool TableStore::Clear() {
  if (!IsOpen()) return false;
  return AsChange([&] {
    if (!LockWholeForChange() || !WriteInt(fmt::kRecordCountAt, 0)) return false;
    cutPending_ = true;
    position_ = 1;
    return true;
  });
}

}  // namespace tv
