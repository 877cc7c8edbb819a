// SPDX-License-Identifier: MIT
// Fuzz target: the input is a print file. The page reader must give the pages the reading rules
// give; the PCL back end must write a stream made only of its own commands and the page text,
// and the system printer back end must draw the same text; in both, every non-blank line of a
// page is printed once, in order, in groups of whole blocks cut where the heights come out best.
//
// Input: a control byte (bits 0-1 layout letter G H I J, bit 2 legal paper, bit 3 duplex, bit 4
// a legal-size system printer page, bit 5 an empty page of almost 64 KiB in front of the rest,
// which the next byte places), then the print file.
#include <algorithm>
#include <array>

#include "layout/PageReader.h"
#include "platform/TextLines.h"
#include "print/Backends.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/fuzz/targets/FuzzTargets.h"
#include "tests/support/RecordingCanvas.h"

namespace morvanta::fuzz {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kFormFeed = 0x0C;
constexpr int kGroupTop = 90;
constexpr int kMaxStep = 120;

// ---- the page reader -------------------------------------------------------------------------

void checkReader(const WorkingFolder& folder, const std::vector<std::vector<std::string>>& want, PageVariant variant) {
    const std::string name = variant == PageVariant::SystemPrinter ? "system printer" : "PCL";
    PageReader reader(folder.path("Morvanta.PRN"), variant);
    std::size_t page = 0;
    while (!reader.atEnd()) {
        reader.ReadPage();
        FUZZ_CHECK(page < want.size(), name + " reader: more pages than the file has");
        FUZZ_CHECK(reader.PageLineCount() == static_cast<int>(want[page].size()),
                   name + " reader: page " + std::to_string(page + 1) + " has " +
                       std::to_string(reader.PageLineCount()) + " lines, not " + std::to_string(want[page].size()));
        for (int n = 1; n <= reader.PageLineCount(); ++n)
            FUZZ_CHECK(reader.page().line(n) == want[page][static_cast<std::size_t>(n - 1)],
                       name + " reader: line " + std::to_string(n) + " of page " + std::to_string(page + 1));
        ++page;
    }
    FUZZ_CHECK(page == want.size(), name + " reader: " + std::to_string(want.size() - page) + " pages were not read");
}

// ---- the PCL stream --------------------------------------------------------------------------

struct PclLayout {
    bool landscape;
    std::string font;
    int left;
    int right;
    int linesPerGroup;
    int base;
};

PclLayout pclLayout(char letter, bool legal) {
    const std::string small = "\x1B(s0p16.67h8.50v0s2b0T";
    const std::string large = "\x1B(s0p12.00h10.00v0s2b0T";
    switch (letter) {
    case 'G': return {true, small, legal ? 720 : 180, legal ? 5670 : 4050, 90, 5400};
    case 'H': return {false, small, 1080, 0, legal ? 156 : 120, 7200};
    case 'I': return {false, large, 540, 0, legal ? 135 : 105, 7200};
    default: return {false, large, 540, 0, legal ? 117 : 90, 7200};
    }
}

// Reads the stream of one print run back against the pages it was made from. The text of the
// lines holds no ESC and no FF (the caller sees to it), so a line's text runs to the next ESC or FF.
class PclChecker {
public:
    PclChecker(std::string_view stream, char letter, bool legal, bool duplex)
        : s_(stream), layout_(pclLayout(letter, legal)), legal_(legal), duplex_(duplex) {}

    void page(const std::vector<std::string>& lines, std::size_t number) {
        where_ = "PCL page " + std::to_string(number);
        if (lines.empty()) return;  // a page without lines writes nothing
        const bool printable = !blocksOf(lines).empty();
        if (!printable) return;  // nor does a page of blank lines
        expect(
            "\x1B"
            "E",
            "reset");
        expect(layout_.landscape ? "\x1B&l1O" : "\x1B&l0O", "orientation");
        if (duplex_ && !layout_.landscape) expect("\x1B&l1S", "duplex");
        if (legal_) expect("\x1B&l3A", "page size");
        expect(layout_.font, "font");
        expect("\x1B(10U", "symbol set");
        std::vector<std::vector<std::string>> groups;
        while (at("\x1B&a")) {
            groups.push_back(group(layout_.landscape && groups.size() % 2 == 1 ? layout_.right : layout_.left));
            if (layout_.landscape && groups.size() % 2 == 1 && at("\x1B&a")) continue;
            expect(std::string(1, kFormFeed), "form feed after group " + std::to_string(groups.size()));
        }
        expect(
            "\x1B"
            "E",
            "closing reset");
        checkGroups(lines, groups, layout_.linesPerGroup, where_);
    }

    void finish() {
        FUZZ_CHECK(pos_ == s_.size(), "the PCL stream has " + std::to_string(s_.size() - pos_) + " bytes more");
    }

private:
    bool at(std::string_view what) const { return s_.substr(pos_, what.size()) == what; }

    void expect(std::string_view what, const std::string& name) {
        FUZZ_CHECK(at(what), where_ + ": no " + name + " at byte " + std::to_string(pos_));
        pos_ += what.size();
    }

