// SPDX-License-Identifier: MIT
#include "platform/IoError.h"

#include <cerrno>
#include <cstring>

namespace morvanta {

// Joins the three parts into one message and also keeps each for the getters; the base class is
// initialised first, so it reads the strings before the members move them away.
IoError::IoError(std::string operation, std::string file, std::string reason)
    : std::runtime_error("Could not " + operation + " \"" + file + "\": " + reason),
      operation_(std::move(operation)),
      file_(std::move(file)),
      reason_(std::move(reason)) {}

IoError IoError::fromErrno(std::string operation, std::string file) {
    // Copied before any string work, which may itself change errno.
    const int err = errno;
    return IoError(std::move(operation), std::move(file), std::strerror(err));
}

}  // namespace morvanta
