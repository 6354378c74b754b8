/*
 * Counts the cores in the calling thread's affinity mask on Linux, and otherwise asks the standard
 * library.
 */
#include "programs/scrolldemo-frames/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

int usable_cores() {
#if defined(__linux__)
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return std::max(1, CPU_COUNT(&cores));
    }
#endif
    // hardware_concurrency may return 0 for an unknown count.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
