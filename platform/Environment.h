// SPDX-License-Identifier: MIT
// The environment values, captured once when the program loads and never changed afterwards.
#pragma once

#include <string>

namespace morvanta {

struct EnvironS {
    std::string HomeDrive;
    std::string HomePath;
    std::string UserName;
    std::string UserProfile;  ///< USERPROFILE, else HOME

    /// Reads the four values from the process environment now.
    static EnvironS capture();
};

/// The values captured at program load.
const EnvironS& environS();

}  // namespace morvanta
