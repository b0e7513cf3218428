// Byte streams for the import: plain descriptors, the four decompressors, and the pieces of whole lines that the
// line readers take. Each decompressor is optional at build time; without it a file of its kind is refused with
// a message that says so.
#include "detail/source.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "detail/compression_libraries.hpp"
#include "detail/readers.hpp"
#include "mpc_packed/codec.hpp"

namespace mpc_io {
namespace detail {
namespace {

[[noreturn]] void read_failed(const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error("cannot read file", path,
                                            std::error_code(error != 0 ? error : EIO, std::generic_category()));
}

#if defined(__unix__) || defined(__APPLE__)
// A file read through its descriptor, which also tells afterwards whether the file changed meanwhile.
class FileStream final : public ByteStream {
public:
    explicit FileStream(const std::filesystem::path& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) read_failed(path, errno);
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            const int error = errno;
            ::close(fd_);
            read_failed(path, error);
        }
        if (S_ISDIR(info.st_mode)) {
            ::close(fd_);
            read_failed(path, EISDIR);
        }
        regular_ = S_ISREG(info.st_mode);
        version_ = file_version(info);
    }
    ~FileStream() override { ::close(fd_); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t read(char* data, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::read(fd_, data, std::min<std::size_t>(size, std::size_t{1} << 30));
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) read_failed(path_, errno);
        }
    }
    void require_unchanged() const override {
        if (!regular_) return;
        struct stat now {};
        if (::fstat(fd_, &now) != 0 || file_version(now) != version_)
            throw ImportError(ImportError::Kind::changed, display_name(path_), 0, 0, {});
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool regular_ = false;
    std::array<std::int64_t, 3> version_{};
};
#else
// A change while the file is read is not detected here.
class FileStream final : public ByteStream {
public:
    explicit FileStream(const std::filesystem::path& path) : path_(path) {
        std::error_code error;
        // Some platforms let a directory be opened and fail only at the first read, so it is
        // refused here with a clear reason. The `error` overload keeps a failed check from
        // throwing; the open below then reports the problem.
        if (std::filesystem::is_directory(path, error)) read_failed(path, EISDIR);
        // Cleared first so that a value left by an earlier call is not reported as the reason this
        // open failed.
        errno = 0;
        in_.open(path, std::ios::binary);
        if (!in_) read_failed(path, errno != 0 ? errno : ENOENT);
    }
    std::size_t read(char* data, std::size_t size) override {
        errno = 0;
        in_.read(data, static_cast<std::streamsize>(size));
        // Tests `bad()` and not `fail()`: a read that meets the end of the file sets the fail bit
        // too, yet its last bytes are good. With 10 bytes left and 100 asked for, `gcount()` gives
        // 10, and the next call gives 0, which means the end.
        if (in_.bad()) read_failed(path_, errno);
        return static_cast<std::size_t>(in_.gcount());
    }

private:
    std::filesystem::path path_;
    std::ifstream in_;
};
#endif

class StandardInput final : public ByteStream {
public:
    std::size_t read(char* data, std::size_t size) override {
        const std::size_t n = std::fread(data, 1, size, stdin);
        // An error counts only when nothing was read, so bytes that arrived before it are still
        // handed over. "-" stands in for the path in the message.
        if (n == 0 && std::ferror(stdin) != 0) read_failed("-", errno);
        return n;
    }
};

// What the decoders share: the compressed bytes read ahead in pieces, and how many of them were used, which
// names the place of damage.
class Decoder : public ByteStream {
protected:
    Decoder(std::unique_ptr<ByteStream> raw, std::string name) : raw_(std::move(raw)), name_(std::move(name)) {}

