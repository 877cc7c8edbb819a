// SPDX-License-Identifier: MIT
// A print queue that takes one raw document of byte blocks and delivers them unchanged.
#pragma once

#include <cstddef>
#include <string>

#include "platform/PrinterError.h"

namespace morvanta {

class RawSpooler {
public:
    virtual ~RawSpooler() = default;

    /// Starts one raw document named `title` on the queue `printer`; throws PrinterError.
    virtual void startDocument(const std::string& printer, const std::string& title) = 0;
    /// Sends one block; throws PrinterError.
    virtual void write(const char* data, std::size_t size) = 0;
    /// Ends the document so the queue prints it; throws PrinterError.
    virtual void finishDocument() = 0;
    /// Withdraws a started document after a failure, without throwing.
    virtual void cancelDocument() noexcept = 0;
};

}  // namespace morvanta
