// SPDX-License-Identifier: MIT
// The print back ends: a print file in the working folder becomes sheets through the printer
// canvas, or a PCL 5 stream in Morvanta.PCL that raw spooling sends to the printer unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PrinterCanvas.h"
#include "platform/RawSpooler.h"
#include "platform/WorkingFolder.h"
#include "print/PrintProgress.h"

namespace morvanta {

/// Prints `printFileName` on the canvas in layout G (landscape), H, I or J (portrait); any
/// other letter prints nothing. With a progress, reports each sheet and stops before the next
/// one once asked (PrintCancelled). Throws IoError or PrinterError; a begun document is aborted.
void PrintWindows(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, PrinterCanvas& canvas,
                  const PrintRunOptions& options = {});

/// The sheets PrintWindows would print on `canvas`, found without drawing.
int CountWindowsSheets(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter,
                       PrinterCanvas& canvas, bool ownCharacters = false);

/// Where one sheet of a run lies in its print file: the page that draws it, by the offset of
/// the page's first byte, and which of that page's sheets it is (0 for its first).
struct SheetSpot {
    std::uint64_t page = 0;
    int ofPage = 0;
    bool operator==(const SheetSpot&) const = default;
};

/// Every sheet PrintWindows prints of `printFile` on `canvas`, in order, found without drawing.
std::vector<SheetSpot> MapWindowsSheets(const std::filesystem::path& printFile, char layoutLetter,
                                        PrinterCanvas& canvas, bool ownCharacters);
/// Draws the one sheet at `spot` as PrintWindows draws it, as a document of that sheet alone:
/// only its page is read. Throws IoError or PrinterError; a begun document is aborted.
void PrintWindowsSheet(const std::filesystem::path& printFile, char layoutLetter, PrinterCanvas& canvas,
                       bool ownCharacters, SheetSpot spot);

/// Writes the PCL stream of `printFileName` to Morvanta.PCL in layout G, H, I or J; any other
/// letter reads and writes nothing. Throws IoError.
void PrintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex);

/// Draws the PCL layout of `printFileName` on the canvas, sheet for sheet as PrintPCL's stream
/// prints it: the letter's paper and orientation, every line at its decipoint position on its
/// baseline, in the letter's font height and pitch. Any other letter draws nothing. Progress
/// and stops as for PrintWindows. Throws IoError or PrinterError; a begun document is aborted.
void PaintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex,
              PrinterCanvas& canvas, const PrintRunOptions& options = {});

/// The sheets (form feeds) of PrintPCL's stream, found without writing it.
int CountPclSheets(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal,
                   bool duplex);

/// Every sheet of PaintPCL's drawing (each a form feed of PrintPCL's stream), in order.
std::vector<SheetSpot> MapPclSheets(const std::filesystem::path& printFile, char layoutLetter, bool legal, bool duplex);
/// Draws the one sheet at `spot` as PaintPCL draws it, as a document of that sheet alone.
void PaintPclSheet(const std::filesystem::path& printFile, char layoutLetter, bool legal, bool duplex,
                   PrinterCanvas& canvas, SheetSpot spot);

/// Sends the file unchanged to `printer` as one raw document named "Morvanta", in blocks of
/// 16384 bytes. An empty file submits nothing. Throws IoError when the file cannot be read and
/// PrinterError when the queue refuses; a refused document is withdrawn. With a progress, the
/// stream's form feeds count its sheets, and a stop asked for before the document is finished
/// withdraws it (PrintCancelled).
void SpoolRaw(const std::filesystem::path& path, const std::string& printer, RawSpooler& spooler,
              PrintProgress* progress = nullptr);

}  // namespace morvanta
