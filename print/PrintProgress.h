// SPDX-License-Identifier: MIT
// How a running print job reports its sheets and learns that the user wants it stopped. The
// back ends call it from whatever thread runs them; an implementation must be thread-safe.
#pragma once

#include <stdexcept>

namespace morvanta {

class PrintProgress {
public:
    virtual ~PrintProgress() = default;

    /// Sheet `n` (1-based) of `total` is being drawn or sent.
    virtual void sheet(int n, int total) = 0;
    /// True once the user asked to stop: the run stops before its next sheet and withdraws
    /// what it began.
    virtual bool cancelRequested() const = 0;
};

/// Thrown by a back end that stopped because its progress asked it to. Whatever the run had
/// begun (a printer document, a spooled job) is withdrawn before it propagates.
class PrintCancelled : public std::runtime_error {
public:
    PrintCancelled() : std::runtime_error("The job was cancelled.") {}
};

/// Throws PrintCancelled when `progress` asks for a stop; nothing without a progress.
inline void StopIfCancelled(const PrintProgress* progress) {
    if (progress && progress->cancelRequested()) throw PrintCancelled();
}

/// What a caller asks of a run beyond its layout.
struct PrintRunOptions {
    PrintProgress* progress = nullptr;
    /// The system printer draws the reports' code page 437 characters (box drawing, fractions,
    /// accented letters) instead of their ASCII look-alikes.
    bool ownCharacters = false;
};

}  // namespace morvanta
