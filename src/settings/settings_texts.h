// The settings window's fixed texts.
#pragma once

#include "ports/views.h"

namespace tv::texts {

extern const char* const kTicked;    // a ticked box's value, "真"
extern const char* const kUnticked;  // an unticked box's value, "假"
extern const Message kSettingsSaved;
extern const Message kSettingsNotSaved;

}  // namespace tv::texts
