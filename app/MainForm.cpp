// SPDX-License-Identifier: MIT
// The main window's own part: its controls, the start-up sequence and the shutdown, the report
// list and the viewer, the help menu and ListBox1.
#include "app/MainForm.h"
#include "app/History.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>
#include <future>
#include <system_error>
#include <utility>

#include "app/Accessibility.h"
#include "app/Cp437Text.h"
#include "app/ErrorBox.h"
#include "app/FixedFont.h"
#include "app/UpDown.h"
#include "app/FindAllPanel.h"
#include "app/FindBar.h"
#include "app/ReportViewer.h"
#include "app/Settings.h"
#include "app/WindowFit.h"
#include "intake/DataDecoder.h"
#include "intake/RaceDate.h"
#include "platform/Cp437.h"
#include "platform/Environment.h"
#include "platform/OwnCode.h"
#include "platform/SafeFiles.h"
#include "platform/qt/DesktopShortcut.h"
#include "platform/qt/Resources.h"
#include "resources/ProgramIcon.h"

namespace morvanta {
namespace {

constexpr const char* kShortcutTitle = "Velmoor MORVANTA";
constexpr const char* kBuildText = "1513103610";
constexpr int kListRowHeight = 18;
constexpr int kListHeight = 300;
constexpr int kListNameChars = 15;
constexpr int kViewerMinimumChars = 24;
// The window's first size where the screen has room for it: the report's 80 columns in view.
constexpr QSize kFirstSize(1040, 720);

// Ten groups of eight characters make 80 columns, with a plus sign at columns 1, 9, 17 and so on.
QString ruler() {
    QString text;
    for (int i = 0; i < 10; ++i) text += QStringLiteral("+-------");
    return text;
}

// The embedded texts written at every start; "Z" goes to the schedule file, found without regard
// to case so that it replaces an existing SimoDump.LST.
struct EmbeddedFile {
    const char* resource;
    const char* file;
};
constexpr EmbeddedFile kEmbeddedFiles[] = {
    {"A", "Help/A-Report.HLP"}, {"X", "Help/X-Report.HLP"}, {"E", "Help/E-Report.HLP"},
    {"B", "Help/B-Report.HLP"}, {"Z", "SimoDump.Lst"},
};

// An empty answer from Qt falls back to the Linux link to the running program. The error_code
// overload does not throw when the link cannot be read; the result is then an empty path.
QString programFilePath() {
    QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty()) {
        std::error_code ec;
        path = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe", ec).string());
    }
    return path;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TMainForm(WorkingFolder::fromUserProfile(environS().UserProfile), parent) {}

TMainForm::TMainForm(const WorkingFolder& workingFolder, QWidget* parent) : QMainWindow(parent), day_(workingFolder) {
    // Before anything reads the settings.
    const QString settingsNote = PrepareSettingsFile();
    // The day's start-up reads and writes files and the day only, so it runs on a thread of its
    // own while the window's controls are made; what it shows is shown once both are done, in
    // the sequence's order.
    std::future<DayStart> start = std::async(std::launch::async, [this] { return StartDay(); });
    BuildWindow();
    BuildPastDays();
    ShowHistoryProblem();
    DirtyUp(start.get());
    quietKeepFailure_ = false;
    ShowSettingsProblem(settingsNote);
}

// The list model reads the day's list and reports, which go before the window's children do.
TMainForm::~TMainForm() {
    SetSettingsTroubleReport({});
    // The past days' worker tells this window what it did: it ends first.
    ProgramHistory::get().finish();
    delete listModel;
}

// Stores plain pointers and takes no ownership. They are null throughout the constructor, so code
// reached from the start-up must cope without the dialogs.
void TMainForm::attachDialogs(TOptionsForm* options_, TEditForm* edit, TPrinterXForm* printerX, TSimoOpts* simoOpts_) {
    optionsForm = options_;
    editForm = edit;
    printerXForm = printerX;
    simoOpts = simoOpts_;
}

// ---- the window ------------------------------------------------------------------------------

void TMainForm::BuildWindow() {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Morvanta.EXE"));

    auto* central = new QWidget(this);
    setCentralWidget(central);
    BuildListArea(central);
    BuildPrintArea(central);
    BuildViewer(central);
    LayOutAreas(central);
    BuildMenus();
    ConnectControls();
    BuildReadingParts();
    resize(sizeHint().expandedTo(kFirstSize));
    RestoreGeometry();
    QCoreApplication::instance()->installEventFilter(new TScreenFitter(this));
}

void TMainForm::BuildListArea(QWidget* central) {
    RaceDate = new QLabel(QStringLiteral("Race Date"), central);
    RaceDate->setObjectName(QStringLiteral("RaceDate"));
    RaceDate->setFont(FixedFont(11, true));

    // Columns of 15 rows flowing top to bottom, two columns in view, stepped by whole columns.
    ReportListBox = new TReportListBox(central);
    ReportListBox->setObjectName(QStringLiteral("ReportListBox"));
    const QFont listFont = FixedFont(9, true);
    ReportListBox->setFont(listFont);
    ReportListBox->setFlow(QListView::TopToBottom);
    ReportListBox->setWrapping(true);
    ReportListBox->setResizeMode(QListView::Adjust);
    ReportListBox->setUniformItemSizes(true);
    ReportListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ReportListBox->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    ReportListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ReportListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int indicator = ReportListBox->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, ReportListBox);
    const int columnWidth =
        QFontMetrics(listFont).horizontalAdvance(QString(kListNameChars, QLatin1Char('W'))) + indicator + 20;
    ReportListBox->setGridSize(QSize(columnWidth, kListRowHeight));
    ReportListBox->setFixedSize(2 * columnWidth + 2 * ReportListBox->frameWidth(), kListHeight);
    ReportListBox->installEventFilter(this);
    // Made while the start-up runs: the model reads the day's list only at reload().
    listModel = new TReportListModel(day_.list(), day_.reports(), this);
    listModel->setObjectName(QStringLiteral("ReportListModel"));
    ReportListBox->setModel(listModel);

