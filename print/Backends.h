// SPDX-License-Identifier: MIT
// The print back ends: a print file in the working folder becomes sheets through the printer
// canvas, or a PCL 5 stream in Morvanta.PCL that raw spooling sends to the printer unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/PrinterCanvas.h"
#include "platform/RawSpooler.h"
#include "platform/WorkingFolder.h"

namespace morvanta {

/// Prints `printFileName` on the canvas in layout G (landscape), H, I or J (portrait); any
/// other letter prints nothing. Throws IoError or PrinterError; a begun document is aborted.
void PrintWindows(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter,
                  PrinterCanvas& canvas);

/// Writes the PCL stream of `printFileName` to Morvanta.PCL in layout G, H, I or J; any other
/// letter reads and writes nothing. Throws IoError.
void PrintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex);

/// Sends the file unchanged to `printer` as one raw document named "Morvanta", in blocks of
/// 16384 bytes. An empty file submits nothing. Throws IoError when the file cannot be read and
/// PrinterError when the queue refuses; a refused document is withdrawn.
void SpoolRaw(const std::filesystem::path& path, const std::string& printer, RawSpooler& spooler);

}  // namespace morvanta
