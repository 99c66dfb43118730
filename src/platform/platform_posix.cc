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
// Text is compared as a Chinese Windows system compares it (zh-CN, its
// default word sort): an ICU collator of the root order tailored with
// Windows' order of the Han characters (ChineseSortRules), fed the texts as
// the word sort weighs them, with hyphens and apostrophes deciding only ties
// (WordSortForm). ICU carries its own data, so this works on a machine with
// no locales installed. It is a large library that only the saved list's
// sort needs, so it is loaded, and the collator built, at the first
// comparison rather than at every start; should it or the collator not
// open, the UTF-16 code units are compared instead.
#include "platform/platform.h"
#include "text/collator_image.h"
#include "text/word_sort.h"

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

// The collator the sort uses, from the library loaded on first use: the
// image made at build time (on the root collator), or, should this ICU not
// take it, built from the rules. It and the two texts' buffers live as long
// as the platform, so a comparison in a sort opens and allocates nothing.
class IcuCollation {
 public:
  IcuCollation() {
    // ICU keeps caches of its own for the life of the process; it stays
    // loaded after the last collator closes, so they stay reachable.
    lib_ = ::dlopen("libicui18n.so." TV_NAME_OF(U_ICU_VERSION_MAJOR_NUM),
                    RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (lib_ == nullptr) return;
    auto open = reinterpret_cast<UCollator* (*)(const char*, UErrorCode*)>(::dlsym(lib_, TV_NAME_OF(ucol_open)));
    auto openBinary = reinterpret_cast<UCollator* (*)(const uint8_t*, int32_t, const UCollator*, UErrorCode*)>(
        ::dlsym(lib_, TV_NAME_OF(ucol_openBinary)));
    auto openRules = reinterpret_cast<UCollator* (*)(const UChar*, int32_t, UColAttributeValue,
                                                     UCollationStrength, UParseError*, UErrorCode*)>(
        ::dlsym(lib_, TV_NAME_OF(ucol_openRules)));
    compare_ = reinterpret_cast<decltype(compare_)>(::dlsym(lib_, TV_NAME_OF(ucol_strcoll)));
    sortKey_ = reinterpret_cast<decltype(sortKey_)>(::dlsym(lib_, TV_NAME_OF(ucol_getSortKey)));
    close_ = reinterpret_cast<decltype(close_)>(::dlsym(lib_, TV_NAME_OF(ucol_close)));
    if (!open || !openBinary || !openRules || !compare_ || !sortKey_ || !close_) return;
    UErrorCode status = U_ZERO_ERROR;
    root_ = open("", &status);
    const std::span<const std::uint8_t> image = ChineseCollatorImage();
    if (U_SUCCESS(status)) {
      collator_ = openBinary(image.data(), static_cast<int32_t>(image.size()), root_, &status);
    }
    if (U_FAILURE(status) || collator_ == nullptr) {
      Close(collator_);
      const std::u16string_view rules = ChineseSortRules();
      UParseError where;
      status = U_ZERO_ERROR;
      collator_ = openRules(rules.data(), static_cast<int32_t>(rules.size()), UCOL_DEFAULT, UCOL_DEFAULT,
                            &where, &status);
      if (U_FAILURE(status)) Close(collator_);
    }
  }
  ~IcuCollation() {
    Close(collator_);
    Close(root_);  // the image's base, after it
    if (lib_ != nullptr) ::dlclose(lib_);
  }
  IcuCollation(const IcuCollation&) = delete;
  IcuCollation& operator=(const IcuCollation&) = delete;

  // <0, 0 or >0.
  int Compare(const Text& a, const Text& b) {
    a_.Assign(a);
    b_.Assign(b);
    int r = 0;
    if (collator_ != nullptr) {
      r = compare_(collator_, a_.units.data(), static_cast<int32_t>(a_.units.size()), b_.units.data(),
                   static_cast<int32_t>(b_.units.size()));  // UCOL_LESS is -1, UCOL_GREATER 1
    } else {
      const int c = a_.units.compare(b_.units);
      r = (c > 0) - (c < 0);
    }
    return r != 0 ? r : CompareMarks(a_, b_);
  }

  // The key of Compare's order: the collator's sort key (or, without one,
  // that of code unit order), then the marks.
  Bytes Key(const Text& text) {
    a_.Assign(text);
    Bytes key;
    if (collator_ != nullptr) {
      const auto length = static_cast<int32_t>(a_.units.size());
      key.resize(a_.units.size() * 4 + 16);
      for (;;) {
        // The length includes the key's closing zero byte, its only zero.
        const int32_t need = sortKey_(collator_, a_.units.data(), length,
                                      reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (need <= 0) {
          key.clear();
          break;
        }
        const bool fitted = static_cast<std::size_t>(need) <= key.size();
        key.resize(static_cast<std::size_t>(need));
        if (fitted) break;
      }
    } else {
      AppendCodeUnitsKey(a_.units, key);
    }
    AppendMarksKey(a_, key);
    return key;
  }

 private:
  void Close(UCollator*& c) {
    if (c != nullptr) close_(c);
    c = nullptr;
  }

  void* lib_ = nullptr;
  UCollationResult (*compare_)(const UCollator*, const UChar*, int32_t, const UChar*, int32_t) = nullptr;
  int32_t (*sortKey_)(const UCollator*, const UChar*, int32_t, uint8_t*, int32_t) = nullptr;
  void (*close_)(UCollator*) = nullptr;
  UCollator* root_ = nullptr;
  UCollator* collator_ = nullptr;
  WordSortForm a_, b_;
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

// The bytes go to a new file beside `file` (made by mkstemp: created afresh,
// mode 0600, never through a link), which is renamed over `file` only once
// it holds all of them. A write that fails - a full disk - leaves the old
// file as it was, or none, never a part of the new one. A link standing in
// `file`'s place is refused; rename itself would replace the link, never
// write through it.
bool NativePlatform::WriteFileBytes(const fs::path& file, const Bytes& bytes) {
  if (!file.has_filename()) return false;
  struct stat st;
  if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  std::string leaf = ".";  // a hidden name beside the file, made unique by mkostemp
  leaf += file.filename().string();
  leaf += ".XXXXXX";
  std::string temp = file.parent_path() / leaf;
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

void NativePlatform::DeleteFileAt(const fs::path& file) { ::unlink(file.c_str()); }

int NativePlatform::CompareText(const Text& a, const Text& b) {
  if (!state_->collation) state_->collation = std::make_unique<IcuCollation>();
  return state_->collation->Compare(a, b);
}

Bytes NativePlatform::SortKey(const Text& text) {
  if (!state_->collation) state_->collation = std::make_unique<IcuCollation>();
  return state_->collation->Key(text);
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
