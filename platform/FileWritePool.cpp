// SPDX-License-Identifier: MIT
#include "platform/FileWritePool.h"

#include <memory>

#include "platform/SafeFiles.h"

namespace morvanta {
namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes, unsigned permissions) {
    NewFile file(path, NewFile::Mode::Create, NewFile::Durable::No, permissions);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}  // namespace

void FileWritePool::write(std::vector<File> files) {
    // A task is copied as a std::function must be: the files travel behind a pointer.
    auto job = std::make_shared<std::vector<File>>(std::move(files));
    queue_.post([job, permissions = permissions_] {
        for (const File& file : *job) {
            writeFile(file.path, file.bytes, permissions);
            if (!file.copy.empty()) writeFile(file.copy, file.bytes, permissions);
        }
    });
}

}  // namespace morvanta
