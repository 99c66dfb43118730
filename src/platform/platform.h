// The platform port for the operating system the program runs on. One
// header, two implementations chosen at build time: platform_posix.cc
// (Linux: XDG directories, a private directory for the result page, ICU
// collation, xdg-open) and platform_win.cc (files beside the program,
// %TEMP%, CompareStringW, ShellExecuteW).
#pragma once

#include <functional>
#include <memory>

#include "ports/platform.h"

namespace tv {

class NativePlatform final : public PlatformPort {
 public:
  // `pump` runs the front end's pending events (PumpEvents); none for a
  // front end without events.
  explicit NativePlatform(std::function<void()> pump = {});
  ~NativePlatform() override;
  NativePlatform(const NativePlatform&) = delete;
  NativePlatform& operator=(const NativePlatform&) = delete;

  // Directories are created when first asked for. On Linux the result page
  // lives in a directory only this user can enter; when no such directory
  // can be had the path is empty, and writing to it fails.
  std::filesystem::path SavedNumberPath() override;
  std::filesystem::path SettingsPath() override;
  std::filesystem::path ResultPagePath() override;

  bool WriteFileBytes(const std::filesystem::path& file, const Bytes& bytes) override;
  void DeleteFileAt(const std::filesystem::path& file) override;
  // Sorts as a Chinese (PRC) system does: by pinyin for Chinese characters,
  // lower case before upper case for otherwise equal letters.
  Bytes SortKey(const Text& text) override;
  // The same order, two texts at a time (<0, 0, >0).
  int CompareText(const Text& a, const Text& b);
  void OpenUrl(const Text& url) override;
  void PumpEvents() override;

 private:
  struct State;  // what each implementation keeps
  std::unique_ptr<State> state_;
  std::function<void()> pump_;
};

}  // namespace tv
