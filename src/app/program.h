// The program-wide state and the ports it works through. Created at start-up,
// it lives until the program ends; every handler of the main window takes it.
// It aggregates the state of the query engine and of the saved-number list,
// and hands each module the context it works with.
#pragma once

#include "about/about.h"
#include "ports/browser.h"
#include "ports/http.h"
#include "ports/platform.h"
#include "ports/views.h"
#include "query/query_context.h"
#include "saved/saved_context.h"
#include "settings/courier_settings.h"
#include "text/text.h"

namespace tv {

struct Program {
  Program(MainView& main, SavedListView& list, MessageBoxPort& boxes, BrowserPort& browser,
          HttpPort& http, PlatformPort& platform)
      : main(main),
        list(list),
        boxes(boxes),
        browser(browser),
        http(http),
        platform(platform),
        query{main, boxes, browser, http, platform},
        saved{list, main, boxes, platform},
        settings{boxes, platform},
        about{main, boxes, http, platform} {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  MainView& main;
  SavedListView& list;
  MessageBoxPort& boxes;
  BrowserPort& browser;
  HttpPort& http;
  PlatformPort& platform;

  QueryContext query;       // with the query's state
  SavedContext saved;       // with the saved list's state and the table
  SettingsContext settings;
  AboutContext about;

  Text appVersion;  // "0.95" once the main window exists
};

}  // namespace tv
