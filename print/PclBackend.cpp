// SPDX-License-Identifier: MIT
// The PCL back end: each page of the print file becomes a PCL 5 page sequence in Morvanta.PCL,
// every line placed by an absolute cursor position in decipoints and copied through unchanged.
#include <algorithm>
#include <string>
#include <string_view>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "platform/TextLines.h"
#include "print/Backends.h"
#include "print/PageGeometry.h"
#include "print/PclCommands.h"

namespace morvanta {
namespace {

constexpr char kFormFeed = 0x0C;
constexpr int kMaxLineStep = 120;  // decipoints: six lines an inch
constexpr int kGroupTop = 90;
constexpr int kMaxGroups = 4;
// The separator line between two blocks: empty, with the bytes a line run copies behind it.
constexpr char kNoText[PclLineRun::kMaxText] = {};
static_assert(PageBuffer::kSlotText >= PclLineRun::kMaxText && PageReader::kMaxLineLength <= PclLineRun::kMaxText,
              "a page line is placed straight from its slot");
// Large enough that writing costs few calls, small enough that a day of any size prints in the
// same memory. The stream goes out in blocks of exactly this size, so every write starts and
// ends on a page of the file, and the buffer, sized for a block and the largest page of PCL a
// print page can make, never grows.
constexpr std::size_t kFlushAt = 1 << 18;
constexpr std::size_t kMostPerPage = 480 * (PageReader::kMaxLineLength + 32) + 1024;

// The fixed settings of a layout letter.
struct PclLayout {
    double pitch;
    double height;
    int left;
    int linesLetter;
    int linesLegal;
};

// Portrait codes 1, 2, 3 for H, I, J.
constexpr PclLayout kPortrait[] = {
    {16.67, 8.50, 1080, 120, 156},
    {12.00, 10.00, 540, 105, 135},
    {12.00, 10.00, 540, 90, 117},
};

class PclJob {
public:
    PclJob(const WorkingFolder& folder, std::string_view printFileName, bool legal, bool duplex)
        : reader_(folder.path(printFileName), PageVariant::Pcl),
          file_(folder.path("Morvanta.PCL"), TextWriter::Mode::Create),
          out_(kFlushAt + kMostPerPage),
          pcl_(out_),
          legal_(legal),
          duplex_(duplex) {}

    void PclPortraitDocument(int code) {
        const PclLayout& layout = kPortrait[code - 1];
        run(legal_ ? layout.linesLegal : layout.linesLetter, [&](int groups) { PclPortraitPage(layout, groups); });
    }

    void PclLandscapeDocument() {
        run(90, [&](int groups) { PclLandscapePage(groups); });
    }

private:
    template <class Compose>
    void run(int linesPerGroup, Compose compose) {
        while (!reader_.atEnd()) {
            reader_.ReadPage();
            if (reader_.PageLineCount() == 0) continue;
            compose(std::min((reader_.PageLineCount() - 1) / linesPerGroup + 1, kMaxGroups));
            if (out_.size() >= kFlushAt) {
                file_.write(out_.bytes().substr(0, kFlushAt));
                out_.dropFront(kFlushAt);
            }
        }
        file_.write(out_.bytes());
        out_.clear();
        file_.commit();
    }

    void PclPortraitPage(const PclLayout& layout, int groups) {
        split_.SplitPage(reader_.page(), groups);
        // A page without a non-blank line has nothing to print and costs no sheet.
        if (split_.GroupCount() == 0) return;
        pcl_.PclReset();
        pcl_.PclOrientation(0);
        if (duplex_) pcl_.PclDuplex(1);
        if (legal_) pcl_.PclPageSize(3);
        pcl_.PclFont(0, 2, 0, layout.pitch, layout.height);
        pcl_.PclSymbolSet(10);
        for (int g = 1; g <= split_.GroupCount(); ++g) {
            printGroup(g, layout.left, 7200, legal_);
            pcl_.PclWrite(std::string_view(&kFormFeed, 1));
        }
        pcl_.PclReset();
    }

    void PclLandscapePage(int groups) {
        split_.SplitPage(reader_.page(), groups);
        if (split_.GroupCount() == 0) return;
        int left = 180;
        int right = 4050;
        pcl_.PclReset();
        pcl_.PclOrientation(1);
        if (legal_) {
            pcl_.PclPageSize(3);
            left = 720;
            right = 5670;
        }
        pcl_.PclFont(0, 2, 0, 16.67, 8.5);
        pcl_.PclSymbolSet(10);
        const int found = split_.GroupCount();
        for (int g = 1; g <= found; g += 2) {
            printGroup(g, left, 5400, false);
            if (g + 1 <= found) printGroup(g + 1, right, 5400, false);
            pcl_.PclWrite(std::string_view(&kFormFeed, 1));
        }
        pcl_.PclReset();
    }

    void printGroup(int g, int x, int base, bool legalFactor) {
        CursorH_ = x;
        CursorV_ = kGroupTop;
        LinePitch_ = static_cast<int>(RoundQuotient(base, split_.GroupHeight(g)));
        // Legal paper is 13/10 the height of letter paper: the same factor, exactly.
        if (legalFactor) LinePitch_ = static_cast<int>(RoundQuotient(LinePitch_ * 13LL, 10));
        const int last = split_.GroupEnd(g);
        const PageBuffer& page = reader_.page();
        PclLineRun run(out_, CursorH_, static_cast<std::size_t>(split_.GroupHeight(g)));
        for (int b = split_.GroupStart(g); b <= last; ++b) {
            // A slot's text is followed by the rest of its 127 bytes: room for the run's copy.
            const int first = split_.BlockLine(b, 1);
            for (int i = 0; i < split_.BlockSize(b); ++i) PclLine(run, page.line(first + i));
            if (b != last) PclLine(run, std::string_view(kNoText, 0));
        }
        run.finish();
    }

    void PclLine(PclLineRun& run, std::string_view text) {
        run.place(CursorV_, text);
        CursorV_ += std::min(LinePitch_, kMaxLineStep);
    }

    PageReader reader_;  // opened first: a missing print file leaves the PCL file untouched
    TextWriter file_;
    PclBuffer out_;
    PclCommands pcl_;
    ColumnSplit split_;
    bool legal_;
    bool duplex_;
    int CursorH_ = 0;
    int CursorV_ = 0;
    int LinePitch_ = 0;
};

}  // namespace

void PrintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex) {
    switch (layoutLetter) {
    case 'G': PclJob(folder, printFileName, legal, duplex).PclLandscapeDocument(); break;
    case 'H': PclJob(folder, printFileName, legal, duplex).PclPortraitDocument(1); break;
    case 'I': PclJob(folder, printFileName, legal, duplex).PclPortraitDocument(2); break;
    case 'J': PclJob(folder, printFileName, legal, duplex).PclPortraitDocument(3); break;
    default: break;
    }
}

}  // namespace morvanta
