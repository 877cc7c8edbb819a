// SPDX-License-Identifier: MIT
// The report text on screen: the viewer shows no character for a page-break byte yet finds,
// selects and counts by the report's bytes; the box drawing and the shades tile without seams at
// any zoom and scale; the scratch editor shows a form feed as a mark, not as a letter, and gives
// back every byte.
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QtTest>

#include "app/EditForm.h"
#include "app/FindBar.h"
#include "app/FixedFont.h"
#include "app/ReportViewer.h"
#include "app/ShownText.h"
#include "tests/support/PrivateSession.h"

using morvanta::FixedFont;
using morvanta::TEditForm;
using morvanta::TFindBar;
using morvanta::TReportViewer;
using morvanta::TShownText;

namespace {

// A report in line form with a form feed opening it, a page mark inside a line, and a line cut
// for its length; "Silver" stands after each of them.
std::string pageBrokenReport() {
    return "\f@Silver Tide  A01Aqu\n"
           "\x02Race 1 \x02 Silver Tide\n"
           "plain Silver line\n" +
           std::string(1200, '-') + "Silver\n" + "last Silver\n";
}

}  // namespace

class TextWindowTest : public QObject {
    Q_OBJECT

private slots:
    void viewerShowsNoPageBreakCharacter() {
        TReportViewer viewer;
        viewer.showReport(pageBrokenReport());
        const QString text = viewer.toPlainText();
        QVERIFY2(!text.contains(QChar(0x200B)), "a zero-width character is left for a screen reader to read");
        for (const QChar c : text) QVERIFY2(c.isPrint() || c == QLatin1Char('\n'), qPrintable(text.left(80)));
        QCOMPARE(viewer.document()->blockCount(), 5);
        QCOMPARE(viewer.document()->findBlockByNumber(0).text(), QStringLiteral("@Silver Tide  A01Aqu"));
        QCOMPARE(viewer.document()->findBlockByNumber(1).text(), QStringLiteral("Race 1  Silver Tide"));
        QCOMPARE(viewer.lineCount(), std::size_t{5});
    }

    // Every byte the view shows maps to its place in the text and back; a left-out byte to the
    // character after it.
    void shownColumnsMapToBytes() {
        const std::string report = pageBrokenReport();
        const TShownText shown(report);
        std::size_t line = 0;
        std::size_t lineStart = 0;
        for (std::size_t at = 0; at < report.size(); ++at) {
            const char c = report[at];
            if (c == '\n') {
                ++line;
                lineStart = at + 1;
                continue;
            }
            const std::size_t column = at - lineStart;
            QCOMPARE(shown.lineOffset(line), lineStart);
            if (c == '\f' || c == '\x02' || column >= TShownText::kLongestShownLine) continue;
            QCOMPARE(shown.byteColumn(line, shown.shownColumn(line, column)), column);
        }
        QCOMPARE(shown.shownColumn(1, 0), std::size_t{0});  // the page mark: the "R" after it
        QCOMPARE(shown.shownColumn(1, 8), std::size_t{7});  // the second page mark
        QCOMPARE(shown.pageBreakLines(), (std::vector<std::size_t>{0, 1}));
    }

