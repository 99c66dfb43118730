// The test channel: when TARVOLIN_TEST_SCRIPT names a file, the program
// plays its steps from the main loop, driving the real widgets as a user
// does (typing goes through the widgets' own input handling), and writes
// what it sees to TARVOLIN_TEST_LOG. Steps run one after another; a step
// that opens a modal window keeps it open while the following steps run
// inside it. Wait steps poll until their condition holds or time runs out.
// A failed step writes FAIL and ends the program; "done" writes PASS when
// nothing failed. In texts, "\n" stands for a line break.
//
// Acting:   type WIDGET TEXT, clear WIDGET, focus WIDGET, enter WIDGET (Enter
//           in a one-line box), click BUTTON, tick N, tick-all, menu NAME,
//           row-click N, popup N (an item of 保存列表), key-delete, sort N,
//           choose N (the courier drop-down), box N (a settings box),
//           answer ok|cancel [TYPE/BUTTONS/TITLE], auto-answer ok|cancel,
//           msgbox STYLE TEXT, navigate FILE, minimise, sized W H,
//           tray-show, tray-exit, close-dialog, close-preview, close,
//           shot NAME (into $TARVOLIN_TEST_SHOTS), timed STEP, log TEXT, done
// Waiting:  wait-page TEXT, wait-message, wait-dialog TITLE, wait-no-dialog,
//           wait-idle (no query runs), wait-preview, wait-tray-host,
//           wait-tray-known, pause MS
// Checking: expect WIDGET TEXT, and expect ticked|current|rows|picture|
//           title|status|visible|courier-choice|boxN|arrowN|answer|file|
//           page-lacks|menu-NAME|result-area ...
// Widgets: numbers, code, query, clear, stop, refresh; in a dialog number,
// remark, courier, ok, cancel, home, close, product.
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
