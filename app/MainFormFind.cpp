// SPDX-License-Identifier: MIT
// Reading the day: the find bar, the search of every report, Go to Race, the watch list, the
// viewer's zoom, the status bar, the keyboard paths and the accessible names.
#include <algorithm>
#include <memory>

#include <QAccessible>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QTreeWidget>

#include "app/Accessibility.h"
#include "app/Cp437Text.h"
#include "app/ElidedLabel.h"
#include "app/ErrorBox.h"
#include "app/FindAllPanel.h"
#include "app/FindBar.h"
#include "app/GoToRace.h"
#include "app/MainForm.h"
#include "app/PastDays.h"
#include "app/ReportViewer.h"
#include "app/Settings.h"
#include "app/WatchDialog.h"
#include "app/WindowFit.h"

namespace morvanta {
namespace {

// A race's header line comes into view with the lines just above it: the framed race box of a
// performances report.
constexpr std::size_t kRaceContextLines = 4;
// The first height of a panel below the viewer: its row of controls, five names or hits, and
// its note.
constexpr int kPanelHeight = 190;

// The action is owned by the window, not by the menu it is listed in. Without a menu it must be
// added to the window itself, because Qt only fires the shortcut of an action that is attached to
// a widget; the two F6 keys work that way. An empty key list gives a plain menu entry, as for
// FindMenuWatch.
QAction* addShortcut(QWidget* window, QMenu* menu, const QString& text, const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    if (menu)
        menu->addAction(action);
    else
        window->addAction(action);
    return action;
}

}  // namespace

void TMainForm::BuildReadingParts() {
    // The status bar: outcomes for a while, the place in the report for good.
    auto* place = new TElidedLabel(this);
    place->setNameWhenEmpty(QStringLiteral("Place in the report"));
    PlaceLabel = place;
    PlaceLabel->setObjectName(QStringLiteral("PlaceLabel"));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    // The outcome is a label of its own rather than the bar's message, so a screen reader reads it;
    // it stays until the next outcome.
    auto* outcome = new TElidedLabel(this);
    outcome->setNameWhenEmpty(QStringLiteral("Outcome"));
    OutcomeLabel = outcome;
    OutcomeLabel->setObjectName(QStringLiteral("OutcomeLabel"));
    statusBar()->addWidget(OutcomeLabel, 1);
    // An outcome that wrote a file offers its folder.
    OpenFolderButton = new QToolButton(this);
    OpenFolderButton->setObjectName(QStringLiteral("OpenFolderButton"));
    OpenFolderButton->setText(QStringLiteral("Open Folder"));
    OpenFolderButton->setAutoRaise(true);
    OpenFolderButton->hide();
    connect(OpenFolderButton, &QToolButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(outcomeFolder_)); });
    statusBar()->addWidget(OpenFolderButton);
    statusBar()->addPermanentWidget(PlaceLabel);

    // The find menu stands after the options, before the spacing of the menu bar.
    QMenuBar* bar = menuBar();
    auto* find = new QMenu(QStringLiteral("&Find"), this);
    find->setObjectName(QStringLiteral("FindMenu"));
    const QList<QAction*> items = bar->actions();
    const int options = static_cast<int>(items.indexOf(OptionsMenu));
    bar->insertMenu(options >= 0 && options + 1 < items.size() ? items[options + 1] : nullptr, find);
    FindMenuFind = addShortcut(this, find, QStringLiteral("&Find in This Report\u2026"), {QKeySequence::Find});
    FindMenuNext = addShortcut(this, find, QStringLiteral("Find &Next"), {QKeySequence(Qt::Key_F3)});
    FindMenuPrevious =
        addShortcut(this, find, QStringLiteral("Find &Previous"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
    FindMenuAll = addShortcut(this, find, QStringLiteral("Find in &All Reports\u2026"),
                              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
    find->addSeparator();
    FindMenuRace = addShortcut(this, find, QStringLiteral("&Go to Race\u2026"), {QKeySequence(Qt::CTRL | Qt::Key_G)});
    find->addSeparator();
    FindMenuWatch = addShortcut(this, find, QStringLiteral("&Watched Today\u2026"), {});
    FindMenuWatchSelection =
        addShortcut(this, find, QStringLiteral("Watch the &Selected Name"), {QKeySequence(Qt::CTRL | Qt::Key_W)});
    find->addSeparator();
    ZoomIn = addShortcut(this, find, QStringLiteral("Zoom &In"),
                         {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOut = addShortcut(this, find, QStringLiteral("Zoom &Out"), {QKeySequence::ZoomOut});
    ZoomReset = addShortcut(this, find, QStringLiteral("&Usual Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    FindMenuFind->setObjectName(QStringLiteral("FindMenuFind"));
    FindMenuNext->setObjectName(QStringLiteral("FindMenuNext"));
    FindMenuPrevious->setObjectName(QStringLiteral("FindMenuPrevious"));
    FindMenuAll->setObjectName(QStringLiteral("FindMenuAll"));
    FindMenuRace->setObjectName(QStringLiteral("FindMenuRace"));
    FindMenuWatch->setObjectName(QStringLiteral("FindMenuWatch"));
    FindMenuWatchSelection->setObjectName(QStringLiteral("FindMenuWatchSelection"));
    ZoomIn->setObjectName(QStringLiteral("ZoomIn"));
    ZoomOut->setObjectName(QStringLiteral("ZoomOut"));
    ZoomReset->setObjectName(QStringLiteral("ZoomReset"));

    connect(FindMenuFind, &QAction::triggered, this, &TMainForm::FindClick);
    connect(FindMenuNext, &QAction::triggered, findBar, &TFindBar::findNext);
    connect(FindMenuPrevious, &QAction::triggered, findBar, &TFindBar::findPrevious);
    connect(FindMenuAll, &QAction::triggered, this, &TMainForm::FindAllClick);
    connect(FindMenuRace, &QAction::triggered, this, &TMainForm::GoToRaceClick);
    connect(FindMenuWatch, &QAction::triggered, this, &TMainForm::WatchClick);
    connect(FindMenuWatchSelection, &QAction::triggered, this, &TMainForm::WatchSelectionClick);
    connect(ZoomIn, &QAction::triggered, this, [this] { ZoomTo(viewer->zoom() + 1); });
    connect(ZoomOut, &QAction::triggered, this, [this] { ZoomTo(viewer->zoom() - 1); });
    connect(ZoomReset, &QAction::triggered, this, [this] { ZoomTo(0); });
    connect(viewer, &TReportViewer::zoomChanged, this, [](int steps) { AppSettings().setViewerZoom(steps); });
    connect(viewer, &TReportViewer::placeChanged, this, &TMainForm::UpdatePlace);

    // A selected name is put on the watch list from the viewer's own menu too.
    viewer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewer, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        std::unique_ptr<QMenu> menu(viewer->createStandardContextMenu(at));
        menu->addSeparator();
        menu->addAction(FindMenuWatchSelection);
        menu->addAction(FindMenuFind);
        menu->addAction(FindMenuAll);
        menu->exec(viewer->viewport()->mapToGlobal(at));
    });

    // F6 takes the keyboard to the viewer, Shift+F6 back to the list.
    find->addSeparator();
    ViewerFocusMenu = addShortcut(this, find, QStringLiteral("Go to the &Viewer"), {QKeySequence(Qt::Key_F6)});
    ViewerFocusMenu->setObjectName(QStringLiteral("ViewerFocusMenu"));
    ListFocusMenu =
        addShortcut(this, find, QStringLiteral("Go to the Report &List"), {QKeySequence(Qt::SHIFT | Qt::Key_F6)});
    ListFocusMenu->setObjectName(QStringLiteral("ListFocusMenu"));
    connect(ViewerFocusMenu, &QAction::triggered, this, [this] { viewer->setFocus(Qt::OtherFocusReason); });
    connect(ListFocusMenu, &QAction::triggered, this, [this] { ReportListBox->setFocus(Qt::OtherFocusReason); });

    // The watch list and what it marks.
    watchNames = new TWatchNames(this);
    watchNames->setObjectName(QStringLiteral("WatchNames"));
    connect(watchNames, &TWatchNames::changed, this, &TMainForm::MarkWatched);
    connect(findBar, &TFindBar::watchRequested, this, [this](const QString& name) {
        QString why;
        if (watchNames->add(name, &why))
            ShowOutcome(QStringLiteral("Watching \u201C%1\u201D: it is marked wherever a report shows it")
                            .arg(name.simplified()));
        else
            ShowOutcome(QStringLiteral("\u201C%1\u201D is not watched: %2").arg(name.simplified(), why));
    });

    // The mode label opens the dialog of the current mode from the keyboard too; the white
    // square is for the mouse alone.
    SpinFont->setFocusPolicy(Qt::StrongFocus);
    SpinFont->setStyleSheet(QStringLiteral("QLabel#SpinFont:focus { border: 1px dotted palette(text); }"));
    SpinFont->setAccessibleDescription(QStringLiteral("Press Enter for the printer options of this mode"));
    ListBox1->setFocusPolicy(Qt::NoFocus);
    ListBox1->setToolTip(QStringLiteral("Hold the mouse button down here to see the last job number"));
    N1->setTitle(QStringLiteral("&?"));
    test1->setText(QStringLiteral("PRINT Current &View  Only"));

    // Read-only, yet the keyboard moves a cursor in the viewer: Ctrl+Home, Ctrl+End, the arrows.
    viewer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    ReportListBox->setAccessibleName(QStringLiteral("Report list"));
    PrintCounter->setAccessibleName(QStringLiteral("Job number"));
    ListBox1->setAccessibleName(QStringLiteral("Last job number"));
    ListBox1->setAccessibleDescription(ListBox1->toolTip());
    statusBar()->setAccessibleName(QStringLiteral("Status"));
    connect(SpinFont, &TPressableLabel::pressed, this, &TMainForm::SpinFontDblClick);
    viewer->setAccessibleName(QStringLiteral("Report viewer"));
    FontSelect->setAccessibleName(QStringLiteral("Output mode"));

    viewer->setZoom(AppSettings().viewerZoom());
}

void TMainForm::RestoreGeometry() {
    const QByteArray geometry = AppSettings().windowGeometry();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    FitToScreen(*this);
}

void TMainForm::ShowSettingsProblem(const QString& note) {
    const QString problem = SettingsProblem();
    if (!problem.isEmpty())
        ShowOutcome(problem);
    else if (!note.isEmpty())
        ShowOutcome(note);
    // Shown by the window's own thread once the action that kept the settings has said its own
    // outcome; a problem said now is not said again.
    SetSettingsTroubleReport(
        [this](const QString& message) {
            QMetaObject::invokeMethod(
                this, [this, message] { ShowOutcome(message); }, Qt::QueuedConnection);
        },
        !problem.isEmpty());
}

void TMainForm::SaveReadingState(const AppSettings::ReadingPlace& place) {
    AppSettings settings;
    settings.setReadingPlace(place);
    settings.setWindowGeometry(saveGeometry());
    settings.setViewerZoom(viewer->zoom());
    if (!findBar->textEdit->text().isEmpty()) settings.rememberFindText(findBar->textEdit->text());
}

// The dialogs are given a lambda around this instead of a finished list, so that a dialog made for
// one day can ask again after another day is opened.
std::vector<SearchTarget> TMainForm::SearchTargets() const { return day_.SearchTargets(); }

std::string TMainForm::ShownReportFile() const {
    if (!viewer->showsReport()) return {};
    for (const SearchTarget& target : day_.SearchTargets())
        if (day_.shownFile() == target.path) return target.path.filename().string();
    return {};
}

void TMainForm::SelectEntryOf(const std::string& file) {
    for (int row = 0; row < static_cast<int>(day_.list().entries.size()); ++row) {
        if (day_.EntryFile(row) != file) continue;
        const QSignalBlocker blocker(ReportListBox);
        ReportListBox->setCurrentRow(row);
        ReportListBox->scrollTo(ReportListBox->indexOfRow(row));
        day_.list().selected = row;
        return;
    }
}

bool TMainForm::ShowRememberedPlace() {
    const AppSettings::ReadingPlace place = AppSettings().readingPlace();
    // Another day's report of the same name is another text: only the same day comes back.
    if (place.report.isEmpty() || place.raceDate != RaceDate->text() ||
        place.folder != QByteArray::fromStdString(day_.folder().root().string()))
        return false;
    const std::string file = place.report.toStdString();
    bool stands = false;
    for (const SearchTarget& target : day_.SearchTargets()) stands = stands || target.path.filename() == file;
    try {
        if (!stands || !ShowReportFile(file)) return false;
    } catch (const std::exception&) {
        return false;  // unreadable now: the first report, as on any other start
    }
    SelectEntryOf(file);
    if (place.line < viewer->lineCount()) viewer->goToLine(place.line);
    return true;
}

// Call this before the day's report files are rewritten, as loading an archive, opening a day file
// and saving an edit do. Either pointer is null until its dialog is first needed.
void TMainForm::StopSearches() {
    if (findAll) findAll->stopSearch();
    if (watchDialog) watchDialog->stopSearch();
}

void TMainForm::ShowOutcome(const QString& message) { ShowOutcome(message, QString()); }

void TMainForm::ShowOutcome(const QString& message, const QString& folder) {
    OutcomeLabel->setText(message);
    outcomeFolder_ = folder;
    OpenFolderButton->setToolTip(QDir::toNativeSeparators(folder));
    OpenFolderButton->setVisible(!folder.isEmpty());
}

void TMainForm::ZoomTo(int steps) {
    viewer->setZoom(steps);
    const int zoom = viewer->zoom();
    const int percent = (TReportViewer::kBasePointSize + zoom) * 100 / TReportViewer::kBasePointSize;
    if (zoom != steps)
        ShowOutcome(
            QStringLiteral("Zoom %1 %: the viewer's %2 size").arg(percent).arg(steps > zoom ? "largest" : "smallest"));
    else if (zoom == 0)
        ShowOutcome(QStringLiteral("Zoom 100 %: the usual size"));
    else
        ShowOutcome(QStringLiteral("Zoom %1 %").arg(percent));
}

// A selected text cursor gives its line breaks as paragraph separators. A selection within one
// line is offered as the text to find; one that runs over a line end is dropped, and the bar opens
// with an empty text.
void TMainForm::FindClick() {
    const QString selected = viewer->textCursor().selectedText();
    findBar->open(selected.contains(QChar::ParagraphSeparator) ? QString() : selected);
}

void TMainForm::MakeFindAllPanel() {
    if (findAll) return;
    findAll = new TFindAllPanel([this] { return SearchTargets(); }, readingSplit);
    // Last under the viewer, below Watched Today whichever was opened first.
    readingSplit->addWidget(findAll);
    findAll->hide();
    connect(findAll, &TFindAllPanel::hitChosen, this, &TMainForm::ShowHit);
    connect(findAll, &TFindAllPanel::closeRequested, this, [this] {
        findAll->hide();
        viewer->setFocus(Qt::OtherFocusReason);
    });
}

void TMainForm::ShowReadingPanel(QWidget* panel) {
    if (!panel->isHidden()) return;
    panel->show();
    // The panel takes its height from the viewer, never more than half of what the viewer had.
    QList<int> sizes = readingSplit->sizes();
    const int at = readingSplit->indexOf(panel);
    const int share = std::min(kPanelHeight, sizes[0] / 2);
    if (share <= 0) return;  // not laid out yet: the splitter gives each its size hint
    sizes[0] -= share;
    sizes[at] = share;
    readingSplit->setSizes(sizes);
}

void TMainForm::FindAllClick() {
    MakeFindAllPanel();
    ShowReadingPanel(findAll);
    const QString selected = viewer->textCursor().selectedText();
    findAll->openWith(selected.contains(QChar::ParagraphSeparator) ? QString() : selected);
}

void TMainForm::ShowHit(const SearchTarget& target, std::size_t line, std::size_t column, const QString& text,
                        bool matchCase, bool wholeWords) {
    const std::string file = target.path.filename().string();
    try {
        if (!ShowReportFile(file)) {
            ShowOutcome(QStringLiteral("%1 is gone: it was deleted or renamed since the day was listed")
                            .arg(FromCp437(target.report)));
            return;
        }
    } catch (const std::exception& error) {
        ShowErrorBox(this, QStringLiteral("Showing the report"), error);
        return;
    }
    SelectEntryOf(file);
    findBar->showMatchAt(text, matchCase, wholeWords, line, column);
    viewer->setFocus(Qt::OtherFocusReason);
}

void TMainForm::GoToRaceClick() {
    if (!viewer->showsReport() || shownRaces.empty()) {
        ShowOutcome(viewer->showsReport() ? QStringLiteral("This report has no race header lines to go to")
                                          : QStringLiteral("No report is on show"));
        return;
    }
    if (!goToRace) {
        goToRace = new TGoToRace(this);
        connect(goToRace, &TGoToRace::raceChosen, this, [this](std::size_t line) {
            viewer->goToLine(line, kRaceContextLines);
            viewer->setFocus(Qt::OtherFocusReason);
        });
    }
    goToRace->offer(QString::fromStdString(day_.shownFile().filename().string()), shownRaces, viewer->shownLine());
}

void TMainForm::MakeWatchPanel() {
    if (watchDialog) return;
    watchDialog = new TWatchDialog(
        watchNames, noteKeeper, [this] { return SearchTargets(); },
        [this] { return (raceDateText_.isNull() ? RaceDate->text() : raceDateText_).toStdString(); }, readingSplit);
    // Under the viewer, beside the list's column, as Find in All Reports: it costs the window no height.
    readingSplit->insertWidget(1, watchDialog);
    watchDialog->hide();
    connect(watchDialog, &TWatchDialog::hitChosen, this,
            [this](const SearchTarget& target, std::size_t line, std::size_t column, const QString& name) {
                ShowHit(target, line, column, name, false, false);
            });
    connect(watchDialog, &TWatchDialog::pastDayChosen, this, [this](const LastSeen& seen) {
        OpenPastDay(this, seen.dayId, seen.report, seen.line, seen.column, seen.length);
    });
    connect(watchDialog, &TWatchDialog::closeRequested, this, [this] {
        watchPanelClosed_ = true;
        watchDialog->hide();
        viewer->setFocus(Qt::OtherFocusReason);
    });
}

void TMainForm::ShowWatchedForDay() {
    if (!watchNames || watchNames->list().empty()) {
        // Nothing to watch: the panel, if the user ever opened it, keeps no other day's list.
        if (watchDialog) watchDialog->refresh();
        return;
    }
    MakeWatchPanel();
    // The search runs on its worker thread; the outcome of an earlier day's search is dropped.
    watchDialog->refresh();
    if (!watchPanelClosed_) ShowReadingPanel(watchDialog);
}

void TMainForm::WatchClick() {
    MakeWatchPanel();
    watchPanelClosed_ = false;
    watchDialog->refresh();
    ShowReadingPanel(watchDialog);
    watchDialog->tree->setFocus(Qt::OtherFocusReason);
}

// Simplifying trims the ends and turns each run of white space, line breaks included, into one
// space. So a name selected across a line end is still tried, where FindClick would drop it.
void TMainForm::WatchSelectionClick() {
    const QString selected = viewer->textCursor().selectedText().simplified();
    if (selected.isEmpty()) {
        ShowOutcome(QStringLiteral("Nothing is selected: select a name in the report to watch it"));
        return;
    }
    QString why;
    if (watchNames->add(selected, &why))
        ShowOutcome(QStringLiteral("Watching \u201C%1\u201D: it is marked wherever a report shows it").arg(selected));
    else
        ShowOutcome(QStringLiteral("\u201C%1\u201D is not watched: %2").arg(selected, why));
}

// Runs whenever the name list changes. The empty set is passed on purpose: it removes marks left
// from an earlier list or report.
void TMainForm::MarkWatched() {
    if (!viewer->showsReport() || watchNames->list().empty()) {
        viewer->setWatchMarks({});
        return;
    }
    TextScan scan(viewer->reportText());
    viewer->setWatchMarks(FindWatched(scan, watchNames->list()));
}

void TMainForm::UpdatePlace() {
    if (!viewer->showsReport()) {
        PlaceLabel->clear();
        return;
    }
    const std::size_t line = viewer->shownLine();
    const int race = RaceAt(shownRaces, viewer->lineOffset(line));
    const QLocale locale(QLocale::English);
    QString text = QString::fromStdString(day_.shownFile().filename().string());
    if (race > 0) text += QStringLiteral(" \u2014 Race %1").arg(race);
    text += QStringLiteral(" \u2014 line %1 of %2")
                .arg(locale.toString(static_cast<qulonglong>(line + 1)),
                     locale.toString(static_cast<qulonglong>(viewer->lineCount())));
    PlaceLabel->setText(text);
}

}  // namespace morvanta