    // The find bar goes through every "Silver" in order and round again; each one selected is
    // the word, so the offsets it starts from are the text's bytes and not the view's characters.
    void findStepsByTheBytes() {
        QWidget window;
        auto* viewer = new TReportViewer(&window);
        auto* bar = new TFindBar(viewer, &window);
        viewer->showReport(pageBrokenReport());
        bar->open(QStringLiteral("Silver"));
        const std::string report = pageBrokenReport();
        std::vector<std::size_t> offsets;
        for (std::size_t at = report.find("Silver"); at != std::string::npos; at = report.find("Silver", at + 1))
            offsets.push_back(at);
        QCOMPARE(offsets.size(), std::size_t{5});
        const auto showsMatch = [&](std::size_t i) {
            const QTextCursor cursor = viewer->textCursor();
            QCOMPARE(std::size_t(cursor.blockNumber()), i);  // one match a line
            QVERIFY2(bar->note->text().contains(QStringLiteral("%1 of 5").arg(i + 1)), qPrintable(bar->note->text()));
            if (i == 3) {
                // The cut line shows its match as the ellipsis that stands for it.
                QCOMPARE(cursor.selectedText(), QString(QChar(0x2026)));
            } else {
                QCOMPARE(cursor.selectedText(), QStringLiteral("Silver"));
                QCOMPARE(viewer->selectionStartOffset(), offsets[i]);
                QCOMPARE(viewer->selectionEndOffset(), offsets[i] + 6);
            }
        };
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < offsets.size(); ++i) {
                if (round > 0 || i > 0) bar->findNext();
                showsMatch(i);
            }
        for (std::size_t i = offsets.size() - 1; i-- > 0;) {
            bar->findPrevious();
            showsMatch(i);
        }
    }

    // A block of full shades, a column of vertical lines and a row of horizontal ones, drawn by the
    // real viewer at each zoom (and, in the second run of this test, at twice the scale): every
    // pixel row and column inside them is dark, so no seam of background shows between cells.
    void boxGlyphsTileWithoutSeams_data() {
        QTest::addColumn<int>("zoom");
        for (const int zoom : {0, 1, 2, 3, 6, -2}) QTest::addRow("zoom %d", zoom) << zoom;
    }
    void boxGlyphsTileWithoutSeams() {
        QFETCH(int, zoom);
        TReportViewer viewer;
        viewer.resize(600, 400);
        viewer.setFont(FixedFont(TReportViewer::kBasePointSize));  // as the main window sets it
        viewer.setZoom(zoom);
        // Line 1 on: four lines of six full blocks, a vertical line in column 8, dark shades from
        // column 10; line 5: a horizontal line of twelve cells.
        std::string report = "\xDA\xC4\xC4\xBF\n";
        for (int i = 0; i < 4; ++i) report += "\xDB\xDB\xDB\xDB\xDB\xDB  \xB3 \xB2\xB2\xB2\xB2\n";
        report += std::string(12, '\xC4') + "\n";
        viewer.showReport(report);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        const QImage image = viewer.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal scale = image.devicePixelRatio();

        // The device pixels of the cells from `column` on `line` to `lastColumn` on `lastLine`.
        const auto cells = [&](int line, int column, int lastLine, int lastColumn) {
            QTextCursor from(viewer.document()->findBlockByNumber(line));
            from.setPosition(from.position() + column);
            QTextCursor to(viewer.document()->findBlockByNumber(lastLine));
            to.setPosition(to.position() + lastColumn + 1);
            const QRect a = viewer.cursorRect(from);
            const QRect b = viewer.cursorRect(to);
            return QRect(QPoint(qCeil(a.left() * scale), qCeil(a.top() * scale)),
                         QPoint(qFloor(b.left() * scale) - 1, qFloor(b.bottom() * scale)));
        };
        const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
        // The first row inside `box` without a dark pixel, or the first such column: a seam.
        const auto lightRow = [&](const QRect& box) {
            for (int y = box.top() + 1; y < box.bottom(); ++y) {
                bool any = false;
                for (int x = box.left(); x <= box.right() && !any; ++x) any = dark(x, y);
                if (!any) return y;
            }
            return -1;
        };
        const auto lightColumn = [&](const QRect& box) {
            for (int x = box.left() + 1; x < box.right(); ++x) {
                bool any = false;
                for (int y = box.top(); y <= box.bottom() && !any; ++y) any = dark(x, y);
                if (!any) return x;
            }
            return -1;
        };
        const auto where = [&](const char* what, const QRect& box, int at) {
            return QStringLiteral("%1 at %2 in %3,%4 %5x%6 (scale %7)")
                .arg(QLatin1String(what))
                .arg(at)
                .arg(box.left())
                .arg(box.top())
                .arg(box.width())
                .arg(box.height())
                .arg(scale);
        };
        // Full blocks: no light row or column anywhere inside the block of them.
        const QRect blocks = cells(1, 0, 4, 5);
        for (int x = blocks.left() + 1; x < blocks.right(); ++x) {
            const QRect column(x, blocks.top(), 1, blocks.height());
            const int y = lightRow(column);
            QVERIFY2(y < 0, qPrintable(where("a seam between full blocks", column, y)));
        }
        for (int y = blocks.top() + 1; y < blocks.bottom(); ++y) {
            const QRect row(blocks.left(), y, blocks.width(), 1);
            const int x = lightColumn(row);
            QVERIFY2(x < 0, qPrintable(where("a seam between full blocks", row, x)));
        }
        // The vertical line down four lines, the horizontal one across twelve cells, the dark
        // shades: some dark pixel in every row and column of them.
        const QRect vertical = cells(1, 8, 4, 8);
        QVERIFY2(lightRow(vertical) < 0, qPrintable(where("a gap in the vertical line", vertical, lightRow(vertical))));
        const QRect horizontal = cells(5, 0, 5, 11);
        QVERIFY2(lightColumn(horizontal) < 0,
                 qPrintable(where("a gap in the horizontal line", horizontal, lightColumn(horizontal))));
        const QRect shades = cells(1, 10, 4, 13);
        QVERIFY2(lightRow(shades) < 0, qPrintable(where("a seam between dark shades", shades, lightRow(shades))));
        QVERIFY2(lightColumn(shades) < 0, qPrintable(where("a seam between dark shades", shades, lightColumn(shades))));
    }

    // A form feed opening a line and one inside a line: marks of no letter, kept byte for byte
    // through the edits around them, gone when deleted as a character is.
    void editorShowsFormFeedAsAMark_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<std::vector<std::string>>("edited");
        const std::vector<std::string> lines = {"\f@A01Aqu  Velmoor", "odds\f \x02 \xB3", "\x01\xFF plain"};
        QTest::addRow("untouched") << 0 << 0 << QString() << lines;
        QTest::addRow("typed after the mark")
            << 0 << 1 << QStringLiteral("X") << std::vector<std::string>{"\fX@A01Aqu  Velmoor", lines[1], lines[2]};
        QTest::addRow("typed before the mark")
            << 1 << 4 << QStringLiteral("Y") << std::vector<std::string>{lines[0], "oddsY\f \x02 \xB3", lines[2]};
        QTest::addRow("line broken before the mark")
            << 0 << 0 << QStringLiteral("\n") << std::vector<std::string>{"", lines[0], lines[1], lines[2]};
        QTest::addRow("the mark deleted")
            << 1 << 4 << QStringLiteral("\x7F") << std::vector<std::string>{lines[0], "odds \x02 \xB3", lines[2]};
    }
    void editorShowsFormFeedAsAMark() {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(std::vector<std::string>, edited);
        TEditForm editor;
        editor.LoadLines({"\f@A01Aqu  Velmoor", "odds\f \x02 \xB3", "\x01\xFF plain"});
        QVERIFY2(!editor.EditMemo->toPlainText().contains(QChar(0x2640)), "the form feed shows as a letter");
        const QTextBlock first = editor.EditMemo->document()->firstBlock();
        QVERIFY(first.begin().fragment().charFormat().objectType() != QTextFormat::NoObject);
        QCOMPARE(first.text().mid(1), QStringLiteral("@A01Aqu  Velmoor"));

        QTextCursor cursor(editor.EditMemo->document()->findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column);
        editor.EditMemo->setTextCursor(cursor);
        for (const QChar key : keys) {
            if (key == QLatin1Char('\n'))
                QTest::keyClick(editor.EditMemo, Qt::Key_Return);
            else if (key == QChar(0x7F))
                QTest::keyClick(editor.EditMemo, Qt::Key_Delete);
            else
                QTest::keyClicks(editor.EditMemo, QString(key));
        }
        editor.EditOKClick();
        QCOMPARE(editor.EditedLines(), edited);
    }
};

// A home of this run's own, removed at the end: the find texts one run keeps in the settings are
// not there for the next.
int main(int argc, char** argv) {
    morvanta::test::PrivateSession session;
    QApplication app(argc, argv);
    TextWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "TextWindowTest.moc"
