// SPDX-License-Identifier: MIT
// The PCL back end: each page of the print file becomes a PCL 5 page sequence in Morvanta.PCL,
// every line placed by an absolute cursor position in decipoints and copied through unchanged.
#include <optional>
#include <string>
#include <string_view>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "platform/TextLines.h"
#include "print/Backends.h"
#include "print/PclCommands.h"
#include "print/PclLayout.h"

namespace morvanta {
namespace {

constexpr char kFormFeed = 0x0C;
static_assert(pcl_layout::kReadable == PclLineRun::kMaxText, "a placed line is copied straight from its slot");
// Large enough that writing costs few calls, small enough that a day of any size prints in the
// same memory. The stream goes out in blocks of exactly this size, so every write starts and
// ends on a page of the file, and the buffer, sized for a block and the largest page of PCL a
// print page can make, never grows.
constexpr std::size_t kFlushAt = 1 << 18;
constexpr std::size_t kMostPerPage = 480 * (PageReader::kMaxLineLength + 32) + 1024;

// The placed pages as PCL commands: the page set-up, a cursor position before each line's
// text, a form feed a sheet and a reset after the page.
class PclWriter {
public:
    PclWriter(PclBuffer& out, PclCommands& pcl) : out_(out), pcl_(pcl) {}

    void page(const PclPageSetup& setup) {
        pcl_.PclReset();
        pcl_.PclOrientation(setup.landscape ? 1 : 0);
        if (setup.duplex) pcl_.PclDuplex(1);
        if (setup.legal) pcl_.PclPageSize(3);
        pcl_.PclFont(0, 2, 0, setup.pitch, setup.height);
        pcl_.PclSymbolSet(10);
    }
    void group(int h, int lines) { run_.emplace(out_, h, static_cast<std::size_t>(lines)); }
    void line(int v, std::string_view text) { run_->place(v, text); }
    void groupEnd() {
        run_->finish();
        run_.reset();
    }
    void sheetEnd() { pcl_.PclWrite(std::string_view(&kFormFeed, 1)); }
    void pageEnd() { pcl_.PclReset(); }

private:
    PclBuffer& out_;
    PclCommands& pcl_;
    std::optional<PclLineRun> run_;
};

class PclJob {
public:
    PclJob(const WorkingFolder& folder, std::string_view printFileName, const PclLetter& letter, bool legal,
           bool duplex)
        : reader_(folder.path(printFileName), PageVariant::Pcl),
          file_(folder.path("Morvanta.PCL"), TextWriter::Mode::Create),
          out_(kFlushAt + kMostPerPage),
          pcl_(out_),
          letter_(letter),
          legal_(legal),
          duplex_(duplex) {}

    /// Every page of the print file in the job's layout letter, portrait or landscape alike.
    void run() {
        PclWriter writer(out_, pcl_);
        while (!reader_.atEnd()) {
            reader_.ReadPage();
            PclLayoutPage(reader_.page(), split_, letter_, legal_, duplex_, writer);
            if (out_.size() >= kFlushAt) {
                file_.write(out_.bytes().substr(0, kFlushAt));
                out_.dropFront(kFlushAt);
            }
        }
        file_.write(out_.bytes());
        out_.clear();
        file_.commit();
    }

private:
    PageReader reader_;  // opened first: a missing print file leaves the PCL file untouched
    TextWriter file_;
    PclBuffer out_;
    PclCommands pcl_;
    ColumnSplit split_;
    const PclLetter& letter_;
    bool legal_;
    bool duplex_;
};

}  // namespace

void PrintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex) {
    // Any other letter reads and writes nothing.
    if (const PclLetter* letter = FindPclLetter(layoutLetter))
        PclJob(folder, printFileName, *letter, legal, duplex).run();
}

}  // namespace morvanta
