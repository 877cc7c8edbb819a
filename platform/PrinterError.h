// SPDX-License-Identifier: MIT
// The failure of a printer: thrown by the printer canvas and by the raw spooler alike.
#pragma once

#include <stdexcept>

namespace morvanta {

/// A printer or spooler failure, worded for the user.
class PrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace morvanta
