// SPDX-License-Identifier: MIT
// The floor for start-up: the least a Qt Widgets program does before a window is on screen.
//
//   bench_floor_window TITLE
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Floor window"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
