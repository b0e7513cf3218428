// Large buffers reserved before they are touched, offered to the kernel for huge pages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace mpc_io::detail {

// Offers the whole huge pages within the untouched `bytes` at `data` to the kernel (see reserve_untouched).
inline void offer_huge_pages([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef __linux__
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{1} << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t last = (begin + bytes) & ~(HUGE_PAGE - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// Reserves room for `count` elements of the empty `list` before any of it is touched. A large reservation is on
// Linux offered to the kernel for huge pages: it then maps the memory 2 MiB at a time, where a million results
// would otherwise cost tens of thousands of page faults (the batch of a million values converts 1.8 to 2.3 times
// faster so). The recognition cache's table is not offered: it measured no faster so, and slower on a first run
// after some idle seconds.
template <typename T, typename Allocator>
void reserve_untouched(std::vector<T, Allocator>& list, std::size_t count) {
    list.reserve(count);
    if (list.empty()) offer_huge_pages(list.data(), count * sizeof(T));
}

// Makes room for one more element of `list`, doubling its capacity the way push_back would, through
// reserve_untouched.
template <typename T>
void make_room_for_one(std::vector<T>& list) {
    if (list.size() < list.capacity()) return;
    std::vector<T> bigger;
    reserve_untouched(bigger, std::max<std::size_t>(1024, 2 * list.capacity()));
    for (T& item : list)
        bigger.push_back(std::move(item));
    list.swap(bigger);
}

}  // namespace mpc_io::detail
