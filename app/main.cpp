#include <QApplication>

#include "app/shell/application.hpp"
#include "app/shell/main_window.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvane::configureApplicationIdentity();
    orvane::installQuitOnSignals();

    orvane::MainWindow window;
    window.show();
    // Restores the saved sessions; nothing shows them in a pane yet.
    orvane::ApplicationServices services(window);
    return app.exec();
}
