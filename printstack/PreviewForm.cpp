// SPDX-License-Identifier: MIT
// The print preview dialog.
#include "printstack/PreviewForm.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace morvanta {

// Puts a sheet view in a dialog with a bar of sheet and zoom controls, and closes with a result
// that tells the caller whether to print. Requests go from buttons, sheet box and shortcuts into
// the view; the view's signals bring back sheet count, current sheet and zoom for display. A
// failure signal stores its reason and closes the dialog, so the caller reads failure() once
// exec() has returned. The constructor makes the connections and places the window before it
// starts the layout.
TPreviewForm::TPreviewForm(std::function<TSheetView::Sheets()> layOut, bool facing, const QString& title,
                           const QByteArray& geometry, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(title);
    Sheets = new TSheetView(this);

    // The key is just shown in the tooltip, as in "Fit width (Ctrl+2)"; nothing is bound by it
    // here. Some texts are bare symbols, so a screen reader gets its words from the accessible
    // name.
    auto button = [this](const QString& text, const QString& name, const QString& what, const QKeySequence& key) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(name);
        b->setAccessibleName(what);
        b->setToolTip(key.isEmpty() ? what
                                    : QStringLiteral("%1 (%2)").arg(what, key.toString(QKeySequence::NativeText)));
        b->setAutoRaise(true);
        // A click leaves the focus where it was, so keys go on reaching the sheet view or the
        // sheet box.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    QToolButton* first = button(QStringLiteral("⏮"), QStringLiteral("FirstSheet"), QStringLiteral("First sheet"),
                                QKeySequence(Qt::Key_Home));
    QToolButton* previous = button(QStringLiteral("◀"), QStringLiteral("PreviousSheet"),
                                   QStringLiteral("Previous sheet"), QKeySequence(Qt::Key_PageUp));
    QToolButton* next = button(QStringLiteral("▶"), QStringLiteral("NextSheet"), QStringLiteral("Next sheet"),
                               QKeySequence(Qt::Key_PageDown));
    QToolButton* last = button(QStringLiteral("⏭"), QStringLiteral("LastSheet"), QStringLiteral("Last sheet"),
                               QKeySequence(Qt::Key_End));
    // The usual fonts of a desktop lack the skip symbols: these two show the style's icons.
    first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    QToolButton* zoomOut =
        button(QStringLiteral("−"), QStringLiteral("ZoomOut"), QStringLiteral("Zoom out"), QKeySequence::ZoomOut);
    QToolButton* zoomIn =
        button(QStringLiteral("+"), QStringLiteral("ZoomIn"), QStringLiteral("Zoom in"), QKeySequence::ZoomIn);
    QToolButton* fitWidth = button(QStringLiteral("Fit &Width"), QStringLiteral("FitWidth"),
                                   QStringLiteral("Fit width"), QKeySequence(Qt::CTRL | Qt::Key_2));
    QToolButton* fitPage = button(QStringLiteral("Fit P&age"), QStringLiteral("FitPage"), QStringLiteral("Fit page"),
                                  QKeySequence(Qt::CTRL | Qt::Key_0));

    // "Sheet n of N": a number typed and Enter goes to that sheet.
    SheetBox = new QSpinBox(this);
    SheetBox->setObjectName(QStringLiteral("SheetBox"));
    SheetBox->setAccessibleName(QStringLiteral("Sheet"));
    SheetBox->setPrefix(QStringLiteral("Sheet "));
    // Stays at 0 and disabled until sheetsReady brings the real count.
    SheetBox->setRange(0, 0);
    SheetBox->setEnabled(false);
    // Without this, typing 12 would report 1 first and jump to sheet 1 on the way to 12.
    SheetBox->setKeyboardTracking(false);
    SheetBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    SheetBox->setAlignment(Qt::AlignCenter);
    ZoomLabel = new QLabel(this);
    ZoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
    // Room for a three-digit zoom, so the buttons beside it don't shift as the figure changes.
    ZoomLabel->setMinimumWidth(ZoomLabel->fontMetrics().horizontalAdvance(QStringLiteral("400 %")) + 8);
    ZoomLabel->setAlignment(Qt::AlignCenter);

    // Sheet numbers count from 1 here, so the last sheet's number is the count itself.
    connect(first, &QToolButton::clicked, Sheets, [this] { Sheets->goToSheet(1); });
    connect(previous, &QToolButton::clicked, Sheets, [this] { Sheets->goToSheet(Sheets->currentSheet() - 1); });
    connect(next, &QToolButton::clicked, Sheets, [this] { Sheets->goToSheet(Sheets->currentSheet() + 1); });
    connect(last, &QToolButton::clicked, Sheets, [this] { Sheets->goToSheet(Sheets->sheetCount()); });
    connect(zoomOut, &QToolButton::clicked, Sheets, &TSheetView::zoomOut);
    connect(zoomIn, &QToolButton::clicked, Sheets, &TSheetView::zoomIn);
    connect(fitWidth, &QToolButton::clicked, Sheets, &TSheetView::fitWidth);
    connect(fitPage, &QToolButton::clicked, Sheets, &TSheetView::fitPage);
    connect(SheetBox, &QSpinBox::valueChanged, Sheets, [this](int n) {
        // The value can also change without typing: a new range of 1 to 5 lifts the initial 0 to
        // 1. The view is moved only when it is on another sheet.
        if (n != Sheets->currentSheet()) Sheets->goToSheet(n);
    });
    connect(Sheets, &TSheetView::sheetsReady, this, [this](int count) {
        // No sheets give the range 0 to 0, five sheets give 1 to 5.
        SheetBox->setRange(std::min(1, count), count);
        SheetBox->setSuffix(QStringLiteral(" of %1").arg(count));
        SheetBox->setEnabled(count > 0);
        // Sized for the widest number: with 12 sheets, arg() fills both places and "Sheet 12 of
        // 12" is measured.
        SheetBox->setMinimumWidth(
            SheetBox->fontMetrics().horizontalAdvance(QStringLiteral("Sheet %1 of %1").arg(count)) + 16);
    });
    connect(Sheets, &TSheetView::currentSheetChanged, SheetBox, [this](int n) {
        // Blocked so that following the view doesn't emit valueChanged and send the view a request
        // in return.
        const QSignalBlocker quiet(SheetBox);
        SheetBox->setValue(n);
    });
    connect(Sheets, &TSheetView::zoomChanged, ZoomLabel,
            [this](int percent) { ZoomLabel->setText(QStringLiteral("%1 %").arg(percent)); });
    connect(Sheets, &TSheetView::failed, this, [this](const QString& reason) {
        // Stored before reject() ends exec(), as the caller asks for it right after.
        failure_ = reason;
        reject();
    });

    // The keys work wherever the focus is in the window (the sheet box keeps its own Home,
    // End and arrows while it is being typed in).
    auto key = [this](const QKeySequence& sequence, auto slot) {
        auto* action = new QAction(this);
        // A standard key turned into a QKeySequence keeps just the platform's first binding, so
        // further ones need a call of their own, as Ctrl+= has below.
        action->setShortcuts({sequence});
        connect(action, &QAction::triggered, Sheets, slot);
        addAction(action);
    };
    key(QKeySequence::ZoomIn, &TSheetView::zoomIn);
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), &TSheetView::zoomIn);
    key(QKeySequence::ZoomOut, &TSheetView::zoomOut);
    key(QKeySequence(Qt::CTRL | Qt::Key_2), &TSheetView::fitWidth);
    key(QKeySequence(Qt::CTRL | Qt::Key_0), &TSheetView::fitPage);
    key(QKeySequence(Qt::CTRL | Qt::Key_1), [this] { Sheets->setZoomPercent(100); });
    // Ctrl+C: the text of the sheet on show.
    key(QKeySequence::Copy, [this] {
        const QString text = Sheets->sheetText(Sheets->currentSheet());
        // A sheet without text leaves the clipboard as it was.
        if (!text.isEmpty()) QApplication::clipboard()->setText(text);
    });

    PrintButton = new QPushButton(QStringLiteral("P&rint"), this);
    PrintButton->setObjectName(QStringLiteral("PreviewPrint"));
    // Push buttons in a dialog are auto-default, so Enter in the sheet box could otherwise press
    // Print.
    PrintButton->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("PreviewClose"));
    close->setAutoDefault(false);
    // PrintRequested is 2, apart from QDialog's Rejected (0) and Accepted (1). The dialog prints
    // nothing itself; the caller acts on the result.
    connect(PrintButton, &QPushButton::clicked, this, [this] { done(PrintRequested); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{first, previous, SheetBox, next, last, zoomOut, ZoomLabel, zoomIn,
                                                      fitWidth, fitPage})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(PrintButton);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    // The stretch gives the view all the height the bar doesn't need.
    layout->addWidget(Sheets, 1);
    setSizeGripEnabled(true);
    placeOnScreen(geometry);
    Sheets->setFocus();
    // Comes last, so that the signals for the count, the zoom or a failure already have their
    // receivers.
    Sheets->start(std::move(layOut), facing);
}

