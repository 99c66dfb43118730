// The saved-number table file: a header, field descriptors, then records of
// one fixed size addressed by their position. Deleting only marks a record;
// Purge closes the gaps. Every operation works on the file itself (nothing
// but the descriptors and the current position is kept between calls), and
// each locks the bytes it reads or changes, so other processes may share the
// table.
//
// Every change is all or nothing, even when the program is killed or the
// power fails on the way: the bytes it overwrites go to a journal beside the
// table first (see journal.h), and Open plays back a journal that a change
// left behind. Several operations make one change between BeginChange and
// CommitChange (or in a TableStore::Change); an operation called outside a
// change is a change of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "saved/file.h"
#include "saved/journal.h"
#include "text/text.h"

namespace tv {

// What the lock retries of RecordCount, GoTo and Skip wait with.
class RetryClock {
 public:
  virtual ~RetryClock() = default;
  virtual std::uint64_t TickCount() = 0;  // milliseconds since some fixed point
  virtual void SleepMs(int ms) = 0;
};

class TableStore {
 public:
  TableStore();  // waits on the system clock
  explicit TableStore(RetryClock& clock);
  ~TableStore();
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;

  // Opens, checks and repairs the table and positions on record 1. A change
  // that a journal shows unfinished is undone first. Fails (leaving whatever
  // was open open) when the same file is already open, when a change is
  // running, when the file cannot be opened or when it fails a check; a file
  // that fails a check is not written to.
  bool Open(const std::filesystem::path& path);
  // Closes the table; a change still running is undone.
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  // With no table open, every operation fails and changes nothing;
  // RecordCount and FieldCount give 0, FieldName and ReadField the empty text.
  bool GoFirst();
  int RecordCount();  // read from the file at each call
  int FieldCount() const { return static_cast<int>(layout_.fields.size()); }
  Text FieldName(int field) const;  // counted from 1
  // Clamped to 1..N; 1 when there are no records.
  bool GoTo(int record);
  // One record on, at most to the position past the last record.
  bool Skip();

  // Up to `count` records from record `first` on (counted from 1), but none
  // past the last one: for each, fields 1..FieldCount() as ReadField reads
  // them. One read under one lock (of the records' first bytes) for all of
  // them; records outside the file, or locked by another holder, give empty
  // texts. The position does not change.
  std::vector<std::vector<Text>> ReadRecords(int first, int count);

  // The field of the current record, by number (from 1) or by name (ASCII
  // letters compared without regard to case): its bytes up to the first NUL.
  Text ReadField(int field);
  Text ReadField(std::string_view name);
  // Stores a text in a field of the current record: its whole characters up
  // to the field's width, then zero bytes to the end of the field.
  bool WriteField(std::string_view name, std::string_view text);
  // Stores texts in named fields of the current record, as WriteField does,
  // with one write of the record, so a reader never sees it half changed.
  // Fails and writes nothing when a name is unknown.
  bool WriteFields(const std::vector<std::pair<Text, Text>>& namedTexts);
  // Puts texts into fields 1, 2, ... of the current record with one write;
  // each field's bytes after the text and its NUL keep their contents.
  bool Modify(const std::vector<Text>& texts);

  // Appends a zeroed record with the next id and makes it current. Ids are
  // never given twice: Purge and Clear leave the next id alone.
  bool AddBlank();
  // Marks the current record deleted (its id negated).
  bool MarkDeleted();
  // Removes the marked records, keeping the order and ids of the others.
  // It locks the whole file until the end of its change, so it is the last
  // operation of a change. `alsoRecord` (counted from 1) is removed as if
  // marked, which spares a change that deletes one record the flush of its
  // own mark; a record whose id is not positive stays, as a mark would
  // leave it unmarked.
  bool Purge(std::int64_t alsoRecord = 0);
  // Removes all records; like Purge, the last operation of a change.
  bool Clear();

