// SPDX-License-Identifier: MIT
// The scratch folder, tree snapshots and the reference models of the fuzz targets.
#include "tests/fuzz/targets/FuzzSupport.h"

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

#include "platform/TextLines.h"
#include "tests/support/TempFolder.h"

namespace morvanta::fuzz {
namespace {

constexpr int kPageSlots = 480;
constexpr std::size_t kLineLength = 80;
// With at most four groups there are at most three cuts to place, which is where the cube below
// comes from.
constexpr int kMaxGroups = 4;
// Pages of more blocks than this are checked for their structure only: the exhaustive search of
// the best cut grows with the cube of the blocks.
constexpr std::size_t kBruteForceBlocks = 40;

std::filesystem::path makeBase() { return test::makeTempFolder("morvanta-fuzz-"); }

// The ASCII look-alike of a high byte in the system printer variant, written out from the rules
// (box drawing becomes | - +, shades _ * #, blocks *, guillemets < >, anything else a space).
unsigned char lookAlike(unsigned char c) {
    // Built on the first call and indexed by the byte minus 0x80. A byte that no row or assignment
    // below covers keeps the space from fill.
    static const std::array<unsigned char, 128> table = [] {
        std::array<unsigned char, 128> t{};
        t.fill(' ');
        const char* rows =
            "_*#||||++||+++++"
            "+++|-+||++++|-++"
            "+++++++++++*****";
        // The 48 characters of rows stand for bytes 0xB0 to 0xDF in order: 0xB3 is the fourth and
        // becomes |, 0xC4 is the fifth of the second row and becomes -.
        for (int i = 0; i < 48; ++i) t[static_cast<std::size_t>(0x30 + i)] = static_cast<unsigned char>(rows[i]);
        t[0x2E] = '<';
        t[0x2F] = '>';
        return t;
    }();
    return c >= 0x80 ? table[c - 0x80] : c;
}

}  // namespace

void fail(const std::string& what) { throw InvariantViolation(what); }

// ---- ScratchFolder ---------------------------------------------------------------------------

ScratchFolder& ScratchFolder::instance() {
    // Made at the first call and removed at normal exit. A run that ends in std::abort runs no
    // destructors, so its base folder stays on disk.
    static ScratchFolder scratch;
    return scratch;
}

// folder_ is built from base_, so base_ must stay declared before it in the class: members are
// initialised in the order of declaration.
ScratchFolder::ScratchFolder() : base_(makeBase()), folder_(WorkingFolder::fromUserProfile(base_.string())) {}

ScratchFolder::~ScratchFolder() {
    // With an error code remove_all reports a failure instead of throwing, and an exception
    // leaving a destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
}

void ScratchFolder::reset() {
    // Clearing the base and not just root() also removes what an earlier input left outside the
    // working folder. The base itself stays, since folder_ was built from its path.
    for (const auto& entry : std::filesystem::directory_iterator(base_)) std::filesystem::remove_all(entry.path());
    for (const char* sub : {"Data", "Exec", "Help", "Archive"}) std::filesystem::create_directories(root() / sub);
}

void ScratchFolder::write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(root() / std::string(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A plain runtime_error, not an InvariantViolation, so the entry point prints it as an
    // unexpected error and not as a broken invariant.
    if (!out) throw std::runtime_error("cannot write the fuzz file " + std::string(name));
}

std::string ScratchFolder::read(std::string_view name) const { return fileBytes(root() / std::string(name)); }

// ---- snapshots -------------------------------------------------------------------------------

std::string fileBytes(const std::filesystem::path& path) {
    // Opening at the end makes tellg give the file's size; the seek back to the start must come
    // before the read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read the fuzz file " + path.string());
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

TreeSnapshot snapshotTree(const std::filesystem::path& top) {
    TreeSnapshot tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        struct stat st {};
        // lstat does not follow links, so a link is recorded as itself, with no bytes. An entry
        // that cannot be examined is left out of the snapshot.
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        TreeEntry e;
        e.directory = S_ISDIR(st.st_mode);
        // TreeEntry compares the inode too, so a file replaced by another with the same bytes can
        // still be told apart.
        e.inode = st.st_ino;
        if (S_ISREG(st.st_mode)) e.bytes = fileBytes(entry.path());
        tree.emplace(entry.path().lexically_relative(top).string(), std::move(e));
    }
    return tree;
}

// ---- reference models ------------------------------------------------------------------------

std::vector<std::vector<std::string>> referencePages(std::string_view bytes, bool windows) {
    // Byte by byte, as the rules are worded: a line collects bytes until CR or a page break; at
    // the end of the file the line read so far is kept.
    std::vector<std::vector<std::string>> pages;
    // All three loops share pos and only the innermost moves it. "A", CR, "B", 0x0C, "C" gives the
    // pages {"A"} and {"C"}; empty input gives no page, and a page break as the last byte starts
    // no further one.
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::vector<std::string> page;
        bool pageEnded = false;
        while (pos < bytes.size() && !pageEnded) {
            std::string line;
            bool lineEnded = false;
            while (pos < bytes.size() && !lineEnded) {
                unsigned char c = static_cast<unsigned char>(bytes[pos++]);
                // Replacing comes before the tests for breaks, but yields only printable
                // characters for high bytes, so it cannot create a CR or a page break.
                if (windows) c = lookAlike(c);
                // The printer's control codes (backspace, tab, shift out and in, escape) are text
                // that the PCL stream prints as spaces.
                if (!windows && (c == 0x08 || c == 0x09 || c == 0x0E || c == 0x0F || c == 0x1B)) c = ' ';
                const bool pageBreak = c == 0x0C || (windows && c == 0x02);
                if (pageBreak) {
                    pageEnded = lineEnded = true;
                } else if (c == 0x0D) {
                    lineEnded = true;
                } else if (c != 0x0A && line.size() < kLineLength) {
                    // Bytes past the 80th are dropped, not wrapped to a new line. An LF after the
                    // last CR adds nothing here, yet it starts a line, so "A", CR, LF gives "A"
                    // and an empty line.
                    line += static_cast<char>(c);
                }
            }
            // Lines past the 480th are still read but not kept; only a page break or the end of
            // the input ends the page.
            if (!pageEnded && page.size() < static_cast<std::size_t>(kPageSlots)) page.push_back(line);
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

bool blankLine(std::string_view line) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as blank. An empty line is blank.
    return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

std::vector<std::vector<std::string>> blocksOf(const std::vector<std::string>& page) {
    std::vector<std::vector<std::string>> blocks;
    // Starting in a gap lets the first non-blank line open a block. Leading, trailing and repeated
    // blank lines make no empty blocks: "", "a", "b", "", "", "c" gives {a, b} and {c}.
    bool inGap = true;
    for (const auto& line : page) {
        if (blankLine(line)) {
            inGap = true;
            continue;
        }
        if (inGap) blocks.emplace_back();
        inGap = false;
        blocks.back().push_back(line);
    }
    return blocks;
}

long long roundHalfEven(long long num, long long den) {
    long long q = num / den;
    // Comparing twice the remainder with den finds the half without fractions: 5/2 is a tie with q
    // = 2 and stays 2, while 7/2 is a tie with q = 3 and becomes 4.
    const long long twice = 2 * (num % den);
    if (twice > den || (twice == den && q % 2 != 0)) ++q;
    return q;
}

void checkGroups(const std::vector<std::string>& page, const std::vector<std::vector<std::string>>& groups,
                 int linesPerGroup, const std::string& where) {
    const auto blocks = blocksOf(page);
    // Rounds up, blank lines included: with 60 lines per group, 60 lines want one group and 61
    // want two. The empty page is handled apart because size() - 1 would wrap around.
    const int wanted = page.empty() ? 0 : std::min(static_cast<int>(page.size() - 1) / linesPerGroup + 1, kMaxGroups);
    // A group needs at least one block, so a page of blank lines only expects no groups.
    const int expectedGroups = std::min(wanted, static_cast<int>(blocks.size()));
    FUZZ_CHECK(static_cast<int>(groups.size()) == expectedGroups,
               where + ": " + std::to_string(groups.size()) + " groups for " + std::to_string(blocks.size()) +
                   " blocks of a page of " + std::to_string(page.size()) + " lines");

    // Each group is its blocks with one separator between two of them; together the groups hold
    // every block once, in order.
    std::vector<std::size_t> firstBlock;
    std::vector<long long> heights;
    // Index of the block expected next; it runs on across the groups, which is what proves their
    // order and that none is skipped or repeated.
    std::size_t next = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& lines = groups[g];
        FUZZ_CHECK(!lines.empty() && !lines.front().empty() && !lines.back().empty(),
                   where + ": group " + std::to_string(g + 1) + " begins or ends with a separator");
        firstBlock.push_back(next);
        heights.push_back(static_cast<long long>(lines.size()));
        std::vector<std::string> block;
        // The extra round at i == lines.size() acts as a closing separator, so the last block of
        // the group is compared too. Lines of a block are never empty, so an empty string can only
        // be a separator.
        for (std::size_t i = 0; i <= lines.size(); ++i) {
            if (i < lines.size() && !lines[i].empty()) {
                block.push_back(lines[i]);
                continue;
            }
            FUZZ_CHECK(!block.empty(), where + ": two separators in a row in group " + std::to_string(g + 1));
            FUZZ_CHECK(next < blocks.size() && blocks[next] == block,
                       where + ": group " + std::to_string(g + 1) + " holds a block the page does not have there");
            ++next;
            block.clear();
        }
    }
    FUZZ_CHECK(next == blocks.size(), where + ": " + std::to_string(blocks.size() - next) + " blocks were not printed");

    // The earliest cut with the largest product of heights, found by trying every cut.
    const std::size_t n = blocks.size();
    const std::size_t k = groups.size();
    // A single group can be cut in only one way, so there is nothing to search.
    if (k < 2 || n > kBruteForceBlocks) return;
    std::vector<long long> reach(n + 1, 0);  // lines of blocks 1..b plus b separators
    for (std::size_t b = 0; b < n; ++b) reach[b + 1] = reach[b] + static_cast<long long>(blocks[b].size()) + 1;
    // Takes off the separator counted after the last block: blocks of 3, 2 and 4 lines give reach
    // 0, 4, 7, 12, and the first two together are 7 - 0 - 1 = 6 lines high.
    auto height = [&](std::size_t from, std::size_t to) { return reach[to] - reach[from] - 1; };  // blocks [from, to)
    long long best = 0;
    std::vector<std::size_t> bestCut;
    std::vector<std::size_t> cut(k + 1);
    cut[0] = 0;
    cut[k] = n;
    auto visit = [&](auto&& self, std::size_t level) -> void {
        if (level == k) {
            long long product = 1;
            for (std::size_t g = 0; g < k; ++g) product *= height(cut[g], cut[g + 1]);
            // Cuts are tried in ascending order, so the strict comparison keeps the earliest of
            // equal ones: three blocks of 2 lines in two groups give 2 * 5 and 5 * 2, and the cut
            // after the first block stays.
            if (product > best) {
                best = product;
                bestCut.assign(cut.begin(), cut.end());
            }
            return;
        }
        // Leaves at least one block for each group still to come: with n = 5 and k = 3 the first
        // cut runs from 1 to 3. The group count checked above ensures k <= n, so some cut is
        // always found.
        for (std::size_t c = cut[level - 1] + 1; c + (k - level) <= n; ++c) {
            cut[level] = c;
            self(self, level + 1);
        }
    };
    visit(visit, 1);
    long long printed = 1;
    for (auto h : heights) printed *= h;
    FUZZ_CHECK(printed == best, where + ": the groups' product of heights " + std::to_string(printed) +
                                    " is not the best " + std::to_string(best));
    // Different cuts can share the best product, so the starts are compared as well. Group 0 is
    // left out because it starts at block 0 in either case.
    for (std::size_t g = 1; g < k; ++g)
        FUZZ_CHECK(firstBlock[g] == bestCut[g],
                   where + ": group " + std::to_string(g + 1) + " does not start at the earliest best cut");
}

}  // namespace morvanta::fuzz
