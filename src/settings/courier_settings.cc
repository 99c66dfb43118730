#include "settings/courier_settings.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "app/couriers.h"
#include "settings/profile.h"

namespace tv {
namespace {

constexpr const char* kSection = "Set";
constexpr const char* kTicked = "真";
constexpr const char* kUnticked = "假";

// Courier indexes in the order the keys are written, which is also the
// order of the lines of a file that the first 确定 creates.
constexpr std::array<int, kCourierCount> kWriteOrder = {
    0, 1, 5, 6, 3, 4, 19, 2, 7, 8, 13, 10, 11, 12, 20, 15, 16, 17, 9, 14, 18, 23, 21, 22,
};

const char* KeyOf(int courier) { return kCourierNames[static_cast<std::size_t>(courier)]; }

// The file's bytes: empty when there is no file, nothing when it exists but
// cannot be read (and so must not be replaced).
std::optional<Bytes> ReadSettingsFile(const std::filesystem::path& file) {
  std::error_code ec;
  const auto type = std::filesystem::status(file, ec).type();
  if (type == std::filesystem::file_type::not_found) return Bytes();
  if (type != std::filesystem::file_type::regular) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Writes the whole new file beside the old one and renames it over it, so
// that a write that fails halfway leaves the old file as it was.
bool ReplaceSettingsFile(Program& p, const std::filesystem::path& file, const Bytes& bytes) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  if (!p.platform.WriteFileBytes(temp, bytes)) {
    p.platform.DeleteFileAt(temp);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) p.platform.DeleteFileAt(temp);
  return !ec;
}

bool WriteCourierSettings(Program& p) {
  const std::filesystem::path file = p.platform.SettingsPath();
  const std::optional<Bytes> old = ReadSettingsFile(file);
  if (!old) return false;
  ProfileText profile(*old);
  for (int courier : kWriteOrder) {
    profile.Set(kSection, KeyOf(courier), p.window.IsBoxTicked(courier) ? kTicked : kUnticked);
  }
  return ReplaceSettingsFile(p, file, profile.ToBytes());
}

}  // namespace

void LoadCourierSettings(Program& p) {
  const ProfileText profile(ReadSettingsFile(p.platform.SettingsPath()).value_or(Bytes()));
  for (int courier = 0; courier < kCourierCount; ++courier) {
    p.window.SetBoxTicked(courier, profile.Get(kSection, KeyOf(courier)) == kTicked);
  }
}

void SaveCourierSettings(Program& p) {
  if (WriteCourierSettings(p)) {
    p.window.MessageBox("修改成功！", "信息：", kMbOk);
  } else {
    p.window.MessageBox("修改失败！", "信息：", kMbWarn);
  }
}

}  // namespace tv
