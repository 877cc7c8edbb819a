// SPDX-License-Identifier: MIT
#include "search/ReportSearch.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "platform/WorkQueue.h"
#include "search/RaceHeaders.h"

namespace morvanta {
namespace {

// Bytes of the line kept before the match when the line is too long to keep whole.
constexpr std::size_t kExcerptLead = 40;
constexpr std::size_t kSearchThreads = 4;

void setExcerpt(ReportHit& hit, std::string_view line, std::size_t matchLength) {
    if (line.size() <= kExcerptBytes) {
        hit.excerpt = std::string(line);
        hit.excerptColumn = hit.column;
        return;
    }
    std::size_t begin = 0;
    if (hit.column + matchLength > kExcerptBytes) begin = hit.column > kExcerptLead ? hit.column - kExcerptLead : 0;
    const std::size_t end = std::min(line.size(), begin + kExcerptBytes);
    hit.excerpt = std::string(line.substr(begin, end - begin));
    hit.excerptColumn = hit.column - begin;
    hit.cutBefore = begin > 0;
    hit.cutAfter = end < line.size();
}

// What one report gave; the reports are searched side by side and their results put in order.
struct TargetResult {
    bool searched = false;
    bool finished = false;  ///< done with, searched or stopped
    bool unreadable = false;
    std::size_t count = 0;
    std::vector<ReportHit> hits;
    std::vector<Appearance> appearances;
};

class Searcher {
public:
    Searcher(const std::vector<SearchTarget>& targets, const std::vector<Needle>& needles,
             const std::atomic<bool>* stop, std::atomic<std::size_t>* done, std::size_t hitLimit)
        : targets_(targets),
          needles_(needles),
          stop_(stop),
          done_(done),
          hitLimit_(hitLimit),
          results_(targets.size()) {}

    // Takes the next report not yet taken until none is left or the search is stopped.
    void work() {
        std::string text;
        TextScan scan;
        std::vector<TextMatch> matches;
        for (;;) {
            if (stop_ && stop_->load(std::memory_order_relaxed)) return;
            const std::size_t t = next_.fetch_add(1, std::memory_order_relaxed);
            if (t >= targets_.size()) return;
            search(t, text, scan, matches, !full_.load(std::memory_order_relaxed));
            finished(t);
            if (done_) done_->fetch_add(1, std::memory_order_relaxed);
        }
    }

    SearchOutcome collect() {
        SearchOutcome outcome;
        for (std::size_t t = 0; t < results_.size(); ++t) {
            TargetResult& r = results_[t];
            if (!r.searched) {
                outcome.stopped = true;
                continue;
            }
            if (r.unreadable) outcome.unreadable.push_back(t);
            outcome.hitCount += r.count;
            if (r.count > 0) ++outcome.reportCount;
            for (ReportHit& hit : r.hits)
                if (outcome.hits.size() < hitLimit_) outcome.hits.push_back(std::move(hit));
            outcome.appearances.insert(outcome.appearances.end(), r.appearances.begin(), r.appearances.end());
        }
        return outcome;
    }

private:
    // The reports before the first one not yet searched hold enough hits for the list once they
    // hold the limit: a report taken after that keeps none, and the list is the same however
    // the reports were shared out among the threads.
    void finished(std::size_t t) {
        const std::lock_guard<std::mutex> lock(mutex_);
        results_[t].finished = true;
        while (prefix_ < results_.size() && results_[prefix_].finished) prefixHits_ += results_[prefix_++].hits.size();
        if (prefixHits_ >= hitLimit_) full_.store(true, std::memory_order_relaxed);
    }

    void search(std::size_t t, std::string& text, TextScan& scan, std::vector<TextMatch>& matches, bool keepHits) {
        TargetResult& result = results_[t];
        try {
            readLineText(targets_[t].path, text);
        } catch (const IoError&) {
            // Deleted, renamed or replaced by something that is no file since the list was made.
            result.unreadable = true;
            result.searched = true;
            return;
        }
        scan.reset(text);
        std::vector<RaceHeader> headers;
        bool headersFound = false;
        for (std::size_t n = 0; n < needles_.size(); ++n) {
            matches.clear();
            // Every match is looked at for the race it falls in, so no appearance is missed.
            result.count += scan.find(needles_[n], matches, SIZE_MAX, stop_);
            if (matches.empty()) continue;
            if (!headersFound) {
                headers = FindRaceHeaders(text);
                headersFound = true;
            }
            const std::size_t firstAppearance = result.appearances.size();
            for (const TextMatch& match : matches) {
                const int race = RaceAt(headers, match.offset);
                const Appearance a{t, n, race};
                if (std::find(result.appearances.begin() + static_cast<std::ptrdiff_t>(firstAppearance),
                              result.appearances.end(), a) == result.appearances.end())
                    result.appearances.push_back(a);
                // A search for a common word holds no more hits than the list shows.
                if (!keepHits || result.hits.size() >= hitLimit_) continue;
                ReportHit hit;
                hit.target = t;
                hit.needle = n;
                hit.line = match.line;
                hit.column = match.column;
                hit.race = race;
                setExcerpt(hit, scan.lineAt(match.offset), needles_[n].key().size());
                result.hits.push_back(std::move(hit));
            }
        }
        result.searched = !(stop_ && stop_->load(std::memory_order_relaxed));
    }

    const std::vector<SearchTarget>& targets_;
    const std::vector<Needle>& needles_;
    const std::atomic<bool>* stop_;
    std::atomic<std::size_t>* done_;
    const std::size_t hitLimit_;
    std::vector<TargetResult> results_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::size_t prefix_ = 0;      // the reports before it are all searched
    std::size_t prefixHits_ = 0;  // and hold this many hits
    std::atomic<bool> full_{false};
};

}  // namespace

SearchOutcome SearchReports(const std::vector<SearchTarget>& targets, const std::vector<Needle>& needles,
                            SearchProgress* progress, std::size_t hitLimit) {
    const bool anyFindable = std::any_of(needles.begin(), needles.end(), [](const Needle& n) { return n.findable(); });
    if (!anyFindable) {
        SearchOutcome nothing;
        if (progress) progress->done_.store(targets.size(), std::memory_order_relaxed);
        return nothing;
    }
    Searcher searcher(targets, needles, progress ? &progress->stop_ : nullptr, progress ? &progress->done_ : nullptr,
                      hitLimit);
    // Reading the files is most of the work; a few threads keep the disk cache and the cores busy.
    const std::size_t workers =
        std::min<std::size_t>({kSearchThreads, std::max(1u, std::thread::hardware_concurrency()), targets.size()});
    if (workers > 1) {
        WorkQueue helpers(static_cast<unsigned>(workers - 1), workers - 1);
        for (std::size_t i = 1; i < workers; ++i) helpers.post([&searcher] { searcher.work(); });
        searcher.work();
        helpers.finish();
    } else {
        searcher.work();
    }
    return searcher.collect();
}

}  // namespace morvanta
