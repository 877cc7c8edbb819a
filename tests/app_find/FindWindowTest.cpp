// SPDX-License-Identifier: MIT
// Reading the day in the main window, on the generated typical day: the find bar (next,
// previous, wrap, case), Find in All Reports with its hit list and the jump, Go to Race and the
// status bar, the watch list across a restart, the keyboard paths, the messages in plain words,
// the remembered geometry and zoom, the accessible names, and the "Watched Today" panel shown
// whenever a day is listed.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "app/EditForm.h"
#include "app/ErrorBox.h"
#include "app/FindAllPanel.h"
#include "app/FindBar.h"
#include "app/FindField.h"
#include "app/History.h"
#include "app/GoToRace.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/PrinterXForm.h"
#include "app/ReportViewer.h"
#include "app/SearchRunner.h"
#include "app/Settings.h"
#include "app/WatchDialog.h"
#include "history/Notes.h"
#include "platform/TextLines.h"
#include "resources/EmbeddedTexts.h"
#include "search/RaceHeaders.h"
#include "search/TextSearch.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/TempWorkingFolder.h"
#include "tests/support/WindowTestSupport.h"

using morvanta::test::controls;
using morvanta::test::MainControls;
using namespace morvanta;
using morvanta::test::TempWorkingFolder;
using morvanta::test::whenModalShown;

namespace {

// The viewer's selection as bytes of the report, and the line it is on.
QString selected(const TMainForm& w) { return controls(w).viewer->textCursor().selectedText(); }
int selectedLine(const TMainForm& w) { return controls(w).viewer->textCursor().block().blockNumber(); }

// The mnemonic letter of a caption ("Chec&k ALL" gives "k"), empty for none.
QString mnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text.mid(i + 1, 1).toLower();
    }
    return QString();
}

// The reports whose file holds `name` in any case, in the day's order: read straight from the files.
QStringList reportsHolding(const std::vector<SearchTarget>& targets, const std::string& name) {
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    QStringList reports;
    for (const SearchTarget& target : targets) {
        std::string text;
        for (const std::string& line : readTextLines(target.path)) text += line + '\n';
        if (lower(text).find(lower(name)) != std::string::npos) reports << QString::fromStdString(target.report);
    }
    return reports;
}

// The matches of `key` (folded to lower case) in `line`, none overlapping the one before; with
// `wholeWords` only those no ASCII letter or digit runs on into from either side.
std::size_t countInLine(const std::string& line, const std::string& key, bool wholeWords) {
    std::string folded = line;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto letter = [&](std::size_t i) { return std::isalnum(static_cast<unsigned char>(folded[i])) != 0; };
    std::size_t n = 0;
    for (std::size_t at = folded.find(key); at != std::string::npos;) {
        const std::size_t end = at + key.size();
        const bool stands = !wholeWords || ((at == 0 || !letter(at - 1) || !letter(at)) &&
                                            (end == folded.size() || !letter(end) || !letter(end - 1)));
        if (stands) ++n;
        at = folded.find(key, stands ? end : at + 1);
    }
    return n;
}

// Every match of `text` in any case over the reports, and the reports holding one: a plain count
// of the files as they stand.
struct PlainCount {
    std::size_t hits = 0;
    std::size_t reports = 0;
};
PlainCount countPlainly(const std::vector<SearchTarget>& targets, const std::string& text, bool wholeWords = false) {
    std::string key = text;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    PlainCount count;
    for (const SearchTarget& target : targets) {
        std::size_t inReport = 0;
        for (const std::string& line : readTextLines(target.path)) inReport += countInLine(line, key, wholeWords);
        count.hits += inReport;
        if (inReport > 0) ++count.reports;
    }
    return count;
}

// The reports a name's entry in the panel lists, by their name before " · ".
// The reports of today listed under a watched name (not its notes or its last past day).
QStringList reportsListed(const QTreeWidgetItem* item) {
    QStringList reports;
    for (int i = 0; i < item->childCount(); ++i) {
        const QString text = item->child(i)->text(0);
        if (text.startsWith(QStringLiteral("Last seen ")) || text.startsWith(QStringLiteral("Note, "))) continue;
        reports << text.section(QStringLiteral(" \u00B7 "), 0, 0);
    }
    return reports;
}

