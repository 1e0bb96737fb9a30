// Process-level set-up shared by the executable and the tests: application
// identity and a clean quit on SIGTERM or SIGINT (the session manager's way
// of asking), so that state is saved on the way out.
#pragma once

#include <memory>

class QWidget;

namespace orvane {

class AppStore;

void configureApplicationIdentity();
// Routes SIGTERM and SIGINT into the event loop as a normal quit. Call once,
// after the QApplication exists.
void installQuitOnSignals();
// The application's one store, wired to the main window (raised for a
// notification's click, closed by the close command with nothing selected);
// it saves and ends every session when the application quits.
[[nodiscard]] std::unique_ptr<AppStore> createAppStore(QWidget& mainWindow);

}  // namespace orvane
