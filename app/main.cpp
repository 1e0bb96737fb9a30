#include <QApplication>

#include "app/shell/application.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/single_instance.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvane::configureApplicationIdentity();

    // A second start hands over to the first and leaves.
    orvane::SingleInstance instance;
    if (instance.start() == orvane::SingleInstance::Role::activated) return 0;

    orvane::installQuitOnSignals();

    orvane::MainWindow window;
    QObject::connect(&instance, &orvane::SingleInstance::activateRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return app.exec();
}
