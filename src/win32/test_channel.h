// A test channel of the program: when TARVOLIN_TEST_SCRIPT names a file of
// steps, the program plays them one at a time from a timer (the way a user
// would act: typing, clicks, menu commands, the tray) and writes what it did
// to the file TARVOLIN_TEST_LOG names - navigations and commands of the
// result viewer included, since a system may have no HTML engine to show
// them. Message boxes are then answered OK without being shown. Off unless
// the variables are set.
#pragma once

#include <string>

namespace tv::win32 {

class MainWindow;

// Reads the script and starts playing it once the main window exists.
void StartTestChannel(MainWindow& main);
bool TestChannelOn();
// One line of the log (UTF-8).
void TestLog(const std::string& line);

}  // namespace tv::win32
