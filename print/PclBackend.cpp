// SPDX-License-Identifier: MIT
// The PCL back end: each page of the print file becomes a PCL 5 page sequence in Morvanta.PCL,
// every line placed by an absolute cursor position in decipoints and copied through unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "platform/IoError.h"
#include "platform/SafeFiles.h"
#include "print/Backends.h"
#include "print/PclCommands.h"
#include "print/PclLayout.h"

namespace morvanta {
namespace {

constexpr char kFormFeed = 0x0C;
static_assert(pcl_layout::kReadable == PclLineRun::kMaxText, "a placed line is copied straight from its slot");
// The print file is made into PCL in pieces of whole pages of about this size, each piece's PCL
// going to the file in one write; the threads hold a few pieces' PCL at a time. Measured against
// cat: 32 KB pieces held about 0.06 MB less than these but were 1.45 to 1.6 times cat from 6 MB
// up (writes and hand-overs), 48 KB about 1.3 times; 64 KB were faster still but held more.
constexpr std::size_t kPiece = 3 << 14;
// Threads cost more to start, and to hand pieces over to, than a small job takes: none below
// so many bytes of the print file, and from there two workers besides the calling thread, which
// writes. One worker alone cannot keep up with the writer (it is slower than none); two keep it
// busy, and each more would hold another piece and its PCL in memory for little gain.
constexpr std::uintmax_t kWorkersFrom = 5 << 17;
constexpr unsigned kMostWorkers = 2;
// The PCL of so many pieces is held made and not written at most: one being written and the
// next, so that neither the writer nor a worker waits for the other to hand one over (measured:
// with the writer's buffer alone to trade, 62 MB took a quarter longer).
constexpr std::size_t kMadeHeld = 2;
// How long a thread looks for a piece handed over before it sleeps.
constexpr std::chrono::microseconds kGlance{20};
// The PCL of a piece: room for its pages at the usual size, so the buffer seldom grows. Room
// never written costs no memory.
constexpr std::size_t kMostPerPage = 480 * (PageReader::kMaxLineLength + 32) + 1024;
constexpr std::size_t kPieceOutput = 2 * kPiece + kMostPerPage;

// The print file in pieces of whole pages, each read by whichever thread makes its PCL: piece k
// runs from just after the first page break at or after k * kPiece bytes (piece 0 from the
// start) to where piece k + 1 begins. Where a piece begins depends on the bytes alone, and a
// page longer than a piece leaves the pieces it covers empty.
class PrintFilePieces {
public:
    explicit PrintFilePieces(const std::filesystem::path& path)
        : path_(path), fd_(openForReading(path, ReadOrigin::Own)) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const IoError error = IoError::fromErrno("read", path_.string());
            ::close(fd_);
            throw error;
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~PrintFilePieces() { ::close(fd_); }
    PrintFilePieces(const PrintFilePieces&) = delete;
    PrintFilePieces& operator=(const PrintFilePieces&) = delete;

    int fd() const noexcept { return fd_; }
    const std::filesystem::path& path() const noexcept { return path_; }
    std::uint64_t size() const noexcept { return size_; }
    std::uint64_t count() const noexcept { return (size_ + kPiece - 1) / kPiece; }

    /// Where piece k begins; the file's size for k = count(). Any thread may ask.
    std::uint64_t begin(std::uint64_t k) const {
        if (k == 0) return 0;
        std::uint64_t at = k * kPiece;
        char block[8192];
        while (at < size_) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, size_ - at));
            const ssize_t n = ::pread(fd_, block, want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw IoError::fromErrno("read", path_.string());
            if (n == 0) break;
            if (const void* feed = std::memchr(block, kFormFeed, static_cast<std::size_t>(n)))
                return at + static_cast<std::uint64_t>(static_cast<const char*>(feed) - block) + 1;
            at += static_cast<std::uint64_t>(n);
        }
        return size_;
    }

private:
    std::filesystem::path path_;
    int fd_;
    std::uint64_t size_ = 0;
};

// The placed pages as PCL commands: the page set-up, a cursor position before each line's
// text, a form feed a sheet and a reset after the page.
class PclWriter {
public:
    PclWriter(PclBuffer& out, PclCommands& pcl) : out_(out), pcl_(pcl) {}