    int number() {
        const std::size_t from = pos_;
        long long value = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - from < 9)
            value = value * 10 + (s_[pos_++] - '0');
        FUZZ_CHECK(pos_ > from, where_ + ": no number at byte " + std::to_string(from));
        return static_cast<int>(value);
    }

    // One group: absolute cursor moves, each followed by the line's text, all at x, from the
    // top down by one step; the step is the base over the group's height, rounded, capped.
    std::vector<std::string> group(int x) {
        std::vector<std::string> lines;
        std::vector<int> vs;
        while (at("\x1B&a")) {
            const std::size_t start = pos_;
            pos_ += 3;
            expect("0", "absolute sign of v");
            const int v = number();
            expect("v", "v unit");
            expect("0", "absolute sign of h");
            const int h = number();
            expect("H", "H unit");
            if (!vs.empty() && v == kGroupTop) {  // the next group of a landscape sheet
                pos_ = start;
                break;
            }
            FUZZ_CHECK(h == x, where_ + ": a line at h " + std::to_string(h) + ", not " + std::to_string(x));
            vs.push_back(v);
            const std::size_t end = std::min(s_.find(kEsc, pos_), s_.find(kFormFeed, pos_));
            lines.emplace_back(s_.substr(pos_, std::min(end, s_.size()) - pos_));
            pos_ = std::min(end, s_.size());
        }
        const long long height = static_cast<long long>(lines.size());
        long long pitch = roundHalfEven(layout_.base, height);
        if (legal_ && !layout_.landscape) pitch = roundHalfEven(pitch * 13, 10);
        const int step = static_cast<int>(std::min<long long>(pitch, kMaxStep));
        for (std::size_t i = 0; i < vs.size(); ++i)
            FUZZ_CHECK(vs[i] == kGroupTop + static_cast<int>(i) * step,
                       where_ + ": line " + std::to_string(i + 1) + " of a group at v " + std::to_string(vs[i]));
        return lines;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    PclLayout layout_;
    bool legal_;
    bool duplex_;
    std::string where_;
};

std::string runPcl(ScratchFolder& scratch, std::string_view printFile, char letter, bool legal, bool duplex) {
    scratch.write("Morvanta.PRN", printFile);
    PrintPCL(scratch.folder(), "Morvanta.PRN", letter, legal, duplex);
    return scratch.read("Morvanta.PCL");
}

// ---- the system printer ----------------------------------------------------------------------

struct SystemPrinterLayout {
    bool landscape;
    int pointSize;
    int linesPerGroup;
    int leftVirtual;
};

SystemPrinterLayout systemPrinterLayout(char letter) {
    switch (letter) {
    case 'G': return {true, 7, 90, 180};
    case 'H': return {false, 7, 120, 1230};
    default: return {false, 9, 90, 765};
    }
}

void checkSystemPrinter(const test::RecordingCanvas& canvas, const std::vector<std::vector<std::string>>& pages,
                        char letter, int portraitWidth, int portraitHeight) {
    const SystemPrinterLayout layout = systemPrinterLayout(letter);
    FUZZ_CHECK(canvas.documents() == 1 && !canvas.inDocument(), "the system printer document is not one, ended");
    const auto& log = canvas.log();
    FUZZ_CHECK(std::find(log.begin(), log.end(), "abort") == log.end(), "the system printer document was aborted");
    const int width = layout.landscape ? portraitHeight : portraitWidth;
    const int height = layout.landscape ? portraitWidth : portraitHeight;
    const long long printableWidth = layout.landscape ? width * 20LL / 21 : width * 15LL / 16;
    const long long printableHeight = layout.landscape ? height * 15LL / 16 : height * 20LL / 21;
    const double sx = static_cast<double>(printableWidth) / (layout.landscape ? 7200 : 5400);
    const double sy = static_cast<double>(printableHeight) / (layout.landscape ? 5400 : 7200);
    const int top = static_cast<int>(sy * kGroupTop);
    int left = layout.leftVirtual;
    int right = 4050;
    const int longSide = std::max(width, height);
    const int shortSide = std::min(width, height);
    if (layout.landscape && static_cast<double>(longSide) / shortSide > 35.0 / 24.0) {
        left += 360;
        right += 360;
    }
    const int xLeft = static_cast<int>(sx * left);
    const int xRight = static_cast<int>(sx * right);

    const auto& sheets = canvas.sheets();
    std::size_t sheet = 0;
    bool anyPrinted = false;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::string where = "system printer page " + std::to_string(p + 1);
        const auto blocks = blocksOf(pages[p]);
        // A page of fewer than two lines is the empty page before a report's marker or the
        // line end after a report: the system printer skips it.
        if (blocks.empty() || pages[p].size() < 2) continue;
        const int wanted = std::min(static_cast<int>(pages[p].size() - 1) / layout.linesPerGroup + 1, 4);
        const int groupCount = std::min(wanted, static_cast<int>(blocks.size()));
        const int perSheet = layout.landscape ? 2 : 1;
        std::vector<std::vector<std::string>> groups;
        std::size_t nextBlock = 0;
        for (int g = 0; g < groupCount; g += perSheet) {
            FUZZ_CHECK(sheet < sheets.size(), where + ": too few sheets");
            const auto& draws = sheets[sheet++].draws;
            FUZZ_CHECK(!draws.empty(), where + ": an empty sheet");
            // A group: draws at one x from the top down, the lines of whole blocks in order; a
            // separator between two blocks is a step with nothing drawn.
            std::size_t d = 0;
            for (int k = 0; k < perSheet && g + k < groupCount; ++k) {
                const int x = k == 0 ? xLeft : xRight;
                std::vector<const test::RecordingCanvas::Draw*> run;
                while (d < draws.size() && draws[d].x == x && (run.empty() || draws[d].y != top))
                    run.push_back(&draws[d++]);
                FUZZ_CHECK(!run.empty(),
                           where + ": group " + std::to_string(g + k + 1) + " was not drawn at x " + std::to_string(x));
                std::vector<std::string> lines;
                std::size_t drawn = 0;
                while (drawn < run.size()) {
                    FUZZ_CHECK(nextBlock < blocks.size(), where + ": more lines drawn than the page has");
                    if (!lines.empty()) lines.emplace_back();
                    for (const auto& line : blocks[nextBlock]) {
                        FUZZ_CHECK(drawn < run.size(), where + ": a block was cut between groups");
                        FUZZ_CHECK(run[drawn]->text == line,
                                   where + ": drawn \"" + run[drawn]->text + "\" where the page has \"" + line + "\"");
                        lines.push_back(line);
                        ++drawn;
                    }
                    ++nextBlock;
                }
                // The step: the printable height over the group's height, separators counted.
                const long long pitch = roundHalfEven(printableHeight, static_cast<long long>(lines.size()));
                const int step = static_cast<int>(std::min<long long>(pitch, kMaxStep));
                std::size_t i = 0;
                for (std::size_t row = 0; row < lines.size(); ++row) {
                    if (lines[row].empty()) continue;
                    const auto& draw = *run[i++];
                    FUZZ_CHECK(draw.y == top + static_cast<int>(row) * step,
                               where + ": line " + std::to_string(row + 1) + " of a group of " +
                                   std::to_string(lines.size()) + " drawn at y " + std::to_string(draw.y));
                    FUZZ_CHECK(draw.font == "Courier New" && draw.pointSize == layout.pointSize && draw.bold,
                               where + ": drawn in " + draw.font + " " + std::to_string(draw.pointSize));
                    FUZZ_CHECK(draw.x < width && draw.y < height, where + ": drawn outside the page");
                }
                groups.push_back(std::move(lines));
            }
            FUZZ_CHECK(d == draws.size(), where + ": more draws on a sheet than its groups hold");
        }
        checkGroups(pages[p], groups, layout.linesPerGroup, where);
        anyPrinted = true;
    }
    // Sheets are begun only for what is drawn: one sheet for a document of nothing.
    FUZZ_CHECK(sheet == sheets.size() || (!anyPrinted && sheets.size() == 1 && sheets[0].draws.empty()),
               "the system printer made " + std::to_string(sheets.size() - sheet) + " sheets more");
}

}  // namespace

