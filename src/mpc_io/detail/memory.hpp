// Large buffers reserved before they are touched.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace mpc_io::detail {

// Reserves room for `count` elements of the empty `list` before any of it is touched, so that only the pages the
// work writes are ever mapped. (Offering such reservations to the kernel for huge pages measured no faster warm and
// up to 0.15 s slower on a first run after some idle seconds, when the kernel has to zero each 2 MiB page first.)
template <typename T>
void reserve_untouched(std::vector<T>& list, std::size_t count) {
    list.reserve(count);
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