    void page(const PclPageSetup& setup) {
        pcl_.PclReset();
        pcl_.PclOrientation(setup.landscape ? 1 : 0);
        if (setup.duplex) pcl_.PclDuplex(1);
        if (setup.legal) pcl_.PclPageSize(3);
        pcl_.PclFont(0, 2, 0, setup.pitch, setup.height);
        pcl_.PclSymbolSet(10);
    }
    void group(int h, int lines) { run_.emplace(out_, h, static_cast<std::size_t>(lines)); }
    void line(int v, std::string_view text) { run_->place(v, text); }
    void groupEnd() {
        run_->finish();
        run_.reset();
    }
    void sheetEnd() { pcl_.PclWrite(std::string_view(&kFormFeed, 1)); }
    void pageEnd() { pcl_.PclReset(); }

private:
    PclBuffer& out_;
    PclCommands& pcl_;
    std::optional<PclLineRun> run_;
};

// Turns whole pages of the print file into their PCL in one buffer: the page reader, the column
// split and the command writer of one thread, all made before its first piece.
class PclPager {
public:
    PclPager(const PrintFilePieces& file, const PclLetter& letter, bool legal, bool duplex)
        : file_(file),
          reader_(PageVariant::Pcl),
          pcl_(out_),
          writer_(out_, pcl_),
          letter_(letter),
          legal_(legal),
          duplex_(duplex) {
        reader_.reset(file.fd(), file.path(), 0, 0);         // its buffers, made now
        pcl_.PclFont(0, 2, 0, letter.pitch, letter.height);  // the font's bytes, made once
    }

    /// The buffer render() fills; trading its bytes for another's keeps the pager working.
    PclBuffer& out() noexcept { return out_; }

    /// The PCL of the pages of bytes [from, to) of the print file, in place of what was there;
    /// they begin and end where pages do, or at the ends of the file.
    const PclBuffer& render(std::uint64_t from, std::uint64_t to) {
        out_.clear();
        reader_.reset(file_.fd(), file_.path(), from, to);
        while (!reader_.atEnd()) {
            reader_.ReadPage();
            PclLayoutPage(reader_.page(), split_, letter_, legal_, duplex_, writer_);
        }
        return out_;
    }

private:
    const PrintFilePieces& file_;
    PageReader reader_;
    ColumnSplit split_;
    PclBuffer out_{kPieceOutput};
    PclCommands pcl_;
    PclWriter writer_;
    const PclLetter& letter_;
    bool legal_;
    bool duplex_;
};

