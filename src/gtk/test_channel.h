// The test channel: when TARVOLIN_TEST_SCRIPT names a file, the program
// plays its steps from the main loop, driving the real widgets as a user
// does (typing goes through the widgets' own input handling), and writes
// what it sees to TARVOLIN_TEST_LOG. Steps run one after another; a step
// that opens a modal window keeps it open while the following steps run
// inside it. Wait steps poll until their condition holds or time runs out.
#pragma once

#include <memory>
#include <string>

namespace tv {
struct Program;
}

namespace tv::gtk {

class MainWindow;
class GtkBrowser;

class TestChannel {
 public:
  // Starts playing the script named by the environment, if any.
  static std::unique_ptr<TestChannel> FromEnvironment(MainWindow& window, GtkBrowser& browser, Program& p);
  ~TestChannel();
  TestChannel(const TestChannel&) = delete;
  TestChannel& operator=(const TestChannel&) = delete;

  struct Impl;

 private:
  explicit TestChannel(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tv::gtk
