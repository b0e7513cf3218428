// How many threads a large piece of work may usefully run on.
#pragma once

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace mpc_io::detail {

// The cores this process may run on: its affinity mask where the system has one (taskset, a container's cpuset
// or a batch system limit it below the machine's count), otherwise the machine's count; at least 1. More threads
// than cores would only take turns and add their memory.
inline unsigned usable_cores() noexcept {
    static const unsigned cores = [] {
#ifdef __linux__
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            return static_cast<unsigned>(CPU_COUNT(&set));
#endif
        return std::max(1U, std::thread::hardware_concurrency());
    }();
    return cores;
}

}  // namespace mpc_io::detail