// The whole job: the print file read in pieces of whole pages, each piece turned into PCL and
// written in one write, in the order of the file, so the stream is byte for byte what one pass
// over the file makes and how it is cut into writes depends on its bytes alone. A larger job has
// a few worker threads that take the next piece each and make its PCL, while the calling thread
// writes the pieces' PCL in order. The job returns only once every worker has stopped; a failure
// anywhere stops them all and leaves no PCL file.
class PclStream {
public:
    PclStream(const WorkingFolder& folder, std::string_view printFileName, const PclLetter& letter, bool legal,
              bool duplex)
        : pieces_(folder.path(printFileName)),  // opened first: a missing print file leaves the PCL file untouched
          pcl_(folder.path("Morvanta.PCL"), NewFile::Mode::Create),
          letter_(letter),
          legal_(legal),
          duplex_(duplex) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // The workers and the writer each want a processor of their own.
        workers_ = cores <= kMostWorkers || pieces_.size() < kWorkersFrom ? 0 : kMostWorkers;
    }

    void run() {
        if (workers_ == 0) return runHere();
        // Everything the workers use is made here, before they start.
        std::vector<std::unique_ptr<Crew>> crews;
        for (unsigned i = 0; i < workers_; ++i)
            crews.push_back(std::make_unique<Crew>(pieces_, letter_, legal_, duplex_));
        made_ = std::vector<Made>(kMadeHeld);
        std::vector<std::thread> threads;
        // Whatever way this is left, the workers are told to stop and are waited for.
        struct Join {
            PclStream& stream;
            std::vector<std::thread>& threads;
            ~Join() {
                stream.fail(nullptr);
                for (std::thread& t : threads) t.join();
            }
        } join{*this, threads};
        for (unsigned i = 0; i < workers_; ++i) threads.emplace_back([this, crew = crews[i].get()] { work(*crew); });

        // The calling thread writes the pieces' PCL in order from the places the workers put it.
        for (std::uint64_t next = 0; next < pieces_.count(); ++next) {
            Made& made = made_[next % kMadeHeld];
            {
                glance([&] { return made.piece.load(std::memory_order_acquire) == next || failed_.load(); });
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return failed_ || made.piece == next; });
                if (failed_) break;
            }
            write(made.pcl);
            {
                std::lock_guard lock(mutex_);
                made.piece = kNone;
                written_ = next + 1;
            }
            free_.notify_all();
        }
        fail(nullptr);
        for (std::thread& t : threads) t.join();
        threads.clear();
        if (error_) std::rethrow_exception(error_);
        pcl_.commit();
    }

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    // What one worker works with: its page reader and buffer.
    struct Crew {
        Crew(const PrintFilePieces& pieces, const PclLetter& letter, bool legal, bool duplex)
            : pager(pieces, letter, legal, duplex) {}
        PclPager pager;
    };
    // A place for a piece's PCL made and not yet written.
    struct Made {
        std::atomic<std::uint64_t> piece{kNone};  // changed with mutex_ held
        PclBuffer pcl{kPieceOutput};
    };

    void work(Crew& crew) {
        try {
            for (;;) {
                // The next piece: where it begins is where the one before it was found to end.
                std::uint64_t n = 0;
                std::uint64_t from = 0;
                std::uint64_t to = 0;
                {
                    std::lock_guard taking(takeMutex_);
                    if (next_ == pieces_.count()) break;
                    n = next_++;
                    from = cut_;
                    cut_ = to = pieces_.begin(n + 1);
                }
                crew.pager.render(from, to);
                {
                    // Its place is free once the piece so many before it is written; the PCL goes
                    // there, and the place's old buffer is the worker's next.
                    glance([&] { return n < written_.load(std::memory_order_acquire) + kMadeHeld || failed_.load(); });
                    std::unique_lock lock(mutex_);
                    free_.wait(lock, [&] { return failed_ || n < written_ + kMadeHeld; });
                    if (failed_) break;
                    Made& made = made_[n % kMadeHeld];
                    made.pcl.swap(crew.pager.out());
                    made.piece = n;
                }
                ready_.notify_one();
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // Looks at `done` for a short while without the lock, so that a wait of a few microseconds
    // (the other thread is about to hand a piece over) costs no sleep and wake-up.
    template <class Done>
    static void glance(Done done) {
        const auto until = std::chrono::steady_clock::now() + kGlance;
        for (int i = 1; !done(); ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return;
        }
    }

    // Stops the job, keeping the first error; a stop before the file is written whole fails it.
    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (error && !error_) error_ = error;
            failed_ = true;
        }
        ready_.notify_all();
        free_.notify_all();
    }

    void write(const PclBuffer& pcl) {
        const char* data = pcl.bytes().data();
        std::size_t left = pcl.size();
        while (left > 0) {
            const ssize_t n = ::write(pcl_.fd(), data, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw IoError::fromErrno("write", pcl_.target().string());
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    // A small job in the calling thread alone: the same pieces, the same writes.
    void runHere() {
        PclPager pager(pieces_, letter_, legal_, duplex_);
        std::uint64_t from = 0;
        for (std::uint64_t n = 0; n < pieces_.count(); ++n) {
            const std::uint64_t to = pieces_.begin(n + 1);
            write(pager.render(from, to));
            from = to;
        }
        pcl_.commit();
    }

    PrintFilePieces pieces_;
    NewFile pcl_;
    const PclLetter& letter_;
    bool legal_;
    bool duplex_;
    unsigned workers_ = 0;
    std::mutex mutex_;               // guards the states below and those of the crews
    std::condition_variable ready_;  // a piece's PCL was made, or the job failed
    std::condition_variable free_;   // a piece's PCL was written, or the job failed
    std::vector<Made> made_;
    std::atomic<std::uint64_t> written_{0};  // changed with mutex_ held
    std::mutex takeMutex_;                   // held while a worker takes a piece; guards the two below
    std::uint64_t next_ = 0;                 // the first piece no worker has taken
    std::uint64_t cut_ = 0;                  // where it begins
    std::atomic<bool> failed_{false};        // changed with mutex_ held
    std::exception_ptr error_;
};

}  // namespace

void PrintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex) {
    // Any other letter reads and writes nothing.
    if (const PclLetter* letter = FindPclLetter(layoutLetter))
        PclStream(folder, printFileName, *letter, legal, duplex).run();
}

}  // namespace morvanta
