// SPDX-License-Identifier: MIT
// The "Options" dialog's controls and handlers; the main window's Options menu does the rest.
#include "app/OptionsForm.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>

#include "app/Cp437Text.h"
#include "app/FixedFont.h"
#include "app/UpDown.h"

namespace morvanta {

// Builds a modal dialog of two checkable lists and a limit spinner, and converts between those
// widgets and an OptionsChoice. ShowChoice fills the widgets and notes the limit it showed, and
// Choice reads the widgets back and compares the limit with that note. Check marks stay in the
// widgets until Choice is called, while a spinner step goes straight through emaxupdownClick to
// limitTarget_. The track list starts empty, as its rows come from ShowChoice.
TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);

    // The rows are padded to one width and line up only in a fixed-pitch font.
    const QFont fixed = FixedFont();

    TrackOptions = new QListWidget(this);
    TrackOptions->setObjectName(QStringLiteral("TrackOptions"));
    TrackOptions->setAccessibleName(QStringLiteral("Track groups"));
    TrackOptions->setFont(fixed);
    TrackOptions->setMinimumSize(260, 390);

    ReportOptions = new QListWidget(this);
    ReportOptions->setObjectName(QStringLiteral("ReportOptions"));
    ReportOptions->setAccessibleName(QStringLiteral("Report types"));
    ReportOptions->setFont(fixed);
    // Row order is the index into reportTypes in both ShowChoice and Choice: row 0 is A, 1 is X, 2
    // is E, 3 is B. Reordering the rows here alone would attach the check marks to the wrong
    // types.
    for (const char* text : {"(A)  Morvanta-A", "(X)  Main Track", "(E)  Performances", "(B)  Morvanta-B"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(text), ReportOptions);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Room for exactly the four rows above plus both frame edges and 4 spare pixels: a row hint of
    // 18 and a frame of 1 give 72 + 2 + 4 = 78. It must follow the font and the items, because an
    // empty list has no row hint.
    ReportOptions->setFixedHeight(ReportOptions->sizeHintForRow(0) * 4 + 2 * ReportOptions->frameWidth() + 4);
    ReportOptions->setMinimumWidth(220);

    emaxlabel = new QLabel(QStringLiteral("Maximum performance lines =  "), this);
    emaxlabel->setObjectName(QStringLiteral("emaxlabel"));
    emaxpanel = new QLabel(this);
    emaxpanel->setObjectName(QStringLiteral("emaxpanel"));
    emaxpanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    emaxpanel->setAlignment(Qt::AlignCenter);
    emaxpanel->setMinimumWidth(36);
    emaxupdown = new TUpDown(1, 14, 1, 7, this);
    emaxupdown->setObjectName(QStringLiteral("emaxupdown"));
    emaxupdown->setAccessibleName(QStringLiteral("Maximum performance lines"));
    connect(emaxupdown, &QSpinBox::valueChanged, this, &TOptionsForm::emaxupdownClick);

    CheckAllTracks = new QPushButton(QStringLiteral("Chec&k All"), this);
    CheckAllTracks->setObjectName(QStringLiteral("CheckAllTracks"));
    // A focused auto-default button would take Enter in a dialog; with this off, Enter stays with
    // OK.
    CheckAllTracks->setAutoDefault(false);
    connect(CheckAllTracks, &QPushButton::clicked, this, &TOptionsForm::CheckAllTracksClick);
    ClearAllTracks = new QPushButton(QStringLiteral("Clea&r All"), this);
    ClearAllTracks->setObjectName(QStringLiteral("ClearAllTracks"));
    ClearAllTracks->setAutoDefault(false);
    connect(ClearAllTracks, &QPushButton::clicked, this, &TOptionsForm::ClearAllTracksClick);
    OptionsOk = new QPushButton(QStringLiteral("OK"), this);
    OptionsOk->setObjectName(QStringLiteral("OptionsOk"));
    OptionsOk->setDefault(true);
    connect(OptionsOk, &QPushButton::clicked, this, &TOptionsForm::OptionsOkClick);

    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(emaxlabel);
    limitRow->addWidget(emaxpanel);
    limitRow->addWidget(emaxupdown);
    limitRow->addStretch();

    auto* trackButtons = new QHBoxLayout;
    trackButtons->addWidget(CheckAllTracks);
    trackButtons->addWidget(ClearAllTracks);

    auto* right = new QVBoxLayout;
    right->addWidget(ReportOptions);
    right->addSpacing(12);
    right->addLayout(limitRow);
    right->addStretch();
    right->addLayout(trackButtons);
    right->addSpacing(12);
    right->addWidget(OptionsOk, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(TrackOptions);
    layout->addLayout(right);

    // Fills the still empty panel, and matches the initial shownLimit_ of 7, so Choice reports no
    // moved limit even before a first ShowChoice.
    setSpinnerPosition(7);
}

// Signals are blocked because valueChanged would run emaxupdownClick and write the limit to the
// target. The panel therefore has to be set here, from the spinner's own value: 20 is clamped, and
// both show 14.
void TOptionsForm::setSpinnerPosition(int value) {
    const QSignalBlocker block(emaxupdown);
    emaxupdown->setValue(value);
    emaxpanel->setNum(emaxupdown->value());
}

void TOptionsForm::ShowChoice(const OptionsChoice& choice, const std::vector<std::string_view>& trackRows) {
    for (int i = 0; i < ReportOptions->count(); ++i)
        ReportOptions->item(i)->setCheckState(choice.reportTypes[static_cast<std::size_t>(i)] ? Qt::Checked
                                                                                              : Qt::Unchecked);
    TrackOptions->clear();
    for (std::size_t row = 0; row < trackRows.size(); ++row) {
        auto* item = new QListWidgetItem(FromCp437(trackRows[row]), TrackOptions);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The flags may be fewer than the rows: with 5 rows and 3 flags, rows 3 and 4 start
        // unchecked.
        const bool on = row < choice.trackGroups.size() && choice.trackGroups[row];
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    setSpinnerPosition(choice.performanceLimit);
    // Taken from the spinner after clamping, so a limit of 20 shown as 14 does not count as moved
    // by the user.
    shownLimit_ = emaxupdown->value();
}

OptionsChoice TOptionsForm::Choice() const {
    OptionsChoice choice;
    for (int i = 0; i < ReportOptions->count(); ++i)
        choice.reportTypes[static_cast<std::size_t>(i)] = ReportOptions->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < TrackOptions->count(); ++i)
        choice.trackGroups.push_back(TrackOptions->item(i)->checkState() == Qt::Checked);
    choice.performanceLimit = static_cast<std::uint16_t>(emaxupdown->value());
    // Compares end values, not steps: from 7 to 9 and back to 7 gives false, although the target
    // received both 9 and 7.
    choice.limitChanged = emaxupdown->value() != shownLimit_;
    return choice;
}

void TOptionsForm::emaxupdownClick() {
    const int position = emaxupdown->value();
    if (limitTarget_) limitTarget_(static_cast<std::uint16_t>(position));
    emaxpanel->setNum(position);
}

void TOptionsForm::CheckAllTracksClick() { setAllTracks(true); }

void TOptionsForm::ClearAllTracksClick() { setAllTracks(false); }

void TOptionsForm::OptionsOkClick() { accept(); }

// Touches the track rows only; the report types keep their marks.
void TOptionsForm::setAllTracks(bool checked) {
    for (int i = 0; i < TrackOptions->count(); ++i)
        TrackOptions->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace morvanta
