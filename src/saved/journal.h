// A change's rollback journal: a file beside the table ("<table>-journal")
// that holds, from before the change first writes until it is complete, the
// table's length and the bytes of every region the change overwrites. When a
// change cannot finish - a failed write, or the program killed or the power
// lost on the way - the journal puts the table back as it was: at once, or
// at the next open when the process is gone. The table file itself is only
// ever written in place, so other programs keep sharing it.
//
// Layout (integers little-endian): a 32-byte head - "TVJRNL01", a salt that
// differs for every journal, 4 zero bytes, the table's length, a checksum of
// the head, 4 zero bytes - then entries: the offset (8 bytes), the length (4)
// and a checksum (4) of a region, then its bytes. The checksums include the
// salt, so that no stale bytes of an earlier journal pass for an entry; a
// journal is played back up to its first incomplete or damaged entry, as
// everything after it was never flushed and so never acted on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "saved/file.h"

namespace tv {

class Journal {
 public:
  static std::filesystem::path PathFor(const std::filesystem::path& table);

  Journal() = default;
  ~Journal() { Rollback(); }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  enum class Start { kStarted, kBusy, kFailed };
  // Claims the journal of `table` (at `tablePath`) for a change and starts
  // it with the table's present length. A journal left by a change that
  // never finished is played back first. kBusy while another change -
  // in this process or another - holds the journal.
  Start Begin(const std::filesystem::path& tablePath, SharedFile& table);
  bool Active() const { return table_ != nullptr; }

  // Keeps the table's present bytes of [offset, offset + size): those that
  // lie inside its length at Begin and are not kept yet. Bytes beyond that
  // length need nothing, as the length is put back.
  bool Save(std::int64_t offset, std::int64_t size);
  // The same for bytes the caller has just read from the table at `offset`
  // under its lock, which saves reading them again.
  bool SaveRead(std::int64_t offset, const char* bytes, std::size_t size);
  // Puts what Save kept on the disk. The table may be written where kept
  // bytes lie only after this.
  bool Sync();
  // Whether a region reaches into the table's length at Begin. Beyond it,
  // the table may be written before Sync: should the change not finish,
  // bytes after the last counted record are cut off at the next open anyway.
  bool Reaches(std::int64_t offset) const { return offset < tableLength_; }
  // The change is complete and its writes are on the disk: the journal is
  // emptied, flushed and removed, which makes the change the table's state.
  bool Finish();
  // Puts the kept bytes and the length back, then removes the journal. When
  // that fails, the journal stays for the next open to play back.
  bool Rollback();

  // At open: plays back and removes a journal that no change holds. True
  // when there was none, one held by a running change, or one played back.
  static bool Recover(const std::filesystem::path& tablePath, SharedFile& table);

 private:
  static bool PlayBack(SharedFile& journal, SharedFile& table);
  bool Keep(std::int64_t offset, std::int64_t size, const char* bytes);
  // Writes an entry: `entry` holds room for the entry's head, then the
  // region's bytes.
  bool Append(std::int64_t offset, std::string& entry);
  void Drop();

  SharedFile file_;
  std::filesystem::path path_;
  SharedFile* table_ = nullptr;
  std::int64_t tableLength_ = 0;
  std::uint32_t salt_ = 0;
  std::int64_t end_ = 0;  // where the next entry goes
  bool unsynced_ = false;
  bool nameSynced_ = false;
  std::vector<std::pair<std::int64_t, std::int64_t>> kept_;  // [from, to), sorted, apart
};

}  // namespace tv
