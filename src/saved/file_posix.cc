// SharedFile on POSIX systems. Locks are open-file-description locks, so
// they belong to this open file (as on Windows) rather than to the process,
// and closing another descriptor of the same file does not drop them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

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
  if (file_detail::WriteFails()) return false;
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
  if (file_detail::WriteFails()) return false;
  int rc;
  do {
    rc = ::ftruncate(handle_, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool SharedFile::Sync() {
  if (file_detail::WriteFails()) return false;
  int rc;
  do {
    rc = ::fdatasync(handle_);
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

// The hold is a lock of the whole file. Its holder removes the file before
// it lets go, so a lock won on a file that has meanwhile been removed (or
// replaced) holds nothing: then it is given up and, when creating, tried
// again on the file now at the path.
SharedFile::Hold SharedFile::OpenHeld(const std::filesystem::path& path, bool create) {
  Close();
  if (create && file_detail::WriteFails()) return Hold::kFailed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT ? Hold::kMissing : Hold::kFailed;
    if (!SetLock(fd, F_WRLCK, 0, kToEnd)) {
      const bool busy = errno == EAGAIN || errno == EACCES;
      ::close(fd);
      return busy ? Hold::kBusy : Hold::kFailed;
    }
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      handle_ = fd;
      return Hold::kHeld;
    }
    ::close(fd);
    if (!create) return Hold::kMissing;
  }
  return Hold::kBusy;
}

bool SharedFile::RemoveHeld(const std::filesystem::path& path) {
  if (file_detail::WriteFails()) {
    Close();
    return false;
  }
  const bool removed = ::unlink(path.c_str()) == 0;
  Close();
  return removed;
}

bool SyncDirectory(const std::filesystem::path& dir) {
  if (file_detail::WriteFails()) return false;
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool CreateWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  using file_detail::WriteFails;
  std::string temp = path.string() + ".new-XXXXXX";
  const int fd = WriteFails() ? -1 : ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  bool ok = !WriteFails() && MoveAll(0, bytes.size(), [&](std::size_t at, off_t where, std::size_t n) {
    return ::pwrite(fd, bytes.data() + at, n, where);
  });
  ok = ok && !WriteFails() && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // link() gives the complete file its name only when the name is free.
  ok = ok && !WriteFails() && ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  if (ok) SyncDirectory(path.parent_path());
  return ok;
}

}  // namespace tv
