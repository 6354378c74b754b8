#pragma once

#include <vector>

#include "platform/result/result.h"

// The music file as both sound outputs read it: whole, from a regular file only, and never one
// larger than any module in use, so a huge file costs neither the time nor the memory to read it.

// No module in common use comes near this; a larger file is refused before it is read.
constexpr long long largest_module_bytes = 64LL * 1024 * 1024;

// The whole file, never empty, or the failure saying why not: no regular file, cannot be opened
// or read, empty, or larger than largest_module_bytes. The failure names no subject.
Result<std::vector<unsigned char>> read_module_file(const char* file_name);
