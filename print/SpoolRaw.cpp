// SPDX-License-Identifier: MIT
// Raw spooling: a finished PCL file goes to the printer byte for byte as one document.
#include <algorithm>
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

// Form feeds in a file: the sheets of a PCL stream, whose text never holds one.
int countFormFeeds(const std::filesystem::path& path) {
    ByteFile file(path);
    std::vector<char> block(1 << 16);
    long long feeds = 0;
    for (;;) {
        const std::size_t count = file.read(block.data(), block.size());
        if (count == 0) break;
        feeds += std::count(block.data(), block.data() + count, '\f');
    }
    return static_cast<int>(std::min<long long>(feeds, 1 << 30));
}

}  // namespace

void SpoolRaw(const std::filesystem::path& path, const std::string& printer, RawSpooler& spooler,
              PrintProgress* progress) {
    ByteFile file(path);
    // An empty document would be refused and left waiting in the queue: send none.
    if (file.atEnd()) return;
    StopIfCancelled(progress);
    const int total = progress ? std::max(countFormFeeds(path), 1) : 0;

    std::vector<char> block(kBlockSize);
    OpenDocument document(spooler, printer, "Morvanta");
    int sent = 0;
    if (progress) progress->sheet(1, total);
    for (;;) {
        const std::size_t count = file.read(block.data(), block.size());
        if (count == 0) break;
        StopIfCancelled(progress);
        spooler.write(block.data(), count);
        if (progress) {
            sent += static_cast<int>(std::count(block.data(), block.data() + count, '\f'));
            progress->sheet(std::min(sent + 1, total), total);
        }
        if (count < block.size()) break;
    }
    // A stop asked for while the last block went out still withdraws the job.
    StopIfCancelled(progress);
    document.finish();
}

}  // namespace morvanta
