#pragma once

// What the system counts of this test process's own input.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

// The bytes that this process has read through system calls so far, or nothing where the
// system does not count them.
inline std::optional<std::uint64_t> bytes_read_by_process() {
    std::ifstream io("/proc/self/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value) {
        if (field == "rchar:") {
            return value;
        }
    }
    return std::nullopt;
}
