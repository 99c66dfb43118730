/*
 * Tests NativePlatform: writing and deleting files, text ordering, where the saved-number,
 * settings and result-page files go on Windows and under the XDG variables, and how OpenUrl hands
 * a URL to xdg-open. On POSIX it also checks directory and file modes, refusal to write through
 * links, and failed writes leaving the old file whole. ScopedEnv sets each variable for one test
 * or one loop case and restores it afterwards. NativePlatform is built after the variables are
 * set, so each case sees its own environment.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/test_support.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

// Sets (or, with nullptr, removes) an environment variable for the life of
// the object, then puts the old value back.
class ScopedEnv {
 public:
  // The old value is read before Set; a variable that was unset at the start leaves old_ empty,
  // and the destructor then removes it again.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
#ifdef _WIN32
    // An empty value given to _putenv_s removes the variable, so nullptr maps to "".
    _putenv_s(name_, value != nullptr ? value : "");
#else
    if (value != nullptr) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
#endif
  }
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // literal.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(NativePlatform, WriteFileBytesCreatesReplacesAndDeletes) {
  TempDir tmp;
  NativePlatform p;
  const fs::path file = tmp.path() / "out.bin";
  // The literal's own length, zero byte included.
  using namespace std::string_literals;
  const Bytes bytes = "GBK \xD5\xE6 and a zero \0 byte"s;
  // Four bytes for "GBK ", two escapes, twelve for " and a zero ", one zero byte and five for "
  // byte" make 24.
  ASSERT_EQ(bytes.size(), 24u);
  ASSERT_TRUE(p.WriteFileBytes(file, bytes));
  EXPECT_EQ(ReadFileBytes(file), bytes);
  ASSERT_TRUE(p.WriteFileBytes(file, "x"));
  EXPECT_EQ(ReadFileBytes(file), "x");  // replaced, not overwritten in part

  // A missing parent directory and an empty path both return false rather than creating anything.
  EXPECT_FALSE(p.WriteFileBytes(tmp.path() / "missing" / "out.bin", "x"));
  EXPECT_FALSE(p.WriteFileBytes(fs::path(), "x"));

  p.DeleteFileAt(file);
  EXPECT_FALSE(fs::exists(file));
  p.DeleteFileAt(file);  // already gone: no error
}

TEST(NativePlatform, CompareTextSortsAsAChineseSystem) {
  struct Case {
    Text a, b;
    int sign;
  };
  const Case cases[] = {
      {"a", "A", -1},        // lower case first, then
      {"abc", "ABD", -1},    // letters before case
      {"10", "9", -1},       // digit by digit
      {"Zebra", "啊", -1},   // Latin before Chinese
      {"张三", "丌", 1},     // pinyin: zhang after ji (GBK bytes say otherwise)
      {"李四", "张三", -1},  // pinyin: li before zhang
      {"同一", "同一", 0},
      {"", "a", -1},
  };
  NativePlatform p;
  for (const Case& c : cases) {
    const int r = p.CompareText(c.a, c.b);
    // Only the sign of the result is compared, because CompareText may return any magnitude.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign: b before a exactly when a after b.
    EXPECT_EQ(-p.CompareText(c.b, c.a) > 0, r > 0) << c.a << " vs " << c.b;
  }
}

#ifdef _WIN32

TEST(NativePlatformFiles, BesideTheProgramAndInTemp) {
  NativePlatform p;
  const fs::path dir = p.SavedNumberPath().parent_path();
  // The saved-number file sits beside the test executable itself.
  EXPECT_TRUE(fs::exists(dir / "platform_test.exe")) << dir;
  EXPECT_EQ(p.SavedNumberPath().filename(), "Danhao.edb");
  EXPECT_EQ(p.SettingsPath(), dir / "set.ini");

  TempDir tmp;
  // TMP and TEMP both point at tmp, so the result does not depend on which one is consulted;
  // lexically_normal removes differences in separators and dot segments.
  ScopedEnv tmpVar("TMP", tmp.path().string().c_str());
  ScopedEnv tempVar("TEMP", tmp.path().string().c_str());
  EXPECT_EQ(p.ResultPagePath().lexically_normal(), (tmp.path() / "temp.htm").lexically_normal());
}

#else

// lstat reports a link's own mode, not its target's; 07777 keeps the permission bits plus setuid,
// setgid and sticky; -1 means the path does not exist.
int ModeOf(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(NativePlatformFiles, XdgDataAndConfigDirectories) {
  TempDir tmp;
  const std::string t = tmp.path().string();
  struct Case {
    const char* name;
    std::optional<std::string> data, config;
    const char* dataDir;
    const char* configDir;
  };
  // A relative XDG_DATA_HOME and an empty XDG_CONFIG_HOME are both ignored, falling back to the
  // directories under HOME.
  const Case cases[] = {
      {"set", t + "/data", t + "/config", "data/tarvolin", "config/tarvolin"},
      {"unset", std::nullopt, std::nullopt, "home/.local/share/tarvolin", "home/.config/tarvolin"},
      {"not absolute", std::string("data"), std::string(""), "home/.local/share/tarvolin",
       "home/.config/tarvolin"},
  };
  for (const Case& c : cases) {
    // HOME points inside tmp so the fallback directories are made there and not in the real home.
    ScopedEnv home("HOME", (t + "/home").c_str());
    ScopedEnv data("XDG_DATA_HOME", c.data ? c.data->c_str() : nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", c.config ? c.config->c_str() : nullptr);
    NativePlatform p;
    EXPECT_EQ(p.SavedNumberPath(), tmp.path() / c.dataDir / "Danhao.edb") << c.name;
    EXPECT_EQ(p.SettingsPath(), tmp.path() / c.configDir / "set.ini") << c.name;
    // Both the data and config directories are created with mode 0700.
    EXPECT_EQ(ModeOf(tmp.path() / c.dataDir), 0700) << c.name;
    EXPECT_EQ(ModeOf(tmp.path() / c.configDir), 0700) << c.name;
  }
}

TEST(NativePlatformFiles, ResultPageInOurOwnRuntimeDirectory) {
  TempDir tmp;
  ASSERT_EQ(::mkdir((tmp.path() / "run").c_str(), 0700), 0);
  ScopedEnv runtime("XDG_RUNTIME_DIR", (tmp.path() / "run").c_str());
  NativePlatform p;
  EXPECT_EQ(p.ResultPagePath(), tmp.path() / "run/tarvolin/temp.htm");
  EXPECT_EQ(ModeOf(tmp.path() / "run/tarvolin"), 0700);
}

TEST(NativePlatformFiles, RuntimeDirectoryNotOursGivesTheCacheDirectory) {
  enum class Prepare { Unset, OpenMode, Link, OtherOwner };
  struct Case {
    const char* name;
    Prepare prepare;
  };
  const Case cases[] = {
      {"no runtime directory", Prepare::Unset},
      {"mode 0755", Prepare::OpenMode},
      {"a link to a private directory", Prepare::Link},
      {"owned by another user", Prepare::OtherOwner},
  };
  for (const Case& c : cases) {
    // Changing the owner to uid 65534 needs root, so that case is skipped for other users.
    if (c.prepare == Prepare::OtherOwner && ::geteuid() != 0) continue;  // needs chown
    TempDir tmp;
    const fs::path run = tmp.path() / "run", ours = run / "tarvolin", temp = tmp.path() / "tmp";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
    int expectedMode = -1;
    switch (c.prepare) {
      case Prepare::Unset:
        break;
      case Prepare::OpenMode:
        ASSERT_EQ(::mkdir(ours.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(ours.c_str(), 0755), 0);
        expectedMode = 0755;
        break;
      case Prepare::Link:
        ASSERT_EQ(::mkdir((tmp.path() / "elsewhere").c_str(), 0700), 0);
        fs::create_directory_symlink(tmp.path() / "elsewhere", ours);
        // On Linux lstat gives a symbolic link mode 0777, whatever the target's mode.
        expectedMode = 0777;
        break;
      case Prepare::OtherOwner:
        ASSERT_EQ(::mkdir(ours.c_str(), 0700), 0);
        ASSERT_EQ(::chown(ours.c_str(), 65534, 65534), 0);
        expectedMode = 0700;
        break;
    }
    // In the Unset case the variable is removed instead of pointing at run.
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.prepare == Prepare::Unset ? nullptr : run.c_str());
    ScopedEnv cache("XDG_CACHE_HOME", temp.c_str());

    fs::path page;
    // Two separate NativePlatform objects must pick the same cache path, so a second run reuses
    // the directory rather than making another.
    for (int run = 0; run < 2; ++run) {
      NativePlatform p;
      const fs::path now = p.ResultPagePath();
      if (run > 0) {
        EXPECT_EQ(now, page) << c.name << ": the same place on every run";
      }
      page = now;
      EXPECT_EQ(page, temp / "tarvolin" / "temp.htm") << c.name;
      EXPECT_EQ(ModeOf(page.parent_path()), 0700) << c.name;
      ASSERT_TRUE(p.WriteFileBytes(page, "<html>"));
      p.DeleteFileAt(page);
    }
    EXPECT_EQ(fs::directory_iterator(temp)->path(), temp / "tarvolin") << c.name << ": nothing else made";
    EXPECT_EQ(ModeOf(ours), expectedMode) << c.name << ": left as it was";
  }
}

TEST(NativePlatformFiles, WriteFileBytesNeverFollowsALink) {
  TempDir tmp;
  NativePlatform p;
  const fs::path target = tmp.path() / "target", link = tmp.path() / "link";
  // The target is written through WriteFileBytes, so its mode is the one checked as 0600 at the
  // end.
  ASSERT_TRUE(p.WriteFileBytes(target, "keep"));
  fs::create_symlink(target, link);
  // A link to an existing file is refused and the target keeps its bytes.
  EXPECT_FALSE(p.WriteFileBytes(link, "overwritten"));
  EXPECT_EQ(ReadFileBytes(target), "keep");

  // A dangling link is refused too, and the file it names is not created through it.
  fs::create_symlink(tmp.path() / "would-be-created", tmp.path() / "dangling");
  EXPECT_FALSE(p.WriteFileBytes(tmp.path() / "dangling", "x"));
  EXPECT_FALSE(fs::exists(tmp.path() / "would-be-created"));

  EXPECT_EQ(ModeOf(target), 0600);
}

// A write that runs out of room (here: past a file size limit, as on a
// full disk) leaves the old file whole, or none, and nothing beside it.
TEST(NativePlatformFiles, WriteFileBytesThatFailsLeavesTheOldFileOrNone) {
  TempDir tmp;
  NativePlatform p;
  const fs::path page = tmp.path() / "temp.htm", fresh = tmp.path() / "fresh.htm";
  ASSERT_TRUE(p.WriteFileBytes(page, "the older page"));
  bool replaced = true, created = true;
  {
    // The old limit is saved so that the later tests run without the 100-byte cap.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100;
    // By default SIGXFSZ ends the process when a write passes the limit.
    void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    ::setrlimit(RLIMIT_FSIZE, &small);
    replaced = p.WriteFileBytes(page, std::string(4096, 'n'));
    // With no older file to keep, the failed write must leave nothing behind at all.
    created = p.WriteFileBytes(fresh, std::string(4096, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_FALSE(replaced);
  EXPECT_FALSE(created);
  EXPECT_EQ(ReadFileBytes(page), "the older page");
  std::vector<std::string> left;
  // Listing the directory shows that neither write left a temporary file beside temp.htm.
  for (const auto& entry : fs::directory_iterator(tmp.path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"temp.htm"});
}

// xdg-open is found on PATH; a stand-in records the arguments it was given.
TEST(NativePlatform, OpenUrlGivesTheUrlToXdgOpenAsOneArgument) {
  TempDir tmp;
  const fs::path opener = tmp.path() / "xdg-open";
  {
    FILE* f = std::fopen(opener.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The script writes its argument count and then its first argument, one per line, into
    // xdg-open.args next to itself.
    std::fputs("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.args\"\n", f);
    std::fclose(f);
    ASSERT_EQ(::chmod(opener.c_str(), 0700), 0);
  }
  // PATH holds only tmp, so this script is the xdg-open that gets found.
  ScopedEnv path("PATH", tmp.path().c_str());
  NativePlatform p;
  // The URL holds ;, quotes, $( ) and &, which a shell would split or expand; a count of 1 and
  // identical bytes show it arrived as one untouched argument.
  p.OpenUrl("http://h/查询?a=1;b='2' $(touch x)&c");
  int status = 0;
  // Waiting for the child that ran the script ensures the args file is complete before it is read.
  ASSERT_GT(::waitpid(-1, &status, 0), 0);
  EXPECT_EQ(ReadFileBytes(tmp.path() / "xdg-open.args"),
            "1\nhttp://h/\xE6\x9F\xA5\xE8\xAF\xA2?a=1;b='2' $(touch x)&c\n");
}

#endif

}  // namespace
}  // namespace tv
