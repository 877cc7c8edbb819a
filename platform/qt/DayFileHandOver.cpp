// SPDX-License-Identifier: MIT
// The day-file hand-over between two copies of the program on one working folder. One line
// each way: "OPEN <path>" from the new copy, "OK" or "NO <reason>" from the running one.
#include "platform/qt/DayFileHandOver.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <vector>

#include "platform/WorkingFolder.h"

namespace morvanta {
namespace {

constexpr qsizetype kMaxLine = 8192;
constexpr int kClientPatienceMs = 2000;
// What fits a local socket's name on this system, with room for its end.
constexpr std::size_t kMaxSocketPath = 100;

// Beside the instance lock in Exec/, so every copy on the folder finds it whatever its session;
// under the user's runtime folder instead when the folder's path is too long for a socket.
std::vector<QString> socketPaths(const std::filesystem::path& root) {
    std::vector<QString> paths;
    const std::filesystem::path beside = WorkingFolder(root).path("Exec") / ".Morvanta.sock";
    if (beside.native().size() < kMaxSocketPath) paths.push_back(QFile::decodeName(beside.c_str()));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        const QByteArray hash = QCryptographicHash::hash(QByteArray(root.c_str()), QCryptographicHash::Sha256);
        paths.push_back(
            QDir(runtime).filePath(QStringLiteral("morvanta-%1.sock").arg(QString::fromLatin1(hash.toHex().left(16)))));
    }
    return paths;
}

// The other end runs as this user (the kernel's word for it, not anything it says).
bool peerIsThisUser(const QLocalSocket& socket) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

}  // namespace

DayFileHandOverServer::DayFileHandOverServer(std::filesystem::path root, QObject* parent)
    : QObject(parent), root_(std::move(root)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) answer(client);
    });
}

DayFileHandOverServer::~DayFileHandOverServer() = default;

bool DayFileHandOverServer::listen() {
    for (const QString& path : socketPaths(root_)) {
        // Only the copy holding the folder's lock gets here: a socket left by a copy that died
        // is its to remove.
        QLocalServer::removeServer(path);
        if (server_->listen(path)) return true;
    }
    qWarning("No day-file hand-over socket could be made: %s", qPrintable(server_->errorString()));
    return false;
}

void DayFileHandOverServer::answer(QLocalSocket* client) {
    if (!peerIsThisUser(*client)) {
        client->abort();
        client->deleteLater();
        return;
    }
    // A client that never finishes its line is dropped.
    QTimer::singleShot(kClientPatienceMs, client, [client] { client->abort(); });
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
        if (!client->canReadLine()) {
            if (client->bytesAvailable() > kMaxLine) client->abort();
            return;
        }
        const QByteArray line = client->readLine(kMaxLine).chopped(1);
        QByteArray reply;
        QString offered;
        if (!line.startsWith("OPEN ")) {
            reply = "NO the request was not understood";
        } else {
            const QByteArray path = line.mid(5);
            struct stat st {};
            if (!path.startsWith('/'))
                reply = "NO the path is not absolute";
            else if (::lstat(path.constData(), &st) != 0)
                reply = "NO there is no such file";
            else if (!S_ISREG(st.st_mode))
                reply = "NO it is not a regular file";
            else
                reply = "OK";
            if (reply == "OK") offered = QFile::decodeName(path);
        }
        client->write(reply + '\n');
        client->flush();
        client->disconnectFromServer();
        if (!offered.isEmpty()) emit dayFileOffered(offered);
    });
    if (client->canReadLine()) emit client->readyRead();
}

HandOverResult HandOverDayFile(const std::filesystem::path& root, const QString& file, int timeoutMs) {
    HandOverResult result;
    const QByteArray path = QFile::encodeName(file);
    if (path.contains('\n')) {
        result.kind = HandOverResult::Kind::Refused;
        result.reason = QStringLiteral("the path holds a line break");
        return result;
    }
    const QDeadlineTimer deadline(timeoutMs);
    const std::vector<QString> paths = socketPaths(root);
    // The running copy listens only once its window is up: until then, try again.
    while (!deadline.hasExpired()) {
        for (const QString& socketPath : paths) {
            QLocalSocket socket;
            socket.connectToServer(socketPath);
            if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) continue;
            if (!peerIsThisUser(socket)) continue;
            socket.write("OPEN " + path + '\n');
            if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) continue;
            while (!socket.canReadLine() && socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            }
            if (!socket.canReadLine()) continue;
            const QByteArray reply = socket.readLine(kMaxLine).trimmed();
            if (reply == "OK") {
                result.kind = HandOverResult::Kind::Delivered;
            } else {
                result.kind = HandOverResult::Kind::Refused;
                result.reason = QString::fromUtf8(reply.startsWith("NO ") ? reply.mid(3) : reply);
            }
            return result;
        }
        QThread::msleep(50);
    }
    return result;
}

}  // namespace morvanta
