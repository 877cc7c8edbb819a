// SPDX-License-Identifier: MIT
// The PCL back end: each page of the print file becomes a PCL 5 page sequence in Morvanta.PCL,
// every line placed by an absolute cursor position in decipoints and copied through unchanged.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// The print file is read in pieces of about this size, each cut after its last page break, so
// that a piece is whole pages; its PCL goes to the file in one write. A piece grows only for a
// page longer than itself.
constexpr std::size_t kPiece = 1 << 16;
// A thread costs more to start, and to hand pieces over to, than a small job takes: none below
// so many bytes of the print file, then one worker for each so many besides the calling thread,
// which writes. Two keep the writer busy; each more would hold another piece and its PCL in
// memory and costs more in handing over than it makes.
constexpr std::uintmax_t kBytesPerWorker = 1 << 19;
constexpr unsigned kMostWorkers = 2;
// The PCL of a piece: room for its pages at the usual size, so the buffer seldom grows. Room
// never written costs no memory.
constexpr std::size_t kMostPerPage = 480 * (PageReader::kMaxLineLength + 32) + 1024;
constexpr std::size_t kPieceOutput = 2 * kPiece + kMostPerPage;

// Bytes read from the file: grown as needed, never cleared first, with the page reader's padding
// always writable after them.
class Bytes {
public:
    explicit Bytes(std::size_t capacity = 0) { reserve(capacity); }
    char* data() noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    /// Bytes past the old size are left as they are, to be read into.
    void resize(std::size_t n) {
        reserve(n);
        size_ = n;
    }
    void assign(const char* bytes, std::size_t n) {
        resize(n);
        if (n > 0) std::memcpy(data_.get(), bytes, n);
    }

private:
    void reserve(std::size_t n) {
        if (n + PageReader::kPadding <= capacity_) return;
        const std::size_t capacity = std::max(n + PageReader::kPadding, 2 * capacity_);
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The print file, read in pieces of whole pages, straight into the caller's memory.
class PieceSource {
public:
    explicit PieceSource(const std::filesystem::path& path)
        : path_(path), fd_(openForReading(path, ReadOrigin::Own)), carry_(kPiece) {}
    ~PieceSource() { ::close(fd_); }
    PieceSource(const PieceSource&) = delete;
    PieceSource& operator=(const PieceSource&) = delete;

    /// The file's size as it was opened, or 0 when unknown.
    std::uintmax_t size() const noexcept {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
    }

    /// The next piece into `in`: the bytes after the last page break read so far, then more of
    /// the file up to and with the last page break of what was read; all of the rest at the end
    /// of the file. False, `in` empty, once the file is read.
    bool next(Bytes& in) {
        in.assign(carry_.data(), carry_.size());
        std::size_t cut = 0;
        for (;;) {
            const std::size_t have = in.size();
            in.resize(have + kPiece);
            const std::size_t n = read(in.data() + have, kPiece);
            in.resize(have + n);
            if (n == 0) {
                cut = have;
                break;
            }
            if (const void* feed = ::memrchr(in.data() + have, kFormFeed, n)) {
                cut = static_cast<std::size_t>(static_cast<const char*>(feed) - in.data()) + 1;
                break;
            }
        }
        carry_.assign(in.data() + cut, in.size() - cut);
        in.resize(cut);
        return cut > 0;
    }

private:
    std::size_t read(char* data, std::size_t size) {
        for (;;) {
            const ssize_t n = ::read(fd_, data, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) throw IoError::fromErrno("read", path_.string());
        }
    }

    std::filesystem::path path_;
    int fd_;
    Bytes carry_;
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
    PclPager(const PclLetter& letter, bool legal, bool duplex)
        : reader_(PageVariant::Pcl), pcl_(out_), writer_(out_, pcl_), letter_(letter), legal_(legal), duplex_(duplex) {
        reader_.reserve(2 * kPiece);
        pcl_.PclFont(0, 2, 0, letter.pitch, letter.height);  // the font's bytes, made once
    }

    /// The buffer render() fills; trading its bytes for another's keeps the pager working.
    PclBuffer& out() noexcept { return out_; }

    /// The PCL of the pages in `piece`, in place of what was there; the piece ends where a page
    /// ends, or at the end of the print file. The reader writes its padding after the piece.
    const PclBuffer& render(Bytes& piece) {
        out_.clear();
        reader_.reset(piece.data(), piece.size());
        while (!reader_.atEnd()) {
            reader_.ReadPage();
            PclLayoutPage(reader_.page(), split_, letter_, legal_, duplex_, writer_);
        }
        return out_;
    }

private:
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
        : source_(folder.path(printFileName)),  // opened first: a missing print file leaves the PCL file untouched
          pcl_(folder.path("Morvanta.PCL"), NewFile::Mode::Create),
          letter_(letter),
          legal_(legal),
          duplex_(duplex) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        workers_ = cores < 2 ? 0
                             : static_cast<unsigned>(std::min<std::uintmax_t>(
                                   {kMostWorkers, cores - 1, source_.size() / kBytesPerWorker}));
    }

    void run() {
        if (workers_ == 0) return runHere();
        // Everything the workers use is made here, before they start.
        std::vector<std::unique_ptr<Crew>> crews;
        for (unsigned i = 0; i < workers_; ++i) crews.push_back(std::make_unique<Crew>(letter_, legal_, duplex_));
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

        // The writer takes each piece's PCL from the worker that made it by trading buffers with
        // it, so the worker goes on at once with the buffer just written.
        PclBuffer writing(kPieceOutput);
        for (std::uint64_t next = 0;; ++next) {
            {
                std::unique_lock lock(mutex_);
                Crew* maker = nullptr;
                ready_.wait(lock, [&] {
                    for (const auto& crew : crews)
                        if (crew->made == next) maker = crew.get();
                    return failed_ || next == total_ || maker;
                });
                if (failed_ || next == total_) break;
                writing.swap(maker->pager.out());
                maker->made = kNone;
            }
            taken_.notify_all();
            write(writing);
        }
        fail(nullptr);
        for (std::thread& t : threads) t.join();
        threads.clear();
        if (error_) std::rethrow_exception(error_);
        pcl_.commit();
    }

private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    // What one worker works with: its piece of the file and its page reader and buffer, and
    // which piece's PCL that buffer holds for the writer to take.
    struct Crew {
        Crew(const PclLetter& letter, bool legal, bool duplex) : pager(letter, legal, duplex), piece(2 * kPiece) {}
        PclPager pager;
        Bytes piece;
        std::uint64_t made = kNone;  // guarded by mutex_
    };

    void work(Crew& crew) {
        try {
            for (;;) {
                std::uint64_t n = 0;
                {
                    // The file is read by one worker at a time, in order: piece n is its n-th.
                    std::lock_guard reading(readMutex_);
                    if (stopped()) break;
                    if (!source_.next(crew.piece)) {
                        std::lock_guard lock(mutex_);
                        total_ = read_;
                        ready_.notify_all();
                        break;
                    }
                    n = read_++;
                }
                {
                    // The buffer is the worker's again once the writer has taken the PCL it holds.
                    std::unique_lock lock(mutex_);
                    taken_.wait(lock, [&] { return failed_ || crew.made == kNone; });
                    if (failed_) break;
                }
                crew.pager.render(crew.piece);
                {
                    std::lock_guard lock(mutex_);
                    crew.made = n;
                }
                ready_.notify_one();
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    bool stopped() {
        std::lock_guard lock(mutex_);
        return failed_;
    }

    // Stops the job, keeping the first error; a stop before the file is written whole fails it.
    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (error && !error_) error_ = error;
            failed_ = true;
        }
        ready_.notify_all();
        taken_.notify_all();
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
        PclPager pager(letter_, legal_, duplex_);
        Bytes piece(2 * kPiece);
        while (source_.next(piece)) write(pager.render(piece));
        pcl_.commit();
    }

    PieceSource source_;
    NewFile pcl_;
    const PclLetter& letter_;
    bool legal_;
    bool duplex_;
    unsigned workers_ = 0;
    std::mutex readMutex_;           // held while a worker reads the file; guards read_
    std::uint64_t read_ = 0;         // the pieces read so far
    std::mutex mutex_;               // guards the states below and those of the crews
    std::condition_variable ready_;  // a piece's PCL was made, or the job ended
    std::condition_variable taken_;  // the writer took a piece's PCL, or the job failed
    std::uint64_t total_ = kNone;    // the number of pieces, once the file is read
    bool failed_ = false;
    std::exception_ptr error_;
};

}  // namespace

void PrintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex) {
    // Any other letter reads and writes nothing.
    if (const PclLetter* letter = FindPclLetter(layoutLetter))
        PclStream(folder, printFileName, *letter, legal, duplex).run();
}

}  // namespace morvanta
