// NativePlatform on Linux.
//
// Files follow the XDG base directories: the saved-number table under
// $XDG_DATA_HOME/tarvolin, the settings under $XDG_CONFIG_HOME/tarvolin
// (~/.local/share and ~/.config when unset or not absolute). The result page
// is written where no other user can place a link in its way: in
// $XDG_RUNTIME_DIR/tarvolin when that is a directory of ours with mode 0700,
// otherwise in $XDG_CACHE_HOME/tarvolin (~/.cache/tarvolin), held to the
// same rule. Both are one stable place per user, so no run leaves a
// directory of its own behind.
//
// Text is compared with ICU's collation for "zh" (pinyin order, as on a
// Chinese Windows system), with Latin letters before Chinese as there. ICU
// carries its own data, so this works on a machine with no locales
// installed. It is a large library that only the saved list's sort needs, so
// it is loaded at the first comparison rather than at every start; should it
// or the collator not open, the UTF-16 code units are compared instead.
#include "platform/platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unicode/ucol.h>
#include <unistd.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppDir = "tarvolin";

// An environment variable naming a directory, when it is set and absolute
// (the XDG rules ignore relative ones).
std::optional<fs::path> DirFromEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return std::nullopt;
  return fs::path(v);
}

fs::path HomeDir() {
  if (auto home = DirFromEnv("HOME")) return *home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

// Creates `dir` and any missing parent with mode 0700. Failures show later,
// when a file in it cannot be opened.
void MakeDirs(const fs::path& dir) {
  fs::path partial;
  for (const fs::path& part : dir) {
    partial /= part;
    ::mkdir(partial.c_str(), 0700);
  }
}

fs::path AppDir(const char* xdgVariable, const char* homeDefault) {
  fs::path dir = DirFromEnv(xdgVariable).value_or(HomeDir() / homeDefault) / kAppDir;
  MakeDirs(dir);
  return dir;
}

// A directory (not a link to one) owned by us that only we can enter.
bool IsPrivateDir(const fs::path& dir) {
  struct stat st;
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 0777) == 0700;
}

}  // namespace

// ICU's entry points carry its major version in their names (ucol_open is
// ucol_open_72 for ICU 72); the header's own renaming spells them.
#define TV_NAME_OF(f) TV_NAME_TEXT(f)
#define TV_NAME_TEXT(f) #f

// The few ICU collation functions the sort uses, from the library loaded on
// first use.
class IcuCollation {
 public:
  IcuCollation() {
    // Never unloaded: ICU's shared cache (in libicuuc, which stays) keeps the
    // collators this library made, and a second platform's first sort finds them.
    lib_ = ::dlopen("libicui18n.so." TV_NAME_OF(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (lib_ == nullptr) return;
    open_ = reinterpret_cast<decltype(open_)>(::dlsym(lib_, TV_NAME_OF(ucol_open)));
    reorder_ = reinterpret_cast<decltype(reorder_)>(::dlsym(lib_, TV_NAME_OF(ucol_setReorderCodes)));
    compare_ = reinterpret_cast<decltype(compare_)>(::dlsym(lib_, TV_NAME_OF(ucol_strcoll)));
    close_ = reinterpret_cast<decltype(close_)>(::dlsym(lib_, TV_NAME_OF(ucol_close)));
    if (!open_ || !reorder_ || !compare_ || !close_) return;
    UErrorCode status = U_ZERO_ERROR;
    collator_ = open_("zh", &status);
    // ICU's Chinese order puts Chinese before Latin letters; Windows, like
    // ICU's root order, puts them after.
    const int32_t rootOrder[] = {UCOL_REORDER_CODE_NONE};
    if (collator_ != nullptr) reorder_(collator_, rootOrder, 1, &status);
    if (U_FAILURE(status) && collator_ != nullptr) {
      close_(collator_);
      collator_ = nullptr;
    }
  }
  ~IcuCollation() {
    if (collator_ != nullptr) close_(collator_);
    if (lib_ != nullptr) ::dlclose(lib_);
  }
  IcuCollation(const IcuCollation&) = delete;
  IcuCollation& operator=(const IcuCollation&) = delete;

  // <0, 0 or >0; nullopt when ICU could not be had.
  std::optional<int> Compare(const std::u16string& a, const std::u16string& b) const {
    if (collator_ == nullptr) return std::nullopt;
    switch (compare_(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                     static_cast<int32_t>(b.size()))) {
      case UCOL_LESS: return -1;
      case UCOL_GREATER: return 1;
      default: return 0;
    }
  }

 private:
  void* lib_ = nullptr;
  UCollator* (*open_)(const char*, UErrorCode*) = nullptr;
  void (*reorder_)(UCollator*, const int32_t*, int32_t, UErrorCode*) = nullptr;
  UCollationResult (*compare_)(const UCollator*, const UChar*, int32_t, const UChar*, int32_t) = nullptr;
  void (*close_)(UCollator*) = nullptr;
  UCollator* collator_ = nullptr;
};

struct NativePlatform::State {
  std::optional<fs::path> resultDir;  // chosen at the first use
  std::unique_ptr<IcuCollation> collation;  // loaded at the first comparison
  std::vector<pid_t> openers;  // xdg-open children not yet reaped

  // Reaps the openers that have ended, without waiting for the others.
  void ReapOpeners() {
    std::erase_if(openers, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  }

  fs::path ChooseResultDir() {
    if (auto runtime = DirFromEnv("XDG_RUNTIME_DIR")) {
      const fs::path dir = *runtime / kAppDir;
      ::mkdir(dir.c_str(), 0700);
      if (IsPrivateDir(dir)) return dir;
    }
    const fs::path cache = AppDir("XDG_CACHE_HOME", ".cache");
    if (IsPrivateDir(cache)) return cache;
    return {};
  }

};

NativePlatform::NativePlatform(std::function<void()> pump)
    : state_(std::make_unique<State>()), pump_(std::move(pump)) {}

NativePlatform::~NativePlatform() {
  state_->ReapOpeners();
}

fs::path NativePlatform::SavedNumberPath() {
  return AppDir("XDG_DATA_HOME", ".local/share") / "Danhao.edb";
}

fs::path NativePlatform::SettingsPath() { return AppDir("XDG_CONFIG_HOME", ".config") / "set.ini"; }

fs::path NativePlatform::ResultPagePath() {
  if (!state_->resultDir) state_->resultDir = state_->ChooseResultDir();
  if (state_->resultDir->empty()) return {};
  return *state_->resultDir / "temp.htm";
}

bool NativePlatform::WriteFileBytes(const fs::path& file, const Bytes& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

void NativePlatform::DeleteFileAt(const fs::path& file) { ::unlink(file.c_str()); }

int NativePlatform::CompareText(const Text& a, const Text& b) {
  const std::u16string wa = AnsiToWide(a), wb = AnsiToWide(b);
  if (!state_->collation) state_->collation = std::make_unique<IcuCollation>();
  if (const std::optional<int> r = state_->collation->Compare(wa, wb)) return *r;
  const int r = wa.compare(wb);
  return (r > 0) - (r < 0);
}

// The URL goes to xdg-open as one argument of its own; no shell sees it.
void NativePlatform::OpenUrl(const Text& url) {
  state_->ReapOpeners();
  std::string program = "xdg-open";
  std::string arg = AnsiToUtf8(url);
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) {
    state_->openers.push_back(pid);
  }
}

}  // namespace tv
