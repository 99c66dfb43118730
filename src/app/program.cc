/*
 * Builds the Program from its four ports with a freshly made TableStore that it owns; the
 * destructor is defaulted here, where TableStore is a complete type.
 */
#include "app/program.h"

#include "saved/table_store.h"

namespace tv {

Program::Program(WindowPort& w, BrowserPort& b, HttpPort& h, PlatformPort& p)
    : window(w), browser(b), http(h), platform(p), table(std::make_unique<TableStore>()) {}

Program::~Program() = default;

}  // namespace tv
