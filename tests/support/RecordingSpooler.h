// SPDX-License-Identifier: MIT
// A raw spooler that keeps what a raw queue would receive, and can refuse the data.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/RawSpooler.h"

namespace morvanta::test {

class RecordingSpooler : public RawSpooler {
public:
    struct Document {
        std::string printer;
        std::string title;
        std::string bytes;
        bool finished = false;
        bool cancelled = false;
    };

    void startDocument(const std::string& printer, const std::string& title) override {
        documents.push_back({printer, title, {}, false, false});
    }
    void write(const char* data, std::size_t size) override {
        if (failWrites) throw PrinterError("The printer stopped taking data.");
        documents.back().bytes.append(data, size);
    }
    void finishDocument() override { documents.back().finished = true; }
    void cancelDocument() noexcept override {
        if (!documents.empty()) documents.back().cancelled = true;
    }

    std::vector<Document> documents;
    bool failWrites = false;
};

}  // namespace morvanta::test
