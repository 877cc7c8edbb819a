// SPDX-License-Identifier: MIT
// Raw documents to a print queue through libcups: the bytes reach the queue unchanged, with no
// filter between. Each document travels on a connection of its own, so a document broken off
// half-way can be cancelled before the queue ever prints it.
#pragma once

#include <memory>
#include <string>

#include "platform/RawSpooler.h"

namespace morvanta {

class CupsRawSpooler : public RawSpooler {
public:
    CupsRawSpooler();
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
    struct Connection;  ///< the server connection that carries the open document

    std::string printer_;
    int jobId_ = 0;
    std::unique_ptr<Connection> connection_;
};

}  // namespace morvanta
