// SPDX-License-Identifier: MIT
// The desktop conventions of every window, on a screen of a given size and scale: each window
// fits the screen it opens on and no note widens it; one mnemonic per letter in every window
// and state, and none of a dialog's on a control of the window behind it that starts a job;
// each error box names its action once; the first-run hint wraps and tells how to try a day.
// Run twice: at 1366 x 768, and at 1920 x 1080 with QT_SCALE_FACTOR=2.
#include <functional>
#include <memory>
#include <string>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/ErrorBox.h"
#include "app/FindAllPanel.h"
#include "app/FindBar.h"
#include "app/MainForm.h"
#include "app/SimoForm.h"
#include "app/EditForm.h"
#include "app/OptionsForm.h"
#include "app/PrinterXForm.h"
#include "app/ReportViewer.h"
#include "app/Settings.h"
#include "app/UpDown.h"
#include "app/WatchDialog.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/TempWorkingFolder.h"
#include "tests/support/WindowTestSupport.h"

using namespace morvanta;
using namespace morvanta::test;

namespace {

QRect room() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Why `window` does not fit the screen, or nothing.
QString misfit(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    if (!room().contains(frame))
        return QStringLiteral("%1 at %2,%3 %4x%5 leaves the screen %6x%7")
            .arg(window.objectName())
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(room().width())
            .arg(room().height());
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    if (least.width() > room().width() || least.height() > room().height())
        return QStringLiteral("%1 needs at least %2x%3")
            .arg(window.objectName())
            .arg(least.width())
            .arg(least.height());
    return {};
}

// The mnemonic letters a user can press in `window` as it stands: its visible buttons, labels
// of a control and group boxes, and the items of its menu bar.
QStringList mnemonics(const QWidget& window) {
    QStringList texts;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->window() == &window && button->isVisible()) texts << button->text();
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->window() == &window && label->isVisible() && label->buddy()) texts << label->text();
    for (const QGroupBox* box : window.findChildren<QGroupBox*>())
        if (box->window() == &window && box->isVisible()) texts << box->title();
    if (const auto* main = qobject_cast<const QMainWindow*>(&window))
        for (const QAction* action : main->menuBar()->actions())
            if (action->isVisible()) texts << action->text();
    QStringList letters;
    for (const QString& text : texts)
        if (const QKeySequence key = QKeySequence::mnemonic(text); !key.isEmpty()) letters << key.toString();
    return letters;
}

// The letters of `letters` that stand more than once.
QStringList twice(const QStringList& letters) {
    QStringList seen, doubled;
    for (const QString& letter : letters) (seen.contains(letter) ? doubled : seen) << letter;
    return doubled;
}

// The letters of the main window's controls that start a job.
QStringList jobLetters(const TMainForm& form) {
    const MainControls c = controls(form);
    QStringList letters;
    for (const QString& text : {c.PrintButton->text(), c.test1->text(), c.PrintSimo->text()})
        if (const QKeySequence key = QKeySequence::mnemonic(text); !key.isEmpty()) letters << key.toString();
    return letters;
}

}  // namespace

class ScreenWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempWorkingFolder> day_;
    std::unique_ptr<ErrorBoxes> boxes_;

    std::unique_ptr<TempWorkingFolder> typicalDay() {
        auto day = std::make_unique<TempWorkingFolder>();
        const QString data = QString::fromStdString((day->root() / "Data/Morvanta.DAT").string());
        if (QProcess::execute(QStringLiteral(MORVANTA_SAMPLE_DAY_TOOL), {QStringLiteral("--typical"), data}) != 0)
            qFatal("make_sample_day failed");
        return day;
    }

    Window show() {
        Window w = openWindow(*day_);
        w.form->show();
        if (!QTest::qWaitForWindowExposed(w.form.get())) qWarning("main window not exposed");
        return w;
    }

    // Runs `open` and checks the dialog it shows with `check` before closing it.
    static void onDialog(const std::function<void()>& open, const std::function<void(QWidget*)>& check) {
        const auto seen = whenModalShown([check](QWidget* dialog) {
            check(dialog);
            dialog->close();
        });
        open();
        QTRY_VERIFY_WITH_TIMEOUT(*seen, 5000);
    }

