// Process-level set-up shared by the executable and the tests: application
// identity and a clean quit on SIGTERM or SIGINT (the session manager's way
// of asking), so that state is saved on the way out.
#pragma once

#include <functional>

namespace orvane {

void configureApplicationIdentity();
// Routes SIGTERM and SIGINT into the event loop as a normal quit. Call once,
// after the QApplication exists.
void installQuitOnSignals();
// What a signal does instead of QCoreApplication::quit() (the quit
// controller's quit without asking); empty restores the plain quit.
void setSignalQuitHandler(std::function<void()> handler);

}  // namespace orvane
