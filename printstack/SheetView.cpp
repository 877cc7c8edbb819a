// SPDX-License-Identifier: MIT
#include "printstack/SheetView.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/FreedMemory.h"
#include "platform/WorkQueue.h"

namespace morvanta {
namespace {

// Shows a job's sheets in a scroll area while layout and drawing run on a worker queue. start()
// posts the layout, whose result returns as a queued call to laidOut(). From then on each paint
// shows what the cache holds, lists the sheets it wants in wanted_ and calls drawNext(), which
// posts one drawing at a time. drawn() caches the image and repaints, and that paint starts the
// next drawing until the wanted sheets are at hand. Zooming and resizing pass through relayout(),
// which sets the scale and the scroll ranges.
constexpr int kZoomSteps[] = {10, 25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400};
constexpr int kLeastWidth = 40;  // pixels a sheet is at least across

// Rethrows the stored exception to reach its text. `error` must not be null; both callers test it
// first.
QString reasonOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

}  // namespace

TSheetView::TSheetView(QWidget* parent) : QAbstractScrollArea(parent), queue_(std::make_unique<WorkQueue>(1, 1)) {
    setObjectName(QStringLiteral("SheetView"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Mid));
    viewport()->setPalette(palette);
}

TSheetView::~TSheetView() {
    // The drawing of a sheet under way ends before what it draws with goes.
    queue_.reset();
    cache_.clear();
    // Comes after the clear, so the cached images are already released when it runs.
    ReturnFreedMemory();
}

void TSheetView::start(std::function<Sheets()> layOut, bool facing) {
    facing_ = facing;
    QPointer<TSheetView> self(this);
    queue_->post([this, layOut = std::move(layOut)] {
        Sheets sheets;
        std::exception_ptr error;
        try {
            // An exception is carried back as a value, so success and failure both reach the view
            // through the same queued call, on its own thread.
            sheets = layOut();
        } catch (...) {
            error = std::current_exception();
        }
        // The view outlives the queue's tasks: its destructor ends the queue first.
        QMetaObject::invokeMethod(
            this,
            [this, sheets = std::move(sheets), error] {
                if (error) {
                    // Nothing clears this flag again: after a failed layout or drawing, drawNext()
                    // posts no more work.
                    failed_ = true;
                    emit failed(reasonOf(error));
                } else {
                    laidOut(sheets);
                }
            },
            Qt::QueuedConnection);
    });
}

void TSheetView::laidOut(const Sheets& sheets) {
    draw_ = sheets.draw;
    count_ = sheets.count;
    paper_ = sheets.paper;
    resolution_ = sheets.resolution;
    current_ = 1;
    // Needs the count, paper and resolution set above. The signals come last, so that their
    // receivers read the finished state.
    relayout();
    viewport()->update();
    emit sheetsReady(count_);
    emit currentSheetChanged(currentSheet());
    emit zoomChanged(zoomPercent());
}

double TSheetView::screenPixelsPerInch() const { return logicalDpiX(); }

int TSheetView::sheetWidth() const {
    // Before the layout is done there is no resolution to divide by.
    if (!resolution_) return 0;
    // Paper 2550 pixels wide at 300 an inch, shown at 96 pixels an inch, is 816 across.
    return std::max(kLeastWidth, int(std::lround(paper_.width() * pixelsPerInch_ / resolution_)));
}

int TSheetView::sheetHeight() const {
    if (!resolution_) return 0;
    // Taken from the rounded width, not from the scale, so the paper keeps its shape even when
    // kLeastWidth decides the width.
    return std::max(1, int(std::lround(double(sheetWidth()) * paper_.height() / paper_.width())));
}

int TSheetView::zoomPercent() const { return int(std::lround(100 * pixelsPerInch_ / screenPixelsPerInch())); }

void TSheetView::relayout() {
    if (!count_) return;
    const QSize room = viewport()->size();
    const double inchesWide = double(paper_.width()) / resolution_;
    const double inchesHigh = double(paper_.height()) / resolution_;
    const int across = perRow();
    // A row has a gap before, between and after its sheets: two for a single column, three for
    // pairs. With 840 pixels of room and one sheet of 8.5 inches, (840 - 24) / 8.5 gives 96 pixels
    // an inch.
    const double widthFit = (room.width() - kGap * (across + 1)) / (inchesWide * across);
    if (fit_ == Fit::Width) pixelsPerInch_ = widthFit;
    if (fit_ == Fit::Page) pixelsPerInch_ = std::min(widthFit, (room.height() - 2 * kGap) / inchesHigh);
    // Keeps every scale, fitted or chosen, within the first and last zoom step. A viewport smaller
    // than its gaps would otherwise give a negative one.
    pixelsPerInch_ = std::clamp(pixelsPerInch_, screenPixelsPerInch() * kZoomSteps[0] / 100.0,
                                screenPixelsPerInch() * kZoomSteps[std::size(kZoomSteps) - 1] / 100.0);
    const int contentWidth = across * sheetWidth() + (across + 1) * kGap;
    const int contentHeight = rows() * rowStep() + kGap;
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setSingleStep(std::max(1, sheetHeight() / 20));
    // The sheet on show stays on show.
    navigating_ = true;
    verticalScrollBar()->setValue(((current_ - 1) / across) * rowStep());
    navigating_ = false;
}

// `pixelsPerInch` lasts only with Fit::None; the other fits have relayout() replace it once there
// are sheets.
void TSheetView::setScale(double pixelsPerInch, Fit fit) {
    fit_ = fit;
    pixelsPerInch_ = pixelsPerInch;
    relayout();
    viewport()->update();
    emit zoomChanged(zoomPercent());
}

void TSheetView::fitWidth() { setScale(pixelsPerInch_, Fit::Width); }
void TSheetView::fitPage() { setScale(pixelsPerInch_, Fit::Page); }
void TSheetView::setZoomPercent(int percent) { setScale(screenPixelsPerInch() * percent / 100.0, Fit::None); }

void TSheetView::zoomIn() {
    const int now = zoomPercent();
    // Goes to the first step above the present percentage, which a fit may have left between
    // steps: 96 goes to 100. At the last step nothing happens.
    for (int step : kZoomSteps)
        if (step > now) return setZoomPercent(step);
}

void TSheetView::zoomOut() {
    const int now = zoomPercent();
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < now) return setZoomPercent(*it);
}