private slots:
    void initTestCase() {
        qInfo("screen %dx%d free, scale %s", room().width(), room().height(),
              qPrintable(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"))));
    }
    void init() {
        QSettings(QStringLiteral("Velmoor"), QStringLiteral("Morvanta")).clear();
        day_ = typicalDay();
        boxes_ = std::make_unique<ErrorBoxes>();
    }
    void cleanup() {
        boxes_.reset();
        day_.reset();
    }

    // ---- fitting the screen --------------------------------------------------------------------

    void mainWindowFits_data() {
        QTest::addColumn<QString>("remembered");
        QTest::addRow("first start") << QString();
        QTest::addRow("remembered larger than the screen") << QStringLiteral("huge");
        QTest::addRow("remembered off the screen") << QStringLiteral("away");
    }
    void mainWindowFits() {
        QFETCH(QString, remembered);
        if (!remembered.isEmpty()) {
            // A geometry another, larger screen left in the settings.
            QWidget other;
            other.setGeometry(remembered == QLatin1String("huge") ? QRect(0, 0, 3800, 2000)
                                                                  : QRect(5000, 3000, 600, 400));
            AppSettings().setWindowGeometry(other.saveGeometry());
        }
        Window w = show();
        QCOMPARE(misfit(*w.form), QString());
        // The viewer follows the window's width; a report wider than it scrolls sideways.
        const MainControls c = controls(*w.form);
        QVERIFY(c.viewer->width() > c.ReportListBox->width() / 2);
        w.form->resize(w.form->minimumSizeHint());
        QTRY_VERIFY(c.viewer->horizontalScrollBar()->maximum() > 0);
    }

    void notesWidenNoWindow() {
        Window w = show();
        const MainControls c = controls(*w.form);
        // Stepped past the last match, the bar goes on from the top and says so.
        c.FindMenuFind->trigger();
        QCOMPARE(misfit(*w.form), QString());
        const int least = w.form->minimumSizeHint().width();
        const int width = w.form->width();
        QTest::keyClicks(c.findBar->textEdit, QStringLiteral("Aqueduct"));
        for (int i = 0; i < 100 && !c.findBar->note->text().contains(QStringLiteral("went on")); ++i)
            c.findBar->findNext();
        QVERIFY2(c.findBar->note->text().contains(QStringLiteral("went on from the top")),
                 qPrintable(c.findBar->note->text()));
        QCOMPARE(w.form->minimumSizeHint().width(), least);
        QCOMPARE(w.form->width(), width);
        // So do the longest outcome and place in the status bar.
        w.form->ShowOutcome(QString(400, QLatin1Char('x')));
        QCOMPARE(w.form->minimumSizeHint().width(), least);
        QCOMPARE(w.form->width(), width);
        QCOMPARE(misfit(*w.form), QString());
    }

    void dialogsFit() {
        Window w = show();
        const MainControls c = controls(*w.form);
        QStringList misfits;
        const auto check = [&misfits](QWidget* dialog) {
            if (const QString why = misfit(*dialog); !why.isEmpty()) misfits << why;
        };
        onDialog([&] { c.OptionsMenu->trigger(); }, check);
        onDialog([&] { c.options->click(); }, check);
        onDialog([&] { c.MenuEdit->trigger(); }, check);
        onDialog([&] { c.PreferencesMenu->trigger(); }, check);
        onDialog([&] { c.PreviewMenu->trigger(); }, check);
        // The PCL printer dialog belongs to the PCL modes.
        c.FontSelect->setValue(0);
        onDialog([&] { QTest::keyClick(c.SpinFont, Qt::Key_Return); }, check);
        onDialog([&] { c.FindMenuRace->trigger(); }, check);
        onDialog([&] { c.FileMenuLoad->trigger(); }, check);
        QCOMPARE(misfits, QStringList{});
    }

    // Find in All Reports and Watched Today stand below the viewer: with either or both and the
    // find bar the window fits, and neither a long summary nor thousands of hits make it larger.
    void readingPanelsFit() {
        Window w = show();
        const MainControls c = controls(*w.form);
        const QSize size = w.form->size();
        c.FindMenuFind->trigger();
        c.FindMenuWatch->trigger();
        TWatchDialog& watch = *controls(*w.form).watchDialog;
        QVERIFY(watch.isVisible());
        QCOMPARE(watch.window(), w.form.get());
        // a note of many names wraps
        watch.note->setText(QStringList(40, QStringLiteral("Silver Tide")).join(QStringLiteral(", ")));
        QCOMPARE(misfit(*w.form), QString());
        QCOMPARE(w.form->size(), size);
        // and one with no place to break (a long name typed whole) widens nothing either
        watch.note->setText(QString(400, QLatin1Char('x')));
        QCOMPARE(misfit(*w.form), QString());
        QCOMPARE(w.form->size(), size);
        QVERIFY(c.viewer->height() >= 5 * c.viewer->fontMetrics().height());

        c.FindMenuAll->trigger();
        TFindAllPanel& panel = *controls(*w.form).findAll;
        QVERIFY(panel.isVisible() && watch.isVisible());
        QCOMPARE(panel.window(), w.form.get());
        panel.textEdit->setText(QStringLiteral("e"));
        panel.searchNow();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.searching() && panel.results->count() > 0, 10000);
        panel.summary->setText(QString(400, QLatin1Char('x')));
        QCOMPARE(misfit(*w.form), QString());
        QCOMPARE(w.form->size(), size);
        // The viewer keeps room to read in, and each panel its list.
        QVERIFY(c.viewer->height() >= 5 * c.viewer->fontMetrics().height());
        QVERIFY(watch.tree->height() >= 2 * watch.tree->fontMetrics().height());
        QVERIFY(panel.results->height() >= 2 * panel.results->fontMetrics().height());

        QTest::keyClick(watch.tree, Qt::Key_Escape);
        QVERIFY(!watch.isVisible() && panel.isVisible());
        QCOMPARE(misfit(*w.form), QString());
    }

    // ---- mnemonics -----------------------------------------------------------------------------

    void oneMnemonicPerLetter() {
        Window w = show();
        const MainControls c = controls(*w.form);
        const QStringList jobs = jobLetters(*w.form);
        QCOMPARE(jobs.size(), 3);
        QStringList faults;
        const auto inWindow = [&faults](const QString& state, const QWidget& window) {
            if (const QStringList doubled = twice(mnemonics(window)); !doubled.isEmpty())
                faults << state + QStringLiteral(": ") + doubled.join(QLatin1Char(' '));
        };
        const auto inDialog = [&](const QString& state, const QWidget& dialog) {
            inWindow(state, dialog);
            for (const QString& letter : mnemonics(dialog))
                if (jobs.contains(letter))
                    faults << state + QStringLiteral(": ") + letter + QStringLiteral(" starts a job behind");
        };

        inWindow(QStringLiteral("main"), *w.form);
        c.FindMenuFind->trigger();
        inWindow(QStringLiteral("main with the find bar"), *w.form);
        c.FindMenuWatch->trigger();
        QVERIFY(controls(*w.form).watchDialog->isVisible());
        inWindow(QStringLiteral("main with the find bar and Watched Today"), *w.form);
        c.FindMenuAll->trigger();
        QVERIFY(controls(*w.form).findAll->isVisible());
        inWindow(QStringLiteral("main with the find bar and Find in All Reports"), *w.form);
        QTest::keyClick(controls(*w.form).findAll->textEdit, Qt::Key_Escape);
        QTest::keyClick(c.findBar->textEdit, Qt::Key_Escape);
        inWindow(QStringLiteral("main with Watched Today"), *w.form);
        c.FindMenuAll->trigger();
        inWindow(QStringLiteral("main with Find in All Reports"), *w.form);
        QTest::keyClick(controls(*w.form).findAll->textEdit, Qt::Key_Escape);

        // Within each menu.
        for (const QAction* item : w.form->menuBar()->actions()) {
            if (!item->menu()) continue;
            QStringList letters;
            for (const QAction* action : item->menu()->actions())
                if (const QKeySequence key = QKeySequence::mnemonic(action->text()); !key.isEmpty())
                    letters << key.toString();
            if (const QStringList doubled = twice(letters); !doubled.isEmpty())
                faults << item->text() + QStringLiteral(" menu: ") + doubled.join(QLatin1Char(' '));
        }

        const auto dialog = [&](const QString& state) {
            return [&inDialog, state](QWidget* shown) { inDialog(state, *shown); };
        };
        onDialog([&] { c.OptionsMenu->trigger(); }, dialog(QStringLiteral("Options")));
        onDialog([&] { c.options->click(); }, dialog(QStringLiteral("schedule options")));
        onDialog([&] { c.MenuEdit->trigger(); }, dialog(QStringLiteral("editor")));
        onDialog([&] { c.PreferencesMenu->trigger(); }, dialog(QStringLiteral("Preferences")));
        onDialog([&] { c.PreviewMenu->trigger(); }, dialog(QStringLiteral("preview")));
        onDialog([&] { c.FindMenuRace->trigger(); }, dialog(QStringLiteral("Go to Race")));
        onDialog([&] { c.FileMenuLoad->trigger(); }, dialog(QStringLiteral("Load File")));
        c.FontSelect->setValue(0);
        onDialog([&] { QTest::keyClick(c.SpinFont, Qt::Key_Return); }, dialog(QStringLiteral("PCL printer")));

        // A job's progress, and the question when the window closes during it: a job long enough
        // to show them, of many reports of many pages.
        w = {};
        day_ = std::make_unique<TempWorkingFolder>();
        std::string text;
        for (int r = 0; r < 500; ++r) {
            const std::string name = std::string("A") + char('A' + r / 26 % 26) + char('A' + r % 26) + "Aqu";
            text += "\f@" + name + "  Morvanta\r\n";
            for (int line = 0; line < 600; ++line)
                text += (line % 100 == 99 ? "\f  " : "  ") + name + " line " + std::to_string(line) + "  98 87\r\n";
        }
        day_->write("Morvanta.TXT", text);
        day_->write("Exec/Morvanta.OPT", "0000\r\nA\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n");
        w = show();
        const MainControls job = controls(*w.form);
        const QString pdf = QString::fromStdString((day_->root().parent_path() / "day.pdf").string());
        w.form->setExportPathAsker([pdf](const QString&) { return pdf; });
        job.checkALL->click();
        job.ExportPdfMenu->trigger();
        QVERIFY(w.form->JobRunning());
        QTRY_VERIFY_WITH_TIMEOUT(controls(*w.form).JobProgress && controls(*w.form).JobProgress->isVisible(), 5000);
        inDialog(QStringLiteral("job progress"), *controls(*w.form).JobProgress);
        const auto asked = whenModalShown([&](QWidget* question) {
            inDialog(QStringLiteral("close during a job"), *question);
            for (QAbstractButton* button : question->findChildren<QAbstractButton*>())
                if (button->text() == QStringLiteral("&Wait")) button->click();
        });
        QVERIFY(!w.form->close());
        QVERIFY(*asked);
        w.form->WaitForJob();
        QFile::remove(pdf);

        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // ---- what a screen reader reads -------------------------------------------------------------

    void everyControlIsNamed() {
        Window w = show();
        const MainControls c = controls(*w.form);
        // Every part the window shows in some state is shown: what then stays hidden never shows.
        c.FindMenuFind->trigger();
        c.FindMenuAll->trigger();
        c.FindMenuWatch->trigger();
        w.form->ShowOutcome(QStringLiteral("Exported"), QString::fromStdString(day_->root().string()));
        QStringList unnamed;
        const QList<QAccessible::Role> controlRoles = {
            QAccessible::PushButton,  QAccessible::CheckBox,  QAccessible::RadioButton,  QAccessible::SpinBox,
            QAccessible::List,        QAccessible::Tree,      QAccessible::EditableText, QAccessible::ComboBox,
            QAccessible::ProgressBar, QAccessible::StatusBar, QAccessible::Button,       QAccessible::MenuItem};
        const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
            if (!node || depth > 30) return;
            // A control of the program's own (each has its name) that is hidden is not there for
            // the user; Qt's own parts and the menus, which open on demand, are left aside.
            if (const auto* widget = qobject_cast<const QWidget*>(node->object());
                widget && !widget->isVisible() && !qobject_cast<const QMenu*>(widget) &&
                !widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_"))) {
                unnamed << QStringLiteral("hidden, yet exposed: %1 %2")
                               .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
                return;
            }
            if (controlRoles.contains(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QStringLiteral("role %1 under %2")
                               .arg(int(node->role()))
                               .arg(node->parent() ? node->parent()->text(QAccessible::Name) : QString());
            for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(w.form.get()), 0);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));

        // The mode label is pressed as a button is: it opens the printer dialog of the mode.
        QAccessibleInterface* mode = QAccessible::queryAccessibleInterface(c.SpinFont);
        QVERIFY(mode && mode->actionInterface());
        QCOMPARE(mode->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        c.FontSelect->setValue(0);
        onDialog([&] { mode->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); },
                 [](QWidget* dialog) { QCOMPARE(dialog->windowTitle(), QStringLiteral("PCL Printer Options")); });
    }

    // ---- messages ------------------------------------------------------------------------------

    void errorBoxesNameTheActionOnce() {
        Window w = show();
        w.form->setDayFileChooser(
            [this] { return QString::fromStdString((day_->root() / "no such day.DAT").string()); });
        controls(*w.form).FileMenuOpenDay->trigger();
        QCOMPARE(boxes_->messages.size(), 1);
        const QString message = boxes_->messages.front();
        QVERIFY2(message.startsWith(QStringLiteral("Opening the day file failed: ")), qPrintable(message));
        QCOMPARE(message.count(QStringLiteral("failed")), 1);
        boxes_->messages.clear();
    }

    void firstRunHintWrapsAndNamesTheSampleDay() {
        day_ = std::make_unique<TempWorkingFolder>();
        Window w = show();
        const MainControls c = controls(*w.form);
        const QString hint = c.MainMemo->toPlainText();
        QVERIFY2(hint.contains(QStringLiteral("morvanta --sample-day")), qPrintable(hint));
        QCOMPARE(c.MainMemo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(c.MainMemo->horizontalScrollBar()->maximum(), 0);
        // A report on show is laid out in its columns again.
        QVERIFY(w.form->ShowReportFile("Help/A-Report.HLP"));
        QCOMPARE(c.MainMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
};

int main(int argc, char** argv) {
    PrivateSession session;
    QApplication app(argc, argv);
    ScreenWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScreenWindowTest.moc"
