// CourierSelectWindow's settings file set.ini: one key per courier in the
// section "Set", "真" for a ticked box and "假" for an unticked one. Only this
// window reads the file; the main window's check list never follows it.
#pragma once

#include "app/program.h"

namespace tv {

// CourierSelectWindow created: ticks each of its 24 boxes whose key holds
// exactly "真". A missing file, section or key leaves the box unticked.
void LoadCourierSettings(Program& p);

// 确定 clicked: writes all 24 keys and reports "修改成功！", or "修改失败！"
// when the file could not be written. The window stays open.
void SaveCourierSettings(Program& p);

}  // namespace tv
