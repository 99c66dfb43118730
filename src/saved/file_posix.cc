// SharedFile on POSIX systems. Locks are open-file-description locks, so
// they belong to this open file (as on Windows) rather than to the process,
// and closing another descriptor of the same file does not drop them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "saved/file.h"

namespace tv {

bool SharedFile::Open(const std::filesystem::path& path) {
  Close();
  do {
    handle_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  } while (handle_ < 0 && errno == EINTR);
  return handle_ >= 0;
}

void SharedFile::Close() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
}

bool SharedFile::IsOpen() const { return handle_ >= 0; }

namespace {

// Moves `size` bytes from `offset` on in as many calls as it takes: `step`
// (data offset, file offset, bytes) moves a piece and returns its length, 0
// or less on failure.
template <class Step>
bool MoveAll(std::int64_t offset, std::size_t size, Step step) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = step(done, static_cast<off_t>(offset) + static_cast<off_t>(done), size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool SharedFile::ReadAt(std::int64_t offset, void* data, std::size_t size) {
  auto* out = static_cast<char*>(data);
  return MoveAll(offset, size, [&](std::size_t at, off_t where, std::size_t n) {
    return ::pread(handle_, out + at, n, where);
  });
}

bool SharedFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  return MoveAll(offset, size, [&](std::size_t at, off_t where, std::size_t n) {
    return ::pwrite(handle_, in + at, n, where);
  });
}

std::int64_t SharedFile::Length() {
  struct stat st;
  if (::fstat(handle_, &st) != 0) return -1;
  return st.st_size;
}

bool SharedFile::Truncate(std::int64_t length) {
  int rc;
  do {
    rc = ::ftruncate(handle_, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

namespace {

bool SetLock(int fd, short type, std::int64_t offset, std::int64_t length) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);  // 0: to the end, however far
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

bool SharedFile::TryLock(std::int64_t offset, std::int64_t length) {
  return handle_ >= 0 && SetLock(handle_, F_WRLCK, offset, length);
}

void SharedFile::Unlock(std::int64_t offset, std::int64_t length) {
  if (handle_ >= 0) SetLock(handle_, F_UNLCK, offset, length);
}

}  // namespace tv
