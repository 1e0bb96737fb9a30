// A main window of hand-made terminal containers, placed where a test
// wants them, for the layout checks and the diagnostics watcher.
#pragma once

#include <QMainWindow>
#include <QTest>
#include <QWidget>

#include <memory>

#include "app/platform/terminal/terminal_engine.hpp"
#include "app/platform/terminal/terminal_view.hpp"
#include "app/workspace/terminal_container_view.hpp"

namespace orvane::testing {

struct ContainerRig {
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QWidget* root = new QWidget;
    TerminalEngine engine;

    ContainerRig() {
        window->setCentralWidget(root);
        window->resize(1000, 700);
    }

    void show() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // A container at `frame` under `parent` (the root when none) holding
    // `terminals` terminal views that fill it.
    TerminalContainerView* add(QRect frame, int terminals = 1, QWidget* parent = nullptr) {
        auto* container = new TerminalContainerView(parent != nullptr ? parent : root);
        container->setGeometry(frame);
        for (int i = 0; i < terminals; ++i) {
            auto* view = new TerminalView(&engine, container);
            view->setGeometry(container->rect());
        }
        container->show();
        return container;
    }
};

}  // namespace orvane::testing
