// SPDX-License-Identifier: MIT
// The Options dialog from the main window's Options menu: what it shows, what OK stores and
// rebuilds, the limit the spinner writes at once, and the marks and selection put back by name.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "catalogue/TrackGroups.h"
#include "platform/TextLines.h"
#include "tests/support/WindowTestSupport.h"

using namespace morvanta;
using namespace morvanta::test;

namespace {

// Appended to E01Aqu by editEReport() and looked for by eReportUntouched(): as long as this text
// is in the file, no rebuild has written the report anew.
const char* const kHandEdit = "a line only this test wrote";

// Reads the marks from the list's model, one per row, and not from ListEntry::checked, so a test
// can hold the two against each other. A row that returns no check state counts as unmarked, since
// an empty QVariant converts to 0 and Qt::Checked is 2.
std::vector<bool> marks(const TMainForm& form) {
    std::vector<bool> result;
    for (int i = 0; i < controls(form).ReportListBox->count(); ++i)
        result.push_back(controls(form).ReportListBox->indexOfRow(i).data(Qt::CheckStateRole).toInt() == Qt::Checked);
    return result;
}

// Takes the entries from the day's list, not from the widget, and keeps their order, so comparing
// two results also finds a report that only changed its place.
std::vector<std::string> texts(const TMainForm& form) {
    std::vector<std::string> result;
    for (const ListEntry& entry : form.day().list().entries) result.emplace_back(ListText(form.day().reports(), entry));
    return result;
}

// Sets the mark through the model's setData(), the way a view's check box does. The result is
// dropped, so a refused mark passes silently here; marksRestoredByName() checks the refusal on the
// entry itself.
void setMark(TMainForm& form, int entry, bool checked) {
    controls(form).ReportListBox->model()->setData(controls(form).ReportListBox->indexOfRow(entry),
                                                   checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// The row must exist: QListWidget::item() returns null outside the list, for instance for the -1
// of trackRow().
bool isChecked(QListWidget* list, int row) { return list->item(row)->checkState() == Qt::Checked; }

// The row of TrackOptions of group `letter`.
int trackRow(const TOptionsForm& dialog, char letter) {
    // For 'A' the prefix compared is "(A)", which finds the row "(A) Tam". Going by the letter
    // keeps the tests independent of the row order.
    for (int i = 0; i < dialog.TrackOptions->count(); ++i)
        if (dialog.TrackOptions->item(i)->text().startsWith(QStringLiteral("(%1)").arg(QLatin1Char(letter)))) return i;
    // Callers hand the result straight to item(), so they may ask only for a letter that has a
    // row.
    return -1;
}

}  // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each data row,
// so every case gets a new folder and a new window. Most tests change the window, run the dialog
// through runDialog(), then compare the day's options, its entry list, the list box and the report
// files on disk.
class OptionsDialogTest : public QObject {
    Q_OBJECT

private:
    // Declared before the window so that it is also destroyed after it: the window's day works on
    // the files in this folder.
    std::unique_ptr<TempWorkingFolder> day;
    // Collects the messages of error boxes; cleanup() fails a test that leaves one in it.
    std::unique_ptr<ErrorBoxes> errors;
    Window w;

    // Opens the dialog through the Options menu and runs `act` in it; `act` closes it.
    void runDialog(std::function<void(TOptionsForm&)> act) {
        // The window keeps one dialog object and shows it again at each opening, so a test that
        // calls runDialog() twice meets the same widgets, with whatever the second opening reloads
        // into them.
        TOptionsForm& dialog = *w.options;
        // Has to be armed before the menu action is triggered: trigger() comes back only after the
        // modal dialog has closed, so `act` must already be waiting for it.
        auto shown = whenModalShown([&dialog, act](QWidget*) { act(dialog); });
        controls(*w.form).OptionsMenu->trigger();
        // Fails when no dialog came up. QVERIFY returns from this helper only, so the calling test
        // still runs on after the failure is recorded.
        QVERIFY(*shown);
    }
    // Marks the E report of Aqu as edited by hand: a rebuild that re-limits it loses the mark.
    void editEReport() {
        // Edits the file on disk behind the window's back, so nothing in the program knows of the
        // change and only a rewrite of the file can remove it.
        std::vector<std::string> lines = readTextLines(day->root() / "E01Aqu");
        lines.push_back(kHandEdit);
        replaceTextFile(day->root() / "E01Aqu", lines);
    }
    bool eReportUntouched() { return day->read("E01Aqu").find(kHandEdit) != std::string::npos; }
    std::filesystem::path shownFile() { return w.form->day().shownFile(); }
    std::filesystem::path entryPath(int entry) { return w.form->day().folder().path(w.form->day().EntryFile(entry)); }

private slots:
    // The sample day must be on disk before the window opens on it, and the error collector must
    // exist by then to catch a message raised while opening. The tests count on the four types A,
    // X, E and B and on a starting limit of 7.
    void init() {
        day = std::make_unique<TempWorkingFolder>();
        errors = std::make_unique<ErrorBoxes>();
        writeSampleDay(*day, "AXEB", "27");
        w = openWindow(*day);
    }
    void cleanup() {
        // The window goes first, while the folder and the error collector still exist, so a
        // message raised as it is taken down is still seen by the check below.
        w = Window();
        // On a failure QVERIFY2 returns at once and skips the two resets; the next init() then
        // replaces both objects.
        QVERIFY2(errors->messages.isEmpty(), qPrintable(errors->messages.join(QLatin1Char('\n'))));
        errors.reset();
        day.reset();
    }

    // The defaults: A, X and E checked, every one of the 25 rows checked; OK keeps only the
    // letters that have rows.
    void defaultsDialog() {
        // init() has already opened a window on a day with all four types, so the day is written
        // again with three and a new window opened to read it.
        writeSampleDay(*day, "AXE", "27");
        w = openWindow(*day);
        runDialog([](TOptionsForm& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
            const QStringList types = {"(A)  Morvanta-A", "(X)  Main Track", "(E)  Performances", "(B)  Morvanta-B"};
            QCOMPARE(dialog.ReportOptions->count(), 4);
            for (int i = 0; i < 4; ++i) {
                QCOMPARE(dialog.ReportOptions->item(i)->text(), types[i]);
                // The rows stand in the order A, X, E, B, so with "AXE" stored only row 3 is
                // unchecked.
                QCOMPARE(isChecked(dialog.ReportOptions, i), i < 3);
            }
            QCOMPARE(dialog.TrackOptions->count(), 25);
            for (int i = 0; i < 25; ++i) {
                QCOMPARE(dialog.TrackOptions->item(i)->text(), QString::fromLatin1(TrackGroupTable[std::size_t(i)]));
                QVERIFY(isChecked(dialog.TrackOptions, i));
            }
            // The loop above compares the rows with the program's own table; this literal,
            // trailing blanks included, also notices a change of the table itself.
            QCOMPARE(dialog.TrackOptions->item(0)->text(), QStringLiteral("(A) Tam                 "));
            QCOMPARE(dialog.emaxlabel->text(), QStringLiteral("Maximum performance lines =  "));
            QCOMPARE(dialog.emaxpanel->text(), QStringLiteral("7"));
            QCOMPARE(dialog.emaxupdown->value(), 7);
            QCOMPARE(dialog.CheckAllTracks->text(), QStringLiteral("Chec&k All"));
            QCOMPARE(dialog.ClearAllTracks->text(), QStringLiteral("Clea&r All"));
            QCOMPARE(dialog.OptionsOk->text(), QStringLiteral("OK"));
            dialog.OptionsOk->click();
        });
        // A sample day starts with "@ABCDEFGHIJKLMNOPQRSTUVWXYZG", as
        // closeButtonKeepsSteppedLimit() shows. OK builds the string from the 25 checked rows, so
        // '@', 'Z' and the second 'G' drop out.
        QCOMPARE(w.form->day().options().trackGroups, std::string("ABCDEFGHIJKLMNOPQRSTUVWXY"));
        QCOMPARE(w.form->day().options().reportTypes, std::string("AXE"));
    }

    // OK without a change rebuilds without re-limiting; the marks, the selection and the viewer
    // come back as they were, and the list has the keyboard focus.
    void okWithoutChangeKeepsEverything() {
        w.form->show();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        editEReport();
        setMark(*w.form, entryIndex(*w.form, "A01Aqu"), false);
        setMark(*w.form, entryIndex(*w.form, "X01Aqu"), true);
        const int selected = entryIndex(*w.form, "E01Tam");
        controls(*w.form).ReportListBox->setCurrentRow(selected);
        const std::vector<bool> before = marks(*w.form);
        const std::vector<std::string> entries = texts(*w.form);
        // Moves the focus off the list, so that finding it there at the end is the work of OK and
        // not a leftover.
        controls(*w.form).PrintButton->setFocus();

        runDialog([](TOptionsForm& dialog) { dialog.OptionsOk->click(); });
        QCOMPARE(w.form->day().limitPending(), false);
        QVERIFY(eReportUntouched());
        QCOMPARE(texts(*w.form), entries);
        QCOMPARE(marks(*w.form), before);
        QCOMPARE(controls(*w.form).ReportListBox->currentRow(), selected);
        // The list box and the day each hold a selection of their own; both must name the same
        // entry after the rebuild.
        QCOMPARE(w.form->day().list().selected, selected);
        QCOMPARE(shownFile(), entryPath(selected));
        QCOMPARE(w.form->focusWidget(), static_cast<QWidget*>(controls(*w.form).ReportListBox));
    }

    // Only a limit that differs from the one the dialog opened with re-limits the E reports.
    void limitChangeRelimits_data() {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("pending");
        // The steps pass through 6, 5, 6 and 7. Each is written to the settings at once, yet the
        // net change is none, so the E reports must stay as they are.
        QTest::addRow("7 -> 5 -> 7") << QList<int>{-1, -1, +1, +1} << 7 << false;
        QTest::addRow("7 -> 5") << QList<int>{-1, -1} << 5 << true;
        QTest::addRow("7 -> 9") << QList<int>{+1, +1} << 9 << true;
    }
    void limitChangeRelimits() {
        QFETCH(QList<int>, steps);
        QFETCH(int, limit);
        QFETCH(bool, pending);
        editEReport();
        runDialog([steps](TOptionsForm& dialog) {
            for (int step : steps) step > 0 ? dialog.emaxupdown->stepUp() : dialog.emaxupdown->stepDown();
            dialog.OptionsOk->click();
        });
        QCOMPARE(int(w.form->day().options().performanceLimit), limit);
        QCOMPARE(w.form->day().limitPending(), pending);
        QCOMPARE(eReportUntouched(), !pending);
        if (pending) {
            // Expects the limit but at most 10 lines per report. The rows 5 and 9 stay below that
            // cap; a row with a limit of 12 would expect 10.
            QCOMPARE(performanceLineCount(readTextLines(day->root() / "E01Aqu")), std::min(limit, 10));
            QCOMPARE(performanceLineCount(readTextLines(day->root() / "E01Tam")), std::min(limit, 10));
        }
    }

    // The window's close button: the stepped limit stays the setting, nothing is rebuilt, the
    // flag is not touched; the next opening takes that limit as its old one.
    void closeButtonKeepsSteppedLimit() {
        editEReport();
        setMark(*w.form, entryIndex(*w.form, "A01Tam"), false);
        const std::vector<bool> before = marks(*w.form);
        // Kept for comparison instead of assuming false: the point is that closing leaves the flag
        // alone, whatever it was.
        const bool pendingBefore = w.form->day().limitPending();
        int limitWhileOpen = 0;
        runDialog([&](TOptionsForm& dialog) {
            dialog.emaxupdown->stepUp();
            dialog.emaxupdown->stepUp();
            // Read while the dialog is still open, which shows that the spinner stores 7 + 1 + 1 =
            // 9 without waiting for OK.
            limitWhileOpen = w.form->day().options().performanceLimit;
            QCOMPARE(dialog.emaxpanel->text(), QStringLiteral("9"));
            dialog.ClearAllTracks->click();  // not applied: the dialog is not confirmed
            dialog.close();
        });
        QCOMPARE(limitWhileOpen, 9);
        QCOMPARE(int(w.form->day().options().performanceLimit), 9);
        QCOMPARE(w.form->day().options().trackGroups, std::string("@ABCDEFGHIJKLMNOPQRSTUVWXYZG"));
        QCOMPARE(w.form->day().limitPending(), pendingBefore);
        QCOMPARE(marks(*w.form), before);
        QVERIFY(eReportUntouched());

        // This opening starts from 9, so OK sees no difference: the flag ends up false and the
        // hand-edited report survives, although the limit was 7 when the test began.
        runDialog([](TOptionsForm& dialog) {
            QCOMPARE(dialog.emaxupdown->value(), 9);
            QVERIFY(isChecked(dialog.TrackOptions, 0));  // marks reloaded from the settings
            dialog.OptionsOk->click();
        });
        QCOMPARE(w.form->day().limitPending(), false);
        QVERIFY(eReportUntouched());
    }

    void spinnerStopsAtItsEnds_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("step");
        QTest::addRow("1 down stays 1") << 1 << -1;
        QTest::addRow("14 up stays 14") << 14 << +1;
    }
    void spinnerStopsAtItsEnds() {
        QFETCH(int, limit);
        QFETCH(int, step);
        runDialog([&](TOptionsForm& dialog) {
            // setValue() clamps to the spinner's range, so the comparison after this dialog also
            // proves that 1 and 14 are themselves allowed values.
            dialog.emaxupdown->setValue(limit);
            dialog.OptionsOk->click();
        });
        QCOMPARE(int(w.form->day().options().performanceLimit), limit);
        runDialog([&](TOptionsForm& dialog) {
            // Three steps against the end, so a wrap to the other end or a slow creep past it
            // would show in the value. Closing without OK is enough, since a step that got through
            // would already be in the settings.
            for (int i = 0; i < 3; ++i) step > 0 ? dialog.emaxupdown->stepUp() : dialog.emaxupdown->stepDown();
            QCOMPARE(dialog.emaxupdown->value(), limit);
            QCOMPARE(dialog.emaxpanel->text(), QString::number(limit));
            dialog.close();
        });
        QCOMPARE(int(w.form->day().options().performanceLimit), limit);
    }

    // Marks go back by name into a list whose positions moved (the B column is gone): a report
    // keeps its mark; a blank entry takes none, so the blank entries stay unmarked.
    void marksRestoredByName() {
        setMark(*w.form, entryIndex(*w.form, "A01Tam"), false);
        setMark(*w.form, entryIndex(*w.form, "X01Aqu"), true);
        const int lastEntry = controls(*w.form).ReportListBox->count() - 1;
        // Makes sure the sample day really ends in a blank entry; otherwise the refused mark below
        // would be tried on a report.
        QVERIFY(w.form->day().list().entries[std::size_t(lastEntry)].blank());
        setMark(*w.form, lastEntry, true);
        QVERIFY(!w.form->day().list().entries[std::size_t(lastEntry)].checked);
        runDialog([](TOptionsForm& dialog) {
            dialog.ReportOptions->item(3)->setCheckState(Qt::Unchecked);  // B
            dialog.OptionsOk->click();
        });
        QCOMPARE(w.form->day().options().reportTypes, std::string("AXE"));
        QCOMPARE(entryIndex(*w.form, "B01Aqu"), -1);
        for (std::size_t i = 0; i < w.form->day().list().entries.size(); ++i) {
            const ListEntry& entry = w.form->day().list().entries[i];
            // After the B reports are gone, A01Tam is the one report expected without a mark;
            // X01Aqu, marked above, has one, and blank entries have none. Model and entry are both
            // held to this.
            const bool expected = !entry.blank() && ListText(w.form->day().reports(), entry) != "A01Tam";
            QCOMPARE(marks(*w.form)[i], expected);
            QCOMPARE(entry.checked, expected);
        }
    }

    // A report listed for the first time starts as a rebuild marks it, even after the user had
    // unchecked it before its track was dropped.
    void reportListedAgainStartsChecked() {
        setMark(*w.form, entryIndex(*w.form, "A01Tam"), false);
        runDialog([](TOptionsForm& dialog) {
            // Group A is the track Tam, so unchecking it takes A01Tam off the list, and its
            // removed mark goes with it.
            dialog.TrackOptions->item(trackRow(dialog, 'A'))->setCheckState(Qt::Unchecked);
            dialog.OptionsOk->click();
        });
        QCOMPARE(entryIndex(*w.form, "A01Tam"), -1);
        runDialog([](TOptionsForm& dialog) {
            QVERIFY(!isChecked(dialog.TrackOptions, trackRow(dialog, 'A')));
            dialog.TrackOptions->item(trackRow(dialog, 'A'))->setCheckState(Qt::Checked);
            dialog.OptionsOk->click();
        });
        const int entry = entryIndex(*w.form, "A01Tam");
        QVERIFY(entry >= 0);
        QVERIFY(w.form->day().list().entries[std::size_t(entry)].checked);
    }

    void selectionRestored_data() {
        QTest::addColumn<QString>("selectedText");
        QTest::addColumn<bool>("dropTam");
        QTest::addColumn<QString>("expected");  // "" with `blank`: the last blank entry
        QTest::addRow("still listed, at a new place") << "A01Bel" << false << "A01Bel";
        // Dropping group A removes the selected A01Tam, and E01Aqu is then the first entry of the
        // rebuilt list.
        QTest::addRow("no longer listed: first entry") << "A01Tam" << true << "E01Aqu";
        QTest::addRow("blank: the last blank entry") << "" << false << "";
    }
    void selectionRestored() {
        QFETCH(QString, selectedText);
        QFETCH(bool, dropTam);
        QFETCH(QString, expected);
        const int selected = entryIndex(*w.form, selectedText.toStdString());
        controls(*w.form).ReportListBox->setCurrentRow(selected);
        const std::filesystem::path shownBefore = shownFile();
        runDialog([dropTam](TOptionsForm& dialog) {
            // B is dropped in each data row, so the positions move and a selection put back by its
            // old number would land on the wrong entry.
            dialog.ReportOptions->item(3)->setCheckState(Qt::Unchecked);
            if (dropTam) dialog.TrackOptions->item(trackRow(dialog, 'A'))->setCheckState(Qt::Unchecked);
            dialog.OptionsOk->click();
        });
        const auto& entries = w.form->day().list().entries;
        int want = entryIndex(*w.form, expected.toStdString());
        if (expected.isEmpty()) {
            // Walks back from the end; the value entryIndex() gives for "" serves as the sign that
            // nothing has been found yet. If that is 4 and the list has blanks at 4 and 9, `want`
            // becomes 9 and the loop stops.
            for (int i = int(entries.size()) - 1; i >= 0 && want == entryIndex(*w.form, ""); --i)
                if (entries[std::size_t(i)].blank()) want = i;
        }
        QVERIFY(want >= 0);
        QCOMPARE(w.form->day().list().selected, want);
        QCOMPARE(controls(*w.form).ReportListBox->currentRow(), want);
        if (expected.isEmpty())
            QCOMPARE(shownFile(), shownBefore);  // a blank entry shows nothing
        else
            QCOMPARE(shownFile(), entryPath(want));
    }

    // The letters are stored in the fixed order whatever order the boxes were checked in, and
    // no type or no group at all gives an empty list.
    void lettersInFixedOrder_data() {
        QTest::addColumn<QList<int>>("typeRows");  // ReportOptions rows checked, in click order
        QTest::addColumn<bool>("clearTracks");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QString>("groups");
        // Row 3 is B and row 0 is A: B is checked first, yet "AB" must be stored.
        QTest::addRow("B first, A last") << QList<int>{3, 0} << false << "AB"
                                         << "ABCDEFGHIJKLMNOPQRSTUVWXY";
        QTest::addRow("all four") << QList<int>{3, 2, 1, 0} << false << "AXEB"
                                  << "ABCDEFGHIJKLMNOPQRSTUVWXY";
        QTest::addRow("no type") << QList<int>{} << false << ""
                                 << "ABCDEFGHIJKLMNOPQRSTUVWXY";
        QTest::addRow("no group") << QList<int>{0, 2} << true << "AE"
                                  << "";
    }
    void lettersInFixedOrder() {
        QFETCH(QList<int>, typeRows);
        QFETCH(bool, clearTracks);
        QFETCH(QString, types);
        QFETCH(QString, groups);
        runDialog([&](TOptionsForm& dialog) {
            // The dialog opens with all four types checked, so they are cleared first; only then
            // does the order of the rows in `typeRows` become the order of checking.
            for (int i = 0; i < 4; ++i) dialog.ReportOptions->item(i)->setCheckState(Qt::Unchecked);
            for (int row : typeRows) dialog.ReportOptions->item(row)->setCheckState(Qt::Checked);
            if (clearTracks) {
                dialog.ClearAllTracks->click();
                for (int i = 0; i < dialog.TrackOptions->count(); ++i) QVERIFY(!isChecked(dialog.TrackOptions, i));
            } else {
                // Clearing first gives Check All something to do: all 25 rows have to come back
                // for the expected groups.
                dialog.ClearAllTracks->click();
                dialog.CheckAllTracks->click();
            }
            dialog.OptionsOk->click();
        });
        QCOMPARE(QString::fromStdString(w.form->day().options().reportTypes), types);
        QCOMPARE(QString::fromStdString(w.form->day().options().trackGroups), groups);
        const bool empty = types.isEmpty() || groups.isEmpty();
        // Checked both ways: the list is empty when a choice is empty, and is not empty otherwise.
        QCOMPARE(controls(*w.form).ReportListBox->count() == 0, empty);
        if (empty) QCOMPARE(w.form->day().list().selected, -1);
    }
};

// PrivateSession is built before QApplication and destroyed after it, so what it sets up is in
// place for the whole life of the application.
int main(int argc, char** argv) {
    PrivateSession session;
    QApplication app(argc, argv);
    OptionsDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "OptionsDialogTest.moc"