// Falls through to the default size when there is no saved geometry, when Qt can't restore it, or
// when the restored window's centre lies on no present screen.
void TPreviewForm::placeOnScreen(const QByteArray& geometry) {
    if (!geometry.isEmpty() && restoreGeometry(geometry)) {
        // Kept within the screen it is on, whatever screens there were when it was saved.
        if (QScreen* screen = QApplication::screenAt(frameGeometry().center())) {
            const QRect room = screen->availableGeometry();
            // Shrunk before it is moved, because the limits of the move depend on the window's
            // size.
            resize(std::min(width(), room.width()), std::min(height(), room.height()));
            // On a room 1920 wide from 0, right() is 1919, so a frame 800 wide may start at 1120
            // at most. The inner max keeps the upper limit from falling below the lower, which
            // std::clamp requires; a frame too large starts at the left or top edge.
            move(std::clamp(x(), room.left(), std::max(room.left(), room.right() - frameGeometry().width() + 1)),
                 std::clamp(y(), room.top(), std::max(room.top(), room.bottom() - frameGeometry().height() + 1)));
            return;
        }
    }
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (!screen) return;
    // Most of the screen's height, a little over a portrait sheet's width.
    const QRect room = screen->availableGeometry();
    const int height = room.height() * 9 / 10;
    // A room of 1920 by 1040 gives a height of 936 and a width of 748. In a low room the width
    // stays at 640, unless nine tenths of the room is less.
    const int width = std::min(room.width() * 9 / 10, std::max(height * 8 / 10, 640));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(width, height), room));
}

}  // namespace morvanta
