// SPDX-License-Identifier: MIT
// The PCL 5 commands of the PCL back end, appended byte for byte to a buffer: printer reset,
// duplex, page size, orientation, symbol set, font selection and cursor positioning.
#pragma once

#include <string>
#include <string_view>

namespace morvanta {

/// Appends PCL commands to `out`. ESC is 0x1B; numbers are decimal without leading zeros.
class PclCommands {
public:
    explicit PclCommands(std::string& out) : out_(out) {}

    /// The bytes as they stand, without translation.
    void PclWrite(std::string_view bytes) { out_.append(bytes); }
    void PclReset();                  ///< ESC E
    void PclDuplex(int n);            ///< ESC &l<n>S
    void PclPageSize(int n);          ///< ESC &l<n>A
    void PclOrientation(int n);       ///< ESC &l<n>O
    void PclSymbolSet(int n);         ///< ESC (<n>U
    /// ESC (s, then 1p for pitch 0 or 0p<pitch>h, then <height>v<style>s<weight>b<typeface>T;
    /// pitch and height with two decimals.
    void PclFont(int typeface, int weight, int style, double pitch, double height);
    /// ESC &a, the vertical part (v or r), the horizontal part (H or C). A relative position
    /// carries its sign, an absolute one the digit 0 in its place: ESC &a090v01080H.
    void PclCursor(int h, int v, bool decipoints, bool relative);

private:
    void integer(int n);
    void real(double x);

    std::string& out_;
};

}  // namespace morvanta
