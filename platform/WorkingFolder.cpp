// SPDX-License-Identifier: MIT
#include "platform/WorkingFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/Cp437.h"
#include "platform/SafeFiles.h"

namespace morvanta {
namespace {

// Builds paths below one root folder and finds existing entries whatever the case of their
// letters. WorkingFolder::path() takes a relative path part by part and lets matchEntry look for
// each part in the folder reached so far. An exact spelling wins; otherwise the folder is scanned
// for a name with the same foldName() form. exists() relies on path(), and listNames() groups a
// folder's names by that same form. No listing is kept, so each call sees the file system as it is
// then.
bool isEntry(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The existing entry of `dir` whose name folds to the same as `name`, or `name` itself. Of
// several that fold alike, a real file or folder is taken before a link, a pipe or a device,
// and of those the first in byte order: every copy and every path picks the same one, whatever
// order the folder lists them in.
std::string matchEntry(const std::filesystem::path& dir, const std::string& name) {
    if (isEntry(dir / name)) return name;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return name;
    const std::string want = foldName(name);
    std::string found;
    bool real = false;
    while (const dirent* e = ::readdir(d)) {
        if (foldName(e->d_name) != want) continue;
        struct stat st {};
        const bool isReal =
            ::lstat((dir / e->d_name).c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
        if (found.empty() || (isReal && !real) || (isReal == real && e->d_name < found)) {
            found = e->d_name;
            real = isReal;
        }
    }
    ::closedir(d);
    return found.empty() ? name : found;
}

// Whether `name` holds a byte above ASCII and is well-formed UTF-8 throughout.
bool isUtf8AboveAscii(std::string_view name) {
    bool above = false;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::size_t length = 1;
        if (c >= 0xF0 && c <= 0xF4)
            length = 4;
        else if (c >= 0xE0)
            length = 3;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0x80)
            return false;
        if (length > 1) {
            // A sequence cut short by the end of the name, like a stray continuation byte, makes
            // the whole name count as code page 437.
            if (i + length > name.size()) return false;
            for (std::size_t k = 1; k < length; ++k)
                if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
            above = true;
        }
        i += length;
    }
    // False for plain ASCII as well, which foldName then folds byte by byte.
    return above;
}

}  // namespace

std::string foldName(std::string_view name) {
    std::string folded(name);
    if (!isUtf8AboveAscii(name)) {
        for (char& c : folded) c = static_cast<char>(cp437FoldCase(static_cast<unsigned char>(c)));
        return folded;
    }
    // A typed name, spelled in UTF-8: the same letters folded, each as its two bytes.
    for (std::size_t i = 0; i < folded.size();) {
        const auto c = static_cast<unsigned char>(folded[i]);
        if (c < 0x80) {
            folded[i++] = static_cast<char>(cp437FoldCase(c));
        } else if (c < 0xE0) {
            // The second byte is there because isUtf8AboveAscii has checked the sequence. C3 9C
            // gives (3 << 6) | 1C = DC, the letter Ü; if its folded form is ü, FC, it goes back as
            // C3 BC.
            const auto code =
                static_cast<char16_t>(((c & 0x1F) << 6) | (static_cast<unsigned char>(folded[i + 1]) & 0x3F));
            std::string byte;
            // A letter that code page 437 lacks stays as it was typed.
            if (utf16ToCp437(std::u16string_view(&code, 1), byte)) {
                const char16_t lower = cp437ToUnicode(cp437FoldCase(static_cast<unsigned char>(byte[0])));
                folded[i] = static_cast<char>(0xC0 | (lower >> 6));
                folded[i + 1] = static_cast<char>(0x80 | (lower & 0x3F));
            }
            i += 2;
        } else {
            i += c < 0xF0 ? 3 : 4;  // no letter with a case pair lies this high
        }
    }
    return folded;
}

WorkingFolder::WorkingFolder(std::filesystem::path root) : root_(std::move(root)) {}

WorkingFolder WorkingFolder::fromUserProfile(std::string_view userProfile) {
    std::filesystem::path base = userProfile.empty() ? std::filesystem::path("/") : std::filesystem::path(userProfile);
    return WorkingFolder(base / "VelmoorData" / "Morvanta");
}

std::filesystem::path WorkingFolder::path(std::string_view relative) const {
    std::filesystem::path result = root_;
    std::size_t start = 0;
    // A start equal to the size is allowed: it yields an empty part, as for "" or "Help/", and
    // ends the loop.
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
        const std::string part(relative.substr(start, end - start));
        // Empty parts are skipped, so a leading or doubled slash changes nothing. Each match is
        // made in the folder already found, so "Help/A" looks for "A" in the real spelling of
        // "Help".
        if (!part.empty()) result /= matchEntry(result, part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return result;
}

bool WorkingFolder::exists(std::string_view relative) const {
    struct stat st {};
    // stat follows links, so a link to a regular file counts, while a folder or a dangling link
    // does not.
    return ::stat(path(relative).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unordered_map<std::string, std::vector<std::string>> WorkingFolder::listNames(std::string_view subfolder) const {
    std::unordered_map<std::string, std::vector<std::string>> names;
    const std::filesystem::path dir = subfolder.empty() ? root_ : path(subfolder);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        // Names such as "A.TXT" and "a.txt" share one key, in the order the folder gives them.
        // Subfolders and links are listed too.
        if (n != "." && n != "..") names[foldName(n)].push_back(n);
    }
    ::closedir(d);
    return names;
}

std::vector<std::pair<std::string, std::string>> WorkingFolder::plantedSubfolders() const {
    std::vector<std::pair<std::string, std::string>> planted;
    for (const char* name : kSubfolders) {
        const std::filesystem::path at = path(name);
        if (std::string fault = PlantedFolderFault(at); !fault.empty())
            planted.emplace_back(at.filename().string(), std::move(fault));
    }
    return planted;
}

}  // namespace morvanta