    checkALL = new QPushButton(QStringLiteral("Chec&k ALL"), central);
    checkALL->setObjectName(QStringLiteral("checkALL"));
    clearALL = new QPushButton(QStringLiteral("Clea&r ALL"), central);
    clearALL->setObjectName(QStringLiteral("clearALL"));
}

void TMainForm::BuildPrintArea(QWidget* central) {
    PrintButton = new QPushButton(QStringLiteral("&PRINT"), central);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    // The output-mode spinner's position (7 - mode) means nothing to the user, who reads the
    // mode's name beside it; a screen reader reads that name as its value.
    FontSelect = new TUpDown(0, 7, 1, 0, central);
    FontSelect->setObjectName(QStringLiteral("FontSelect"));
    FontSelect->setWrapping(true);
    FontSelect->setSpokenText([](int value) {
        if (value < 0 || value > 7) return QString();
        return FromCp437(OutputModeNames[static_cast<std::size_t>(7 - value)]).trimmed();
    });
    SpinFont = new TPressableLabel(central);
    SpinFont->setObjectName(QStringLiteral("SpinFont"));
    SpinFont->setFont(FixedFont(9, false));
    SpinFont->setToolTip(QStringLiteral("CLICK for  More Options"));
    SpinFont->installEventFilter(this);

    PrintCounter = new QLabel(QStringLiteral("    "), central);
    PrintCounter->setObjectName(QStringLiteral("PrintCounter"));
    PrintCounter->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PrintCounter->setFont(FixedFont(10, true));
    // As wide as its widest caption, so that "Cancelled" moves nothing beside it.
    PrintCounter->setFixedWidth(QFontMetrics(PrintCounter->font()).horizontalAdvance(QStringLiteral("Cancelled")) +
                                2 * PrintCounter->frameWidth() + 8);
    PrintSimo = new QPushButton(QStringLiteral("Print Si&mo Schedule"), central);
    PrintSimo->setObjectName(QStringLiteral("PrintSimo"));
    options = new QPushButton(QStringLiteral("line spacin&g options"), central);
    options->setObjectName(QStringLiteral("options"));

    ListBox1 = new QListWidget(central);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFixedSize(24, 24);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->viewport()->installEventFilter(this);
}

void TMainForm::BuildViewer(QWidget* central) {
    viewer = new TReportViewer(central);
    viewer->setObjectName(QStringLiteral("MainMemo"));
    viewer->setReadOnly(true);
    viewer->setFont(FixedFont(10, false));
    viewer->setLineWrapMode(QPlainTextEdit::NoWrap);
    viewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewer->setFocusPolicy(Qt::ClickFocus);
    // The viewer's width follows the window's, and a wider report scrolls sideways: the window
    // fits whatever screen it opens on.
    viewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewer->setMinimumWidth(
        QFontMetrics(viewer->font()).horizontalAdvance(QString(kViewerMinimumChars, QLatin1Char('M'))));
    viewer->setPlainText(ruler());
    findBar = new TFindBar(viewer, central);
}

void TMainForm::LayOutAreas(QWidget* central) {
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(checkALL);
    checkRow->addWidget(clearALL);
    auto* printRow = new QHBoxLayout;
    printRow->addWidget(PrintButton);
    printRow->addWidget(FontSelect);
    printRow->addWidget(SpinFont, 1);
    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(PrintCounter);
    counterRow->addWidget(PrintSimo, 1);
    auto* lastRow = new QHBoxLayout;
    lastRow->addWidget(options, 1);
    lastRow->addWidget(ListBox1);

    auto* left = new QVBoxLayout;
    left->addWidget(RaceDate);
    left->addWidget(ReportListBox);
    left->addLayout(checkRow);
    left->addSpacing(8);
    left->addLayout(printRow);
    left->addLayout(counterRow);
    left->addLayout(lastRow);
    left->addStretch(1);

    auto* layout = new QHBoxLayout(central);
    layout->addLayout(left);
    // The viewer with its find bar, and below them the panels of Watched Today and Find in All
    // Reports once they are opened: beside the list's column, so a panel costs the window no height.
    auto* reading = new QWidget(central);
    auto* right = new QVBoxLayout(reading);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(viewer, 1);
    right->addWidget(findBar);
    readingSplit = new QSplitter(Qt::Vertical, central);
    readingSplit->setObjectName(QStringLiteral("ReadingSplit"));
    readingSplit->setChildrenCollapsible(false);
    readingSplit->addWidget(reading);
    readingSplit->setStretchFactor(0, 1);
    layout->addWidget(readingSplit, 1);
}

void TMainForm::BuildMenus() {
    // Menu bar, from the left. The original spaced it out with empty items; a screen reader
    // reads each of them as a nameless menu item, so the items follow one another.
    QMenuBar* bar = menuBar();
    bar->setAccessibleName(QStringLiteral("Main menu"));
    QMenu* archive = bar->addMenu(QStringLiteral("&Archive"));
    archive->setObjectName(QStringLiteral("ArchiveMenu"));
    FileMenuSave = archive->addAction(QStringLiteral("&Save"));
    FileMenuSave->setObjectName(QStringLiteral("FileMenuSave"));
    FileMenuLoad = archive->addAction(QStringLiteral("&Load"));
    FileMenuLoad->setObjectName(QStringLiteral("FileMenuLoad"));
    archive->addSeparator();
    FileMenuOpenDay = archive->addAction(QStringLiteral("&Open Day File\u2026"));
    FileMenuOpenDay->setObjectName(QStringLiteral("FileMenuOpenDay"));
    FileMenuOpenDay->setShortcut(QKeySequence::Open);
    RecentMenu = archive->addMenu(QStringLiteral("Open &Recent"));
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    archive->addSeparator();
    QuitMenu = archive->addAction(QStringLiteral("&Quit"));
    QuitMenu->setObjectName(QStringLiteral("QuitMenu"));
    QuitMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    MenuEdit = bar->addAction(QStringLiteral("&ScratchX"));
    MenuEdit->setObjectName(QStringLiteral("MenuEdit"));
    OptionsMenu = bar->addAction(QStringLiteral("&Options"));
    OptionsMenu->setObjectName(QStringLiteral("OptionsMenu"));
    BuildPrintMenu(bar);
    N1 = bar->addMenu(QStringLiteral("?"));
    N1->setObjectName(QStringLiteral("N1"));
    AReport = N1->addAction(QStringLiteral("A-Report"));
    AReport->setObjectName(QStringLiteral("AReport"));
    EReport = N1->addAction(QStringLiteral("E-Report"));
    EReport->setObjectName(QStringLiteral("EReport"));
    N1->addSeparator();
    AboutMenu = N1->addAction(QStringLiteral("&About Morvanta"));
    AboutMenu->setObjectName(QStringLiteral("AboutMenu"));
    test1 = bar->addAction(QStringLiteral("PRINT Current View  Only"));
    test1->setObjectName(QStringLiteral("test1"));
}

void TMainForm::ConnectControls() {
    connect(ReportListBox, &TReportListBox::currentRowChanged, this, &TMainForm::ReportBoxClick);
    // A click on the entry already selected shows it again (after a help text, say).
    connect(ReportListBox, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const std::string file = day_.EntryFile(index.row());
        if (file.empty() || day_.shownFile() == day_.folder().path(file)) return;
        ReportBoxClick();
    });
    connect(ReportListBox, &QAbstractItemView::doubleClicked, this, &TMainForm::ReportListBoxDblClick);
    connect(checkALL, &QPushButton::clicked, this, &TMainForm::CheckAllClick);
    connect(clearALL, &QPushButton::clicked, this, &TMainForm::ClearAllClick);
    connect(PrintButton, &QPushButton::clicked, this, &TMainForm::PrintButtonClick);
    connect(FontSelect, &QSpinBox::valueChanged, this, &TMainForm::FontSelectClick);
    connect(PrintSimo, &QPushButton::clicked, this, &TMainForm::PrintSimoClick);
    connect(options, &QPushButton::clicked, this, &TMainForm::optionsClick);
    connect(FileMenuSave, &QAction::triggered, this, &TMainForm::SaveButtonClick);
    connect(FileMenuLoad, &QAction::triggered, this, &TMainForm::LoadButtonClick);
    connect(FileMenuOpenDay, &QAction::triggered, this, &TMainForm::FileMenuOpenDayClick);
    connect(RecentMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateRecentMenu);
    // The close the window's own button makes: a running job, the rejoin and the options first.
    connect(QuitMenu, &QAction::triggered, this, &QWidget::close);
    connect(AboutMenu, &QAction::triggered, this, &TMainForm::AboutClick);
    connect(MenuEdit, &QAction::triggered, this, &TMainForm::MenuEditClick);
    connect(OptionsMenu, &QAction::triggered, this, &TMainForm::OptionsMenuClick);
    connect(N1, &QMenu::aboutToShow, this, &TMainForm::WTFClick);
    connect(AReport, &QAction::triggered, this, &TMainForm::WTFClickA);
    connect(EReport, &QAction::triggered, this, &TMainForm::WTFClickE);
    connect(test1, &QAction::triggered, this, &TMainForm::Quickie);
}

