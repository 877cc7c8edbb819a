// SPDX-License-Identifier: MIT
// The PCL command writers; each command is built in place at the end of the buffer.
#include "print/PclCommands.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace morvanta {
namespace {

constexpr char kEsc = 0x1B;

}  // namespace

void PclCommands::integer(int n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out_.append(digits, end);
}

void PclCommands::real(double x) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%3.2f", x);
    if (n > 0) out_.append(text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1);
}

void PclCommands::PclReset() {
    out_.push_back(kEsc);
    out_.push_back('E');
}

void PclCommands::PclDuplex(int n) {
    out_.push_back(kEsc);
    out_.append("&l");
    integer(n);
    out_.push_back('S');
}

void PclCommands::PclPageSize(int n) {
    out_.push_back(kEsc);
    out_.append("&l");
    integer(n);
    out_.push_back('A');
}

void PclCommands::PclOrientation(int n) {
    out_.push_back(kEsc);
    out_.append("&l");
    integer(n);
    out_.push_back('O');
}

void PclCommands::PclSymbolSet(int n) {
    out_.push_back(kEsc);
    out_.push_back('(');
    integer(n);
    out_.push_back('U');
}

void PclCommands::PclFont(int typeface, int weight, int style, double pitch, double height) {
    out_.push_back(kEsc);
    out_.append("(s");
    if (pitch == 0) {
        out_.append("1p");
    } else {
        out_.append("0p");
        real(pitch);
        out_.push_back('h');
    }
    real(height);
    out_.push_back('v');
    integer(style);
    out_.push_back('s');
    integer(weight);
    out_.push_back('b');
    integer(typeface);
    out_.push_back('T');
}

void PclCommands::PclCursor(int h, int v, bool decipoints, bool relative) {
    auto part = [&](int value, char unit) {
        out_.push_back(relative ? (value < 0 ? '-' : '+') : '0');
        // The magnitude, also for the most negative value.
        char digits[16];
        const long long magnitude = std::llabs(static_cast<long long>(value));
        const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
        out_.append(digits, end);
        out_.push_back(unit);
    };
    out_.push_back(kEsc);
    out_.append("&a");
    part(v, decipoints ? 'v' : 'r');
    part(h, decipoints ? 'H' : 'C');
}

}  // namespace morvanta
