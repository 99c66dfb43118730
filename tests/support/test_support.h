// Helpers shared by the unit tests.
#pragma once

#include <filesystem>
#include <string>

namespace tv::test {

// A fresh empty directory for one test, removed again at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The bytes of a file under tests/fixtures.
std::string ReadFixture(const std::string& relativePath);
std::string ReadFileBytes(const std::filesystem::path& file);

}  // namespace tv::test
