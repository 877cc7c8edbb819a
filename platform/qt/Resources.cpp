// SPDX-License-Identifier: MIT
// Writes a text compiled into the program out to a file.
#include "platform/qt/Resources.h"

#include <string_view>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/IoError.h"
#include "platform/TextLines.h"

namespace morvanta {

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
    TextWriter out(path, TextWriter::Mode::Replace);
    out.write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    out.commit();
}

}  // namespace morvanta
