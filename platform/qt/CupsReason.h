// SPDX-License-Identifier: MIT
// Why a call to the print server failed, in words a user can act on. libcups keeps the text of
// its last error, but after some failures that text is a stale system error ("No such file or
// directory" for a printer that is gone) or no error at all ("Success" for a connection the
// server broke off); these helpers ask again or say what really happened.
#pragma once

#include <string>

#include <cups/cups.h>

namespace morvanta {

/// The reason of the last failed CUPS request: the server's status text, never a text that
/// says nothing went wrong. For a printer the server does not know (`printer` non-empty), says
/// so, whatever stale text the library kept.
std::string CupsFailureReason(const std::string& printer = {});

/// Empty when the print server answers; otherwise why it cannot be reached.
std::string PrintServerUnreachable();

/// Why sending a block of a document failed, from the status cupsWriteRequestData returned and
/// the connection's own error.
std::string CupsWriteFailure(http_t* http, http_status_t status);

}  // namespace morvanta
