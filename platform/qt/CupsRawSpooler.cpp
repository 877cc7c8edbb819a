// SPDX-License-Identifier: MIT
// Raw spooling through libcups: create a job, send one raw document in blocks, finish it.
#include "platform/qt/CupsRawSpooler.h"

#include <cups/cups.h>

#include "platform/qt/CupsReason.h"

namespace morvanta {

// Sends one raw document at a time to a print queue, as a job of its own. startDocument()
// connects, creates the job and opens the document, write() sends blocks over that connection, and
// finishDocument() or cancelDocument() ends it. connection_ is set only while a document is open:
// write() and finishDocument() throw without it, and cancelDocument() does nothing. Dropping the
// Connection closes the HTTP connection.
struct CupsRawSpooler::Connection {
    http_t* http = nullptr;
    ~Connection() {
        if (http) httpClose(http);
    }
};

namespace {

std::string quoted(const std::string& printer) { return "\"" + printer + "\""; }

}  // namespace

CupsRawSpooler::CupsRawSpooler() = default;

CupsRawSpooler::~CupsRawSpooler() { cancelDocument(); }

void CupsRawSpooler::startDocument(const std::string& printer, const std::string& title) {
    // Comes before the fields change, because the cancel needs the old printer and job.
    cancelDocument();
    printer_ = printer;
    jobId_ = 0;
    if (printer.empty()) throw PrinterError("No printer is selected.");

    // Held locally until the document is open, so a throw on the way closes it and leaves
    // connection_ empty.
    auto connection = std::make_unique<Connection>();
    connection->http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!connection->http) {
        const char* text = cupsLastErrorString();
        throw PrinterError("The printer " + quoted(printer) + " is not available: the print service cannot be reached" +
                           (text && *text ? std::string(" (") + text + ")" : std::string()) + ".");
    }

    const int job = cupsCreateJob(connection->http, printer.c_str(), title.c_str(), 0, nullptr);
    if (job == 0) {
        throw PrinterError("The printer " + quoted(printer) + " is not available: " + CupsFailureReason(printer));
    }
    jobId_ = job;
    if (cupsStartDocument(connection->http, printer.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        // Fetched before the cancel, a further CUPS request that replaces the library's last
        // error. The cancel uses the default connection, not the one of the failed document.
        const std::string reason = CupsFailureReason(printer);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
        throw PrinterError("The printer " + quoted(printer) + " did not accept the document: " + reason);
    }
    connection_ = std::move(connection);
}

void CupsRawSpooler::write(const char* data, std::size_t size) {
    if (!connection_) throw PrinterError("No document is open for the printer " + quoted(printer_) + ".");
    if (size == 0) return;
    // A failure leaves the document open; cancelDocument(), the next startDocument() or the
    // destructor then cancels its job.
    if (const http_status_t status = cupsWriteRequestData(connection_->http, data, size);
        status != HTTP_STATUS_CONTINUE) {
        throw PrinterError("Sending the document to the printer " + quoted(printer_) +
                           " failed: " + CupsWriteFailure(connection_->http, status));
    }
}

void CupsRawSpooler::finishDocument() {
    if (!connection_) throw PrinterError("No document is open for the printer " + quoted(printer_) + ".");
    const ipp_status_t status = cupsFinishDocument(connection_->http, printer_.c_str());
    // Released before the status is judged, so no document is open afterwards, whether it was
    // accepted or refused.
    connection_.reset();
    // IPP status codes up to this one are forms of success, so only higher ones count as a
    // refusal.
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        // A refused document leaves its job waiting for data that never comes.
        const std::string reason = CupsFailureReason(printer_);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.c_str(), jobId_, 0);
        throw PrinterError("The printer " + quoted(printer_) + " refused the document: " + reason);
    }
}

void CupsRawSpooler::cancelDocument() noexcept {
    if (!connection_) return;
    // Cancelled while its document is still arriving, the job never reaches the printer; the
    // broken-off request is then dropped with the connection.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.c_str(), jobId_, 0);
    connection_.reset();
}

}  // namespace morvanta
