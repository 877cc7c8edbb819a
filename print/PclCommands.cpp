// SPDX-License-Identifier: MIT
// The PCL command writers; each command is built in place at the end of the buffer.
#include "print/PclCommands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace morvanta {
namespace {

constexpr char kEsc = 0x1B;

// ESC &a, a sign or 0, up to 20 digits and a unit, twice.
constexpr std::size_t kCursorBytes = 3 + 2 * 22;

// One part of a cursor position: its sign character, the magnitude and the unit.
char* cursorPart(char* out, int value, char unit, bool relative) {
    *out++ = relative ? (value < 0 ? '-' : '+') : '0';
    const long long magnitude = std::llabs(static_cast<long long>(value));
    out = std::to_chars(out, out + 20, magnitude).ptr;
    *out++ = unit;
    return out;
}

char* cursor(char* out, int h, int v, bool decipoints, bool relative) {
    *out++ = kEsc;
    *out++ = '&';
    *out++ = 'a';
    out = cursorPart(out, v, decipoints ? 'v' : 'r', relative);
    return cursorPart(out, h, decipoints ? 'H' : 'C', relative);
}

// Decimal digits of a non-negative value, written from the last digit back, two at a time.
char* decimal(char* out, unsigned value) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int digits = 1;
    for (unsigned rest = value; rest >= 10; rest /= 10) ++digits;
    char* const end = out + digits;
    char* p = end;
    while (value >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * value, 2);
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return end;
}

// Copies a short text with a few fixed-size moves, overlapping at the end, instead of a call.
inline void copyShort(char* out, const char* in, std::size_t n) {
    if (n >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) std::memcpy(out + i, in + i, 16);
        std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
    }
}

}  // namespace

void PclBuffer::grow(std::size_t capacity) {
    auto bigger = std::make_unique<char[]>(capacity);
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

void PclCommands::PclReset() { out_.append("\x1B" "E"); }
void PclCommands::PclDuplex(int n) { command('&', 'l', n, 'S'); }
void PclCommands::PclPageSize(int n) { command('&', 'l', n, 'A'); }
void PclCommands::PclOrientation(int n) { command('&', 'l', n, 'O'); }
void PclCommands::PclSymbolSet(int n) { command('(', 0, n, 'U'); }

void PclCommands::PclFont(int typeface, int weight, int style, double pitch, double height) {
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

void PclCommands::PclCursor(int h, int v, bool decipoints, bool relative) {
    out_.commit(cursor(out_.reserve(kCursorBytes), h, v, decipoints, relative));
}

void PclCommands::PclCursorAndText(int h, int v, std::string_view text) {
    // Runs for every printed line: built in place, the column part reused from the line before.
    if (h < 0 || v < 0) {
        PclCursor(h, v, true, false);
        PclWrite(text);
        return;
    }
    if (h != column_) {
        column_ = h;
        columnPart_[0] = '0';
        char* end = decimal(columnPart_ + 1, static_cast<unsigned>(h));
        *end++ = 'H';
        columnLength_ = static_cast<std::size_t>(end - columnPart_);
    }
    char* out = out_.reserve(16 + sizeof columnPart_ + text.size());
    out[0] = kEsc;
    out[1] = '&';
    out[2] = 'a';
    out[3] = '0';
    out = decimal(out + 4, static_cast<unsigned>(v));
    *out++ = 'v';
    std::memcpy(out, columnPart_, sizeof columnPart_);
    out += columnLength_;
    copyShort(out, text.data(), text.size());
    out_.commit(out + text.size());
}

}  // namespace morvanta
