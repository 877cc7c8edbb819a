// SPDX-License-Identifier: MIT
// A print server that stops during a job, in the real main window: one message naming the job
// and what broke, PRINT enabled again, no print file left, the job number used up.
#include <cups/cups.h>

#include <QApplication>
#include <QCheckBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/PrinterXForm.h"
#include "app/PrintStackLoader.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/Programs.h"
#include "tests/support/WindowTestSupport.h"

using namespace morvanta;
using namespace morvanta::test;

namespace {

// The large generated day with its A, X and E reports checked: hundreds of sheets.
void writeLargeDay(const TempWorkingFolder& day) {
    QCOMPARE(runProgram({MAKE_SAMPLE_DAY, "--large", (day / "Data/Morvanta.DAT").string()}), 0);
    day.write("Exec/Morvanta.OPT", "0000\r\nAXE\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n");
}

void stopServer(const PrivateCups& server) {
    const std::string pid = captureProgram({"cat", (server.folder() / "cupsd.pid").string()});
    QCOMPARE(runProgram({"kill", "-KILL", pid.substr(0, pid.find('\n'))}), 0);
}

}  // namespace

class ServerStopWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The server is killed while the system-printer job is drawn, or before a PCL job, which
    // spools too fast to be met midway.
    void serverStoppedDuringAJob_data() {
        QTest::addColumn<int>("mode");
        QTest::addRow("system printer") << 2;
        QTest::addRow("PCL") << 5;
    }
    void serverStoppedDuringAJob() {
        QFETCH(int, mode);
        PrivateCups server;
        server.addRawQueue("Laser");
        server.setDefault("Laser");
        // The window's thread keeps the server it first found; each job's worker reads CUPS_SERVER.
        cupsSetServer(server.socket().c_str());
        const int index = static_cast<int>(printStack().installedPrinters().indexOf(QStringLiteral("Laser")));
        QVERIFY(index >= 0);
        printStack().setCurrentPrinterIndex(index);

        TempWorkingFolder day;
        writeLargeDay(day);
        ErrorBoxes errors;
        Window w = openWindow(day);
        if (mode >= 4) w.printerX->LegalBox->setChecked(mode == 5 || mode == 7);
        w.form->show();
        QVERIFY(errors.messages.isEmpty());
        if (mode >= 4) stopServer(server);

        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&] { ++ticks; });
        beat.start(20);
        controls(*w.form).PrintButton->click();
        if (mode < 4) {
            const QRegularExpression progress(QStringLiteral("^Job 0001: sheet ([1-9]\\d*) of (\\d+)$"));
            QTRY_VERIFY_WITH_TIMEOUT(
                controls(*w.form).JobProgress && progress.match(controls(*w.form).JobProgress->labelText()).hasMatch(),
                10000);
            const QRegularExpressionMatch sheets = progress.match(controls(*w.form).JobProgress->labelText());
            QVERIFY2(sheets.captured(2).toInt() >= 200 && sheets.captured(1).toInt() < sheets.captured(2).toInt(),
                     qPrintable(controls(*w.form).JobProgress->labelText()));
            stopServer(server);
        }
        w.form->WaitForJob();
        QVERIFY(ticks > 0);

        QCOMPARE(errors.messages.size(), 1);
        const QString message = errors.messages.front();
        static const QRegularExpression named(QStringLiteral("^Job 0001 was not printed: (.+)$"));
        const QRegularExpressionMatch reason = named.match(message);
        QVERIFY2(reason.hasMatch() && !reason.captured(1).trimmed().isEmpty(), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("Success")) && !message.contains(QStringLiteral("successful")),
                 qPrintable(message));
        if (mode >= 4) QVERIFY2(message.contains(QStringLiteral("Laser")), qPrintable(message));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        QVERIFY(!w.form->JobRunning());
        QVERIFY(!day.exists("Morvanta.PRN"));
        QVERIFY(!day.exists("Morvanta.PCL"));
        QCOMPARE(int(w.form->day().jobCounter().value()), 1);
        // Still answering: a timer keeps firing once the job is over.
        const int after = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks > after + 2, 2000);
        cupsSetServer(nullptr);
    }
};

int main(int argc, char** argv) {
    PrivateSession session;
    QApplication app(argc, argv);
    ServerStopWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ServerStopWindowTest.moc"