void TSheetView::setCurrent(int n) {
    // With no sheets the upper bound is still 1, as std::clamp needs bounds in order.
    n = std::clamp(n, 1, std::max(count_, 1));
    if (n == current_) return;
    current_ = n;
    emit currentSheetChanged(current_);
}

void TSheetView::goToSheet(int n) {
    if (!count_) return;
    n = std::clamp(n, 1, count_);
    navigating_ = true;
    verticalScrollBar()->setValue(((n - 1) / perRow()) * rowStep());
    navigating_ = false;
    // Near the end the scroll bar may stop before the sheet's row reaches the top, so the sheet
    // asked for is made current here, not worked out from the position.
    setCurrent(n);
    viewport()->update();
}

void TSheetView::scrollContentsBy(int, int) {
    // While navigating_ is set the caller decides the current sheet. Working it out here would
    // turn sheet 4 of a facing pair into sheet 3.
    if (!navigating_ && count_) {
        // The sheet that fills most of the top of the view.
        const int row = (verticalScrollBar()->value() + rowStep() / 2) / rowStep();
        // The row changes once half of the one above has scrolled off: with a row step of 1068,
        // position 600 is already row 1. The first sheet of that row becomes current.
        setCurrent(std::min(row, rows() - 1) * perRow() + 1);
    }
    viewport()->update();
}

QRect TSheetView::sheetRect(int sheet) const {
    const int across = perRow();
    const int contentWidth = across * sheetWidth() + (across + 1) * kGap;
    // Centres sheets narrower than the viewport; wider ones start at the left edge and move with
    // the scroll bar.
    const int left = std::max(0, (viewport()->width() - contentWidth) / 2) - horizontalScrollBar()->value();
    const int x = left + kGap + (sheet % across) * (sheetWidth() + kGap);
    const int y = kGap + (sheet / across) * rowStep() - verticalScrollBar()->value();
    return {x, y, sheetWidth(), sheetHeight()};
}

