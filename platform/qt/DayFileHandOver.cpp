// SPDX-License-Identifier: MIT
// The day-file hand-over between two copies of the program on one working folder. One line
// each way: "OPEN <path>" from the new copy, "OK" or "NO <reason>" from the running one, over a
// plain local socket (Qt's own would load its whole network library at every start).
#include "platform/qt/DayFileHandOver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QStringList>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/SafeFiles.h"
#include "platform/WorkingFolder.h"

namespace morvanta {
namespace {

constexpr qsizetype kMaxLine = 8192;
constexpr int kClientPatienceMs = 2000;
// The longest path a local socket's address holds, with room for its end.
constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// Where the socket may be, in the order tried: beside the instance lock in Exec/, so every copy
// on the folder finds it whatever its session; under the user's runtime folder when the
// folder's path is too long for a socket. `why` says why there is none, when there is none.
struct SocketPlaces {
    std::vector<QByteArray> paths;
    QString why;
};

SocketPlaces socketPlaces(const std::filesystem::path& root) {
    SocketPlaces places;
    const std::filesystem::path exec = WorkingFolder(root).path("Exec");
    const std::filesystem::path beside = exec / ".Morvanta.sock";
    if (beside.native().size() <= kMaxSocketPath && PlantedFolderFault(exec).empty())
        places.paths.emplace_back(beside.c_str());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QByteArray inRuntime;
    if (!runtime.isEmpty()) {
        const QByteArray hash = QCryptographicHash::hash(QByteArray(root.c_str()), QCryptographicHash::Sha256);
        inRuntime = QFile::encodeName(
            QDir(runtime).filePath(QStringLiteral("morvanta-%1.sock").arg(QString::fromLatin1(hash.toHex().left(16)))));
        if (std::size_t(inRuntime.size()) <= kMaxSocketPath) places.paths.push_back(inRuntime);
    }
    if (places.paths.empty()) {
        places.why = QStringLiteral("a local socket's path holds at most %1 bytes, and %2 has %3")
                         .arg(kMaxSocketPath)
                         .arg(QFile::decodeName(beside.c_str()))
                         .arg(beside.native().size());
        places.why += inRuntime.isEmpty()
                          ? QStringLiteral(" (there is no runtime folder)")
                          : QStringLiteral(", %1 has %2").arg(QFile::decodeName(inRuntime)).arg(inRuntime.size());
    }
    return places;
}

sockaddr_un socketAddress(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(),
                std::min<std::size_t>(std::size_t(path.size()), sizeof address.sun_path - 1));
    return address;
}

// What the running copy met where it would listen and could not, as the client sees it.
QString notASocket(const QByteArray& path) {
    return QStringLiteral("%1 is taken by something that is not a socket").arg(QFile::decodeName(path));
}

// Why no copy can ever answer at `socketPath`, where a connection has just failed with
// `error`; empty while one still may (a copy that is starting has not yet made its socket, or
// not yet replaced one a copy that died left). A socket is made there the way the running copy
// would make its own, under a name of its own, and removed at once.
QString whyNoCopyAnswersAt(const QByteArray& socketPath, int error) {
    struct stat st {};
    if (::lstat(socketPath.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return notASocket(socketPath);
        // Refused or busy, a socket may yet be answered; one this user may not use never is.
        if (error != EACCES && error != EPERM) return {};
        return QStringLiteral("%1: %2").arg(QFile::decodeName(socketPath),
                                            QString::fromLocal8Bit(std::strerror(error)));
    }
    const QByteArray folder = socketPath.left(std::max<qsizetype>(1, socketPath.lastIndexOf('/')));
    // As long as the socket's own name, and never that name ("sock" is no hex number).
    const QByteArray probe =
        folder + "/.Morvanta." + QByteArray::number(QRandomGenerator::system()->bounded(0x1000, 0x10000), 16);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    const sockaddr_un address = socketAddress(probe);
    const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int bindError = errno;
    ::close(fd);
    if (made) ::unlink(probe.constData());
    if (made || bindError == EADDRINUSE) return {};
    return QStringLiteral("no socket can be made in %1: %2")
        .arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(bindError)));
}

// The other end runs as this user (the kernel's word for it, not anything it says).
bool peerIsThisUser(int socket) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::geteuid();
}

