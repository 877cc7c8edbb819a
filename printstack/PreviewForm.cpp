// SPDX-License-Identifier: MIT
// The print preview dialog.
#include "printstack/PreviewForm.h"

#include <exception>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace morvanta {

// Builds a dialog around Qt's preview widget, which asks for its sheets through a signal that is
// answered by running the stored paint callback on the printer the widget supplies. A failed
// painting leaves its message in failure_ rather than ending the dialog. The toolbar buttons move
// or scale the view, and showPage keeps the label in step with it. The dialog itself prints
// nothing: its result code tells the caller whether to start the job.
TPreviewForm::TPreviewForm(QPrinter& printer, Paint paint, bool facing, const QString& title, QWidget* parent)
    : QDialog(parent), paint_(std::move(paint)) {
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(title);
    Preview = new QPrintPreviewWidget(&printer, this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setViewMode(facing ? QPrintPreviewWidget::FacingPagesView : QPrintPreviewWidget::SinglePageView);
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* target) {
        // Cleared before each painting, so the message kept is that of the latest one, and a later
        // success erases an earlier failure.
        failure_.clear();
        try {
            paint_(*target);
        } catch (const std::exception& error) {
            failure_ = QString::fromUtf8(error.what());
        }
    });

    auto button = [this](const QString& text, const QString& name, const QKeySequence& key) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(name);
        // Must come after setText, which resets the button's shortcut to the mnemonic in its text.
        // An empty sequence, as Fit Page passes, leaves the button without one.
        b->setShortcut(key);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton* previous = button(QStringLiteral("◀"), QStringLiteral("PreviousPage"), QKeySequence(Qt::Key_PageUp));
    QToolButton* next = button(QStringLiteral("▶"), QStringLiteral("NextPage"), QKeySequence(Qt::Key_PageDown));
    QToolButton* zoomOut = button(QStringLiteral("−"), QStringLiteral("ZoomOut"), QKeySequence::ZoomOut);
    QToolButton* zoomIn = button(QStringLiteral("+"), QStringLiteral("ZoomIn"), QKeySequence::ZoomIn);
    QToolButton* fit = button(QStringLiteral("Fit Page"), QStringLiteral("FitPage"), QKeySequence());
    // The visible texts are bare symbols, so assistive tools are given words instead.
    previous->setAccessibleName(QStringLiteral("Previous sheet"));
    next->setAccessibleName(QStringLiteral("Next sheet"));
    zoomOut->setAccessibleName(QStringLiteral("Zoom out"));
    zoomIn->setAccessibleName(QStringLiteral("Zoom in"));
    PageLabel = new QLabel(this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    connect(previous, &QToolButton::clicked, this, [this] {
        // The widget ignores a page number outside its range, so a step back from sheet 1 stays
        // there.
        Preview->setCurrentPage(Preview->currentPage() - 1);
        showPage();
    });
    connect(next, &QToolButton::clicked, this, [this] {
        Preview->setCurrentPage(Preview->currentPage() + 1);
        showPage();
    });
    connect(zoomOut, &QToolButton::clicked, Preview, [this] { Preview->zoomOut(); });
    connect(zoomIn, &QToolButton::clicked, Preview, [this] { Preview->zoomIn(); });
    connect(fit, &QToolButton::clicked, Preview, &QPrintPreviewWidget::fitInView);
    // The label has no text until this signal or a page button first calls showPage.
    connect(Preview, &QPrintPreviewWidget::previewChanged, this, &TPreviewForm::showPage);

    PrintButton = new QPushButton(QStringLiteral("&Print"), this);
    PrintButton->setObjectName(QStringLiteral("PreviewPrint"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("PreviewClose"));
    // Closes with 2, distinct from QDialog's Rejected (0) and Accepted (1).
    connect(PrintButton, &QPushButton::clicked, this, [this] { done(PrintRequested); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* bar = new QHBoxLayout;
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(previous), static_cast<QWidget*>(PageLabel), static_cast<QWidget*>(next),
                       static_cast<QWidget*>(zoomOut), static_cast<QWidget*>(zoomIn), static_cast<QWidget*>(fit)})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(PrintButton);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(Preview, 1);
    resize(900, 1000);
}

int TPreviewForm::pageCount() const { return Preview->pageCount(); }

void TPreviewForm::showPage() {
    // On the second of five sheets this reads "Sheet 2 of 5".
    PageLabel->setText(QStringLiteral("Sheet %1 of %2").arg(Preview->currentPage()).arg(Preview->pageCount()));
}

}  // namespace morvanta
