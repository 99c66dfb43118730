// SharedFile on Windows: a handle shared for reading and writing, positioned
// reads and writes through OVERLAPPED offsets, and LockFileEx ranges, which
// belong to the handle.
#include <windows.h>

#include "saved/file.h"

namespace tv {

namespace {

HANDLE H(void* h) { return static_cast<HANDLE>(h); }

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED ov = {};
  ov.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return ov;
}

// The byte count of a lock range, split as the lock functions take it.
void RangeLength(std::int64_t length, DWORD* low, DWORD* high) {
  const std::uint64_t n =
      length == SharedFile::kToEnd ? ~std::uint64_t{0} : static_cast<std::uint64_t>(length);
  *low = static_cast<DWORD>(n & 0xFFFFFFFFu);
  *high = static_cast<DWORD>(n >> 32);
}

// One call moves at most this much, so that a size always fits a DWORD.
constexpr std::size_t kMaxPiece = 1u << 30;

// Moves `size` bytes from `offset` on in as many calls as it takes: `step`
// (data offset, file position, bytes, bytes moved) moves a piece.
template <class Step>
bool MoveAll(std::int64_t offset, std::size_t size, Step step) {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED where = At(offset + static_cast<std::int64_t>(done));
    DWORD moved = 0;
    const DWORD want = static_cast<DWORD>(size - done < kMaxPiece ? size - done : kMaxPiece);
    if (!step(done, &where, want, &moved) || moved == 0) return false;
    done += moved;
  }
  return true;
}

}  // namespace

bool SharedFile::Open(const std::filesystem::path& path) {
  Close();
  const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

void SharedFile::Close() {
  if (handle_ != nullptr) ::CloseHandle(H(handle_));
  handle_ = nullptr;
}

bool SharedFile::IsOpen() const { return handle_ != nullptr; }

bool SharedFile::ReadAt(std::int64_t offset, void* data, std::size_t size) {
  auto* out = static_cast<char*>(data);
  return MoveAll(offset, size, [&](std::size_t at, OVERLAPPED* where, DWORD n, DWORD* moved) {
    return ::ReadFile(H(handle_), out + at, n, moved, where);
  });
}

bool SharedFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
  if (file_detail::WriteFails()) return false;
  const auto* in = static_cast<const char*>(data);
  return MoveAll(offset, size, [&](std::size_t at, OVERLAPPED* where, DWORD n, DWORD* moved) {
    return ::WriteFile(H(handle_), in + at, n, moved, where);
  });
}

std::int64_t SharedFile::Length() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(H(handle_), &size)) return -1;
  return size.QuadPart;
}

bool SharedFile::Truncate(std::int64_t length) {
  if (file_detail::WriteFails()) return false;
  LARGE_INTEGER to;
  to.QuadPart = length;
  return ::SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN) && ::SetEndOfFile(H(handle_));
}

bool SharedFile::Sync() {
  if (file_detail::WriteFails()) return false;
  return ::FlushFileBuffers(H(handle_)) != 0;
}

bool SharedFile::TryLock(std::int64_t offset, std::int64_t length) {
  if (handle_ == nullptr) return false;
  OVERLAPPED ov = At(offset);
  DWORD low, high;
  RangeLength(length, &low, &high);
  return ::LockFileEx(H(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, low,
                      high, &ov) != 0;
}

void SharedFile::Unlock(std::int64_t offset, std::int64_t length) {
  if (handle_ == nullptr) return;
  OVERLAPPED ov = At(offset);
  DWORD low, high;
  RangeLength(length, &low, &high);
  ::UnlockFileEx(H(handle_), 0, low, high, &ov);
}

// The hold is the file opened without sharing: every other open fails
// with a sharing violation until the handle is closed, which the system does
// when the process ends.
SharedFile::Hold SharedFile::OpenHeld(const std::filesystem::path& path, bool create) {
  Close();
  if (create && file_detail::WriteFails()) return Hold::kFailed;
  const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                 create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    switch (::GetLastError()) {
      case ERROR_SHARING_VIOLATION:
      case ERROR_ACCESS_DENIED:  // also a file whose removal is pending
        return Hold::kBusy;
      case ERROR_FILE_NOT_FOUND:
        return Hold::kMissing;
      default:
        return Hold::kFailed;
    }
  }
  handle_ = h;
  return Hold::kHeld;
}

// Marked for removal through the handle, the file goes when the handle is
// closed; being held, nobody can open it in between.
bool SharedFile::RemoveHeld(const std::filesystem::path&) {
  FILE_DISPOSITION_INFO remove = {};
  remove.DeleteFile = TRUE;
  const bool marked = !file_detail::WriteFails() &&
                      ::SetFileInformationByHandle(H(handle_), FileDispositionInfo, &remove, sizeof remove);
  Close();
  return marked;
}

bool SyncDirectory(const std::filesystem::path&) { return true; }

bool CreateWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  using file_detail::WriteFails;
  std::filesystem::path temp = path;
  temp += L".new";
  const HANDLE h = WriteFails() ? INVALID_HANDLE_VALUE
                                : ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = !WriteFails() &&
            MoveAll(0, bytes.size(), [&](std::size_t at, OVERLAPPED* where, DWORD n, DWORD* moved) {
              return ::WriteFile(h, bytes.data() + at, n, moved, where);
            });
  ok = ok && !WriteFails() && ::FlushFileBuffers(h);
  ok = ::CloseHandle(h) && ok;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  ok = ok && !WriteFails() && ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
  if (!ok) ::DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace tv
