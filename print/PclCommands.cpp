// SPDX-License-Identifier: MIT
// The PCL command writers; each command is built in place at the end of the buffer.
#include "print/PclCommands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace morvanta {
namespace {

constexpr char kEsc = 0x1B;

// ESC &a, a sign or 0, up to 20 digits and a unit, twice.
constexpr std::size_t kCursorBytes = 3 + 2 * 22;

// One part of an absolute cursor position: the digit 0 where a relative one has its sign, the
// magnitude and the unit.
char* cursorPart(char* out, int value, char unit) {
    *out++ = '0';
    const long long magnitude = std::llabs(static_cast<long long>(value));
    out = std::to_chars(out, out + 20, magnitude).ptr;
    *out++ = unit;
    return out;
}

}  // namespace

// Page-aligned, so that the stream goes to the file in whole pages of memory.
constexpr std::align_val_t kBufferAlignment{4096};

void PclBuffer::Free::operator()(char* p) const noexcept { ::operator delete[](p, kBufferAlignment); }

void PclBuffer::grow(std::size_t capacity) {
    std::unique_ptr<char[], Free> bigger(static_cast<char*>(::operator new[](capacity, kBufferAlignment)));
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
}

void PclCommands::command(char group, char parameter, int n, char terminator) {
    char* out = out_.reserve(16);
    *out++ = kEsc;
    *out++ = group;
    if (parameter) *out++ = parameter;
    out = std::to_chars(out, out + 11, n).ptr;
    *out++ = terminator;
    out_.commit(out);
}

void PclCommands::real(double x) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%3.2f", x);
    if (n > 0) out_.append(std::string_view(text, std::min(static_cast<std::size_t>(n), sizeof text - 1)));
}

void PclCommands::PclReset() {
    out_.append(
        "\x1B"
        "E");
}
void PclCommands::PclDuplex(int n) { command('&', 'l', n, 'S'); }
void PclCommands::PclPageSize(int n) { command('&', 'l', n, 'A'); }
void PclCommands::PclOrientation(int n) { command('&', 'l', n, 'O'); }
void PclCommands::PclSymbolSet(int n) { command('(', 0, n, 'U'); }

void PclCommands::PclFont(int typeface, int weight, int style, double pitch, double height) {
    // Every page of a job selects the same font: its bytes are made once.
    const std::array<double, 5> args{static_cast<double>(typeface), static_cast<double>(weight),
                                     static_cast<double>(style), pitch, height};
    if (fontBytes_.empty() || args != fontArgs_) {
        PclBuffer bytes;
        PclCommands font(bytes);
        font.fontCommand(typeface, weight, style, pitch, height);
        fontBytes_.assign(bytes.bytes());
        fontArgs_ = args;
    }
    out_.append(fontBytes_);
}

void PclCommands::fontCommand(int typeface, int weight, int style, double pitch, double height) {
    out_.append("\x1B(s");
    if (pitch == 0) {
        out_.append("1p");
    } else {
        out_.append("0p");
        real(pitch);
        out_.append("h");
    }
    real(height);
    char* out = out_.reserve(3 * 12);
    *out++ = 'v';
    out = std::to_chars(out, out + 11, style).ptr;
    *out++ = 's';
    out = std::to_chars(out, out + 11, weight).ptr;
    *out++ = 'b';
    out = std::to_chars(out, out + 11, typeface).ptr;
    *out++ = 'T';
    out_.commit(out);
}

void PclCommands::absoluteCursor(int h, int v) {
    char* out = out_.reserve(kCursorBytes);
    *out++ = kEsc;
    *out++ = '&';
    *out++ = 'a';
    out = cursorPart(out, v, 'v');
    out_.commit(cursorPart(out, h, 'H'));
}

}  // namespace morvanta
