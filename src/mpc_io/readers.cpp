// What the readers share: the sharing of a large text among threads, file names for messages, line numbers and
// the UTF-8 check of a named file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "detail/cores.hpp"
#include "detail/readers.hpp"
#include "mpc_io/io.hpp"

namespace mpc_io::detail {
namespace {
thread_local LineSharing forced_sharing;

// Below this a file reads in one go in a few milliseconds, less than starting threads would save.
constexpr std::size_t SHARED_MIN_BYTES = std::size_t{8} << 20;
// Several pieces a thread, so that a thread slowed by other work leaves more of them to the others; few enough
// that merging their distinct texts stays small beside reading them.
constexpr unsigned PIECES_PER_THREAD = 4;
// Each thread keeps a recognition cache of its own: a few MiB for an archive of a hundred thousand objects. Beyond
// four threads the memory grows faster than the reading, which the memory's bandwidth bounds.
constexpr unsigned MAX_THREADS = 4;
}  // namespace

LineSharing line_sharing(std::size_t size) noexcept {
    if (forced_sharing.threads != 0) return forced_sharing;
    const unsigned cores = std::min(usable_cores(), MAX_THREADS);
    if (cores < 2 || size < SHARED_MIN_BYTES) return {};
    return {size / (cores * PIECES_PER_THREAD), cores};
}

SharedLineReading::SharedLineReading(std::size_t piece_bytes, unsigned threads) noexcept : previous_(forced_sharing) {
    forced_sharing = {std::max<std::size_t>(piece_bytes, 1), std::max(threads, 1U)};
}

SharedLineReading::~SharedLineReading() {
    forced_sharing = previous_;
}

std::vector<std::string_view> pieces_at_line_ends(std::string_view text, std::size_t piece_bytes) {
    std::vector<std::string_view> pieces;
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    while (start < size) {
        // The piece ends after the first line end at or after its last byte by size; the last runs to the end.
        const std::size_t from = start + std::max<std::size_t>(piece_bytes, 1) - 1;
        std::size_t cut = size;
        if (from < size) {
            const void* lf = std::memchr(data + from, '\n', size - from);
            const std::size_t lf_at =
                lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
            const void* cr = std::memchr(data + from, '\r', lf_at - from);
            if (cr != nullptr) {
                // A CR ends a line on its own unless an LF follows, which then ends it with the CR.
                const auto cr_at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
                cut = cr_at + 1 == lf_at ? lf_at + 1 : cr_at + 1;
            } else if (lf != nullptr) {
                cut = lf_at + 1;
            }
        }
        pieces.push_back(text.substr(start, cut - start));
        start = cut;
    }
    return pieces;
}

std::string display_name(const std::filesystem::path& path) {
    return mpc_packed::to_valid_utf8(path.string());
}

// The line (from 1) on which byte `offset` stands.
std::uint64_t count_byte(std::string_view bytes, char c) noexcept {
    std::uint64_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        count += static_cast<unsigned>(__builtin_popcount(hits));
    }
#endif
    for (; i < bytes.size(); ++i)
        count += bytes[i] == c ? 1 : 0;
    return count;
}

std::uint64_t line_of(std::string_view bytes, std::size_t offset) {
    std::uint64_t line = 1;
    LineCursor cursor(bytes.substr(0, offset));
    for (std::string_view l; cursor.next(l);) {
        if (l.data() + l.size() < bytes.data() + offset) ++line;
    }
    return line;
}

void require_utf8(std::string_view bytes, std::size_t bom, const std::filesystem::path& path) {
    const std::size_t bad = mpc_packed::first_invalid_utf8(bytes);
    if (bad == std::string_view::npos) return;
    throw ImportError(ImportError::Kind::invalid_utf8, display_name(path), line_of(bytes, bad), bom + bad, {});
}

}  // namespace mpc_io::detail