    // Refills the compressed input when it is used up; false at the end of the compressed bytes.
    bool refill() {
        if (pos_ < size_) return true;
        // Counts the finished buffer before it is overwritten, which keeps `offset()` exact: after
        // one full buffer of 65536 bytes and 100 bytes of the next, it gives 65536 + 100 = 65636.
        consumed_ += size_;
        size_ = raw_->read(input_.data(), input_.size());
        pos_ = 0;
        return size_ > 0;
    }
    [[nodiscard]] const unsigned char* in() const noexcept {
        return reinterpret_cast<const unsigned char*>(input_.data()) + pos_;
    }
    [[nodiscard]] std::size_t available() const noexcept { return size_ - pos_; }
    void used(std::size_t n) noexcept { pos_ += n; }
    // Whether compressed bytes remain after a stream's end (a further member or frame follows).
    bool more_input() { return refill(); }

public:
    void require_unchanged() const override { raw_->require_unchanged(); }

protected:
    // The offset in the compressed bytes up to which they were used.
    [[nodiscard]] std::uint64_t offset() const noexcept { return consumed_ + pos_; }
    [[noreturn]] void damaged(std::string reason) const {
        throw ImportError(ImportError::Kind::damaged_archive, name_, 0, offset(), std::move(reason));
    }

private:
    std::unique_ptr<ByteStream> raw_;
    std::string name_;
    std::array<char, 1 << 16> input_{};
    std::size_t pos_ = 0, size_ = 0;
    std::uint64_t consumed_ = 0;
};

constexpr std::string_view TRUNCATED = "unexpected end of compressed data";

#ifdef ORVEL_HAVE_ZLIB
// gzip, several members one after another included (as gzip itself reads them).
class GzipStream final : public Decoder {
public:
    GzipStream(std::unique_ptr<ByteStream> raw, std::string name) : Decoder(std::move(raw), std::move(name)) {
        // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer
        // rather than a zlib one.
        if (inflateInit2(&z_, 15 + 16) != Z_OK) throw std::bad_alloc();
    }
    ~GzipStream() override { inflateEnd(&z_); }

    // Loops until some output exists, because returning 0 tells the caller that the stream has
    // ended. A call to `inflate` may well yield nothing, for instance while it takes in a header
    // or finishes an empty member.
    std::size_t read(char* data, std::size_t size) override {
        while (!done_) {
            if (!refill()) {
                // Running out of input is a proper end only between members. An offset of 0 means
                // there was no compressed byte at all, and an empty file is not a valid gzip file.
                if (in_member_ || offset() == 0) damaged(std::string(TRUNCATED));
                done_ = true;
                break;
            }
            z_.next_in = const_cast<unsigned char*>(in());
            z_.avail_in = static_cast<uInt>(available());
            z_.next_out = reinterpret_cast<unsigned char*>(data);
            // zlib counts in `uInt`, so a larger request is capped; the caller just gets a shorter
            // piece. The input needs no cap, since the buffer holds at most 65536 bytes.
            z_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
            in_member_ = true;
            const int status = inflate(&z_, Z_NO_FLUSH);
            // zlib leaves the count of untouched bytes in `avail_in`: with 1000 available and 300
            // left, 700 are marked as used. The rest is offered again on the next round, which
            // matters when the output fills up first or a member ends inside the buffer.
            used(available() - z_.avail_in);
            const std::size_t produced = static_cast<std::size_t>(reinterpret_cast<char*>(z_.next_out) - data);
            if (status == Z_STREAM_END) {
                in_member_ = false;
                // Makes the same decoder ready for a following member while keeping its memory and
                // its gzip setting.
                inflateReset(&z_);
                if (!more_input()) done_ = true;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                damaged(z_.msg != nullptr ? z_.msg : "invalid compressed data");
            }
            if (produced > 0) return produced;
        }
        return 0;
    }

private:
    z_stream z_{};
    bool in_member_ = false;
    bool done_ = false;
};
#endif

#ifdef ORVEL_HAVE_BZIP2
class Bzip2Stream final : public Decoder {
public:
    Bzip2Stream(std::unique_ptr<ByteStream> raw, std::string name) : Decoder(std::move(raw), std::move(name)) {
        if (BZ2_bzDecompressInit(&z_, 0, 0) != BZ_OK) throw std::bad_alloc();
    }
    ~Bzip2Stream() override { BZ2_bzDecompressEnd(&z_); }