  // Rewrites records 1, 2, ... with the rows in their order: cell i of a row
  // goes into the field named names[i] as WriteField stores it; names the
  // table has no text field for are left out. Each record is rewritten with
  // one write. Fails, writing nothing, when the table holds fewer records
  // than there are rows or any record cannot be written.
  bool WriteRows(const std::vector<Text>& names, const std::vector<std::vector<Text>>& rows);

  // A change: everything written from BeginChange on takes effect together
  // at CommitChange, or not at all. CommitChange fails, and undoes the
  // change, when a write of it failed; a field that the table lacks is no
  // failure. Only one change runs at a time on a table: BeginChange waits a
  // while for another program's change to end, then fails.
  bool BeginChange();
  bool CommitChange();
  void RollbackChange();
  bool Changing() const { return journal_.Active(); }

  // A change for the length of a scope: undone unless committed.
  class Change {
   public:
    explicit Change(TableStore& t) : t_(t), begun_(t.BeginChange()) {}
    ~Change() {
      if (begun_) t_.RollbackChange();
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    bool Begun() const { return begun_; }
    bool Commit() {
      const bool ok = begun_ && t_.CommitChange();
      begun_ = false;
      return ok;
    }

   private:
    TableStore& t_;
    bool begun_;
  };

 private:
  struct Field {
    Text name;
    std::int32_t type, offset, width;
  };
  // What Open reads of a table and keeps while it is open.
  struct Layout {
    std::int32_t recordSize = 0;
    std::vector<Field> fields;
    std::int64_t dataStart = 0;
  };

  // Checks the header and descriptors (the file locked whole) and repairs a
  // count larger than the records present and bytes after the last record.
  static bool ReadLayout(SharedFile& file, Layout* layout);

  bool ReadInt(std::int64_t offset, std::int32_t* value);
  bool WriteInt(std::int64_t offset, std::int32_t value);  // within the change
  // recordCount (0 or more), read under its lock, which is tried again for a
  // while when another holds it.
  bool ReadCountRetrying(std::int32_t* count);
  bool WaitForLock(std::uint64_t start);
  bool HasIds() const;
  std::int64_t RecordOffset(std::int64_t record) const;
  // The current record lies whole inside the file (it is not past the end).
  bool CurrentRecordInFile();
  // The field of that number (from 1) or name when it is a text field lying
  // inside a record after the id; nullptr otherwise.
  const Field* TextField(int field) const;
  const Field* TextField(std::string_view name) const;
  Text ReadTextField(const Field* f);
  // Puts texts into fields of the current record with one write spanning
  // them (never the id); zeroTails clears each field after its text.
  bool PutFields(const std::vector<std::pair<const Field*, Text>>& texts, bool zeroTails);
  // Puts a text into a field inside a record's bytes.
  static void PutText(char* record, const Field& f, const Text& text, bool zeroTail);

  // Runs a changing operation inside the running change, or as a change of
  // its own.
  template <class Op>
  bool AsChange(Op op);
  // Writes into the table within the change, keeping what it overwrites in
  // the journal first.
  bool Write(std::int64_t offset, const void* data, std::size_t size);
  // A write of the change failed: the change can only be undone.
  bool Spoil();
  bool WaitForJournal(std::uint64_t start);
  // Locks the whole file until the change ends (Purge and Clear).
  bool LockWholeForChange();
  // Cuts the file after the last counted record.
  void CutAfterLastRecord();

  RetryClock& clock_;
  SharedFile file_;
  std::filesystem::path path_;
  Layout layout_;
  std::int64_t position_ = 1;

  // The running change.
  Journal journal_;
  bool spoiled_ = false;
  bool wrote_ = false;
  bool cutPending_ = false;  // records removed past the count, cut at the end
  // Held from a Purge or Clear to the end of its change, so that no other
  // program's Open cuts off the removed records - which the journal does
  // not keep - while the change may still be undone.
  std::optional<FileLock> wholeLock_;
  std::int64_t positionAtBegin_ = 1;
};

}  // namespace tv
