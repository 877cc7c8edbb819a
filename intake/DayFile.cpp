// SPDX-License-Identifier: MIT
// A new day's data file: checked as a whole before anything of the day on show is touched,
// copied beside Data/Morvanta.DAT, and put in place by renames only.
#include "intake/DayFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "intake/DataDecoder.h"
#include "platform/FreeSpace.h"
#include "platform/IoError.h"
#include "platform/SafeFiles.h"

namespace morvanta {
namespace {

constexpr std::size_t kBlockSize = 4096;
// A header and as many blocks as its 16-bit count can name.
constexpr std::uintmax_t kLargestDayFile = std::uintmax_t{kBlockSize} * (1 + 0xFFFF);
constexpr const char* kOperation = "open the day file";

IoError refused(const std::filesystem::path& source, const std::string& reason) {
    return IoError(kOperation, source.string(), reason);
}

// Closes a descriptor at the end of a scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads up to `size` bytes, fewer only at the end of the file. Throws IoError.
std::size_t readFully(int fd, char* data, std::size_t size, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno("read", path.string());
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Finds a marker line, as the split cuts the text at: a line holding a form feed or a 0x02
// byte and an "@" followed by a name. Fed the decoded text block by block.
class MarkerScan {
public:
    bool found() const { return found_; }
    void feed(const char* text, std::size_t size) {
        for (std::size_t i = 0; i < size && !found_ && !ended_; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == 0x1A) {  // Ctrl-Z ends the text
                endLine();
                ended_ = true;
            } else if (c == '\n') {
                endLine();
            } else if (c == '\r') {
                // never part of a line
            } else {
                if (c == 0x0C || c == 0x02) control_ = true;
                if (inName_) {
                    if (c > 32)
                        ++nameLength_;
                    else
                        inName_ = false;
                } else if (c == '@' && !sawAt_) {
                    sawAt_ = inName_ = true;
                }
            }
        }
    }
    void finish() { endLine(); }

private:
    void endLine() {
        if (control_ && nameLength_ > 0) found_ = true;
        control_ = sawAt_ = inName_ = false;
        nameLength_ = 0;
    }

    bool found_ = false;
    bool ended_ = false;
    bool control_ = false;
    bool sawAt_ = false;
    bool inName_ = false;
    std::size_t nameLength_ = 0;
};

}  // namespace

std::uint16_t CheckDayFile(const WorkingFolder& folder, const std::filesystem::path& source) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) throw IoError::fromErrno(kOperation, source.string());
    if (S_ISLNK(st.st_mode)) throw refused(source, "it is a symbolic link; choose the day file it points to");
    if (S_ISDIR(st.st_mode)) throw refused(source, "it is a folder, not a day file");
    if (!S_ISREG(st.st_mode)) throw refused(source, "it is " + describeEntry(source) + ", not a day file");

    // The day on show comes from Data/Morvanta.DAT; taking it again would only lose the copy
    // kept as Data/Morvanta.DAT.previous. The same file under any name or link is refused.
    struct stat current {};
    if (::stat(folder.path("Data/Morvanta.DAT").c_str(), &current) == 0 && current.st_dev == st.st_dev &&
        current.st_ino == st.st_ino)
        throw refused(source, "it is the working folder's own Data/Morvanta.DAT, the day already on show");

    if (static_cast<std::uintmax_t>(st.st_size) > kLargestDayFile)
        throw refused(source, "it is larger than any day file (" + std::to_string(st.st_size) +
                                  " bytes; a day file holds at most " + std::to_string(kLargestDayFile) + ")");
    if (static_cast<std::uintmax_t>(st.st_size) < kBlockSize)
        throw refused(source, "it is too short to be a day file (" + std::to_string(st.st_size) +
                                  " bytes; a day file has a header of 4096 bytes)");

    Descriptor file{openForReading(source, ReadOrigin::Own)};
    std::array<char, kBlockSize> block{};
    if (readFully(file.fd, block.data(), kBlockSize, source) != kBlockSize)
        throw refused(source, "it is too short to be a day file");
    const auto* header = reinterpret_cast<const unsigned char*>(block.data());
    const auto blockCount = static_cast<unsigned>(header[0] | (header[1] << 8));
    const auto dayNumber = static_cast<std::uint16_t>(header[2] | (header[3] << 8));
    RequirePlausibleDay({blockCount, dayNumber}, kOperation, source);

    // Decoded as the start-up decodes it; a block the file lacks repeats the last one read, so
    // the blocks present and one repeat show every marker the text can hold.
    BlockDecoder decoder("0000");
    MarkerScan scan;
    std::array<char, kBlockSize> decoded{};
    std::array<char, kBlockSize> next{};
    bool dataLeft = true;
    bool repeated = false;
    for (unsigned n = 0; n < blockCount && !scan.found(); ++n) {
        if (dataLeft && readFully(file.fd, next.data(), kBlockSize, source) == kBlockSize) {
            block = next;
        } else {
            dataLeft = false;
            if (repeated) break;
            repeated = true;
        }
        decoder.decode(reinterpret_cast<const unsigned char*>(block.data()), kBlockSize, decoded.data());
        scan.feed(decoded.data(), kBlockSize);
    }
    scan.finish();
    if (!scan.found()) throw refused(source, "it decodes to no report; it is not a day file");
    return dayNumber;
}

StagedDayFile::StagedDayFile(const WorkingFolder& folder, const std::filesystem::path& source)
    : folder_(folder), target_(folder.path("Data/Morvanta.DAT")) {
    Descriptor in{openForReading(source, ReadOrigin::Own)};
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) throw IoError::fromErrno("read", source.string());
    // Both day files stay until the rename: the copy must fit beside the one there now.
    RequireRoom(target_.parent_path(), static_cast<std::uintmax_t>(st.st_size), 1, "copy", source.string(),
                "a copy of the day file in " + target_.parent_path().string());

    // A day file that stops half-way would decode to another day: it must be on the disk
    // before it takes the name.
    // The copy is readable by nobody the chosen file is not readable by.
    copy_ = std::make_unique<NewFile>(target_, NewFile::Mode::Replace, NewFile::Durable::Yes,
                                      NewFile::kOwnPermissions & static_cast<unsigned>(st.st_mode));
    // What is read decides, not what the file says of itself: a file that grows past the
    // largest day file, or is cut short or changed while it is copied, is refused.
    std::array<char, 256 * 1024> buffer{};
    std::uintmax_t copied = 0;
    for (;;) {
        const std::size_t n = readFully(in.fd, buffer.data(), buffer.size(), source);
        if (n == 0) break;
        copied += n;
        if (copied > kLargestDayFile)
            throw refused(source, "it is larger than any day file (a day file holds at most " +
                                      std::to_string(kLargestDayFile) + " bytes)");
        copy_->write(buffer.data(), n);
    }
    struct stat after {};
    if (::fstat(in.fd, &after) != 0) throw IoError::fromErrno("read", source.string());
    if (copied != static_cast<std::uintmax_t>(st.st_size) || after.st_size != st.st_size ||
        after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        throw refused(source, "it changed while it was copied; open it again once it is complete");
}

StagedDayFile::~StagedDayFile() = default;

void StagedDayFile::commit() {
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0) linkOver(target_, folder_.path("Data/Morvanta.DAT.previous"));
    copy_->commit();
    copy_.reset();
}

}  // namespace morvanta
