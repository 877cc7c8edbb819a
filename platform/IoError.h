// SPDX-License-Identifier: MIT
// The one error of the file layer: which operation failed, on which file, and why.
#pragma once

#include <stdexcept>
#include <string>

namespace morvanta {

class IoError : public std::runtime_error {
public:
    IoError(std::string operation, std::string file, std::string reason);

    /// Builds the error from the current errno.
    static IoError fromErrno(std::string operation, std::string file);

    const std::string& operation() const noexcept { return operation_; }
    const std::string& file() const noexcept { return file_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string operation_;
    std::string file_;
    std::string reason_;
};

}  // namespace morvanta
