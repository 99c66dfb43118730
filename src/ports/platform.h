// What the core needs of the operating system.
#pragma once

#include <filesystem>

#include "text/text.h"

namespace tv {

class PlatformPort {
 public:
  virtual ~PlatformPort() = default;

  // Where files live: beside the program on Windows, the XDG directories on Linux.
  virtual std::filesystem::path SavedNumberPath() = 0;  // Danhao.edb
  virtual std::filesystem::path SettingsPath() = 0;     // set.ini
  virtual std::filesystem::path ResultPagePath() = 0;   // temp.htm

  // Create or replace a file with `bytes`, never following a link; false
  // when it could not be written whole.
  virtual bool WriteFileBytes(const std::filesystem::path& file, const Bytes& bytes) = 0;
  // Delete a file; a missing file is no error.
  virtual void DeleteFileAt(const std::filesystem::path& file) = 0;

  // The text's sort key: bytes that, compared as byte strings, order texts
  // as the system's locale-aware comparison does (texts that compare equal
  // get equal keys). The list's sort makes one key per row rather than
  // comparing texts pair by pair.
  virtual Bytes SortKey(const Text& text) = 0;
  // Show a URL in the user's default browser.
  virtual void OpenUrl(const Text& url) = 0;
  // Let pending user-interface events run.
  virtual void PumpEvents() = 0;
};

}  // namespace tv
