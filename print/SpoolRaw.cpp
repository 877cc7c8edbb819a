// SPDX-License-Identifier: MIT
// Raw spooling: a finished PCL file goes to the printer byte for byte as one document.
#include <vector>

#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "print/Backends.h"

namespace morvanta {
namespace {

constexpr std::size_t kBlockSize = 16384;

// Withdraws the document unless it was finished, whatever way the call is left.
class OpenDocument {
public:
    OpenDocument(RawSpooler& spooler, const std::string& printer, const std::string& title) : spooler_(spooler) {
        spooler_.startDocument(printer, title);
    }
    ~OpenDocument() {
        if (!finished_) spooler_.cancelDocument();
    }
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

    void finish() {
        spooler_.finishDocument();
        finished_ = true;
    }

private:
    RawSpooler& spooler_;
    bool finished_ = false;
};

}  // namespace

void SpoolRaw(const std::filesystem::path& path, const std::string& printer, RawSpooler& spooler) {
    ByteFile file(path);
    // An empty document would be refused and left waiting in the queue: send none.
    if (file.atEnd()) return;

    std::vector<char> block(kBlockSize);
    OpenDocument document(spooler, printer, "Morvanta");
    for (;;) {
        const std::size_t count = file.read(block.data(), block.size());
        if (count == 0) break;
        spooler.write(block.data(), count);
        if (count < block.size()) break;
    }
    document.finish();
}

}  // namespace morvanta
