#include "app/shell/main_window.hpp"

#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>

#include "app/shell/app_store.hpp"
#include "app/workspace/pane_store.hpp"
#include "app/workspace/workspace_view.hpp"

#include "app/workspace/terminal_theme.hpp"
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

void MainWindow::showWorkspaces(AppStore& store, QWidget* fallback) {
    // setCentralWidget deletes the widget it replaces.
    if (centralWidget() == fallback) takeCentralWidget();
    auto* stack = new QStackedWidget(this);
    stack->addWidget(fallback);
    setCentralWidget(stack);
    QPointer<QStackedWidget> guard(stack);
    auto follow = [this, &store, guard] {
        if (!guard) return;
        const auto& selected = store.selectedProjectID();
        if (workspace_ && selected && workspace_->projectID() == *selected) return;
        delete workspace_.data();
        if (!selected) {
            guard->setCurrentIndex(0);
            return;
        }
        workspace_ = new WorkspaceView(store, *selected, paneLeafFactory(store), guard);
        guard->addWidget(workspace_);
        guard->setCurrentWidget(workspace_);
    };
    connect(&store, &AppStore::changed, stack, follow);
    // Its panes borrow the store's sessions: it goes with the store.
    connect(&store, &QObject::destroyed, stack, [this] { delete workspace_.data(); });
    follow();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_ || event->spontaneous()) return;
    shownOnce_ = true;
    fillVisibleFrame(*this, kFillRetries, fillEnvironment_);
}

}  // namespace orvane
