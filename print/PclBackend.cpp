// SPDX-License-Identifier: MIT
// The PCL back end: each page of the print file becomes a PCL 5 page sequence in Morvanta.PCL,
// every line placed by an absolute cursor position in decipoints and copied through unchanged.
#include <cstddef>
#include <optional>
#include <string_view>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "platform/IoError.h"
#include "platform/SafeFiles.h"
#include "print/Backends.h"
#include "print/PclCommands.h"
#include "print/PclLayout.h"

namespace morvanta {
namespace {

constexpr char kFormFeed = 0x0C;
static_assert(pcl_layout::kReadable == PclLineRun::kMaxText, "a placed line is copied straight from its slot");
// The PCL made is written out whenever a page takes it past this size: few writes, and little
// of the stream held (measured against cat: 32 KB was 1.45 to 1.6 times cat, 48 KB about 1.3).
constexpr std::size_t kWriteFrom = 3 << 14;
// Room for the PCL held at once: what is written, and the largest page at the usual size, so
// the buffer seldom grows. Room never written costs no memory.
constexpr std::size_t kMostPerPage = 480 * (PageReader::kMaxLineLength + 32) + 1024;
constexpr std::size_t kHeld = kWriteFrom + kMostPerPage;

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

// The whole job: the print file read page by page, each page's PCL added to one buffer that is
// written to Morvanta.PCL whenever it has grown past kWriteFrom, and at the end. A failure
// leaves no PCL file.
void writePclStream(const WorkingFolder& folder, std::string_view printFileName, const PclLetter& letter, bool legal,
                    bool duplex) {
    // Opened first: a missing print file leaves the PCL file untouched.
    PageReader reader(folder.path(printFileName), PageVariant::Pcl);
    NewFile file(folder.path("Morvanta.PCL"), NewFile::Mode::Create, NewFile::Durable::No,
                 PermissionsFrom(folder.path(printFileName)));
    PclBuffer out(kHeld);
    PclCommands pcl(out);
    PclWriter writer(out, pcl);
    ColumnSplit split;
    const auto flush = [&] {
        file.write(out.bytes().data(), out.size());
        out.clear();
    };
    while (!reader.atEnd()) {
        reader.ReadPage();
        PclLayoutPage(reader.page(), split, letter, legal, duplex, writer);
        if (out.size() >= kWriteFrom) flush();
    }
    if (out.size() > 0) flush();
    file.commit();
}

}  // namespace

void PrintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex) {
    // Any other letter reads and writes nothing.
    if (const PclLetter* letter = FindPclLetter(layoutLetter))
        writePclStream(folder, printFileName, *letter, legal, duplex);
}

}  // namespace morvanta