    // Follows the same course as the gzip reader: output is returned as soon as there is some, and
    // the end of the input is accepted only between streams.
    std::size_t read(char* data, std::size_t size) override {
        while (!done_) {
            if (!refill()) {
                if (in_stream_ || offset() == 0) damaged(std::string(TRUNCATED));
                done_ = true;
                break;
            }
            z_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in()));
            z_.avail_in = static_cast<unsigned>(available());
            z_.next_out = data;
            z_.avail_out = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
            in_stream_ = true;
            const int status = BZ2_bzDecompress(&z_);
            used(available() - z_.avail_in);
            const std::size_t produced = static_cast<std::size_t>(z_.next_out - data);
            if (status == BZ_STREAM_END) {
                // A further stream may follow (pbzip2 writes many); each needs a fresh decoder.
                in_stream_ = false;
                // libbzip2 has no reset call, so the old state is released and a new one set up.
                // The cleared struct also drops the input pointers, which the next round sets
                // again from `in()`.
                BZ2_bzDecompressEnd(&z_);
                z_ = bz_stream{};
                if (BZ2_bzDecompressInit(&z_, 0, 0) != BZ_OK) throw std::bad_alloc();
                if (!more_input()) done_ = true;
            } else if (status != BZ_OK) {
                damaged("invalid bzip2 data (code " + std::to_string(status) + ")");
            }
            if (produced > 0) return produced;
        }
        return 0;
    }

private:
    bz_stream z_{};
    bool in_stream_ = false;
    bool done_ = false;
};
#endif

#ifdef ORVEL_HAVE_LZMA
class XzStream final : public Decoder {
public:
    XzStream(std::unique_ptr<ByteStream> raw, std::string name) : Decoder(std::move(raw), std::move(name)) {
        // `LZMA_CONCATENATED` lets liblzma step through several streams by itself, so this class
        // needs no flag for being inside one. `UINT64_MAX` sets no limit on the decoder's memory.
        if (lzma_stream_decoder(&z_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) throw std::bad_alloc();
    }
    ~XzStream() override { lzma_end(&z_); }

    std::size_t read(char* data, std::size_t size) override {
        while (!done_) {
            // Unlike the other decoders, this one still calls the library when the input is used
            // up: with concatenated streams, liblzma reports `LZMA_STREAM_END` only after being
            // told `LZMA_FINISH`.
            const bool at_end = !refill();
            z_.next_in = in();
            z_.avail_in = available();
            z_.next_out = reinterpret_cast<std::uint8_t*>(data);
            z_.avail_out = size;
            const lzma_ret status = lzma_code(&z_, at_end ? LZMA_FINISH : LZMA_RUN);
            used(available() - z_.avail_in);
            const std::size_t produced = static_cast<std::size_t>(reinterpret_cast<char*>(z_.next_out) - data);
            if (status == LZMA_STREAM_END) {
                done_ = true;
            } else if (status == LZMA_BUF_ERROR && at_end) {
                damaged(std::string(TRUNCATED));
            } else if (status != LZMA_OK && status != LZMA_BUF_ERROR) {
                damaged(status == LZMA_FORMAT_ERROR
                            ? "not xz data"
                            : "invalid xz data (code " + std::to_string(static_cast<int>(status)) + ")");
            }
            if (produced > 0) return produced;
        }
        return 0;
    }

private:
    lzma_stream z_ = LZMA_STREAM_INIT;
    bool done_ = false;
};
#endif

#ifdef ORVEL_HAVE_ZSTD
class ZstdStream final : public Decoder {
public:
    ZstdStream(std::unique_ptr<ByteStream> raw, std::string name)
        : Decoder(std::move(raw), std::move(name)), z_(ZSTD_createDCtx()) {
        if (z_ == nullptr) throw std::bad_alloc();
    }
    ~ZstdStream() override { ZSTD_freeDCtx(z_); }

