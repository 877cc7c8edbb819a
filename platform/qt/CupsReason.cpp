// SPDX-License-Identifier: MIT
#include "platform/qt/CupsReason.h"

#include <cerrno>
#include <cstring>

namespace morvanta {
namespace {

// A text libcups leaves when nothing failed, or when it made its text from an errno of 0.
bool saysNothing(const char* text) {
    return !text || !*text || std::strcmp(text, std::strerror(0)) == 0 || std::strcmp(text, "successful-ok") == 0;
}

// Also false when the lookup itself fails, so a false answer means little until the server is
// known to be reachable.
bool printerKnown(const std::string& printer) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    if (!dest) return false;
    cupsFreeDests(1, dest);
    return true;
}

}  // namespace

std::string PrintServerUnreachable() {
    // Opens a connection of its own just to test the server, waiting at most 5000 ms, and closes
    // it at once.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (http) {
        httpClose(http);
        return {};
    }
    const char* text = cupsLastErrorString();
    return std::string("the print server ") + cupsServer() + " cannot be reached" +
           (saysNothing(text) ? std::string() : std::string(" (") + text + ")");
}

std::string CupsFailureReason(const std::string& printer) {
    // Status and text are copied before the checks below, whose own CUPS requests can overwrite
    // the library's last error.
    const ipp_status_t status = cupsLastError();
    const std::string text = saysNothing(cupsLastErrorString()) ? std::string() : cupsLastErrorString();
    const std::string statusName = ippErrorString(status);
    if (!printer.empty()) {
        // Reachability comes first: with the server down, the printer lookup would fail too and
        // blame the name.
        if (const std::string unreachable = PrintServerUnreachable(); !unreachable.empty()) return unreachable;
        if (!printerKnown(printer)) return "the print server has no printer of that name";
    }
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return "the print server has no printer of that name";
    if (!text.empty()) return text;
    // Statuses up to this bound are successes; a busy server without usable text gives "the print
    // server answered server-error-busy".
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) return "the print server answered " + statusName;
    return "the print server gave no reason";
}

std::string CupsWriteFailure(http_t* http, http_status_t status) {
    if (status == HTTP_STATUS_ERROR) {
        // This status means the connection failed, not that the server answered; the cause is the
        // connection's errno, with 0 for none recorded or no connection.
        const int err = http ? httpError(http) : 0;
        if (err != 0) return std::strerror(err);
        return "the print server broke the connection off";
    }
    return std::string("the print server answered ") + httpStatus(status);
}

}  // namespace morvanta
