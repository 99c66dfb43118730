// The program-wide state and the ports it works through. Created at start-up,
// it lives until the program ends; every handler takes it.
#pragma once

#include <memory>
#include <vector>

#include "app/ports.h"
#include "net/http.h"
#include "text/text.h"

namespace tv {

class TableStore;

struct Program {
  Program(WindowPort& w, BrowserPort& b, HttpPort& h, PlatformPort& p);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  WindowPort& window;
  BrowserPort& browser;
  HttpPort& http;
  PlatformPort& platform;

  Text appVersion;                // "0.95" once the main window exists
  std::vector<Text> numberList;   // the lines of the numbers box at the latest query
  Text joinedNumbers;             // the joined numbers of the courier being queried
  Text emsCodeField;              // the EMS form's code field name, cut at start-up

  // The saved-number list's sort state and the record the edit window loads.
  bool sortAscending = false;
  int lastSortColumn = 0;
  int editRecordNumber = 0;

  // The one saved-number table of the program (open or not).
  std::unique_ptr<TableStore> table;

  // A query is running: a second one is refused until it ends.
  bool queryRunning = false;
  // The main window is closing: a running query stops at its next step.
  bool closing = false;
};

}  // namespace tv