// Sets or clears a file's immutable flag, which only root may change; true when it took.
bool setImmutable(const std::filesystem::path& file, bool on) {
    if (geteuid() != 0) return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace

class FindWindowTest : public QObject {
    Q_OBJECT

private:
    QStringList errors_;
    QStringList questions_;
    bool answer_ = true;

    std::unique_ptr<TempWorkingFolder> typicalDay() {
        auto day = std::make_unique<TempWorkingFolder>();
        const QString data = QString::fromStdString((day->root() / "Data/Morvanta.DAT").string());
        if (QProcess::execute(QStringLiteral(MORVANTA_SAMPLE_DAY_TOOL), {QStringLiteral("--typical"), data}) != 0)
            qFatal("make_sample_day failed");
        return day;
    }

    std::unique_ptr<TMainForm> open(const TempWorkingFolder& day) {
        auto window = std::make_unique<TMainForm>(day.folder());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qWarning("main window not exposed");
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) qWarning("main window not active");
        return window;
    }

    // Closes the window as the user does, so that it saves what it remembers.
    static void closeWindow(std::unique_ptr<TMainForm>& window) {
        QVERIFY(window->close());
        window.reset();
    }

private slots:
    void init() {
        errors_.clear();
        questions_.clear();
        answer_ = true;
        SetErrorBoxHook([this](const QString& message) { errors_ << message; });
        SetConfirmHook([this](const QString& question) {
            questions_ << question;
            return answer_;
        });
        QSettings(QStringLiteral("Velmoor"), QStringLiteral("Morvanta")).clear();
        SaveWatchNames(ProgramHistory::get().db(), {});  // the watch list lives in the database
    }

    void cleanup() {
        SetErrorBoxHook({});
        SetConfirmHook({});
    }

    // Ctrl+F opens the bar; the text is found as it is typed, without regard to case; F3 and
    // Shift+F3 step through every match and wrap round with a note; Escape closes the bar.
    void findNextPreviousAndWrap() {
        const auto day = typicalDay();
        auto w = open(*day);
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        QVERIFY(controls(*w).viewer->showsReport());
        TextScan scan(controls(*w).viewer->reportText());
        std::vector<TextMatch> expected;
        scan.find(Needle("race"), expected);
        QVERIFY(expected.size() >= 3);

        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(controls(*w).findBar->isVisible());
        QVERIFY(controls(*w).findBar->textEdit->hasFocus());
        QTest::keyClicks(controls(*w).findBar->textEdit, QStringLiteral("RACE"));
        QCOMPARE(controls(*w).findBar->matchCount(), expected.size());
        QCOMPARE(selected(*w).toLower(), QStringLiteral("race"));
        QCOMPARE(controls(*w).findBar->currentMatch(), std::size_t{0});
        QCOMPARE(selectedLine(*w), int(expected[0].line));
        QCOMPARE(controls(*w).viewer->extraSelections().size(), qsizetype(expected.size()));  // every match highlighted

        QTest::keyClick(controls(*w).findBar->textEdit, Qt::Key_F3);
        QCOMPARE(controls(*w).findBar->currentMatch(), std::size_t{1});
        QCOMPARE(selectedLine(*w), int(expected[1].line));
        QTest::keyClick(controls(*w).findBar->textEdit, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(controls(*w).findBar->currentMatch(), std::size_t{0});
        QVERIFY(!controls(*w).findBar->note->text().contains(QStringLiteral("Passed")));
        // before the first: wraps to the last, with a note
        QTest::keyClick(controls(*w).findBar->textEdit, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(controls(*w).findBar->currentMatch(), expected.size() - 1);
        QVERIFY2(controls(*w).findBar->note->text().contains(QStringLiteral("Passed the start")),
                 qPrintable(controls(*w).findBar->note->text()));
        QCOMPARE(selectedLine(*w), int(expected.back().line));
        // after the last: wraps to the first
        QTest::keyClick(controls(*w).findBar->textEdit, Qt::Key_F3);
        QCOMPARE(controls(*w).findBar->currentMatch(), std::size_t{0});
        QVERIFY(controls(*w).findBar->note->text().contains(QStringLiteral("Passed the end")));

        // the case must match when asked
        QVERIFY(!MarkedNoMatch(controls(*w).findBar->textEdit));
        const QColor usual = controls(*w).findBar->textEdit->palette().color(QPalette::Base);
        controls(*w).findBar->matchCase->setChecked(true);
        QCOMPARE(controls(*w).findBar->matchCount(), std::size_t{0});
        // marked as matching nothing: redder than before
        QVERIFY(MarkedNoMatch(controls(*w).findBar->textEdit));
        const QColor marked = controls(*w).findBar->textEdit->palette().color(QPalette::Base);
        QVERIFY(marked.red() - marked.green() > usual.red() - usual.green());
        QVERIFY(controls(*w).findBar->note->text().contains(QStringLiteral("Not found")));
        // a character no report can hold finds nothing, and says so
        controls(*w).findBar->matchCase->setChecked(false);
        controls(*w).findBar->textEdit->clear();
        controls(*w).findBar->textEdit->insert(QStringLiteral("\u20AC"));  // as typed
        QCOMPARE(controls(*w).findBar->matchCount(), std::size_t{0});
        QVERIFY(controls(*w).findBar->note->text().contains(QStringLiteral("character")));

        QTest::keyClick(controls(*w).findBar->textEdit, Qt::Key_Escape);
        QVERIFY(!controls(*w).findBar->isVisible());
        QVERIFY(controls(*w).viewer->extraSelections().isEmpty());
        QVERIFY(errors_.isEmpty());
    }

    // Every report of the day is searched, the unlisted ones too; a hit reads "report · Race n ·
    // line n: text", and Enter on it shows that report at the line with the match selected.
    void findInAllReportsAndJump() {
        const auto day = typicalDay();
        auto w = open(*day);
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(controls(*w).findAll && controls(*w).findAll->isVisible());
        TFindAllPanel& panel = *controls(*w).findAll;
        // the changes reports are never listed, and only they tell of scratches
        QTest::keyClicks(panel.textEdit, QStringLiteral("SCRATCHED"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel.searching() && panel.results->count() > 0, 5000);
        QVERIFY(panel.summary->text().contains(QStringLiteral("hits in")));
        for (int i = 0; i < panel.results->count(); ++i) {
            const QString text = panel.results->item(i)->text();
            QVERIFY2(text.startsWith(QStringLiteral("C01")) && text.contains(QStringLiteral(" \u00B7 line ")) &&
                         text.contains(QStringLiteral("scratched")),
                     qPrintable(text));
        }
        const QString first = panel.results->item(0)->text();
        const QString report = first.section(QStringLiteral(" \u00B7 "), 0, 0);
        const int line = first.section(QStringLiteral("line "), 1).section(QLatin1Char(':'), 0, 0).toInt();

        panel.results->setCurrentRow(0);
        panel.results->setFocus();
        QTest::keyClick(panel.results, Qt::Key_Return);
        QTRY_COMPARE(QString::fromStdString(w->day().shownFile().filename().string()), report);
        QCOMPARE(selected(*w), QStringLiteral("scratched"));
        QCOMPARE(selectedLine(*w) + 1, line);
        QVERIFY(controls(*w).findBar->isVisible());  // F3 goes on from there
        QVERIFY2(controls(*w).PlaceLabel->text().startsWith(report + QStringLiteral(" \u2014 ")),
                 qPrintable(controls(*w).PlaceLabel->text()));
        // the hits stay beside the text, in the window and over none of the viewer, and the
        // next is a key away
        QVERIFY(panel.isVisible());
        QCOMPARE(panel.window(), w.get());
        const QRect text(controls(*w).viewer->mapTo(w.get(), QPoint()), controls(*w).viewer->size());
        QVERIFY(!QRect(panel.mapTo(w.get(), QPoint()), panel.size()).intersects(text));
        QVERIFY(panel.results->hasFocus());
        if (panel.results->count() > 1) {
            const QString second = panel.results->item(1)->text();
            QTest::keyClick(panel.results, Qt::Key_Down);
            QTest::keyClick(panel.results, Qt::Key_Return);
            QCOMPARE(selectedLine(*w) + 1,
                     second.section(QStringLiteral("line "), 1).section(QLatin1Char(':'), 0, 0).toInt());
            QVERIFY(panel.isVisible());
        }
        // Escape puts the panel away; Ctrl+Shift+F brings it back for the text selected
        const int listed = panel.results->count();
        QTest::keyClick(panel.results, Qt::Key_Escape);
        QVERIFY(!panel.isVisible());
        QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(panel.isVisible());
        QVERIFY(panel.textEdit->hasFocus());
        QCOMPARE(panel.textEdit->text(), QStringLiteral("scratched"));
        QTRY_COMPARE_WITH_TIMEOUT(panel.results->count(), listed, 5000);

        // ScratchX edits the report on show, not the list's entry, and says which in its title
        QVERIFY(!w->day().EntryFile(controls(*w).ReportListBox->currentRow()).empty());
        QVERIFY(w->day().EntryFile(controls(*w).ReportListBox->currentRow()) != report.toStdString());
        QString title;
        QString edited;
        auto editing = whenModalShown([&](QWidget* editor) {
            title = editor->windowTitle();
            edited = static_cast<TEditForm*>(editor)->EditMemo->toPlainText();
            editor->close();  // without OK: nothing is written
        });
        controls(*w).MenuEdit->trigger();
        QVERIFY(*editing);
        QCOMPARE(title, QStringLiteral("Edit \u2014 ") + report);
        QVERIFY(edited.contains(QStringLiteral("scratched")));

        // typing on stops the search and starts the next; text nowhere gives a plain note
        panel.textEdit->clear();
        QTest::keyClicks(panel.textEdit, QStringLiteral("zzqzzq"));
        QTRY_VERIFY_WITH_TIMEOUT(panel.summary->text().contains(QStringLiteral("is in none of")), 5000);
        QCOMPARE(panel.results->count(), 0);
        QVERIFY(MarkedNoMatch(panel.textEdit));
        panel.textEdit->setText(QStringLiteral("SCRATCHED"));
        panel.searchNow();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.searching() && panel.results->count() > 0, 5000);
        QVERIFY(!MarkedNoMatch(panel.textEdit));
        QVERIFY(errors_.isEmpty());
    }

    // A text with more hits than the list keeps: the list holds the first ones up to the limit,
    // the summary counts every hit and every report holding one, as a plain count of the files.
    void findInAllReportsCountsPastTheHitLimit() {
        const auto day = typicalDay();
        auto w = open(*day);
        const std::vector<SearchTarget> targets = w->day().SearchTargets();
        for (const char* text : {"Race", "e"}) {
            const PlainCount plain = countPlainly(targets, text);
            controls(*w).FindMenuAll->trigger();
            TFindAllPanel& panel = *controls(*w).findAll;
            panel.textEdit->setText(QString::fromLatin1(text));
            panel.searchNow();
            QTRY_VERIFY_WITH_TIMEOUT(!panel.searching() && panel.results->count() > 0, 10000);
            const QLocale english(QLocale::English);
            const QString expected =
                QStringLiteral("%1 hits in %2 reports.")
                    .arg(english.toString(qulonglong(plain.hits)), english.toString(qulonglong(plain.reports)));
            QVERIFY2(panel.summary->text().startsWith(expected),
                     qPrintable(panel.summary->text() + QStringLiteral(" / ") + expected));
            if (plain.hits > kDefaultHitLimit) {
                QCOMPARE(panel.results->count(), int(kDefaultHitLimit));
                QSet<QString> listed;
                for (int i = 0; i < panel.results->count(); ++i)
                    listed << panel.results->item(i)->text().section(QStringLiteral(" \u00B7 "), 0, 0);
                QVERIFY(std::size_t(listed.size()) < plain.reports);  // so the count is not the list's
                QVERIFY(panel.summary->text().contains(
                    QStringLiteral("The first %1 are listed").arg(english.toString(qulonglong(kDefaultHitLimit)))));
            } else {
                QCOMPARE(panel.results->count(), int(plain.hits));
            }
        }
        const std::size_t many = countPlainly(targets, "e").hits;
        QVERIFY2(many > kDefaultHitLimit, qPrintable(QString::number(many)));  // the limit is passed
    }

    // Once another day is listed (here an archive of one report loaded in its place), the panel
    // counts that day's reports, not the hits of the day before.
    void findInAllReportsFollowsTheDay() {
        const auto day = typicalDay();
        auto w = open(*day);
        const MainControls c = controls(*w);
        c.FindMenuAll->trigger();
        TFindAllPanel& panel = *controls(*w).findAll;
        panel.textEdit->setText(QStringLiteral("Race"));
        panel.searchNow();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.searching() && panel.results->count() > 0, 10000);
        const QString before = panel.summary->text();

        c.clearALL->click();
        c.ReportListBox->model()->setData(c.ReportListBox->indexOfRow(0), Qt::Checked, Qt::CheckStateRole);
        QStringList answers = {QStringLiteral("ONE"), QStringLiteral("ONE")};
        w->setTextAsker([&](const QString&, const QString&) -> std::optional<QString> { return answers.takeFirst(); });
        c.FileMenuSave->trigger();
        c.FileMenuLoad->trigger();
        QCOMPARE(c.RaceDate->text(), QStringLiteral("Archive ONE"));
        const PlainCount plain = countPlainly(w->day().SearchTargets(), "Race");
        const QLocale english(QLocale::English);
        const QString expected = QStringLiteral("%1 hit%2 in 1 report.")
                                     .arg(english.toString(qulonglong(plain.hits)), plain.hits == 1 ? "" : "s");
        QCOMPARE(plain.reports, std::size_t{1});
        QTRY_VERIFY_WITH_TIMEOUT(!panel.searching() && panel.summary->text().startsWith(expected), 10000);
        QVERIFY(panel.summary->text() != before);
        QVERIFY(errors_.isEmpty());
    }

    // Whole words in both finds, each box on a letter of its own: a match inside a longer word is
    // none, as a plain count of the words says; a hit chosen in the panel is stepped on in the
    // bar as whole words too.
    void wholeWordsInBothFinds() {
        const auto day = typicalDay();
        auto w = open(*day);
        const MainControls c = controls(*w);
        const std::string report(c.viewer->reportText());
        std::size_t anywhere = 0;
        std::size_t asWords = 0;
        for (const std::string& line : splitTextLines(report)) {
            anywhere += countInLine(line, "10", false);
            asWords += countInLine(line, "10", true);
        }
        QVERIFY2(asWords > 0 && asWords < anywhere, qPrintable(QStringLiteral("%1 of %2").arg(asWords).arg(anywhere)));

        c.FindMenuFind->trigger();
        QTest::keyClicks(c.findBar->textEdit, QStringLiteral("10"));
        QCOMPARE(c.findBar->matchCount(), anywhere);
        QTest::keyClick(c.findBar->textEdit, Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(c.findBar->wholeWords->isChecked());  // a button's letter clicks it a moment later
        QCOMPARE(c.findBar->matchCount(), asWords);
        QVERIFY(controls(*w).viewer->extraSelections().size() == qsizetype(asWords));
        QTest::keyClick(c.findBar->textEdit, Qt::Key_H, Qt::AltModifier);
        QTRY_COMPARE(c.findBar->matchCount(), anywhere);

        const std::vector<SearchTarget> targets = w->day().SearchTargets();
        const PlainCount words = countPlainly(targets, "10", true);
        QVERIFY(words.hits < countPlainly(targets, "10").hits);
        c.FindMenuAll->trigger();
        TFindAllPanel& all = *controls(*w).findAll;
        all.textEdit->setText(QStringLiteral("10"));
        QTest::keyClick(all.textEdit, Qt::Key_J, Qt::AltModifier);
        QTRY_VERIFY(all.wholeWords->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!all.searching() && all.results->count() > 0, 10000);
        const QLocale english(QLocale::English);
        const QString expected =
            QStringLiteral("%1 hits in %2 reports.")
                .arg(english.toString(qulonglong(words.hits)), english.toString(qulonglong(words.reports)));
        QVERIFY2(all.summary->text().startsWith(expected),
                 qPrintable(all.summary->text() + QStringLiteral(" / ") + expected));

        c.findBar->wholeWords->setChecked(false);
        all.results->setCurrentRow(0);
        QTest::keyClick(all.results, Qt::Key_Return);
        QTRY_VERIFY(c.findBar->wholeWords->isChecked());
        QCOMPARE(selected(*w).toLower(), QStringLiteral("10"));
        std::size_t inShown = 0;
        for (const std::string& line : splitTextLines(std::string(c.viewer->reportText())))
            inShown += countInLine(line, "10", true);
        QCOMPARE(c.findBar->matchCount(), inShown);
        QVERIFY(errors_.isEmpty());
    }

    // A report deleted since the list was made is named, the others searched all the same.
    void findInAllReportsPassesOverAGoneReport() {
        const auto day = typicalDay();
        auto w = open(*day);
        const std::vector<SearchTarget> targets = w->day().SearchTargets();
        std::filesystem::remove(targets.back().path);
        controls(*w).FindMenuAll->trigger();
        controls(*w).findAll->textEdit->setText(QStringLiteral("Race"));
        controls(*w).findAll->searchNow();
        QTRY_VERIFY_WITH_TIMEOUT(!controls(*w).findAll->searching() && controls(*w).findAll->results->count() > 0,
                                 5000);
        QVERIFY2(controls(*w).findAll->summary->text().contains(QStringLiteral("could not be read")) &&
                     controls(*w).findAll->summary->text().contains(QString::fromStdString(targets.back().report)),
                 qPrintable(controls(*w).findAll->summary->text()));
    }

    // Ctrl+G lists the races of the report on show; choosing one puts its header line at the
    // top, and the status bar names the report, the race and the line.
    void goToRaceAndTheStatusBar() {
        const auto day = typicalDay();
        auto w = open(*day);
        const std::vector<RaceHeader> races = FindRaceHeaders(controls(*w).viewer->reportText());
        QVERIFY(races.size() >= 3);
        QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(controls(*w).goToRace && controls(*w).goToRace->isVisible());
        QCOMPARE(controls(*w).goToRace->list->count(), int(races.size()));
        QCOMPARE(controls(*w).goToRace->list->item(2)->text(),
                 QStringLiteral("Race %1 \u2014 line %2").arg(races[2].race).arg(races[2].line + 1));
        controls(*w).goToRace->list->setCurrentRow(2);
        QTest::keyClick(controls(*w).goToRace->list, Qt::Key_Return);
        QVERIFY(!controls(*w).goToRace->isVisible());
        // the header line on the cursor, in view with the race box framed just above it
        QCOMPARE(std::size_t(controls(*w).viewer->textCursor().blockNumber()), races[2].line);
        QVERIFY(controls(*w).viewer->topLine() <= races[2].line && races[2].line - controls(*w).viewer->topLine() <= 4);
        QVERIFY(controls(*w)
                    .viewer->document()
                    ->findBlockByNumber(int(controls(*w).viewer->topLine()))
                    .text()
                    .contains(QStringLiteral("\u250C")));
        const QString report = QString::fromStdString(w->day().shownFile().filename().string());
        QCOMPARE(controls(*w).PlaceLabel->text(),
                 QStringLiteral("%1 \u2014 Race %2 \u2014 line %3 of %4")
                     .arg(report)
                     .arg(races[2].race)
                     .arg(races[2].line + 1)
                     .arg(QLocale(QLocale::English).toString(qulonglong(controls(*w).viewer->lineCount()))));
        // a help text has no races: Go to Race says so in the status bar
        controls(*w).AReport->trigger();
        controls(*w).FindMenuRace->trigger();
        QVERIFY(!controls(*w).goToRace->isVisible());
        QVERIFY(controls(*w).OutcomeLabel->text().contains(QStringLiteral("no race")));

        // a race number typed goes to that race; one the report lacks goes nowhere
        QVERIFY(w->ShowReportFile(report.toStdString()));
        controls(*w).FindMenuRace->trigger();
        TGoToRace& goTo = *controls(*w).goToRace;
        QVERIFY(goTo.isVisible());
        QCOMPARE(goTo.focusWidget(), goTo.number);
        QTest::keyClicks(goTo.number, QStringLiteral("999"));
        QCOMPARE(goTo.list->currentRow(), -1);
        QTest::keyClick(goTo.number, Qt::Key_Return);
        QVERIFY(goTo.isVisible());
        goTo.number->clear();
        QTest::keyClicks(goTo.number, QString::number(races.back().race));
        QTest::keyClick(goTo.number, Qt::Key_Return);
        QVERIFY(!goTo.isVisible());
        QCOMPARE(std::size_t(controls(*w).viewer->textCursor().blockNumber()), races.back().line);
        // from the field, Tab leads to the list, where the arrows and Enter still choose
        controls(*w).FindMenuRace->trigger();
        QVERIFY(goTo.isVisible());
        QTest::keyClick(goTo.number, Qt::Key_Tab);
        QCOMPARE(goTo.focusWidget(), static_cast<QWidget*>(goTo.list));
        QTest::keyClick(goTo.list, Qt::Key_Up);
        QTest::keyClick(goTo.list, Qt::Key_Return);
        QVERIFY(!goTo.isVisible());
        QCOMPARE(std::size_t(controls(*w).viewer->textCursor().blockNumber()), races[races.size() - 2].line);
    }

    // A name added from the find bar is marked in the viewer and kept: after a restart it is
    // still marked, and "Watched Today" lists the reports and races it appears in.
    void watchListAcrossARestart() {
        const auto day = typicalDay();
        auto w = open(*day);
        // a horse of the first report on show, as the generated day spells it
        const std::string horse = "Silver Tide";
        QVERIFY(controls(*w).viewer->reportText().find(horse) != std::string::npos);
        QVERIFY(!horse.empty());
        controls(*w).findBar->open(QString::fromStdString(horse));
        controls(*w).findBar->watchButton->click();
        QVERIFY2(controls(*w).OutcomeLabel->text().startsWith(QStringLiteral("Watching")),
                 qPrintable(controls(*w).OutcomeLabel->text()));
        QVERIFY(controls(*w).viewer->extraSelections().size() > 0);
        closeWindow(w);
        QVERIFY(errors_.isEmpty());

        auto again = open(*day);
        QCOMPARE(controls(*again).watchNames->names(), QStringList{QString::fromStdString(horse)});
        bool marked = false;
        for (const QTextEdit::ExtraSelection& mark : controls(*again).viewer->extraSelections())
            marked = marked || mark.cursor.selectedText() == QString::fromStdString(horse);
        QVERIFY(marked);

        controls(*again).FindMenuWatch->trigger();
        TWatchDialog& watch = *controls(*again).watchDialog;
        QTRY_VERIFY_WITH_TIMEOUT(watch.note->text().contains(QStringLiteral("appear in today")), 5000);
        QTreeWidgetItem* name = watch.tree->topLevelItem(0);
        QVERIFY(name && name->childCount() > 0);
        QVERIFY2(name->child(0)->text(0).contains(QStringLiteral(" \u00B7 Race")), qPrintable(name->child(0)->text(0)));
        // a double click on a report shows it at the name
        emit watch.tree->itemActivated(name->child(0), 0);
        QCOMPARE(selected(*again).toLower(), QString::fromStdString(horse).toLower());
        // removed, the name is no longer marked
        watch.tree->setCurrentItem(name);
        for (QPushButton* button : watch.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("R&emove")) button->click();
        QVERIFY(controls(*again).watchNames->names().isEmpty());
        QVERIFY(errors_.isEmpty());
    }

    // With names watched, the panel is there after the start-up without being asked for: each
    // name with the reports that hold it; after a rebuild it lists the day as its files now stand,
    // and a report chosen there is shown at the name. With no names it never appears.
    void watchedTodayPanelWithEveryListing() {
        const auto day = typicalDay();
        {
            auto w = open(*day);
            QVERIFY(!controls(*w).watchDialog || controls(*w).watchDialog->isHidden());
            auto* options = new TOptionsForm(w.get());
            w->attachDialogs(options, nullptr, nullptr, nullptr);
            auto shown = whenModalShown([options](QWidget*) { options->OptionsOk->click(); });
            controls(*w).OptionsMenu->trigger();
            QVERIFY(*shown);
            QVERIFY(!controls(*w).watchDialog || controls(*w).watchDialog->isHidden());
            closeWindow(w);
        }

        const std::string horse = "Silver Tide";
        const std::string nobody = "Zephyr Quill";  // in no report of the generated day
        SaveWatchNames(ProgramHistory::get().db(), {horse, nobody});
        auto w = open(*day);
        QVERIFY(controls(*w).watchDialog && controls(*w).watchDialog->isVisible());
        TWatchDialog& panel = *controls(*w).watchDialog;
        QCOMPARE(panel.accessibleName(), QStringLiteral("Watched Today"));
        // under the viewer, beside the list's column
        QCOMPARE(panel.parentWidget(), controls(*w).viewer->parentWidget()->parentWidget());
        const QRect viewerAt(controls(*w).viewer->mapTo(w.get(), QPoint()), controls(*w).viewer->size());
        const QPoint panelAt = panel.mapTo(w.get(), QPoint());
        QVERIFY(panelAt.y() > viewerAt.bottom() && panelAt.x() == viewerAt.x() && viewerAt.x() > 0);
        QVERIFY(panel.height() > 100 && controls(*w).viewer->height() > 200);
        QTRY_VERIFY_WITH_TIMEOUT(panel.note->text().contains(QStringLiteral("1 of 2 names appear in today")), 5000);
        const std::vector<SearchTarget> targets = w->day().SearchTargets();
        const QStringList horseReports = reportsHolding(targets, horse);
        QVERIFY(horseReports.size() >= 2);
        QCOMPARE(reportsHolding(targets, nobody), QStringList());
        QCOMPARE(panel.tree->topLevelItemCount(), 2);
        QTreeWidgetItem* first = panel.tree->topLevelItem(0);
        QTreeWidgetItem* second = panel.tree->topLevelItem(1);
        QCOMPARE(first->text(0), QStringLiteral("Silver Tide \u2014 %1 reports").arg(horseReports.size()));
        QCOMPARE(reportsListed(first), horseReports);
        QCOMPARE(second->text(0), QStringLiteral("Zephyr Quill \u2014 not in today's reports"));
        QCOMPARE(second->childCount(), 0);

        // A report that did not hold the second name does now; the rebuild's listing finds it.
        const auto other = std::find_if(targets.begin(), targets.end(), [&](const SearchTarget& target) {
            return !horseReports.contains(QString::fromStdString(target.report));
        });
        QVERIFY(other != targets.end());
        std::vector<std::string> lines = readTextLines(other->path);
        lines.push_back("  Trainer change: " + nobody);
        replaceTextFile(other->path, lines);
        auto* options = new TOptionsForm(w.get());
        w->attachDialogs(options, nullptr, nullptr, nullptr);
        auto shown = whenModalShown([options](QWidget*) { options->OptionsOk->click(); });
        controls(*w).OptionsMenu->trigger();
        QVERIFY(*shown);
        QVERIFY(controls(*w).watchDialog->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(panel.note->text().contains(QStringLiteral("2 of 2 names appear in today")), 5000);
        second = panel.tree->topLevelItem(1);
        QCOMPARE(second->text(0), QStringLiteral("Zephyr Quill \u2014 1 report"));
        QCOMPARE(reportsListed(second), QStringList{QString::fromStdString(other->report)});
        QCOMPARE(reportsListed(panel.tree->topLevelItem(0)), horseReports);

        // Chosen, the report is shown at the added line with the name selected.
        emit panel.tree->itemActivated(second->child(0), 0);
        QCOMPARE(w->day().shownFile().filename(), other->path.filename());
        QCOMPARE(selected(*w), QString::fromStdString(nobody));
        QCOMPARE(selectedLine(*w), int(lines.size()) - 1);

        // Put away, the panel comes back from the Find menu.
        for (QPushButton* button : panel.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("C&lose")) button->click();
        QVERIFY(!controls(*w).watchDialog->isVisible());
        // closed, it stays closed through a rebuild of the list
        auto again = whenModalShown([options](QWidget*) { options->OptionsOk->click(); });
        controls(*w).OptionsMenu->trigger();
        QVERIFY(*again);
        QVERIFY(!controls(*w).watchDialog->isVisible());
        controls(*w).FindMenuWatch->trigger();
        QVERIFY(controls(*w).watchDialog->isVisible());
        // and so after Escape
        QTest::keyClick(panel.tree, Qt::Key_Escape);
        QVERIFY(!panel.isVisible());
        auto third = whenModalShown([options](QWidget*) { options->OptionsOk->click(); });
        controls(*w).OptionsMenu->trigger();
        QVERIFY(*third);
        QVERIFY(!controls(*w).watchDialog->isVisible());
        QVERIFY(errors_.isEmpty());
    }

    // A new day file opened while the start-up's search of the old day has finished but not yet
    // been shown: only the new day's outcome reaches the panel.
    void watchedTodayPanelNeverShowsTheDayBefore() {
        const auto day = typicalDay();
        TempWorkingFolder elsewhere;
        const std::filesystem::path next = elsewhere.root() / "next.DAT";
        QCOMPARE(QProcess::execute(QStringLiteral(MORVANTA_SAMPLE_DAY_TOOL),
                                   {QStringLiteral("--reports"), QStringLiteral("6"), QStringLiteral("--day"),
                                    QStringLiteral("19100"), QString::fromStdString(next.string())}),
                 0);
        SaveWatchNames(ProgramHistory::get().db(), {"Silver Tide", "Okafor"});
        auto w = std::make_unique<TMainForm>(day->folder());
        QVERIFY(controls(*w).watchDialog);
        const std::vector<SearchTarget> before = w->day().SearchTargets();
        int outcomes = 0;
        connect(controls(*w).watchDialog->findChild<TSearchRunner*>(), &TSearchRunner::finished, this,
                [&] { ++outcomes; });
        // The old day's search ends meanwhile; its outcome waits in the event queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QVERIFY(w->OpenDayFile(next));
        const std::vector<SearchTarget> after = w->day().SearchTargets();
        QVERIFY(after.size() != before.size());
        TWatchDialog& panel = *controls(*w).watchDialog;
        QTRY_VERIFY_WITH_TIMEOUT(panel.note->text().contains(QStringLiteral("names appear in today")), 5000);
        QTest::qWait(200);
        QCOMPARE(outcomes, 1);
        QCOMPARE(reportsListed(panel.tree->topLevelItem(0)), reportsHolding(after, "Silver Tide"));
        QCOMPARE(reportsListed(panel.tree->topLevelItem(1)), reportsHolding(after, "Okafor"));
        QVERIFY(!reportsHolding(after, "Okafor").isEmpty());
        QVERIFY(errors_.isEmpty());
    }

    // F6 and Shift+F6, Ctrl+End and Ctrl+Home in the viewer, the mode label opens the dialog of
    // its mode with Enter, mnemonics that do not clash, the white square out of the Tab chain.
    void keyboardPaths() {
        const auto day = typicalDay();
        auto w = open(*day);
        auto* printerX = new TPrinterXForm(w.get());
        w->attachDialogs(nullptr, nullptr, printerX, nullptr);
        controls(*w).ReportListBox->setFocus();
        QTest::keyClick(w.get(), Qt::Key_F6);
        QTest::keyClick(controls(*w).viewer, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(controls(*w).viewer->textCursor().blockNumber(), controls(*w).viewer->document()->blockCount() - 1);
        QTest::keyClick(controls(*w).viewer, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(controls(*w).viewer->textCursor().blockNumber(), 0);
        QTest::keyClick(controls(*w).viewer, Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(controls(*w).ReportListBox->hasFocus());

        // the mode label: a PCL mode opens the PCL printer options
        controls(*w).FontSelect->setValue(7 - 4);
        QCOMPARE(controls(*w).SpinFont->focusPolicy(), Qt::StrongFocus);
        controls(*w).SpinFont->setFocus();
        QString opened;
        QTimer::singleShot(200, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className())
                                                       : modal->objectName();
                modal->close();
            }
        });
        QTest::keyClick(controls(*w).SpinFont, Qt::Key_Return);
        QCOMPARE(opened, QStringLiteral("morvanta::TPrinterXForm"));

        // the white square is for the mouse only
        QCOMPARE(controls(*w).ListBox1->focusPolicy(), Qt::NoFocus);
        QVERIFY(!controls(*w).ListBox1->toolTip().isEmpty());

        // mnemonics of the menu bar and the window's controls, the find bar's among them, none twice
        controls(*w).findBar->open();
        QStringList seen;
        QStringList texts;
        for (const QAction* action : w->menuBar()->actions()) texts << action->text();
        for (const QAbstractButton* button : w->findChildren<QAbstractButton*>())
            if (button->isVisible()) texts << button->text();
        for (const QLabel* label : w->findChildren<QLabel*>())
            if (label->isVisible() && label->buddy()) texts << label->text();
        for (const QString& text : texts) {
            const QString letter = mnemonic(text);
            if (letter.isEmpty()) continue;
            QVERIFY2(!seen.contains(letter), qPrintable(text + QStringLiteral(" clashes")));
            seen << letter;
        }
        QVERIFY(seen.contains(QStringLiteral("?")));
        QVERIFY(seen.contains(QStringLiteral("v")));  // PRINT Current &View  Only
    }

    // The keys of a desktop program: Ctrl+O opens a day file and Archive → Open Recent the ones
    // opened before, Ctrl+P is PRINT, the last job number reaches the status bar from the menu,
    // About names the version, the reading keys stand in their menu, Ctrl+Q closes as the
    // window's close does (the report files joined back into the report text).
    void desktopKeys() {
        const auto day = typicalDay();
        TempWorkingFolder elsewhere;
        const std::filesystem::path first = elsewhere.root() / "first.DAT";
        const std::filesystem::path second = elsewhere.root() / "second.DAT";
        for (const auto& [file, dayNumber] : {std::pair{first, "19100"}, std::pair{second, "19200"}})
            QCOMPARE(QProcess::execute(QStringLiteral(MORVANTA_SAMPLE_DAY_TOOL),
                                       {QStringLiteral("--reports"), QStringLiteral("6"), QStringLiteral("--day"),
                                        QString::fromLatin1(dayNumber), QString::fromStdString(file.string())}),
                     0);
        auto w = open(*day);
        QStringList chosen = {QString::fromStdString(first.string()), QString::fromStdString(second.string())};
        w->setDayFileChooser([&]() -> std::optional<QString> {
            if (chosen.isEmpty()) return std::nullopt;
            return chosen.takeFirst();
        });
        const QString typicalDate = controls(*w).RaceDate->text();
        QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
        const QString firstDate = controls(*w).RaceDate->text();
        QVERIFY(firstDate != typicalDate);
        QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
        const QString secondDate = controls(*w).RaceDate->text();
        QVERIFY(secondDate != firstDate);
        QVERIFY(chosen.isEmpty());

        // the latest first; the second entry is the first file again, opened without asking
        auto* recent = w->findChild<QMenu*>(QStringLiteral("RecentMenu"));
        QVERIFY(recent);
        emit recent->aboutToShow();
        const QList<QAction*> entries = recent->actions();
        QCOMPARE(entries.size(), 2);
        QVERIFY2(entries[0]->text().startsWith(QStringLiteral("&1  ")) &&
                     entries[0]->text().endsWith(QString::fromStdString(second.string())),
                 qPrintable(entries[0]->text()));
        QVERIFY(entries[1]->text().endsWith(QString::fromStdString(first.string())));
        entries[1]->trigger();
        QCOMPARE(controls(*w).RaceDate->text(), firstDate);
        QCOMPARE(AppSettings().recentDayFiles(),
                 (QStringList{QString::fromStdString(first.string()), QString::fromStdString(second.string())}));
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));

        // Ctrl+P is PRINT, with PRINT's own answer when nothing is checked
        controls(*w).clearALL->click();
        QTest::keyClick(w.get(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(controls(*w).OutcomeLabel->text(), QStringLiteral("Nothing is checked: check the reports to print"));

        // the job number, read from the keyboard
        auto* jobNumber = w->findChild<QAction*>(QStringLiteral("JobNumberMenu"));
        QVERIFY(jobNumber && controls(*w).PrintMenu->actions().contains(jobNumber));
        jobNumber->trigger();
        QCOMPARE(controls(*w).OutcomeLabel->text(),
                 QStringLiteral("The last job number is %1").arg(QString::fromStdString(w->day().jobCounter().text())));

        // About names the project's version
        QString about;
        auto shown = whenModalShown([&](QWidget* box) {
            for (const QLabel* label : box->findChildren<QLabel*>()) about += label->text();
            box->close();
        });
        w->findChild<QAction*>(QStringLiteral("AboutMenu"))->trigger();
        QVERIFY(*shown);
        QVERIFY2(about.contains(QStringLiteral("Morvanta " MORVANTA_VERSION)), qPrintable(about));

        // F6 and Shift+F6 are shown in the Find menu with their keys
        QMenu* findMenu = w->findChild<QMenu*>(QStringLiteral("FindMenu"));
        QVERIFY(findMenu);
        QStringList keys;
        for (const QAction* action : findMenu->actions()) keys << action->shortcut().toString();
        QVERIFY(keys.contains(QStringLiteral("F6")) && keys.contains(QStringLiteral("Shift+F6")));
        QCOMPARE(controls(*w).FileMenuOpenDay->shortcut(), QKeySequence(QKeySequence::Open));

        // Ctrl+Q: the normal close, which joins the report files back
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!w->isVisible());
        QVERIFY(day->exists("Morvanta.TXT"));
        QVERIFY(!std::filesystem::exists(w->day().SearchTargets().front().path));
        QVERIFY(!AppSettings().windowGeometry().isEmpty());
        QVERIFY(errors_.isEmpty());
    }

    // The scratch editor's OK answers Return when it has the focus; Escape is still refused.
    void editorOkTakesReturn() {
        TEditForm editor;
        editor.LoadLines({"a line"});
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::keyClick(&editor, Qt::Key_Escape);
        QVERIFY(editor.isVisible());
        editor.EditOK->setFocus();
        QTest::keyClick(editor.EditOK, Qt::Key_Return);
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }

    // Outcomes in the status bar, questions before a replace, the archive on show named.
    void messagesInPlainWords() {
        const auto day = typicalDay();
        auto w = open(*day);
        QStringList answers;
        w->setTextAsker([&](const QString&, const QString&) -> std::optional<QString> {
            if (answers.isEmpty()) return std::nullopt;
            return answers.takeFirst();
        });

        controls(*w).clearALL->click();
        controls(*w).PrintButton->click();
        QCOMPARE(controls(*w).OutcomeLabel->text(), QStringLiteral("Nothing is checked: check the reports to print"));

        controls(*w).checkALL->click();
        const int reports = int(w->day().CheckedFiles().size());
        answers = {QStringLiteral("DAY1.TXT")};
        controls(*w).FileMenuSave->trigger();
        QCOMPARE(controls(*w).OutcomeLabel->text(),
                 QStringLiteral("Saved %1 reports to Archive/DAY1.TXT").arg(reports));
        QVERIFY(questions_.isEmpty());
        const std::string saved = day->read("Archive/DAY1.TXT");

        // saving again over it asks first; No keeps the file
        controls(*w).clearALL->click();
        answer_ = false;
        answers = {QStringLiteral("day1.txt")};
        controls(*w).FileMenuSave->trigger();
        QCOMPARE(questions_.size(), 1);
        QVERIFY2(questions_[0].contains(QStringLiteral("exists already")), qPrintable(questions_[0]));
        QCOMPARE(day->read("Archive/DAY1.TXT"), saved);
        QVERIFY(controls(*w).OutcomeLabel->text().startsWith(QStringLiteral("Nothing saved")));

        // after a load, the race date label and the title name the archive
        const QString date = controls(*w).RaceDate->text();
        answers = {QStringLiteral("DAY1.TXT")};
        controls(*w).FileMenuLoad->trigger();
        QCOMPARE(controls(*w).RaceDate->text(), QStringLiteral("Archive DAY1.TXT"));
        QVERIFY(w->windowTitle().endsWith(QStringLiteral("archive DAY1.TXT")));
        QVERIFY(controls(*w).OutcomeLabel->text().startsWith(QStringLiteral("Loaded the archive")));
        answers = {QStringLiteral("NOSUCH")};
        controls(*w).FileMenuLoad->trigger();
        QVERIFY(controls(*w).OutcomeLabel->text().contains(QStringLiteral("There is no archive NOSUCH")));
        QVERIFY(!date.isEmpty());

        // nothing to edit is said in the status bar, not in a box: a help text on show is no report
        controls(*w).AReport->trigger();
        controls(*w).MenuEdit->trigger();
        QVERIFY(controls(*w).OutcomeLabel->text().startsWith(QStringLiteral("No report is on show")));
        QVERIFY(errors_.isEmpty());
    }

    // The report and line on show come back after a restart on the same day; a new day starts
    // at its first report.
    void rememberedReadingPlace() {
        const auto day = typicalDay();
        auto w = open(*day);
        int row = controls(*w).ReportListBox->count() - 1;
        while (row > 0 && w->day().EntryFile(row).empty()) --row;
        QVERIFY(row > 0);
        const QString date = controls(*w).RaceDate->text();
        const std::string file = w->day().EntryFile(row);
        controls(*w).ReportListBox->setCurrentRow(row);
        QCOMPARE(w->day().shownFile().filename().string(), file);
        const std::size_t line = controls(*w).viewer->lineCount() / 2;
        QVERIFY(line > 0);
        controls(*w).viewer->goToLine(line);
        QCOMPARE(controls(*w).viewer->shownLine(), line);
        closeWindow(w);

        auto again = open(*day);
        QCOMPARE(again->day().shownFile().filename().string(), file);
        QCOMPARE(controls(*again).viewer->shownLine(), line);
        QCOMPARE(controls(*again).ReportListBox->currentRow(), row);
        closeWindow(again);

        // another race date in the day's data file: the first report, at its top
        const QString data = QString::fromStdString((day->root() / "Data/Morvanta.DAT").string());
        QCOMPARE(
            QProcess::execute(QStringLiteral(MORVANTA_SAMPLE_DAY_TOOL),
                              {QStringLiteral("--typical"), QStringLiteral("--day"), QStringLiteral("12345"), data}),
            0);
        auto next = open(*day);
        QVERIFY(controls(*next).RaceDate->text() != date);
        QCOMPARE(next->day().shownFile().filename().string(), next->day().EntryFile(0));
        QCOMPARE(controls(*next).viewer->shownLine(), std::size_t{0});
        QVERIFY(errors_.isEmpty());
    }

    // Geometry, zoom and the last find text survive a restart.
    void rememberedStateAcrossARestart() {
        const auto day = typicalDay();
        auto w = open(*day);
        w->resize(760, 560);  // within the test screen of 800 x 600
        w->move(30, 40);
        QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(controls(*w).viewer->zoom(), 2);
        QCOMPARE(controls(*w).viewer->font().pointSize(), TReportViewer::kBasePointSize + 2);
        controls(*w).findBar->open(QStringLiteral("Okafor"));
        const QSize size = w->size();
        closeWindow(w);

        auto again = open(*day);
        QCOMPARE(again->size(), size);
        QCOMPARE(controls(*again).viewer->zoom(), 2);
        QCOMPARE(controls(*again).viewer->font().pointSize(), TReportViewer::kBasePointSize + 2);
        controls(*again).FindMenuFind->trigger();
        QCOMPARE(controls(*again).findBar->textEdit->text(), QStringLiteral("Okafor"));
        QTest::keyClick(again.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(controls(*again).viewer->zoom(), 0);
        // nothing of it in the options file
        QVERIFY(day->read("Exec/Morvanta.OPT").find("Okafor") == std::string::npos);
    }

    // Settings that cannot be written are said once in the status bar, whether the way is
    // blocked at the start or later; the window still closes.
    void settingsThatCannotBeKept_data() {
        QTest::addColumn<bool>("folder");  // else a read-only file
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QString>("said");
        QTest::addRow("a folder at the file, at the start") << true << true << "a folder stands at";
        QTest::addRow("a folder at the file, later") << true << false << "a folder stands at";
        QTest::addRow("a read-only file, at the start") << false << true << "cannot be written";
        QTest::addRow("a read-only file, later") << false << false << "cannot be written";
    }

    void settingsThatCannotBeKept() {
        QFETCH(bool, folder);
        QFETCH(bool, atStart);
        QFETCH(QString, said);
        const std::filesystem::path file(morvanta::SettingsFilePath().toStdString());
        QCOMPARE(QString::fromStdString(file.string()),
                 QSettings(QStringLiteral("Velmoor"), QStringLiteral("Morvanta")).fileName());
        // Root writes a read-only file all the same: for root the file is made immutable too,
        // which no user can write or replace, so the row runs whoever runs the suite.
        const bool root = geteuid() == 0;
        const auto block = [&] {
            std::filesystem::remove_all(file);
            if (folder) {
                std::filesystem::create_directories(file / "inside");
                return true;
            }
            std::ofstream(file) << "[viewer]\nzoom=1\n";
            std::filesystem::permissions(file, std::filesystem::perms::owner_read);
            return !root || setImmutable(file, true);
        };
        const struct Unblock {
            std::filesystem::path file;
            ~Unblock() {
                setImmutable(file, false);
                std::filesystem::remove_all(file);
            }
        } unblock{file};
        const auto day = typicalDay();
        // Root writes a read-only file anyway; where the file system keeps no immutable flag the
        // row cannot be set up for root at all.
        if (atStart && !block()) QSKIP("the settings file could not be made immutable here");
        auto w = open(*day);
        const auto saidOnce = [&] {
            const QString outcome = controls(*w).OutcomeLabel->text();
            return outcome.startsWith(QStringLiteral("The window size, zoom and other settings could not be kept: ")) &&
                   outcome.contains(said);
        };
        if (atStart) {
            QVERIFY2(saidOnce(), qPrintable(controls(*w).OutcomeLabel->text()));
        } else {
            QVERIFY(!controls(*w).OutcomeLabel->text().contains(QStringLiteral("could not be kept")));
            if (!block()) QSKIP("the settings file could not be made immutable here");
            QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
            // said after the zoom's own outcome
            QTRY_VERIFY2(saidOnce(), qPrintable(controls(*w).OutcomeLabel->text()));
        }
        // once: the next failure says nothing more
        QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents();
        QVERIFY2(controls(*w).OutcomeLabel->text().startsWith(QStringLiteral("Zoom ")),
                 qPrintable(controls(*w).OutcomeLabel->text()));
        closeWindow(w);
        QCOMPARE(std::filesystem::is_directory(file), folder);
        QVERIFY(errors_.isEmpty());
    }

    // A subfolder that is another user's link is said once in the status bar; the day is shown
    // all the same, and nothing reaches the folder the link leads to.
    void plantedSubfolderIsSaid() {
        if (geteuid() != 0) QSKIP("another user's link needs root to make");
        const auto day = typicalDay();
        const std::filesystem::path elsewhere = day->root().parent_path() / "elsewhere";
        std::filesystem::create_directory(elsewhere);
        std::filesystem::remove_all(day->root() / "Help");
        std::filesystem::create_directory_symlink(elsewhere, day->root() / "Help");
        QCOMPARE(::lchown((day->root() / "Help").c_str(), 65534, 65534), 0);
        auto w = open(*day);
        QCOMPARE(controls(*w).OutcomeLabel->text(),
                 QStringLiteral("Not used: the folder Help, a symbolic link of another user. Morvanta neither "
                                "writes nor reads files there; put a folder of your own in its place."));
        QVERIFY(controls(*w).ReportListBox->model()->rowCount() > 0);
        closeWindow(w);
        QVERIFY(std::filesystem::is_empty(elsewhere));
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    }

    // A settings file far larger than settings can be is set aside unread, and the settings are
    // written afresh at their usual size.
    void oversizedSettingsFile() {
        const std::filesystem::path file(morvanta::SettingsFilePath().toStdString());
        std::filesystem::path aside = file;
        aside += ".too-large";
        const struct Cleanup {
            std::filesystem::path aside;
            ~Cleanup() { std::filesystem::remove(aside); }
        } cleanup{aside};
        std::filesystem::create_directories(file.parent_path());
        const std::uintmax_t size = morvanta::AppSettings::kMaxFileBytes + 1;
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const std::string head = "[viewer]\nzoom=4\n[junk]\nx=";
            out << head << std::string(size - head.size() - 1, 'x') << '\n';
        }
        const auto day = typicalDay();
        auto w = open(*day);
        QCOMPARE(controls(*w).viewer->zoom(), 0);  // not read
        QVERIFY2(controls(*w).OutcomeLabel->text().startsWith(QStringLiteral("The settings file was too large")),
                 qPrintable(controls(*w).OutcomeLabel->text()));
        QCOMPARE(std::filesystem::file_size(aside), size);  // kept as it was
        QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
        closeWindow(w);
        QVERIFY(std::filesystem::file_size(file) < 64 * 1024);
        auto again = open(*day);
        QCOMPARE(controls(*again).viewer->zoom(), 1);
        QVERIFY(!controls(*again).OutcomeLabel->text().startsWith(QStringLiteral("The settings file")));
    }

    // The list, the viewer, the mode spinner (its value the mode's name), the find bar and the
    // results list have names a screen reader reads.
    void accessibleNames() {
        const auto day = typicalDay();
        auto w = open(*day);
        QCOMPARE(controls(*w).ReportListBox->accessibleName(), QStringLiteral("Report list"));
        QCOMPARE(controls(*w).viewer->accessibleName(), QStringLiteral("Report viewer"));
        QCOMPARE(controls(*w).FontSelect->accessibleName(), QStringLiteral("Output mode"));
        QAccessibleInterface* spinner = QAccessible::queryAccessibleInterface(controls(*w).FontSelect);
        QVERIFY(spinner);
        QCOMPARE(spinner->text(QAccessible::Value), controls(*w).SpinFont->text().trimmed());
        QVERIFY(!controls(*w).findBar->accessibleName().isEmpty());
        QVERIFY(!controls(*w).findBar->textEdit->accessibleName().isEmpty());
        controls(*w).FindMenuAll->trigger();
        QCOMPARE(controls(*w).findAll->results->accessibleName(), QStringLiteral("Search results"));
    }
};

int main(int argc, char** argv) {
    morvanta::test::PrivateSession session;
    QApplication app(argc, argv);
    morvanta::InitEmbeddedTexts();
    FindWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FindWindowTest.moc"
