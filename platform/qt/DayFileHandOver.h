// SPDX-License-Identifier: MIT
// Handing a day file to the copy of the program that already runs on the working folder: a
// local socket beside the folder's instance lock, answered only by the copy holding that lock,
// spoken to only by the same user.
#pragma once

#include <filesystem>

#include <QByteArray>
#include <QObject>
#include <QString>

namespace morvanta {

/// The running copy's end. Each path a client hands over that names a regular file is answered
/// at once and offered through dayFileOffered(), as the bytes it was given (a file name need not
/// be UTF-8); the question to the user comes after.
class DayFileHandOverServer : public QObject {
    Q_OBJECT

public:
    /// For the working folder `root`; listen() only while holding its instance lock.
    explicit DayFileHandOverServer(std::filesystem::path root, QObject* parent = nullptr);
    ~DayFileHandOverServer() override;

    /// Starts listening; false (with a warning) when no socket can be made, and then a later
    /// copy's hand-over simply goes unanswered.
    bool listen();

signals:
    void dayFileOffered(const QByteArray& path);

private:
    void acceptWaiting();

    std::filesystem::path root_;
    int listening_ = -1;  ///< the listening socket, -1 before listen()
    QByteArray path_;     ///< where it listens; removed with it
};

/// The outcome of a hand-over.
struct HandOverResult {
    enum class Kind {
        Delivered,  ///< the running copy took the path
        Refused,    ///< the running copy said why not (`reason`)
        NoAnswer,   ///< nobody answered in time (`reason`: where no copy can, if anywhere)
        NoSocket,   ///< no copy can answer at any place a socket may be (`reason`: why not): no
                    ///< socket path fits, something else has the name, or none can be made there
    };
    Kind kind = Kind::NoAnswer;
    QString reason;
};

/// Hands `file` (an absolute path, its bytes as they stand) to the copy running on the working
/// folder `root`, waiting at most `timeoutMs` in all for its answer.
HandOverResult HandOverDayFile(const std::filesystem::path& root, const std::filesystem::path& file,
                               int timeoutMs = 2000);

}  // namespace morvanta