    std::size_t read(char* data, std::size_t size) override {
        while (!done_) {
            if (!refill()) {
                if (in_frame_ || offset() == 0) damaged(std::string(TRUNCATED));
                done_ = true;
                break;
            }
            // The input view covers just the unused part of the buffer, and `input.pos` starts at
            // 0, so after the call it is exactly the number of bytes to mark as used.
            ZSTD_inBuffer input{in(), available(), 0};
            ZSTD_outBuffer output{data, size, 0};
            const std::size_t status = ZSTD_decompressStream(z_, &output, &input);
            used(input.pos);
            // Must come before the status is read as a frame state, since an error code is also
            // non-zero and would pass for an unfinished frame.
            if (ZSTD_isError(status)) damaged(ZSTD_getErrorName(status));
            // 0 means a frame ended; a further frame may follow.
            in_frame_ = status != 0;
            if (output.pos > 0) return output.pos;
        }
        return 0;
    }

private:
    ZSTD_DCtx* z_;
    bool in_frame_ = false;
    bool done_ = false;
};
#endif

// Counts what a decoder gives and ends the import once that passes the limit: a small file that expands without
// end (a compression bomb) fails there instead of being read for hours.
class ExpansionLimit final : public ByteStream {
public:
    ExpansionLimit(std::unique_ptr<ByteStream> decoder, std::string name, std::uint64_t limit)
        : decoder_(std::move(decoder)), name_(std::move(name)), limit_(limit) {}
    std::size_t read(char* data, std::size_t size) override {
        const std::size_t n = decoder_->read(data, size);
        given_ += n;
        if (given_ > limit_) throw ImportError(ImportError::Kind::expanded_too_large, name_, 0, 0, size_text(limit_));
        return n;
    }
    void require_unchanged() const override { decoder_->require_unchanged(); }

private:
    std::unique_ptr<ByteStream> decoder_;
    std::string name_;
    std::uint64_t limit_;
    std::uint64_t given_ = 0;
};

}  // namespace

std::unique_ptr<ByteStream> file_stream(const std::filesystem::path& path) {
    return std::make_unique<FileStream>(path);
}

std::unique_ptr<ByteStream> standard_input_stream() {
    return std::make_unique<StandardInput>();
}

std::unique_ptr<ByteStream> decoding_stream(Compression compression, std::unique_ptr<ByteStream> raw,
                                            const std::string& name, std::uint64_t max_expanded) {
    std::unique_ptr<ByteStream> decoder;
    switch (compression) {
        case Compression::none:
            return raw;
#ifdef ORVEL_HAVE_ZLIB
        case Compression::gzip:
            decoder = std::make_unique<GzipStream>(std::move(raw), name);
            break;
#endif
#ifdef ORVEL_HAVE_BZIP2
        case Compression::bzip2:
            decoder = std::make_unique<Bzip2Stream>(std::move(raw), name);
            break;
#endif
#ifdef ORVEL_HAVE_LZMA
        case Compression::xz:
            decoder = std::make_unique<XzStream>(std::move(raw), name);
            break;
#endif
#ifdef ORVEL_HAVE_ZSTD
        case Compression::zstd:
            decoder = std::make_unique<ZstdStream>(std::move(raw), name);
            break;
#endif
        default:
            throw ImportError(ImportError::Kind::unsupported_archive, name, 0, 0,
                              std::string(compression_name(compression)));
    }
    return std::make_unique<ExpansionLimit>(std::move(decoder), name, max_expanded);
}

// --- Pieces of whole lines ------------------------------------------------------------------------------------

namespace {
using mpc_packed::UTF8_BOM;
}  // namespace

StreamBuffer::~StreamBuffer() {
    std::free(data_);
}

void StreamBuffer::resize(std::size_t size) {
    if (size > capacity_) {
        const std::size_t capacity = std::max(size, capacity_ + capacity_ / 2);
        void* grown = std::realloc(data_, capacity);
        if (grown == nullptr) throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }
    size_ = size;
}

void StreamBuffer::erase_front(std::size_t count) noexcept {
    erase(0, count);
}

void StreamBuffer::erase(std::size_t to, std::size_t from) noexcept {
    if (from == to) return;
    std::memmove(data_ + to, data_ + from, size_ - from);
    size_ -= from - to;
}

namespace {
// How much is asked of the stream at once.
constexpr std::size_t STEP = std::size_t{1} << 18;
}  // namespace

void LineChunks::fill(std::size_t until) {
    while (!ended_ && buffer_.size() < until) {
        const std::size_t old = buffer_.size();
        const std::size_t want = std::min(until - old, STEP);
        buffer_.resize(old + want);
        const std::size_t n = stream_->read(buffer_.data() + old, want);
        buffer_.resize(old + n);
        if (n == 0) ended_ = true;
    }
}

void LineChunks::too_large() const {
    throw ImportError(ImportError::Kind::input_too_large, name_, 0, 0, size_text(held_input_ceiling()));
}

