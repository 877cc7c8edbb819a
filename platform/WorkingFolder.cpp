// SPDX-License-Identifier: MIT
#include "platform/WorkingFolder.h"

#include <dirent.h>
#include <sys/stat.h>

namespace morvanta {
namespace {

bool isEntry(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The existing entry of `dir` whose name folds to the same as `name`, or `name` itself.
std::string matchEntry(const std::filesystem::path& dir, const std::string& name) {
    if (isEntry(dir / name)) return name;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return name;
    const std::string want = foldName(name);
    std::string found = name;
    while (const dirent* e = ::readdir(d)) {
        if (foldName(e->d_name) == want) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string foldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
        const std::string part(relative.substr(start, end - start));
        if (!part.empty()) result /= matchEntry(result, part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return result;
}

bool WorkingFolder::exists(std::string_view relative) const {
    struct stat st {};
    return ::stat(path(relative).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unordered_map<std::string, std::string> WorkingFolder::listNames(std::string_view subfolder) const {
    std::unordered_map<std::string, std::string> names;
    const std::filesystem::path dir = subfolder.empty() ? root_ : path(subfolder);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.emplace(foldName(n), n);
    }
    ::closedir(d);
    return names;
}

}  // namespace morvanta
