/*
 * Builds the top-level window around one central widget: a plain label at first, then whatever
 * setContent or showRoot puts there. Each swap makes QMainWindow delete the widget it replaces.
 * Sizing to the screen waits for the first show.
 */
#include "app/shell/main_window.hpp"

#include <QLabel>
#include <QShowEvent>

#include "app/store/app_store.hpp"
#include "app/workspace/workspace_view.hpp"

#include "app/ui/colors.hpp"
#include "core/model/theme.hpp"

namespace orvane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Orvane"));
    // Opaque: generic Linux compositors blur nothing behind a window.
    QPalette p = palette();
    p.setColor(QPalette::Window, qColor(Theme::windowBackground));
    setPalette(p);
    setAutoFillBackground(true);
    auto* placeholder = new QLabel(this);
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setText(QStringLiteral("Orvane"));
    setCentralWidget(placeholder);
    resize(1200, 800);
}

void MainWindow::setContent(QWidget* content) { setCentralWidget(content); }

MainView& MainWindow::showRoot(AppStore& store, MainViewSources sources) {
    // Overrides whatever registry the caller passed: the view keeps a pointer to this window's
    // own.
    sources.panels = &panels_;
    root_ = new MainView(store, std::move(sources), this);
    setCentralWidget(root_);
    // Its views borrow the store: it goes with the store.
    connect(&store, &QObject::destroyed, root_, [this] { delete root_.data(); });
    return *root_;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore after minimizing, and must
    // not resize the window again.
    if (shownOnce_ || event->spontaneous()) return;
    shownOnce_ = true;
    fillVisibleFrame(*this, kFillRetries, fillEnvironment_);
}

}  // namespace orvane