void LineChunks::fill_all() {
    const std::uint64_t limit = held_input_ceiling();
    fill(static_cast<std::size_t>(limit));
    if (buffer_.size() > limit) too_large();  // the first piece may hold more already
    if (ended_) return;
    // Exactly the limit so far: one byte more is one too many.
    char probe = 0;
    if (stream_->read(&probe, 1) != 0) too_large();
    ended_ = true;
}

void LineChunks::skip_long_line() {
    // The buffer holds the line's first bytes and no boundary. Keep LONG_LINE_KEPT_BYTES of them, cut where a
    // character starts, and the last two bytes, which may begin a boundary that the next bytes complete.
    std::size_t kept = std::min(LONG_LINE_KEPT_BYTES, buffer_.size());
    while (kept > 0 && kept < buffer_.size() && (static_cast<unsigned char>(buffer_.data()[kept]) & 0xC0) == 0x80)
        --kept;
    std::uint64_t length = buffer_.size();  // of the line so far
    const std::uint64_t limit = held_input_ceiling();
    buffer_.erase(kept, std::max(kept, buffer_.size() - 2));
    for (;;) {
        const std::size_t end = first_line_end(buffer_.view(), kept);
        if (end < buffer_.size()) {
            buffer_.erase(kept, end);
            break;
        }
        if (length > limit) too_large();
        buffer_.erase(kept, std::max(kept, buffer_.size() - 2));
        const std::size_t old = buffer_.size();
        buffer_.resize(old + STEP * 4);
        const std::size_t n = stream_->read(buffer_.data() + old, STEP * 4);
        buffer_.resize(old + n);
        length += n;
        if (n == 0) {
            ended_ = true;
            buffer_.resize(kept);  // the line ends with the stream; its last bytes are dropped with the rest
            break;
        }
    }
    cut_ = true;
}

bool LineChunks::next(std::string_view& chunk) {
    if (in_memory_) {
        if (started_) return false;
        started_ = true;
        chunk = whole_.starts_with(UTF8_BOM) ? whole_.substr(UTF8_BOM.size()) : whole_;
        return true;
    }
    const bool first = !started_;
    started_ = true;
    buffer_.erase_front(chunk_end_);
    chunk_end_ = 0;
    cut_ = false;
    if (first) {
        fill(UTF8_BOM.size());
        if (buffer_.view().starts_with(UTF8_BOM)) buffer_.erase_front(UTF8_BOM.size());
    }
    // Grow until a piece holds a whole line: up to its last boundary whose bytes are all there (a CR at the very
    // end may be the first half of CR LF). The bytes left over from the last piece hold no boundary but perhaps
    // the start of one in their last two bytes.
    std::size_t searched = buffer_.size() > 2 ? buffer_.size() - 2 : 0;
    for (std::size_t want = CHUNK;; want = buffer_.size() + CHUNK) {
        fill(want);
        if (ended_) {
            chunk_end_ = buffer_.size();
            break;
        }
        if (const std::size_t end = end_of_last_line(buffer_.view(), searched); end != std::string_view::npos) {
            chunk_end_ = end;
            break;
        }
        searched = buffer_.size() > 2 ? buffer_.size() - 2 : 0;
        if (!cut_ && buffer_.size() >= LONG_LINE_KEPT_BYTES) {
            skip_long_line();
            searched = 0;
        }
    }
    if (chunk_end_ == 0) return false;
    chunk = buffer_.view().substr(0, chunk_end_);
    return true;
}

std::string_view LineChunks::current_and_rest() {
    if (in_memory_) return whole_.starts_with(UTF8_BOM) ? whole_.substr(UTF8_BOM.size()) : whole_;
    const bool first = !started_;
    started_ = true;
    fill_all();
    if (first && buffer_.view().starts_with(UTF8_BOM)) buffer_.erase_front(UTF8_BOM.size());
    chunk_end_ = buffer_.size();
    return buffer_.view();
}

std::string_view LineChunks::whole() {
    if (in_memory_) return whole_;
    started_ = true;
    fill_all();
    chunk_end_ = buffer_.size();
    return buffer_.view();
}

}  // namespace detail
}  // namespace mpc_io
