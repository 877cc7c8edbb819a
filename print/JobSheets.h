// SPDX-License-Identifier: MIT
// The sheets of a job laid out once: how many its output mode makes of its print file and where
// each one lies, so that any one sheet can be drawn alone, exactly as the job draws it, without
// holding the others.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/PrinterCanvas.h"
#include "print/Backends.h"

namespace morvanta {

class JobSheets {
public:
    /// Lays out `printFile` as output mode `mode` prints it with the paper choices; a system
    /// printer mode takes its page sizes from `canvas`. Throws IoError.
    JobSheets(std::filesystem::path printFile, int mode, bool legal, bool duplex, bool ownCharacters,
              PrinterCanvas& canvas);

    int count() const noexcept { return static_cast<int>(spots_.size()); }
    /// Draws sheet `index` (0-based) on `canvas` as a document of that sheet alone. Any number
    /// of threads may draw at once, each on a canvas of its own. Throws IoError or PrinterError.
    void paint(int index, PrinterCanvas& canvas) const;

private:
    std::filesystem::path printFile_;
    int mode_;
    bool legal_;
    bool duplex_;
    bool ownCharacters_;
    std::vector<SheetSpot> spots_;  // a few bytes a sheet
};

}  // namespace morvanta
