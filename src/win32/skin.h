// The optional skin library: loaded only from the program's own directory,
// by its full path, and handed the program's skin block. Without it the
// program keeps the system's look and says nothing.
#pragma once

namespace tv::win32 {

void ApplySkin();

}  // namespace tv::win32