// Waits until `socket` can be read or written (`events`), at most until the deadline.
bool waitFor(int socket, short events, const QDeadlineTimer& deadline) {
    pollfd entry{socket, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// One asking copy: its line is read as it comes, answered once whole, and the connection
// closed. A client that never finishes its line is dropped.
class Asker : public QObject {
public:
    Asker(int socket, std::function<void(const QByteArray&, Asker&)> onLine, QObject* parent)
        : QObject(parent), socket_(socket), onLine_(std::move(onLine)), readable_(socket, QSocketNotifier::Read, this) {
        connect(&readable_, &QSocketNotifier::activated, this, &Asker::readSome);
        QTimer::singleShot(kClientPatienceMs, this, &Asker::drop);
    }
    ~Asker() override { ::close(socket_); }
    Asker(const Asker&) = delete;
    Asker& operator=(const Asker&) = delete;

    void reply(const QByteArray& line) {
        const QByteArray bytes = line + '\n';
        // A few bytes on a local socket whose peer waits for them: one write takes them.
        (void)!::write(socket_, bytes.constData(), std::size_t(bytes.size()));
        drop();
    }

private:
    void readSome() {
        char chunk[1024];
        for (;;) {
            const ssize_t got = ::read(socket_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (got <= 0) return drop();
            buffer_.append(chunk, got);
            if (buffer_.size() > kMaxLine) return drop();
        }
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) return;
        readable_.setEnabled(false);
        onLine_(buffer_.left(end), *this);
    }
    void drop() {
        readable_.setEnabled(false);
        deleteLater();
    }

    int socket_;
    std::function<void(const QByteArray&, Asker&)> onLine_;
    QSocketNotifier readable_;
    QByteArray buffer_;
};

QByteArray answerTo(const QByteArray& line, QByteArray& offered) {
    if (!line.startsWith("OPEN ")) return "NO the request was not understood";
    const QByteArray path = line.mid(5);
    struct stat st {};
    if (!path.startsWith('/')) return "NO the path is not absolute";
    if (::lstat(path.constData(), &st) != 0) return "NO there is no such file";
    if (!S_ISREG(st.st_mode)) return "NO it is not a regular file";
    offered = path;
    return "OK";
}

}  // namespace

DayFileHandOverServer::DayFileHandOverServer(std::filesystem::path root, QObject* parent)
    : QObject(parent), root_(std::move(root)) {}

DayFileHandOverServer::~DayFileHandOverServer() {
    if (listening_ < 0) return;
    ::close(listening_);
    ::unlink(path_.constData());
}

bool DayFileHandOverServer::listen() {
    const SocketPlaces places = socketPlaces(root_);
    QByteArray failure = places.why.toLocal8Bit();
    for (const QByteArray& path : places.paths) {
        // Only the copy holding the folder's lock gets here: a socket left by a copy that died
        // is its to remove. Anything else at that name is left alone.
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0) {
            if (!S_ISSOCK(st.st_mode)) {
                failure = notASocket(path).toLocal8Bit();
                continue;
            }
            ::unlink(path.constData());
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            failure = std::strerror(errno);
            continue;
        }
        const sockaddr_un address = socketAddress(path);
        // Others cannot even connect; the peer's user is checked all the same.
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
            failure = std::strerror(errno);
            ::close(fd);
            continue;
        }
        listening_ = fd;
        path_ = path;
        auto* incoming = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(incoming, &QSocketNotifier::activated, this, &DayFileHandOverServer::acceptWaiting);
        return true;
    }
    qWarning("No day-file hand-over socket could be made: %s", failure.constData());
    return false;
}

void DayFileHandOverServer::acceptWaiting() {
    for (;;) {
        const int client = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!peerIsThisUser(client)) {
            ::close(client);
            continue;
        }
        new Asker(
            client,
            [this](const QByteArray& line, Asker& asker) {
                QByteArray offered;
                asker.reply(answerTo(line, offered));
                if (!offered.isEmpty()) emit dayFileOffered(offered);
            },
            this);
    }
}

HandOverResult HandOverDayFile(const std::filesystem::path& root, const std::filesystem::path& file, int timeoutMs) {
    HandOverResult result;
    const QByteArray path(file.c_str());
    if (path.contains('\n')) {
        result.kind = HandOverResult::Kind::Refused;
        result.reason = QStringLiteral("the path holds a line break");
        return result;
    }
    const SocketPlaces places = socketPlaces(root);
    if (places.paths.empty()) {
        result.kind = HandOverResult::Kind::NoSocket;
        result.reason = places.why;
        return result;
    }
    // A place where no copy can ever answer is given up at once, and what stands in the way kept.
    std::vector<QByteArray> paths = places.paths;
    std::vector<QByteArray> asked;
    QStringList givenUp;
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray request = "OPEN " + path + '\n';
    // The running copy listens only once its window is up: until then, try again.
    while (!deadline.hasExpired()) {
        for (std::size_t place = 0; place < paths.size(); ++place) {
            const QByteArray socketPath = paths[place];
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) continue;
            const sockaddr_un address = socketAddress(socketPath);
            bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            int connectError = connected ? 0 : errno;
            if (!connected && (errno == EAGAIN || errno == EINPROGRESS) && waitFor(fd, POLLOUT, deadline)) {
                socklen_t length = sizeof connectError;
                connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &connectError, &length) == 0 && connectError == 0;
            }
            if (!connected && std::find(asked.begin(), asked.end(), socketPath) == asked.end()) {
                asked.push_back(socketPath);
                if (const QString why = whyNoCopyAnswersAt(socketPath, connectError); !why.isEmpty()) {
                    ::close(fd);
                    givenUp << why;
                    paths.erase(paths.begin() + std::ptrdiff_t(place--));
                    continue;
                }
            }
            QByteArray reply;
            bool answered = false;
            if (connected && peerIsThisUser(fd)) {
                qsizetype sent = 0;
                while (sent < request.size() && waitFor(fd, POLLOUT, deadline)) {
                    const ssize_t n = ::write(fd, request.constData() + sent, std::size_t(request.size() - sent));
                    if (n > 0)
                        sent += n;
                    else if (n < 0 && errno != EINTR && errno != EAGAIN)
                        break;
                }
                while (sent == request.size() && !reply.contains('\n') && reply.size() <= kMaxLine &&
                       waitFor(fd, POLLIN, deadline)) {
                    char chunk[512];
                    const ssize_t n = ::read(fd, chunk, sizeof chunk);
                    if (n > 0)
                        reply.append(chunk, n);
                    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                        break;
                }
                answered = reply.contains('\n');
            }
            ::close(fd);
            if (!answered) continue;
            reply = reply.left(reply.indexOf('\n')).trimmed();
            if (reply == "OK") {
                result.kind = HandOverResult::Kind::Delivered;
            } else {
                result.kind = HandOverResult::Kind::Refused;
                result.reason = QString::fromUtf8(reply.startsWith("NO ") ? reply.mid(3) : reply);
            }
            return result;
        }
        if (paths.empty()) {
            result.kind = HandOverResult::Kind::NoSocket;
            break;
        }
        QThread::msleep(50);
    }
    result.reason = givenUp.join(QStringLiteral("; "));
    return result;
}

}  // namespace morvanta
