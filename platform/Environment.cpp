// SPDX-License-Identifier: MIT
#include "platform/Environment.h"

#include <cstdlib>

namespace morvanta {
namespace {

// Copies four environment values into one constant object as the program loads, an unset variable
// becoming an empty string; environS() returns a reference to that object.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Captured during static initialisation, before main() runs.
const EnvironS kCaptured = EnvironS::capture();

}  // namespace

EnvironS EnvironS::capture() {
    EnvironS e;
    e.HomeDrive = variable("HOMEDRIVE");
    e.HomePath = variable("HOMEPATH");
    e.UserName = variable("USERNAME");
    e.UserProfile = variable("USERPROFILE");
    // HOME also steps in when USERPROFILE is set but empty.
    if (e.UserProfile.empty()) e.UserProfile = variable("HOME");
    return e;
}

const EnvironS& environS() { return kCaptured; }

}  // namespace morvanta
