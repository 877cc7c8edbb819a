// SPDX-License-Identifier: MIT
// The PCL back end: each page of the print file becomes a PCL 5 page sequence in Morvanta.PCL,
// every line placed by an absolute cursor position in decipoints and copied through unchanged.
#include <limits.h>
#include <string.h>
#include <sys/uio.h>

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
// The print file goes to the workers in pieces of about this size, each cut after its last
// page break, so that a piece is whole pages; a few pieces are in hand at a time, so a day of any
// size prints in the same memory (a piece grows only for a page longer than itself).
constexpr std::size_t kPiece = 1 << 16;
constexpr unsigned kMostWorkers = 6;
constexpr std::uintmax_t kBytesPerWorker = 2 << 20;
constexpr unsigned kPiecesPerWorker = 2;
// The PCL of a piece: room for its pages at the usual size, so the buffer seldom grows.
constexpr std::size_t kMostPerPage = 480 * (PageReader::kMaxLineLength + 32) + 1024;
constexpr std::size_t kPieceOutput = 2 * kPiece + kMostPerPage;
// Whole pages of the file, and less than the PCL of the fewest pieces in hand.
constexpr std::size_t kWriteBlock = 1 << 17;

// Bytes read from the file: grown as needed, never cleared first.
class Bytes {
public:
    char* data() noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    /// Bytes past the old size are left as they are, to be read into.
    void resize(std::size_t n) {
        if (n > capacity_) grow(n);
        size_ = n;
    }
    void assign(const char* bytes, std::size_t n) {
        resize(n);
        if (n > 0) std::memcpy(data_.get(), bytes, n);
    }

private:
    void grow(std::size_t n) {
        const std::size_t capacity = std::max(n, 2 * capacity_);
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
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
// the command writer of one worker.
class PclPager {
public:
    PclPager(const PclLetter& letter, bool legal, bool duplex)
        : reader_(std::string_view(), PageVariant::Pcl), letter_(letter), legal_(legal), duplex_(duplex) {}

    /// Appends the PCL of the pages in `bytes` to `out`; `bytes` end where a page ends, or at
    /// the end of the print file.
    void render(std::string_view bytes, PclBuffer& out) {
        reader_.reset(bytes);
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

// The whole job: the print file read in pieces of whole pages, the pieces turned into PCL by a
// few worker threads at once, and their PCL written by the calling thread in the order of the
// file, so the stream is byte for byte what one pass over the file makes. The job returns only
// once every worker has stopped; a failure anywhere stops them all and leaves no PCL file.
class PclStream {
public:
    PclStream(const WorkingFolder& folder, std::string_view printFileName, const PclLetter& letter, bool legal,
              bool duplex)
        : print_(folder.path(printFileName)),  // opened first: a missing print file leaves the PCL file untouched
          pcl_(folder.path("Morvanta.PCL"), NewFile::Mode::Create),
          letter_(letter),
          legal_(legal),
          duplex_(duplex) {
        // A thread costs more to start, and to hand pieces over to, than a small job takes:
        // none below so many bytes of the print file, then one worker for each so many, as many
        // as the processor runs at once at most.
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(print_.path(), unknown);
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        workers_ = static_cast<unsigned>(
            std::min<std::uintmax_t>({kMostWorkers, cores, unknown ? 0 : size / kBytesPerWorker}));
        if (workers_ == 1 && cores == 1) workers_ = 0;  // one thread could only take turns with this one
        pieces_.resize(std::max(1u, workers_ * kPiecesPerWorker + 2));
    }

    void run() {
        if (workers_ == 0) return runHere();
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
        for (unsigned i = 0; i < workers_; ++i) threads.emplace_back([this] { work(); });

        // The stream goes out in gathering writes of exactly one block from the pieces in
        // order, the rest of the last piece left for the next write: every write starts and
        // ends on a page of the file, and how the stream is cut into writes depends on its bytes
        // alone, never on which worker was quicker.
        std::vector<iovec> ready;
        std::uint64_t next = 0;  // the first piece not yet written whole
        std::size_t offset = 0;  // how much of it is written
        for (;;) {
            ready.clear();
            std::size_t size = 0;
            std::uint64_t end = next;
            {
                std::unique_lock lock(mutex_);
                auto gather = [&] {
                    for (; end - next < pieces_.size() && isReady(end); ++end) {
                        const std::string_view bytes = pieces_[end % pieces_.size()].out.bytes();
                        const std::size_t skip = end == next ? offset : 0;
                        ready.push_back({const_cast<char*>(bytes.data()) + skip, bytes.size() - skip});
                        size += bytes.size() - skip;
                    }
                };
                changed_.wait(lock, [&] { return failed_ || isReady(next) || next == total_; });
                if (failed_ || next == total_) break;
                gather();
                // Less than a block: wait for more, unless that was the last piece or every
                // piece in hand is waiting here (pages that print nothing make no PCL).
                while (!failed_ && end != total_ && end - next < pieces_.size() && size < kWriteBlock) {
                    changed_.wait(lock, [&] { return failed_ || isReady(end) || end == total_; });
                    gather();
                }
                if (failed_) break;
                std::size_t over = size > kWriteBlock ? size - kWriteBlock : 0;
                size -= over;
                while (over > 0) {
                    const std::size_t cut = std::min(over, ready.back().iov_len);
                    ready.back().iov_len -= cut;
                    over -= cut;
                    if (ready.back().iov_len == 0) ready.pop_back();
                }
            }
            writeAll(ready);
            {
                std::lock_guard lock(mutex_);
                // The pieces written whole are free again (one that made no PCL among them); the
                // last one may be written in part.
                while (next < end) {
                    Piece& piece = pieces_[next % pieces_.size()];
                    const std::size_t rest = piece.out.size() - offset;
                    if (size < rest) {
                        offset += size;
                        break;
                    }
                    size -= rest;
                    offset = 0;
                    piece.state = Piece::Free;
                    ++next;
                }
            }
            changed_.notify_all();
        }
        stop();
        for (std::thread& t : threads) t.join();
        threads.clear();
        if (error_) std::rethrow_exception(error_);
        pcl_.commit();
    }

private:
    struct Piece {
        enum State { Free, Reading, Ready } state = Free;
        Bytes in;
        PclBuffer out{kPieceOutput};
    };

    // With mutex_ held: piece `n` of the file is made and not yet written.
    bool isReady(std::uint64_t n) const { return n < nextRead_ && pieces_[n % pieces_.size()].state == Piece::Ready; }

    void writeAll(std::vector<iovec>& parts) {
        iovec* part = parts.data();
        std::size_t left = parts.size();
        while (left > 0) {
            const ssize_t n = ::writev(pcl_.fd(), part, static_cast<int>(std::min<std::size_t>(left, IOV_MAX)));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw IoError::fromErrno("write", pcl_.target().string());
            }
            auto done = static_cast<std::size_t>(n);
            while (left > 0 && done >= part->iov_len) {
                done -= part->iov_len;
                ++part;
                --left;
            }
            if (left > 0) {
                part->iov_base = static_cast<char*>(part->iov_base) + done;
                part->iov_len -= done;
            }
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            failed_ = failed_ || total_ == kUnknown;
        }
        changed_.notify_all();
    }

    void work() {
        try {
            PclPager pager(letter_, legal_, duplex_);
            while (Piece* piece = readPiece()) {
                piece->out.clear();
                pager.render(std::string_view(piece->in.data(), piece->in.size()), piece->out);
                {
                    std::lock_guard lock(mutex_);
                    piece->state = Piece::Ready;
                }
                changed_.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                if (!error_) error_ = std::current_exception();
                failed_ = true;
            }
            changed_.notify_all();
        }
    }

    // The next piece of the file in the next free slot, or null once the file is read (or the
    // job failed). The file is read by one worker at a time, in order.
    Piece* readPiece() {
        std::lock_guard reading(readMutex_);
        Piece* piece = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (failed_ || total_ != kUnknown) return nullptr;
            piece = &pieces_[nextRead_ % pieces_.size()];
            changed_.wait(lock, [&] { return failed_ || piece->state == Piece::Free; });
            if (failed_) return nullptr;
        }
        fill(piece->in);
        std::lock_guard lock(mutex_);
        if (piece->in.size() == 0) {
            total_ = nextRead_;
            changed_.notify_all();
            return nullptr;
        }
        ++nextRead_;
        piece->state = Piece::Reading;
        return piece;
    }

    // The next piece of the file into `in`: the bytes after the last page break read so far,
    // then more of the file up to and with the last page break of what was read; all of the
    // rest at the end of the file, nothing once it is read.
    void fill(Bytes& in) {
        in.assign(carry_.data(), carry_.size());
        std::size_t cut = 0;
        for (;;) {
            const std::size_t have = in.size();
            in.resize(have + kPiece);
            const std::size_t n = print_.read(in.data() + have, kPiece);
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
        carry_.assign(in.data() + cut, in.data() + in.size());
        in.resize(cut);
    }

    // A small job in the calling thread alone, the file read straight into the page reader:
    // the same stream in the same blocks.
    void runHere() {
        PageReader reader(print_.path(), PageVariant::Pcl);
        ColumnSplit split;
        PclBuffer& out = pieces_.front().out;
        PclCommands pcl(out);
        PclWriter writer(out, pcl);
        while (!reader.atEnd()) {
            reader.ReadPage();
            PclLayoutPage(reader.page(), split, letter_, legal_, duplex_, writer);
            if (out.size() >= kWriteBlock) {
                std::vector<iovec> block{{const_cast<char*>(out.bytes().data()), kWriteBlock}};
                writeAll(block);
                out.dropFront(kWriteBlock);
            }
        }
        std::vector<iovec> rest{{const_cast<char*>(out.bytes().data()), out.size()}};
        writeAll(rest);
        pcl_.commit();
    }

    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};

    ByteFile print_;
    NewFile pcl_;
    const PclLetter& letter_;
    bool legal_;
    bool duplex_;
    unsigned workers_ = 1;
    std::vector<Piece> pieces_;
    std::mutex readMutex_;  // held while a worker reads the file
    std::vector<char> carry_;
    std::mutex mutex_;  // guards the states below and those of the pieces
    std::condition_variable changed_;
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
