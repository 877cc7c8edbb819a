// SPDX-License-Identifier: MIT
// Decoding the day's scrambled data file into the report text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/WorkingFolder.h"

namespace morvanta {

/// Unscrambles data blocks byte by byte and fills the subscriber placeholders; the placeholder
/// state runs on from one block to the next.
class BlockDecoder {
public:
    explicit BlockDecoder(std::string_view subscriberCode);
    /// Decodes `size` bytes of `in` into `out`.
    void decode(const unsigned char* in, std::size_t size, char* out);

private:
    char code_[4];
    bool substituting_ = false;
    int position_ = 0;
};

/// Decodes Data/Morvanta.DAT into Morvanta.TXT. `onDayNumber` receives the header's day number
/// as soon as the header is read (the race date is shown even if writing fails later). The
/// data file is only read. Throws IoError.
void DecodeDataFile(const WorkingFolder& folder, std::string_view subscriberCode,
                    const std::function<void(std::uint16_t)>& onDayNumber);

/// DecodeDataFile, with the report text also handed to `onText` piece by piece, in order, as it
/// is decoded (what it throws fails the decode). When the text would not fit `copiesBeside`
/// more times over beside itself, returns false having done nothing, not even calling
/// `onDayNumber`: the caller then takes its steps one at a time, which tell what does not fit.
bool DecodeDataFileWithText(const WorkingFolder& folder, std::string_view subscriberCode,
                            const std::function<void(std::uint16_t)>& onDayNumber,
                            const std::function<void(std::string_view)>& onText, unsigned copiesBeside);

/// The subscriber code of this installation: the first line of Exec/Morvanta.SUB, "0000" when
/// there is none.
std::string LoadSubscriberCode(const WorkingFolder& folder);

}  // namespace morvanta
