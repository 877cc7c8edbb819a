// SPDX-License-Identifier: MIT
// The program's memory beyond the day: the database of kept days, notes and the watch list in
// the user's data folder, one connection for the window's thread, and a worker thread of its
// own that keeps and indexes each day decoded, so that no window waits for it.
#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace morvanta {

class HistoryDb;
class KeptDays;

class ProgramHistory {
public:
    /// The one of the program, its folder QStandardPaths::AppDataLocation.
    static ProgramHistory& get();

    explicit ProgramHistory(std::filesystem::path folder);
    ~ProgramHistory();
    ProgramHistory(const ProgramHistory&) = delete;
    ProgramHistory& operator=(const ProgramHistory&) = delete;

    const std::filesystem::path& folder() const noexcept { return folder_; }
    std::filesystem::path databaseFile() const { return folder_ / "history.sqlite"; }
    std::filesystem::path daysFolder() const { return folder_ / "days"; }

    /// The window thread's connection, opened on first use; check usable() before use.
    HistoryDb& db();
    KeptDays& days();
    bool usable();
    /// Why the database cannot be used, or what happened to it when it opened; empty when all is well.
    QString problem();

    /// How many race days are kept (Preferences); 0 keeps none.
    static int limit();
    static void setLimit(int days);
    static constexpr int kDefaultLimit = 400;
    static constexpr int kMaxLimit = 5000;

    /// Opens the day file at once, then on the worker keeps what was opened, indexes it, trims
    /// to the limit, and calls `done` on the worker with a line for the status bar (empty when
    /// all went well).
    void keepDay(const std::filesystem::path& dataFile, std::string subscriberCode, std::function<void(QString)> done);
    /// Runs `work` on the worker thread with a connection of its own.
    void run(std::function<void(HistoryDb&)> work);
    /// Waits until the worker has done everything asked of it so far.
    void waitIdle();
    /// Ends the worker after the job in hand, dropping those not begun; a later request starts
    /// another.
    void finish();

private:
    struct Worker;
    std::filesystem::path folder_;
    std::unique_ptr<HistoryDb> db_;
    std::unique_ptr<KeptDays> days_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace morvanta
