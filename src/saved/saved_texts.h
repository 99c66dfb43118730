// The saved-number list's and windows' fixed texts.
#pragma once

#include "ports/views.h"

namespace tv::texts {

// The message that ends a change of the table: one for success, one for failure.
struct Outcome {
  Message ok, failed;
};
extern const Outcome kAddOutcome, kEditOutcome, kDeleteOutcome, kDeleteAllOutcome;

extern const Message kAskDelete;
extern const Message kAskDeleteAll;
extern const Message kNoRowToEdit;
extern const Message kNoNumberToAdd;
extern const Message kSortNotSaved;
extern const char* const kRemarkPrompt;  // the remark box's first text

// The popup menu 保存列表's captions, in order ("\t" before a key label).
extern const char* const kListMenuCaptions[6];

}  // namespace tv::texts
