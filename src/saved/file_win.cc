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
  LARGE_INTEGER to;
  to.QuadPart = length;
  return ::SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN) && ::SetEndOfFile(H(handle_));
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

}  // namespace tv
