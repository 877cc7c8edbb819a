// SPDX-License-Identifier: MIT
// The PCL back end: each page of the print file becomes a PCL 5 page sequence in Morvanta.PCL,
// every line placed by an absolute cursor position in decipoints and copied through unchanged.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <cstdint>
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
#include "platform/TextLines.h"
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
// so many bytes of the print file, then one worker for each so many, as many as the processor
// runs besides the writing thread at most.
constexpr unsigned kMostWorkers = 6;
constexpr std::uintmax_t kBytesPerWorker = 2 << 20;
// The PCL of pieces made and not yet written: a few beyond one a worker, so that no worker waits
// for the writer while it writes.
constexpr unsigned kSpareOutputs = 2;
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

// Turns whole pages of the print file into their PCL: the page reader, the column split and
// the command writer of one thread.
class PclPager {
public:
    PclPager(const PclLetter& letter, bool legal, bool duplex)
        : reader_(PageVariant::Pcl), letter_(letter), legal_(legal), duplex_(duplex) {}

    /// Appends the PCL of the pages in `piece` to `out`; the piece ends where a page ends, or at
    /// the end of the print file. The reader writes its padding after the piece.
    void render(Bytes& piece, PclBuffer& out) {
        reader_.reset(piece.data(), piece.size());
        PclCommands pcl(out);
        PclWriter writer(out, pcl);
        while (!reader_.atEnd()) {
            reader_.ReadPage();
            PclLayoutPage(reader_.page(), split_, letter_, legal_, duplex_, writer);
        }
    }

private:
    PageReader reader_;
    ColumnSplit split_;
    const PclLetter& letter_;
    bool legal_;
    bool duplex_;
};

// The whole job: the print file read in pieces of whole pages, the pieces turned into PCL, and
// each piece's PCL written in one write in the order of the file, so the stream is byte for byte
// what one pass over the file makes, and how it is cut into writes depends on its bytes alone.
// A large job's pieces are made by a few worker threads at once while the calling thread
// writes; the job returns only once every worker has stopped, and a failure anywhere stops them
// all and leaves no PCL file.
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
        workers_ =
            static_cast<unsigned>(std::min<std::uintmax_t>({kMostWorkers, cores, source_.size() / kBytesPerWorker}));
        if (workers_ == 1 && cores == 1) workers_ = 0;  // one thread could only take turns with this one
    }

    void run() {
        if (workers_ == 0) return runHere();
        // Everything the workers use is made here, before they start.
        for (unsigned i = 0; i < workers_; ++i)
            workers_state_.push_back(std::make_unique<Worker>(letter_, legal_, duplex_));
        outputs_.resize(workers_ + kSpareOutputs);
        std::vector<std::thread> threads;
        // Whatever way this is left, the workers are told to stop and are waited for.
        struct Join {
            PclStream& stream;
            std::vector<std::thread>& threads;
            ~Join() {
                stream.stop();
                for (std::thread& t : threads) t.join();
            }
        } join{*this, threads};
        for (unsigned i = 0; i < workers_; ++i) threads.emplace_back([this, i] { work(*workers_state_[i]); });

        for (std::uint64_t next = 0;; ++next) {
            Output* output = nullptr;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return failed_ || next == total_ || isReady(next); });
                if (failed_ || next == total_) break;
                output = &outputs_[next % outputs_.size()];
            }
            write(output->pcl);
            {
                std::lock_guard lock(mutex_);
                output->state = Output::Free;
            }
            free_.notify_all();
        }
        stop();
        for (std::thread& t : threads) t.join();
        threads.clear();
        if (error_) std::rethrow_exception(error_);
        pcl_.commit();
    }

private:
    struct Output {
        enum State { Free, Making, Ready } state = Free;
        PclBuffer pcl{kPieceOutput};
    };
    struct Worker {
        Worker(const PclLetter& letter, bool legal, bool duplex) : pager(letter, legal, duplex), piece(2 * kPiece) {}
        PclPager pager;
        Bytes piece;
    };

    // With mutex_ held: the PCL of piece `n` of the file is made and not yet written.
    bool isReady(std::uint64_t n) const {
        return n < nextRead_ && outputs_[n % outputs_.size()].state == Output::Ready;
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

    void stop() {
        {
            std::lock_guard lock(mutex_);
            failed_ = failed_ || total_ == kUnknown;
        }
        ready_.notify_all();
        free_.notify_all();
    }

    void work(Worker& worker) {
        try {
            while (Output* output = readPiece(worker.piece)) {
                output->pcl.clear();
                worker.pager.render(worker.piece, output->pcl);
                {
                    std::lock_guard lock(mutex_);
                    output->state = Output::Ready;
                }
                ready_.notify_one();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                if (!error_) error_ = std::current_exception();
                failed_ = true;
            }
            ready_.notify_all();
            free_.notify_all();
        }
    }

    // The next piece of the file into `piece`, and the free output its PCL goes to; null once
    // the file is read (or the job failed). The file is read by one worker at a time, in order.
    Output* readPiece(Bytes& piece) {
        std::lock_guard reading(readMutex_);
        Output* output = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (failed_ || total_ != kUnknown) return nullptr;
            output = &outputs_[nextRead_ % outputs_.size()];
            free_.wait(lock, [&] { return failed_ || output->state == Output::Free; });
            if (failed_) return nullptr;
        }
        const bool more = source_.next(piece);
        std::lock_guard lock(mutex_);
        if (!more) {
            total_ = nextRead_;
            ready_.notify_all();
            return nullptr;
        }
        ++nextRead_;
        output->state = Output::Making;
        return output;
    }

    // A small job in the calling thread alone: the same pieces, the same writes.
    void runHere() {
        PclPager pager(letter_, legal_, duplex_);
        Bytes piece(2 * kPiece);
        PclBuffer out(kPieceOutput);
        while (source_.next(piece)) {
            out.clear();
            pager.render(piece, out);
            write(out);
        }
        pcl_.commit();
    }

    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};

    PieceSource source_;
    NewFile pcl_;
    const PclLetter& letter_;
    bool legal_;
    bool duplex_;
    unsigned workers_ = 1;
    std::vector<std::unique_ptr<Worker>> workers_state_;
    std::vector<Output> outputs_;
    std::mutex readMutex_;           // held while a worker reads the file
    std::mutex mutex_;               // guards the states below and those of the outputs
    std::condition_variable ready_;  // an output was made, or the job ended
    std::condition_variable free_;   // an output was written
    std::uint64_t nextRead_ = 0;
    std::uint64_t total_ = kUnknown;  // the number of pieces, once the file is read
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
