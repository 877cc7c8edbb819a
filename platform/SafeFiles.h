// SPDX-License-Identifier: MIT
// The one way the program makes a file, and the one way it opens a file to read.
//
// A file the program writes is always a new file of its own, made with O_CREAT|O_EXCL|
// O_NOFOLLOW: never an entry someone left at the name. A link would send the writes wherever it
// points, a hard link would change a file elsewhere, a pipe would block the program for good.
// What stands at a name the program writes is replaced as an entry (removed, or renamed over),
// never opened; a folder there is refused. Reads never block and take only regular files. No
// file is written, read or removed in a folder another user planted (see PlantedFolderFault).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace morvanta {

/// A new file being written; throws IoError.
class NewFile {
public:
    enum class Mode {
        /// Written under an unpredictable hidden name beside the target and renamed over it at
        /// commit(): until then the old file stays whole, and nobody can guess the name to
        /// plant something there first.
        Replace,
        /// Made directly at the target's own name, which costs no rename: for a file nothing
        /// needs to survive a failure of (a report file the split cuts, the print file).
        /// Whatever stands at the name, except a folder, is removed first.
        Create,
    };

    /// Whether commit() forces the data and the folder entry to disk before it returns: for a
    /// file that holds the user's work, which a power cut right after must not take back.
    enum class Durable : bool { No, Yes };

    /// The permissions of the program's own files, before the umask takes its part.
    static constexpr unsigned kOwnPermissions = 0644;

    /// `permissions` are those the new file is created with, less the umask, as open() makes it.
    NewFile(std::filesystem::path target, Mode mode, Durable durable = Durable::No,
            unsigned permissions = kOwnPermissions);
    /// Without commit(): closes and removes the file it made.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const noexcept { return fd_; }
    const std::filesystem::path& target() const noexcept { return target_; }

    /// A name that opens this very file whatever is put at its names meanwhile, for a library
    /// that writes only to a file it opens by name itself.
    std::filesystem::path descriptorPath() const;

    /// Writes all `size` bytes at the file's end, retrying what a signal interrupts.
    void write(const char* data, std::size_t size);

    /// Sets the file's permissions to exactly `permissions`, whatever the umask.
    void setPermissions(unsigned permissions);

    /// Closes the file; with Mode::Replace renames it over the target, refusing when someone
    /// put another entry at its hidden name meanwhile. On failure the new file is removed.
    void commit();

private:
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path written_;  // the temporary name, or the target itself
    Mode mode_;
    Durable durable_;
    int fd_ = -1;
};

/// The permissions of a file the program writes from the file at `source`: its own, less any
/// the source withholds from others, so a private day never gives a file others may read. A
/// source that cannot be looked at leaves the user's own permissions only.
unsigned PermissionsFrom(const std::filesystem::path& source);

/// Why the folder at `folder` is one another user planted, which the program neither writes,
/// reads nor removes files in: "a symbolic link of another user" (whoever may write the folder
/// above could send the program's files wherever they like), or "a folder of another user in a
/// folder of yours". A link the user (or root) made is the user's own choice, wherever it
/// leads; a folder of another user's in a folder that is not the user's is theirs to share.
/// Empty when it is neither, or nothing stands there.
std::string PlantedFolderFault(const std::filesystem::path& folder);

/// Throws IoError for `operation` on `file` when the folder it is in is planted (see above),
/// naming that folder.
void RefusePlantedFolder(const std::string& operation, const std::filesystem::path& file);

/// Where a file that is read comes from.
enum class ReadOrigin {
    /// The program's own files (report text, report files, shadow copies, options, print files):
    /// a link at the name is refused, not followed.
    Own,
    /// A file the user puts in place (the data file, an archive, the subscriber code): a link
    /// to it is followed when the user (or root) made the link, and the file must be the
    /// user's (or root's) own. Whoever else may write the folder can neither have a private
    /// file of the user's read through a link of theirs nor slip in a file of their own.
    Outside,
};

/// Opens `path` read-only and returns its descriptor. No open blocks: a pipe or device is
/// refused at once, and so is anything else that is not a regular file. Throws IoError.
int openForReading(const std::filesystem::path& path, ReadOrigin origin);

/// Gives the entry at `existing` the second name `target` in the same folder, in one step:
/// a hard link under a hidden name, renamed over whatever file stands at `target`. The entry
/// itself is linked (a symbolic link stays one). Throws IoError; nothing is left then.
void linkOver(const std::filesystem::path& existing, const std::filesystem::path& target);

/// Removes from `folder` the temporary files of replaces that never finished (a copy of the
/// program killed while writing): hidden files of the user's named as NewFile names them and
/// carrying the mark it gives them (an extended attribute; on a file system without them a
/// leftover stays). Only for a folder no other copy writes to, that is while holding the
/// working folder's lock. Returns how many went; an entry that cannot be removed is left.
std::size_t RemoveAbandonedTemporaries(const std::filesystem::path& folder);

/// Why the file at `path` cannot be one the program wrote as text: larger than `largest` bytes,
/// or sparse (its holes read as zeros, which nothing written as text leaves). Empty when it is
/// neither, or cannot be looked at (the read that follows says why).
std::string sizeFault(const std::filesystem::path& path, std::uintmax_t largest);

/// "a folder", "a symbolic link", "a named pipe", "a device", "a socket" for what stands at
/// `path` (not following a link), or an empty text for a regular file or nothing.
std::string describeEntry(const std::filesystem::path& path);

}  // namespace morvanta
