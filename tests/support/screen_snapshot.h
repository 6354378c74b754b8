#pragma once

// Reading and preparing a Screen in tests and benchmarks, each under the screen lock.

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/colour.h"
#include "platform/graphics/screen.h"

struct ScreenSnapshot {
    std::vector<Colour> pixels;    // row by row from the top
    std::vector<int> marked_rows;  // ascending

    bool operator==(const ScreenSnapshot&) const = default;
};

inline ScreenSnapshot snapshot(Screen& screen) {
    ScreenSnapshot result{copy_screen_pixels(screen), {}};
    ScreenAccess access(screen);
    for (int row = 0; row < access.height(); ++row) {
        if (access.row_marked(row)) {
            result.marked_rows.push_back(row);
        }
    }
    return result;
}

// Empty when the two are the same; otherwise where they first differ, for a test's message.
inline std::string describe_difference(const ScreenSnapshot& actual, const ScreenSnapshot& expected,
                                       int width) {
    std::ostringstream out;
    out << std::hex;
    for (std::size_t i = 0; i < actual.pixels.size() && i < expected.pixels.size(); ++i) {
        if (actual.pixels[i] != expected.pixels[i]) {
            out << "row " << std::dec << i / width << ", column " << i % width << ": 0x" << std::hex
                << actual.pixels[i] << " instead of 0x" << expected.pixels[i];
            return out.str();
        }
    }
    if (actual.pixels.size() != expected.pixels.size()) {
        return "the Screens differ in size";
    }
    if (actual.marked_rows != expected.marked_rows) {
        out << std::dec << actual.marked_rows.size() << " rows marked instead of "
            << expected.marked_rows.size() << ":";
        for (const int row : actual.marked_rows) {
            out << " " << row;
        }
        return out.str();
    }
    return "";
}

// Every pixel from `generator`, all 32 bits random; the marks cleared.
inline void fill_with_noise(Screen& screen, std::mt19937& generator) {
    ScreenAccess access(screen);
    for (int row = 0; row < access.height(); ++row) {
        for (int column = 0; column < access.width(); ++column) {
            access.row(row)[column] = static_cast<Colour>(generator());
        }
    }
    access.clear_marks();
}

inline void fill_with(Screen& screen, Colour colour) {
    ScreenAccess access(screen);
    for (int row = 0; row < access.height(); ++row) {
        std::fill_n(access.row(row), access.width(), colour);
    }
    access.clear_marks();
}
