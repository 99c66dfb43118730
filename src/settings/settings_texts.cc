// The settings window's fixed texts. This source holds program text and is
// compiled to code page 936.
#include "settings/settings_texts.h"

namespace tv::texts {

const char* const kTicked = "真";
const char* const kUnticked = "假";
const Message kSettingsSaved{"修改成功！", "信息：", kMbOk};
const Message kSettingsNotSaved{"修改失败！", "信息：", kMbWarn};

}  // namespace tv::texts
