// SPDX-License-Identifier: MIT
#include "app/History.h"

#include <QStandardPaths>

#include <algorithm>

#include "app/Settings.h"
#include "history/Database.h"
#include "history/KeptDays.h"
#include "platform/TextLines.h"
#include "platform/WorkQueue.h"

namespace morvanta {
namespace {

// Longer than the worker holds the database for the largest day it indexes.
constexpr int kWorkerWaitMs = 2000;

}  // namespace

// The worker's own connection lives with its one thread: tasks run one after the other.
struct ProgramHistory::Worker {
    explicit Worker(std::filesystem::path f) : file(std::move(f)) {}
    std::filesystem::path file;
    std::unique_ptr<HistoryDb> db;
    WorkQueue queue{1, 64};  // last: it goes first, with its thread
};

ProgramHistory& ProgramHistory::get() {
    // The application data folder of organisation "Velmoor", application "Morvanta", whatever
    // names the application object was given.
    static ProgramHistory history(
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
        "Velmoor" / "Morvanta");
    return history;
}

ProgramHistory::ProgramHistory(std::filesystem::path folder) : folder_(std::move(folder)) {}

ProgramHistory::~ProgramHistory() { finish(); }

HistoryDb& ProgramHistory::db() {
    if (!db_) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        // The window's own statements meet a lock only when someone writes; they wait while the
        // worker has work in hand (its writes end within a second), else fail at once: another
        // program may hold the file for hours.
        db_ = std::make_unique<HistoryDb>(databaseFile(), 0);
        db_->waitWhile([this] { return worker_ && worker_->queue.busy(); }, kWorkerWaitMs);
        days_ = std::make_unique<KeptDays>(*db_, daysFolder());
    }
    return *db_;
}

KeptDays& ProgramHistory::days() {
    db();
    return *days_;
}

bool ProgramHistory::usable() { return db().usable(); }

QString ProgramHistory::problem() { return QString::fromStdString(db().problem()); }

int ProgramHistory::limit() {
    return std::clamp(AppSettings().value(QStringLiteral("history/days"), kDefaultLimit).toInt(), 0, kMaxLimit);
}

void ProgramHistory::setLimit(int days) {
    AppSettings().setValue(QStringLiteral("history/days"), std::clamp(days, 0, kMaxLimit));
}

void ProgramHistory::run(std::function<void(HistoryDb&)> work) {
    db();  // the folder is made and the file migrated here, once
    if (!worker_) worker_ = std::make_unique<Worker>(databaseFile());
    Worker* worker = worker_.get();
    worker->queue.post([worker, work = std::move(work)] {
        try {
            if (!worker->db || !worker->db->usable()) worker->db = std::make_unique<HistoryDb>(worker->file);
            work(*worker->db);
        } catch (const std::exception&) {
            // Each task says what failed itself; the queue goes on with the next.
        }
    });
}

void ProgramHistory::keepDay(const std::filesystem::path& dataFile, std::string subscriberCode,
                             std::function<void(QString)> done) {
    const int limit = ProgramHistory::limit();
    const std::filesystem::path days = daysFolder();
    // Opened here, as the day is listed: the next day file is renamed over the name, and the
    // worker, however late it comes to this one, reads the bytes of this day.
    std::shared_ptr<ByteFile> in;
    QString status;
    try {
        in = std::make_shared<ByteFile>(dataFile, ReadOrigin::Outside);
    } catch (const std::exception& e) {
        status = QStringLiteral("The day is not kept: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    run([=](HistoryDb& db) mutable {
        try {
            if (!in) {
                // `status` says why the file could not be opened.
            } else if (!db.usable()) {
                status = QStringLiteral("The day is not kept: %1").arg(QString::fromStdString(db.problem()));
            } else {
                KeptDays kept(db, days);
                if (limit > 0) {
                    const KeptDays::Kept k = kept.keep(*in, subscriberCode, static_cast<std::size_t>(limit));
                    kept.index(k.id);
                }
                kept.trim(static_cast<std::size_t>(limit));
                kept.indexPending();
            }
        } catch (const std::exception& e) {
            status = QStringLiteral("The day is not kept: %1").arg(QString::fromLocal8Bit(e.what()));
        }
        in.reset();
        if (done) done(status);
    });
}

void ProgramHistory::waitIdle() {
    if (worker_) worker_->queue.finish();
}

void ProgramHistory::finish() { worker_.reset(); }

}  // namespace morvanta
