#include "app/shell/main_window.hpp"

#include <QLabel>

namespace orvane {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Orvane"));
    auto* placeholder = new QLabel(this);
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setText(QStringLiteral("Orvane"));
    setCentralWidget(placeholder);
    resize(1200, 800);
}

}  // namespace orvane
