// The main window. For now it holds a placeholder; the workspace and the
// sidebar move in as they are built.
#pragma once

#include <QMainWindow>

namespace orvane {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace orvane
