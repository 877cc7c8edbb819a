// SPDX-License-Identifier: MIT
// The fuzz targets. Each takes one input, runs the real code on it in a scratch working folder
// and throws InvariantViolation when a property of the result does not hold; each returns 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvanta::fuzz {

/// The data file decoder, then the split into report files and the rejoin.
int FuzzSplit(const std::uint8_t* data, std::size_t size);
/// The page reader, the column split and both print back ends.
int FuzzPrint(const std::uint8_t* data, std::size_t size);
/// Loading and saving the options file.
int FuzzOptions(const std::uint8_t* data, std::size_t size);
/// The schedule table, its filter, its paging and its printing.
int FuzzSchedule(const std::uint8_t* data, std::size_t size);
/// Odds re-normalisation of a report file.
int FuzzOdds(const std::uint8_t* data, std::size_t size);
/// Performance-line limiting of an E report from its shadow copy.
int FuzzLimit(const std::uint8_t* data, std::size_t size);
/// Archive names and the archive file they lead to.
int FuzzArchiveName(const std::uint8_t* data, std::size_t size);
/// A search text in a report file, against a plain model of the search.
int FuzzSearch(const std::uint8_t* data, std::size_t size);

/// The targets by the names of their corpus folders.
struct NamedTarget {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};
inline constexpr NamedTarget kTargets[] = {
    {"split", FuzzSplit},       {"print", FuzzPrint},   {"options", FuzzOptions},
    {"schedule", FuzzSchedule}, {"odds", FuzzOdds},     {"archive_name", FuzzArchiveName},
    {"limit", FuzzLimit},       {"search", FuzzSearch},
};

}  // namespace morvanta::fuzz
