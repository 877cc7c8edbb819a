// SPDX-License-Identifier: MIT
// Writes a text compiled into the program out to a file.
#include "platform/qt/Resources.h"

#include <cstdint>
#include <string_view>
#include <system_error>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/IoError.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

// True when `path` is a regular file holding exactly `bytes`; any doubt (a missing or
// unreadable file, a link, a pipe) says no, and the file is written anew.
bool holdsBytes(const std::filesystem::path& path, const QByteArray& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) ||
        std::filesystem::file_size(path, ec) != static_cast<std::uintmax_t>(bytes.size()) || ec)
        return false;
    try {
        return readFileBytes(path) == std::string_view(bytes.constData(), std::size_t(bytes.size()));
    } catch (const IoError&) {
        return false;
    }
}

}  // namespace

void ResourceToFile(const std::string& name, const std::filesystem::path& path) {
    const QString resource = QStringLiteral(":/") + QString::fromStdString(name);
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        throw IoError("open", resource.toStdString(), "the program holds no such resource");
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        throw IoError("read", resource.toStdString(), source.errorString().toStdString());
    }
    // These files are written at every start and seldom change: one that already holds the
    // text is left as it is, which spares the file system a replace and its flush each time.
    if (holdsBytes(path, bytes)) return;
    TextWriter out(path, TextWriter::Mode::Replace);
    out.write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    out.commit();
}

}  // namespace morvanta