int FuzzPrint(const std::uint8_t* data, std::size_t size) {
    InputBytes in(data, size);
    const std::uint8_t control = in.byte();
    const char letter = "GHIJ"[control & 0x03];
    const bool legal = control & 0x04;
    const bool duplex = control & 0x08;
    const int portraitWidth = 4800;
    const int portraitHeight = control & 0x10 ? 8160 : 6360;
    // Bit 5 puts an empty page of almost 64 KiB in front, so that the readers' buffers end
    // inside the input, 16 times the next byte from its start.
    std::string padded;
    if (control & 0x20) {
        padded.assign((1u << 16) - 16 * in.byte() - 1, ' ');
        padded += '\x0C';
    }
    padded += in.rest();
    const std::string_view printFile = padded;

    ScratchFolder& scratch = ScratchFolder::instance();
    scratch.reset();
    scratch.write("Morvanta.PRN", printFile);

    const auto pclPages = referencePages(printFile, false);
    const auto systemPages = referencePages(printFile, true);
    checkReader(scratch.folder(), pclPages, PageVariant::Pcl);
    checkReader(scratch.folder(), systemPages, PageVariant::SystemPrinter);

    // The PCL stream: page text never holds an escape (the reader makes it a space), so every
    // escape in the stream starts one of the back end's own commands.
    const std::string stream = runPcl(scratch, printFile, letter, legal, duplex);
    PclChecker pcl(stream, letter, legal, duplex);
    for (std::size_t p = 0; p < pclPages.size(); ++p) pcl.page(pclPages[p], p + 1);
    pcl.finish();

    scratch.write("Morvanta.PRN", printFile);
    test::RecordingCanvas canvas(portraitWidth, portraitHeight);
    PrintWindows(scratch.folder(), "Morvanta.PRN", letter, canvas);
    checkSystemPrinter(canvas, systemPages, letter, portraitWidth, portraitHeight);
    return 0;
}

}  // namespace morvanta::fuzz
