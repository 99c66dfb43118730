#include "settings/courier_settings.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "couriers/couriers.h"
#include "settings/profile.h"
#include "settings/settings_texts.h"

namespace tv {
namespace {

constexpr const char* kSection = "Set";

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
bool ReplaceSettingsFile(PlatformPort& platform, const std::filesystem::path& file, const Bytes& bytes) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  if (!platform.WriteFileBytes(temp, bytes)) {
    platform.DeleteFileAt(temp);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) platform.DeleteFileAt(temp);
  return !ec;
}

bool WriteCourierSettings(PlatformPort& platform, const std::array<bool, kCourierCount>& ticks) {
  const std::filesystem::path file = platform.SettingsPath();
  const std::optional<Bytes> old = ReadSettingsFile(file);
  if (!old) return false;
  ProfileText profile(*old);
  // The keys go in their own order, which is also the order of the lines
  // of a file that the first 确定 creates.
  for (int courier : CourierSettingsOrder()) {
    profile.Set(kSection, CourierName(courier),
                ticks[static_cast<std::size_t>(courier)] ? texts::kTicked : texts::kUnticked);
  }
  return ReplaceSettingsFile(platform, file, profile.ToBytes());
}

}  // namespace

std::array<bool, kCourierCount> LoadCourierSettings(SettingsContext& c) {
  const ProfileText profile(ReadSettingsFile(c.platform.SettingsPath()).value_or(Bytes()));
  std::array<bool, kCourierCount> ticks{};
  for (int courier = 0; courier < kCourierCount; ++courier) {
    ticks[static_cast<std::size_t>(courier)] = profile.Get(kSection, CourierName(courier)) == texts::kTicked;
  }
  return ticks;
}

bool SaveCourierSettings(SettingsContext& c, const std::array<bool, kCourierCount>& ticks) {
  const bool saved = WriteCourierSettings(c.platform, ticks);
  c.boxes.Show(saved ? texts::kSettingsSaved : texts::kSettingsNotSaved);
  return saved;
}

void InitCourierSelectWindow(SettingsContext& c, CourierSelectView& v) {
  const auto ticks = LoadCourierSettings(c);
  for (int courier = 0; courier < kCourierCount; ++courier) {
    v.SetBoxTicked(courier, ticks[static_cast<std::size_t>(courier)]);
  }
}

void OnSettingsOk(SettingsContext& c, CourierSelectView& v) {
  std::array<bool, kCourierCount> ticks{};
  for (int courier = 0; courier < kCourierCount; ++courier) {
    ticks[static_cast<std::size_t>(courier)] = v.IsBoxTicked(courier);
  }
  SaveCourierSettings(c, ticks);
}

}  // namespace tv
