// What the query engine works with: the main window's view, the message
// boxes, the result viewer, the transports and the platform, and the state
// a query keeps from one press of a button to the next.
#pragma once

#include <functional>
#include <vector>

#include "ports/browser.h"
#include "ports/http.h"
#include "ports/platform.h"
#include "ports/views.h"
#include "text/text.h"

namespace tv {

struct QueryState {
  std::vector<Text> numberList;  // the lines of the numbers box at the latest query
  Text joinedNumbers;            // the joined numbers of the courier being queried
  Text emsFormToken;             // the EMS form's token, renewed after each use
  Text emsCodeField;             // the EMS form's code field name, cut at start-up
  Text emsAnswer;                // EMS's latest whole answer

  // A query is running: a second one is refused until it ends.
  bool running = false;
  // The program is ending: a running query stops at its next step.
  bool closing = false;
};

struct QueryContext {
  MainView& view;
  MessageBoxPort& boxes;
  BrowserPort& browser;
  HttpPort& http;
  PlatformPort& platform;
  QueryState state = {};
  // Told as each ticked courier's part of a run starts, by courier index; a
  // front end that labels what it shows by courier listens here. None by default.
  std::function<void(int courier)> onCourierStart = {};

  void Tell(const Message& m) { boxes.Show(m); }
};

}  // namespace tv
