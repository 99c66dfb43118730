// NativePlatform on Windows: the saved-number table and the settings beside
// the program, the result page in %TEMP%, text compared as on a Chinese
// (PRC) system whatever the user's locale, URLs opened by the shell. Paths
// stay UTF-16 from the system to CreateFileW; none passes through the
// system's ANSI code page.
#include "platform/platform.h"
#include "text/word_sort.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

namespace tv {

namespace fs = std::filesystem;

namespace {

fs::path ProgramDir() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return fs::path(name).parent_path();
    }
    name.resize(name.size() * 2);  // cut short: try a larger buffer
  }
}

const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// A handle closed when it goes out of scope.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (valid()) CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes now, telling whether the system took every byte.
  bool Close() {
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

bool WriteAll(HANDLE h, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

}  // namespace

struct NativePlatform::State {
  fs::path programDir = ProgramDir();
};

NativePlatform::NativePlatform(std::function<void()> pump)
    : state_(std::make_unique<State>()), pump_(std::move(pump)) {}

NativePlatform::~NativePlatform() = default;

fs::path NativePlatform::SavedNumberPath() { return state_->programDir / "Danhao.edb"; }

fs::path NativePlatform::SettingsPath() { return state_->programDir / "set.ini"; }

fs::path NativePlatform::ResultPagePath() {
  std::wstring dir(MAX_PATH + 1, L'\0');
  const DWORD n = GetTempPathW(static_cast<DWORD>(dir.size()), dir.data());
  if (n == 0 || n >= dir.size()) return {};
  dir.resize(n);
  return fs::path(dir) / "temp.htm";
}

// The bytes go to a new file beside `file`, which replaces `file` only once
// it holds all of them: a write that fails (a full disk) leaves the old file
// as it was, or none, never a part of the new one. A link (reparse point)
// standing in `file`'s place is refused rather than written through.
bool NativePlatform::WriteFileBytes(const fs::path& file, const Bytes& bytes) {
  if (!file.has_filename()) return false;
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  fs::path temp;
  HANDLE created = INVALID_HANDLE_VALUE;
  // A fresh name: CREATE_NEW never opens what already stands there.
  for (DWORD n = GetTickCount(), tries = 0; created == INVALID_HANDLE_VALUE; ++n, ++tries) {
    if (tries == 100) return false;
    temp = file;
    temp += L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n) + L".tmp";
    created = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  FileHandle h(created);
  bool ok = WriteAll(h.get(), bytes);
  ok = h.Close() && ok;
  if (ok) ok = MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

void NativePlatform::DeleteFileAt(const fs::path& file) { DeleteFileW(file.c_str()); }

namespace {
const LCID kChinesePrc = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), SORT_DEFAULT);
}  // namespace

int NativePlatform::CompareText(const Text& a, const Text& b) {
  const std::u16string wa = AnsiToWide(a), wb = AnsiToWide(b);
  switch (CompareStringW(kChinesePrc, 0, Wide(wa), static_cast<int>(wa.size()), Wide(wb),
                         static_cast<int>(wb.size()))) {
    case CSTR_LESS_THAN: return -1;
    case CSTR_EQUAL: return 0;
    case CSTR_GREATER_THAN: return 1;
    default: {  // the locale is not available: code unit order
      const int r = wa.compare(wb);
      return (r > 0) - (r < 0);
    }
  }
}

// The system's own sort key, which orders as CompareStringW with the same
// locale and flags; without the locale, that of code unit order.
Bytes NativePlatform::SortKey(const Text& text) {
  const std::u16string wide = AnsiToWide(text);
  const int length = static_cast<int>(wide.size());
  Bytes key;
  const int need = LCMapStringW(kChinesePrc, LCMAP_SORTKEY, Wide(wide), length, nullptr, 0);
  if (need > 0) {
    key.resize(static_cast<std::size_t>(need));
    // With LCMAP_SORTKEY the destination is bytes and its size counts them.
    if (LCMapStringW(kChinesePrc, LCMAP_SORTKEY, Wide(wide), length, reinterpret_cast<LPWSTR>(key.data()),
                     need) == need) {
      return key;
    }
    key.clear();
  }
  AppendCodeUnitsKey(wide, key);
  return key;
}

void NativePlatform::OpenUrl(const Text& url) {
  ShellExecuteW(nullptr, L"open", Wide(AnsiToWide(url)), L"", L"", SW_SHOWNORMAL);
}

}  // namespace tv
