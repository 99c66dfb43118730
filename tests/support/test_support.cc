/*
 * Gives tests filesystem helpers. TempDir creates a uniquely named directory under the system temp
 * path and removes it with everything in it when destroyed. ReadFileBytes returns a file's bytes
 * unchanged, and ReadFixture resolves its path under TV_FIXTURES_DIR first.
 */
#include "support/test_support.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tv::test {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The name joins a random value and a process-wide counter. create_directory returns false
    // when the name already exists, so up to 100 names are tried.
    auto candidate = base / ("tarvolin-test-" + std::to_string(rd()) + "-" +
                             std::to_string(counter++));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // This overload of remove_all reports failures through `ec`, which is ignored, so the destructor
  // never throws.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ReadFixture(const std::string& relativePath) {
  return ReadFileBytes(std::filesystem::path(TV_FIXTURES_DIR) / relativePath);
}

}  // namespace tv::test
