// SPDX-License-Identifier: MIT
// The floor for start-up: the least a Qt Widgets program does to show what the program's
// start-up shows. A 384 x 262 splash painted at once, then one window with a list view of 1000
// short items and a fixed-pitch text view holding a report, in the program's fonts.
//
//   bench_floor_window TITLE [REPORT_FILE]
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QListView>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QWidget>

namespace {

QFont fixedFont(int pointSize, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans Mono"), pointSize, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    QWidget splash(nullptr, Qt::Window);
    splash.setWindowTitle(QStringLiteral("    initializing..."));
    splash.setFixedSize(384, 262);
    splash.show();
    splash.repaint();
    QCoreApplication::processEvents();

    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Floor window"));
    auto* layout = new QHBoxLayout(&window);
    QStringList items;
    items.reserve(1000);
    for (int i = 0; i < 1000; ++i) items.append(QStringLiteral("E%1Aqu").arg(i % 100, 2, 10, QLatin1Char('0')));
    auto* list = new QListView(&window);
    list->setFont(fixedFont(9, true));
    list->setModel(new QStringListModel(items, list));
    layout->addWidget(list);

    auto* text = new QPlainTextEdit(&window);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(fixedFont(10, false));
    if (argc > 2) {
        QFile report(QString::fromLocal8Bit(argv[2]));
        if (report.open(QIODevice::ReadOnly)) text->setPlainText(QString::fromLatin1(report.readAll()));
    }
    layout->addWidget(text, 1);

    splash.close();
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