void TSheetView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (!count_) {
        painter.drawText(
            viewport()->rect(), Qt::AlignCenter,
            failed_ ? QStringLiteral("The sheets could not be laid out.") : QStringLiteral("Laying out the sheets…"));
        return;
    }
    // In device pixels, so images are sharp on scaled screens. drawNext() must work out the same
    // width, or cached images would never match.
    const int width = int(std::lround(sheetWidth() * devicePixelRatioF()));
    const int firstRow = std::max(0, (verticalScrollBar()->value() - kGap) / rowStep());
    const int lastRow = std::min(rows() - 1, (verticalScrollBar()->value() + viewport()->height()) / rowStep());
    std::vector<int> wanted;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int s = row * perRow(); s < std::min(count_, (row + 1) * perRow()); ++s) {
            const QRect at = sheetRect(s);
            painter.fillRect(at.translated(2, 2), palette().color(QPalette::Shadow));
            painter.fillRect(at, Qt::white);
            // Sheets on show enter the list first, so they are drawn before their neighbours.
            wanted.push_back(s);
            // The image at this size, else one of another size as a stand-in while it is drawn.
            auto best = cache_.end();
            for (auto it = cache_.begin(); it != cache_.end(); ++it) {
                if (it->sheet != s) continue;
                if (best == cache_.end() || it->width == width) best = it;
            }
            if (best != cache_.end()) {
                // Scales the image into the sheet's rectangle, so one drawn for another zoom still
                // fits.
                painter.drawImage(at, best->image);
                cache_.splice(cache_.begin(), cache_, best);
            }
        }
    }
    // Then the sheets either side, so paging on finds them drawn.
    const int after = std::min(count_ - 1, (lastRow + 1) * perRow() + perRow() - 1);
    for (int s = (lastRow + 1) * perRow(); s <= after; ++s) wanted.push_back(s);
    if (firstRow > 0) wanted.push_back(firstRow * perRow() - 1);
    wanted_ = std::move(wanted);
    drawNext();
}

void TSheetView::drawNext() {
    // With one drawing under way at a time, the next is chosen from the newest wanted_, so
    // scrolling past many sheets leaves no backlog.
    if (drawing_ || failed_ || !draw_) return;
    const int width = int(std::lround(sheetWidth() * devicePixelRatioF()));
    for (int s : wanted_) {
        const bool atHand = std::any_of(cache_.begin(), cache_.end(),
                                        [&](const Cached& c) { return c.sheet == s && c.width == width; });
        if (atHand) continue;
        drawing_ = true;
        // The task takes its own copies of the draw function, sheet and width, so the worker reads
        // none of the view's changing members.
        queue_->post([this, draw = draw_, s, width] {
            SheetImage image;
            std::exception_ptr error;
            try {
                image = draw(s, width);
            } catch (...) {
                error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                this,
                [this, s, width, image = std::move(image), error] {
                    drawing_ = false;
                    if (error) {
                        failed_ = true;
                        emit failed(reasonOf(error));
                        return;
                    }
                    // The zoom may have changed meanwhile. The image is cached under the width it
                    // was asked for, and the next paint stretches it and asks for the right one.
                    drawn(s, width, image);
                },
                Qt::QueuedConnection);
        });
        return;
    }
}

void TSheetView::drawn(int sheet, int width, const SheetImage& image) {
    ++drawn_;
    // One image a sheet: the new one replaces that of any other width.
    cache_.remove_if([&](const Cached& c) { return c.sheet == sheet; });
    cache_.push_front({sheet, width, image.image, image.lines});
    // The least lately used go first, never one on show.
    qsizetype bytes = 0;
    for (const Cached& c : cache_) bytes += c.image.sizeInBytes();
    for (auto it = cache_.end(); it != cache_.begin() && (int(cache_.size()) > kMostCached || bytes > kCacheBytes);) {
        --it;
        // Wanted neighbours are kept too, even if the cache then exceeds its limits; dropping one
        // would make drawNext() draw it again.
        if (std::find(wanted_.begin(), wanted_.end(), it->sheet) != wanted_.end()) continue;
        bytes -= it->image.sizeInBytes();
        it = cache_.erase(it);
    }
    viewport()->update();
}

QString TSheetView::sheetText(int n) const {
    for (const Cached& c : cache_)
        if (c.sheet == n - 1) return c.lines.join(QLatin1Char('\n'));
    return {};
}

void TSheetView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    // A fixed scale does not depend on the viewport's size, so only a fit announces a new zoom.
    if (fit_ != Fit::None) emit zoomChanged(zoomPercent());
}

void TSheetView::keyPressEvent(QKeyEvent* event) {
    // Keys of the number pad carry KeypadModifier and still page; any other modifier leaves the
    // key to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier) return QAbstractScrollArea::keyPressEvent(event);
    switch (event->key()) {
    // Moves by a whole row, two sheets when facing. goToSheet() clamps the number, so paging past
    // either end stops at the first or last sheet.
    case Qt::Key_PageDown: goToSheet(current_ + perRow()); break;
    case Qt::Key_PageUp: goToSheet(current_ - perRow()); break;
    case Qt::Key_Home: goToSheet(1); break;
    case Qt::Key_End: goToSheet(count_); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void TSheetView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0) zoomIn();
        if (event->angleDelta().y() < 0) zoomOut();
        // Accepted even without vertical movement, so a wheel turned with Ctrl held never scrolls.
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

}  // namespace morvanta