// ---- start-up and shutdown -------------------------------------------------------------------

TMainForm::DayStart TMainForm::StartDay() {
    DayStart outcome;
    StartHooks hooks;
    hooks.desktopShortcut = [this] {
        // The launcher starts Exec/Morvanta.EXE, unless that is a program another user could
        // have put there or can change: then it starts this program's own file.
        std::filesystem::path target = day_.folder().path("Exec/Morvanta.EXE");
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, error)) &&
            (!WhyNotOwnCode(target).empty() || !PlantedFolderFault(target.parent_path()).empty()))
            target = RunningProgramFile();
        MakeDesktopShortcut(target, kShortcutTitle, kIconName);
    };
    hooks.helpTexts = [this] {
        // The help texts are not written into a Help/ another user planted; the sample
        // schedule beside them still is.
        for (const EmbeddedFile& embedded : kEmbeddedFiles) {
            const std::filesystem::path file = day_.folder().path(embedded.file);
            if (PlantedFolderFault(file.parent_path()).empty()) ResourceToFile(embedded.resource, file);
        }
    };
    hooks.raceDate = [&outcome](std::uint16_t dayNumber) { outcome.raceDate = DayToDateText(dayNumber); };
    try {
        day_.StartUp(hooks);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    return outcome;
}

void TMainForm::DirtyUp(const DayStart& started) {
    // 1. Caption: the program file, then the build.
    programPath = programFilePath().toStdString();
    baseTitle_ =
        programFilePath() + QString(8, QLatin1Char(' ')) + QStringLiteral("Build :  ") + QLatin1String(kBuildText);
    setWindowTitle(baseTitle_);

    // 2. The working folder was fixed by the constructor, and the sequence has run (StartDay).
    // Its first failure is reported once and the rest of the sequence was skipped; what was
    // reached is shown.
    if (started.raceDate) RaceDate->setText(QString::fromStdString(*started.raceDate));
    if (started.failure) {
        try {
            std::rethrow_exception(started.failure);
        } catch (const std::exception& error) {
            ShowErrorBox(this, QStringLiteral("Starting the day"), error);
        }
    }
    if (day_.reached() > StartStep::OutputMode) RestoreOutputMode();
    if (day_.reached() > StartStep::JobCounter) PrintCounter->setText(QStringLiteral("    "));
    if (day_.reached() > StartStep::ReportList) {
        ShowList();
        if (!ShowRememberedPlace() && !day_.list().entries.empty()) ShowReportFile(day_.EntryFile(0));
        KeepDay();
    }
    // A day file of no reports (a header of no blocks) says so, rather than leaving an empty
    // list without a word.
    if (day_.reports().empty() && day_.HasDataFile() && day_.reached() == StartStep::Done)
        viewer->showNote(viewer->toPlainText() +
                         QStringLiteral("\n\nThe day's data file %1 holds no reports: there is nothing to list.")
                             .arg(QString::fromStdString(day_.folder().path("Data/Morvanta.DAT").string())));
    // A subfolder another user planted is said once; the day goes on without it.
    if (const std::string note = day_.PlantedSubfoldersNote(); !note.empty())
        ShowOutcome(QString::fromLocal8Bit(note.c_str()));
    // With no day to show, the viewer tells where the day's file goes.
    if (day_.reports().empty() && !day_.HasDataFile())
        viewer->showNote(viewer->toPlainText() +
                         QStringLiteral("\n\nThere is no day to show: the day's data file is not there.\n\n"
                                        "Put it in %1 and start the program again, or open it with "
                                        "Archive, Open Day File.\n\n"
                                        "To look around with a sample day first, start the program as: "
                                        "morvanta --sample-day")
                             .arg(QString::fromStdString(day_.folder().path("Data/Morvanta.DAT").string())));
}

