// SPDX-License-Identifier: MIT
// Raw documents to a print queue through libcups: the bytes reach the queue unchanged, with no
// filter between.
#pragma once

#include <string>

#include "platform/RawSpooler.h"

namespace morvanta {

class CupsRawSpooler : public RawSpooler {
public:
    CupsRawSpooler() = default;
    /// Cancels a document still open.
    ~CupsRawSpooler() override;
    CupsRawSpooler(const CupsRawSpooler&) = delete;
    CupsRawSpooler& operator=(const CupsRawSpooler&) = delete;

    void startDocument(const std::string& printer, const std::string& title) override;
    void write(const char* data, std::size_t size) override;
    void finishDocument() override;
    void cancelDocument() noexcept override;

    /// The job of the last document started, 0 before any.
    int jobId() const noexcept { return jobId_; }

private:
    std::string printer_;
    int jobId_ = 0;
    bool open_ = false;
};

}  // namespace morvanta
