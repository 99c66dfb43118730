// A file opened for reading and writing while other processes may read and
// write it too, with positioned reads and writes and byte-range locks that
// fail at once when another holder has the range. One implementation per
// platform: file_posix.cc, file_win.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

namespace tv {

class SharedFile {
 public:
  // A lock length that covers the whole file, however long it grows.
  static constexpr std::int64_t kToEnd = 0;

  SharedFile() = default;
  ~SharedFile() { Close(); }
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  SharedFile(SharedFile&& other) noexcept { std::swap(handle_, other.handle_); }
  SharedFile& operator=(SharedFile&& other) noexcept {
    if (this != &other) {
      Close();
      std::swap(handle_, other.handle_);
    }
    return *this;
  }

  // Opens an existing file; false when it is missing or cannot be opened.
  bool Open(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const;

  // Opens a file that one holder at a time may have open (a change's
  // journal): while it is held, every other attempt - from this process or
  // another - finds it busy, and the system lets go of it when the holder's
  // process ends, however it ends.
  enum class Hold { kHeld, kBusy, kMissing, kFailed };
  Hold OpenHeld(const std::filesystem::path& path, bool create);
  // Removes the held file while still holding it, so that nobody opens it
  // in between, then closes it.
  bool RemoveHeld(const std::filesystem::path& path);

  // Exactly `size` bytes at `offset`; false on an error or a short read.
  bool ReadAt(std::int64_t offset, void* data, std::size_t size);
  bool WriteAt(std::int64_t offset, const void* data, std::size_t size);
  // The file's length, or -1 on an error.
  std::int64_t Length();
  bool Truncate(std::int64_t length);
  // Waits until what was written so far (and the length) is on the disk.
  bool Sync();

  // Exclusive lock of a byte range (kToEnd: from offset on, without end).
  // Locks belong to this open file, so a second SharedFile of the same path
  // in the same process competes like another process.
  bool TryLock(std::int64_t offset, std::int64_t length);
  void Unlock(std::int64_t offset, std::int64_t length);

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // a HANDLE
#else
  int handle_ = -1;  // a file descriptor
#endif
};

// Makes a directory's entries (files created, renamed or removed in it) as
// lasting as the files' contents. Nothing to do on Windows.
bool SyncDirectory(const std::filesystem::path& dir);

// Creates a file holding `bytes` unless a file of that name exists, whole or
// not at all: the bytes go to a file of another name first, which takes the
// name only once it is complete and on the disk. False when the name is
// taken or the file cannot be made.
bool CreateWholeFile(const std::filesystem::path& path, std::string_view bytes);

// For tests: a full disk or a failing device. After `count` more writes,
// length changes, flushes and creations, the next one fails, and so does
// every one after it until this is set to -1 again - unless `onlyOne`, when
// the ones after it succeed again. Not for use by several threads at once.
namespace file_detail {
inline int writesBeforeFailure = -1;
inline bool failOnlyOne = false;
// True when the write about to be made is to fail.
inline bool WriteFails() {
  if (writesBeforeFailure < 0) return false;
  if (writesBeforeFailure > 0) {
    --writesBeforeFailure;
    return false;
  }
  if (failOnlyOne) writesBeforeFailure = -1;
  return true;
}
}  // namespace file_detail
inline void FailFileWritesAfter(int count, bool onlyOne = false) {
  file_detail::writesBeforeFailure = count;
  file_detail::failOnlyOne = onlyOne;
}

// Holds a lock taken with TryLock until the end of its scope.
class FileLock {
 public:
  FileLock(SharedFile& file, std::int64_t offset, std::int64_t length)
      : file_(file), offset_(offset), length_(length), held_(file.TryLock(offset, length)) {}
  // While another holder has the range, tries again for as long as
  // waitMore() - which pauses - returns true.
  template <class WaitMore>
  FileLock(SharedFile& file, std::int64_t offset, std::int64_t length, WaitMore waitMore)
      : FileLock(file, offset, length) {
    while (!held_ && waitMore()) held_ = file.TryLock(offset, length);
  }
  ~FileLock() {
    if (held_) file_.Unlock(offset_, length_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }

 private:
  SharedFile& file_;
  std::int64_t offset_, length_;
  bool held_;
};

}  // namespace tv
