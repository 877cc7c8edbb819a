// SPDX-License-Identifier: MIT
// The desktop launcher: a freedesktop desktop entry that starts the program in its folder.
#include "platform/qt/DesktopShortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include "platform/IoError.h"
#include "platform/SafeFiles.h"

namespace morvanta {
namespace {

// Escapes of a string value: backslash and the control characters a value cannot hold.
QString escapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The program as one quoted argument of Exec: inside the quotes ", `, $ and \ take a
// backslash, and % doubles so it is not read as a field code.
QString execArgument(const QString& program) {
    QString arg = QStringLiteral("\"");
    for (const QChar c : program) {
        switch (c.unicode()) {
        case '"':
        case '`':
        case '$':
        case '\\':
            arg += QLatin1Char('\\');
            arg += c;
            break;
        case '%': arg += QLatin1String("%%"); break;
        default: arg += c;
        }
    }
    arg += QLatin1Char('"');
    return escapeValue(arg);
}

QString fromPath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

// True when `path` is a file with exactly these bytes and permissions.
bool isLauncher(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size()) return false;
    // Only the owner, group and other bits: the user bits Qt adds depend on who runs it.
    constexpr QFileDevice::Permissions kShown =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    if ((info.permissions() & kShown) != permissions) return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes && file.error() == QFileDevice::NoError;
}

}  // namespace

void MakeDesktopShortcut(const std::filesystem::path& target, const std::string& title, const std::string& icon) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QDir().mkpath(desktop)) return;

    const QString program = fromPath(target);
    const QString folder = fromPath(target.parent_path());
    QString entry;
    entry += QLatin1String("[Desktop Entry]\n");
    entry += QLatin1String("Type=Application\n");
    entry += QLatin1String("Name=") + escapeValue(QString::fromStdString(title)) + QLatin1Char('\n');
    entry += QLatin1String("Exec=") + execArgument(program) + QLatin1Char('\n');
    if (!folder.isEmpty()) entry += QLatin1String("Path=") + escapeValue(folder) + QLatin1Char('\n');
    if (!icon.empty()) entry += QLatin1String("Icon=") + escapeValue(QString::fromStdString(icon)) + QLatin1Char('\n');

    const QString path = QDir(desktop).filePath(QString::fromStdString(title) + QLatin1String(".desktop"));
    const QByteArray bytes = entry.toUtf8();
    const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // Made at every start, it is nearly always there already: a launcher that is exactly this
    // one is left alone rather than written again each time.
    if (isLauncher(path, bytes, permissions)) return;
    // Replaced in one step, so a launcher half written is never left on the desktop.
    try {
        NewFile file(std::filesystem::path(QFile::encodeName(path).constData()), NewFile::Mode::Replace);
        file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        file.setPermissions(0755);  // rwxr-xr-x, the permissions above
        file.commit();
    } catch (const IoError&) {
    }
}

}  // namespace morvanta