void TMainForm::ShowListAndFirstReport() {
    ShowList();
    // EntryFile(0) needs a first entry; with an empty list the viewer keeps what it had.
    if (!day_.list().entries.empty()) ShowReportFile(day_.EntryFile(0));
}

bool TMainForm::CleanUp() {
    try {
        const std::vector<std::string> unwritten = day_.Close();
        if (!unwritten.empty()) {
            QStringList lines;
            for (const std::string& line : unwritten) lines << QString::fromLocal8Bit(line.c_str());
            ShowErrorBox(this, lines.join(QLatin1Char(' ')));
        }
        return true;
    } catch (const std::exception& error) {
        ShowErrorBox(this, QStringLiteral("The day could not be saved at close: %1 The window stays open so that "
                                          "nothing is lost.")
                               .arg(QString::fromLocal8Bit(error.what())));
        return false;
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A job still running is waited for or cancelled first: the close rejoins the report files
    // the job may be reading, so it runs only once the job has ended.
    if (JobRunning()) {
        const bool wait = AskWaitForJob();
        if (JobRunning()) {
            closeAfterJob_ = true;
            if (!wait) jobRunner_->cancel();
            ShowJobProgress();
            event->ignore();
            return;
        }
    }
    StopSearches();
    AppSettings::ReadingPlace place;
    // An archive on show is no place in the day to come back to.
    if (const std::string file = ShownReportFile(); !file.empty() && raceDateText_.isNull())
        place = {RaceDate->text(), QByteArray::fromStdString(day_.folder().root().string()),
                 QByteArray::fromStdString(file), viewer->shownLine()};
    if (CleanUp()) {
        SaveReadingState(place);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- the list --------------------------------------------------------------------------------

void TMainForm::ShowList() {
    const QSignalBlocker blocker(ReportListBox);
    listModel->reload();
    ReportListModel& list = day_.list();
    if (list.selected >= 0 && list.selected < ReportListBox->count()) {
        ReportListBox->setCurrentRow(list.selected);
        ReportListBox->scrollTo(ReportListBox->indexOfRow(list.selected));
    } else {
        list.selected = -1;
    }
    ShowWatchedForDay();
    // The hits of the day before name report files cut anew: the panel searches this day's.
    if (findAll) findAll->searchNow();
}

void TMainForm::ReportBoxClick() {
    const int row = ReportListBox->currentRow();
    day_.list().selected = row;
    if (row < 0) return;
    try {
        ShowReportFile(day_.EntryFile(row));
    } catch (const std::exception& error) {
        ShowErrorBox(this, QStringLiteral("Showing the report"), error);
    }
}

// Does nothing: the click that begins a double click has already shown the report.
void TMainForm::ReportListBoxDblClick() {}

void TMainForm::CheckAllClick() { listModel->checkAll(); }

void TMainForm::ClearAllClick() { listModel->clearAll(); }

void TMainForm::ReportListBoxKeyPress(int key) {
    if (key != 8) return;
    const int position = ReportListBox->currentRow();
    BackTarget = BackMark;
    BackMark = position;
    // A target the list no longer has (it was rebuilt shorter) is let go.
    if (BackTarget < 0 || BackTarget >= ReportListBox->count()) return;
    {
        const QSignalBlocker blocker(ReportListBox);
        ReportListBox->setCurrentRow(BackTarget);
    }
    ReportListBox->scrollTo(ReportListBox->indexOfRow(BackTarget));
    day_.list().selected = BackTarget;
    try {
        ShowReportFile(day_.EntryFile(BackTarget));
    } catch (const std::exception& error) {
        ShowErrorBox(this, QStringLiteral("Showing the report"), error);
    }
}

// ---- the viewer ------------------------------------------------------------------------------

bool TMainForm::ShowReportFile(std::string_view name) {
    if (!day_.Show(name)) return false;
    LoadViewer(day_.ShownText());
    return true;
}

void TMainForm::LoadViewer(std::string text) {
    shownRaces = FindRaceHeaders(text);
    viewer->showReport(std::move(text));
    MarkWatched();
    MarkNoted();
    findBar->reportChanged();
    UpdatePlace();
}

// ---- the help menu ---------------------------------------------------------------------------

void TMainForm::ShowHelp(std::string_view file) {
    try {
        ShowReportFile(file);
    } catch (const std::exception& error) {
        ShowErrorBox(this, QStringLiteral("Showing the guide"), error);
    }
}

void TMainForm::WTFClick() { ShowHelp("Help/@-Report.HLP"); }

void TMainForm::WTFClickA() { ShowHelp("Help/A-Report.HLP"); }

void TMainForm::WTFClickE() { ShowHelp("Help/E-Report.HLP"); }

void TMainForm::AboutClick() {
    QMessageBox::about(this, QStringLiteral("About Morvanta"),
                       QStringLiteral("<p><b>Morvanta %1</b></p><p>Reads, lists, shows and prints the "
                                      "handicapping reports of a race day.</p>")
                           .arg(QStringLiteral(MORVANTA_VERSION)));
}

// ---- ListBox1 and the event filter -----------------------------------------------------------

void TMainForm::ListBox1MouseDown() {
    // The job counter is visible only while the mouse button is held; ListBox1MouseUp puts the
    // four blanks back.
    PrintCounter->setText(QString::fromStdString(day_.jobCounter().text()));
    MakeDesktopShortcut(std::filesystem::path(programPath), kShortcutTitle, kIconName);
}

void TMainForm::ListBox1MouseUp() { PrintCounter->setText(QStringLiteral("    ")); }

// Returning true ends an event here; whatever is not taken goes on to the base class. Events can
// arrive while BuildWindow is still making controls, which is why ListBox1 is tested for null
// before its viewport is asked for.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ReportListBox && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
            // 8 is the character code of Backspace, the one value ReportListBoxKeyPress acts on.
            ReportListBoxKeyPress(8);
            return true;
        }
    } else if (watched == SpinFont && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            SpinFontDblClick();
            return true;
        }
    } else if (watched == SpinFont) {
        // A click (released over the label) and a double click both open the printer options;
        // the release that ends a double click is part of it.
        if (event->type() == QEvent::MouseButtonDblClick) {
            spinFontDoubleClicked_ = true;
            SpinFontDblClick();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // Reads and clears the flag in one step, so the release after a double click is
            // skipped and the next single click counts again.
            const bool second = std::exchange(spinFontDoubleClicked_, false);
            // A press that is dragged off the label and released outside it opens nothing.
            if (!second && SpinFont->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                SpinFontDblClick();
            return true;
        }
    } else if (ListBox1 && watched == ListBox1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            ListBox1MouseDown();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            ListBox1MouseUp();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace morvanta
