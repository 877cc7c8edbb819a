// SPDX-License-Identifier: MIT
#include "app/History.h"

#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "history/Database.h"
#include "history/KeptDays.h"

namespace morvanta {

struct ProgramHistory::Worker {
    std::filesystem::path file;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void(HistoryDb&)>> jobs;
    bool busy = false;
    bool ending = false;
    std::thread thread;

    explicit Worker(std::filesystem::path f) : file(std::move(f)) {
        thread = std::thread([this] { loop(); });
    }
    void loop() {
        std::unique_ptr<HistoryDb> db;  // opened with the first job, on this thread
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return ending || !jobs.empty(); });
            if (ending) break;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            lock.unlock();
            if (!db || !db->usable()) db = std::make_unique<HistoryDb>(file);
            job(*db);
            lock.lock();
            busy = false;
            if (jobs.empty()) idle.notify_all();
        }
        jobs.clear();
        idle.notify_all();
    }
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
        db_ = std::make_unique<HistoryDb>(databaseFile());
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

namespace {
QSettings settings() { return QSettings(QStringLiteral("Velmoor"), QStringLiteral("Morvanta")); }
}  // namespace

int ProgramHistory::limit() {
    return std::clamp(settings().value(QStringLiteral("history/days"), kDefaultLimit).toInt(), 0, kMaxLimit);
}

void ProgramHistory::setLimit(int days) {
    settings().setValue(QStringLiteral("history/days"), std::clamp(days, 0, kMaxLimit));
}

void ProgramHistory::run(std::function<void(HistoryDb&)> work) {
    db();  // the folder is made and the file migrated here, once
    if (!worker_) worker_ = std::make_unique<Worker>(databaseFile());
    std::lock_guard lock(worker_->mutex);
    if (worker_->ending) return;
    worker_->jobs.push_back(std::move(work));
    worker_->wake.notify_one();
}

void ProgramHistory::keepDay(std::filesystem::path dataFile, std::string subscriberCode,
                             std::function<void(QString)> done) {
    const int limit = ProgramHistory::limit();
    const std::filesystem::path days = daysFolder();
    run([=](HistoryDb& db) {
        QString status;
        try {
            if (!db.usable()) {
                status = QStringLiteral("The day is not kept: %1").arg(QString::fromStdString(db.problem()));
            } else {
                KeptDays kept(db, days);
                if (limit > 0) {
                    const KeptDays::Kept k = kept.keep(dataFile, subscriberCode, static_cast<std::size_t>(limit));
                    kept.index(k.id);
                }
                kept.trim(static_cast<std::size_t>(limit));
                kept.indexPending();
            }
        } catch (const std::exception& e) {
            status = QStringLiteral("The day is not kept: %1").arg(QString::fromLocal8Bit(e.what()));
        }
        if (done) done(status);
    });
}

void ProgramHistory::waitIdle() {
    if (!worker_) return;
    std::unique_lock lock(worker_->mutex);
    worker_->idle.wait(lock, [this] { return worker_->jobs.empty() && !worker_->busy; });
}

void ProgramHistory::finish() {
    if (!worker_) return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->ending = true;
        worker_->wake.notify_one();
    }
    if (worker_->thread.joinable()) worker_->thread.join();
    worker_.reset();
}

}  // namespace morvanta
