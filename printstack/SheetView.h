// SPDX-License-Identifier: MIT
// The preview's sheets: a scrolling column (or pairs) of sheets, each drawn on a worker thread
// into an image when it comes into view and kept in a cache of a few dozen, so a job of any
// size opens at once, scrolls freely and holds the same memory whatever its number of sheets.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include <QAbstractScrollArea>
#include <QImage>
#include <QSize>
#include <QStringList>

namespace morvanta {

class WorkQueue;

class TSheetView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(int sheetCount READ sheetCount NOTIFY sheetsReady)
    Q_PROPERTY(int currentSheet READ currentSheet NOTIFY currentSheetChanged)
    Q_PROPERTY(int zoomPercent READ zoomPercent NOTIFY zoomChanged)
    Q_PROPERTY(int sheetsDrawn READ sheetsDrawn)
    Q_PROPERTY(int sheetsCached READ sheetsCached)

public:
    struct SheetImage {
        QImage image;
        QStringList lines;  ///< the text drawn on it, in the order drawn
    };
    /// Draws sheet `index` (0-based) `width` pixels across; called on a worker thread. Throws.
    using Draw = std::function<SheetImage(int index, int width)>;
    /// What a job's layout gives the view: its sheets, their paper and how to draw one.
    struct Sheets {
        int count = 0;
        QSize paper;         ///< in printer pixels
        int resolution = 0;  ///< printer pixels an inch
        Draw draw;
    };

    /// The most sheet images kept, and the memory they may take.
    static constexpr int kMostCached = 40;
    static constexpr qsizetype kCacheBytes = 64 << 20;

    explicit TSheetView(QWidget* parent = nullptr);
    ~TSheetView() override;

    /// Lays the job out with `layOut` on the view's worker thread, then shows its sheets, in
    /// pairs when `facing`; a failure is told by failed().
    void start(std::function<Sheets()> layOut, bool facing);

    int sheetCount() const { return count_; }
    /// The sheet at the top of the view, 1-based; 0 before the layout is done.
    int currentSheet() const { return count_ ? current_ : 0; }
    int zoomPercent() const;
    /// Sheets drawn so far, and their images in the cache now.
    int sheetsDrawn() const { return drawn_; }
    int sheetsCached() const { return static_cast<int>(cache_.size()); }
    /// The text of sheet `n` (1-based) when its image is at hand, one line a line; empty if not.
    QString sheetText(int n) const;

public slots:
    void goToSheet(int n);
    void fitWidth();
    void fitPage();
    void zoomIn();
    void zoomOut();
    void setZoomPercent(int percent);

signals:
    void sheetsReady(int count);
    void currentSheetChanged(int n);
    void zoomChanged(int percent);
    void failed(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit { Width, Page, None };
    struct Cached {
        int sheet;
        int width;
        QImage image;
        QStringList lines;
    };

    void laidOut(const Sheets& sheets);
    void drawn(int sheet, int width, const SheetImage& image);
    // Starts drawing the first wanted sheet not at hand, unless one is being drawn.
    void drawNext();
    void relayout();
    int perRow() const { return facing_ ? 2 : 1; }
    int rows() const { return (count_ + perRow() - 1) / perRow(); }
    int sheetWidth() const;   // on screen, in pixels
    int sheetHeight() const;  // the same
    int rowStep() const { return sheetHeight() + kGap; }
    QRect sheetRect(int sheet) const;  // 0-based sheet, in viewport coordinates
    double screenPixelsPerInch() const;
    void setCurrent(int n);
    void setScale(double pixelsPerInch, Fit fit);

    static constexpr int kGap = 12;

    std::unique_ptr<WorkQueue> queue_;
    Draw draw_;
    int count_ = 0;
    QSize paper_;
    int resolution_ = 0;
    bool facing_ = false;
    Fit fit_ = Fit::Width;
    double pixelsPerInch_ = 96;  // of paper, on screen
    int current_ = 1;
    bool navigating_ = false;
    bool drawing_ = false;
    bool failed_ = false;
    int drawn_ = 0;
    std::vector<int> wanted_;
    std::list<Cached> cache_;  // the latest used first
};

}  // namespace morvanta
