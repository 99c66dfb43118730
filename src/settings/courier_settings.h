// CourierSelectWindow's settings file set.ini: one key per courier in the
// section "Set", "真" for a ticked box and "假" for an unticked one. Only this
// window reads the file; the main window's check list never follows it.
#pragma once

#include <array>

#include "couriers/couriers.h"
#include "ports/platform.h"
#include "ports/views.h"

namespace tv {

struct SettingsContext {
  MessageBoxPort& boxes;
  PlatformPort& platform;
};

// Which couriers' keys hold exactly "真", by courier index. A missing file,
// section or key counts as unticked.
std::array<bool, kCourierCount> LoadCourierSettings(SettingsContext& c);

// Writes all 24 keys and reports "修改成功！", or "修改失败！" when the file
// could not be written; gives whether it was written.
bool SaveCourierSettings(SettingsContext& c, const std::array<bool, kCourierCount>& ticks);

// CourierSelectWindow created: its boxes show the file.
void InitCourierSelectWindow(SettingsContext& c, CourierSelectView& v);
// 确定 clicked: the boxes are saved. The window stays open.
void OnSettingsOk(SettingsContext& c, CourierSelectView& v);

}  // namespace tv
