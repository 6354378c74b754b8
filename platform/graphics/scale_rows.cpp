#include "platform/graphics/scale_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int streaming_scale = 4;

void widen_row_portable(const Colour* source, int width, int scale, Colour* destination) {
    for (int column = 0; column < width; ++column) {
        std::fill_n(destination, scale, source[column]);
        destination += scale;
    }
}

#if defined(__SSE2__)

void store(Colour* destination, __m128i pixels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), pixels);
}

// Four source pixels at a time for scales 2 and 3, whose wide pixels a shuffle of the four
// makes; each pixel as a register of four copies for scale 4 and up, stored scale / 4 times and
// once more ending at its last copy where four does not divide the scale (overlapping, with the
// same pixel). The pixels beyond the last whole four go one at a time.
void widen_row_sse2(const Colour* source, int width, int scale, Colour* destination) {
    int column = 0;
    if (scale == 2) {
        for (; column + 4 <= width; column += 4, destination += 8) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + column));
            store(destination, _mm_unpacklo_epi32(four, four));
            store(destination + 4, _mm_unpackhi_epi32(four, four));
        }
    } else if (scale == 3) {
        for (; column + 4 <= width; column += 4, destination += 12) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + column));
            store(destination, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 0, 0)));
            store(destination + 4, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 1, 1)));
            store(destination + 8, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 2)));
        }
    } else if (scale >= 4) {
        for (; column < width; ++column, destination += scale) {
            const __m128i copies = _mm_set1_epi32(static_cast<int>(source[column]));
            for (int offset = 0; offset + 4 <= scale; offset += 4) {
                store(destination + offset, copies);
            }
            if (scale % 4 != 0) {
                store(destination + scale - 4, copies);
            }
        }
    }
    widen_row_portable(source + column, width - column, scale, destination);
}

#endif

}  // namespace

// Copies `count` pixels with stores that bypass the cache: the target is memory another process
// reads (the X server, the compositor), and this thread reads none of it again, so the cache
// lines need not be fetched before they are written.
void stream_pixels(const Colour* source, int count, Colour* destination) {
#if defined(__SSE2__)
    for (; count > 0 && reinterpret_cast<std::uintptr_t>(destination) % 16 != 0; --count) {
        *destination++ = *source++;
    }
    for (; count >= 4; count -= 4, source += 4, destination += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
    }
#endif
    std::memcpy(destination, source, static_cast<std::size_t>(count) * sizeof(Colour));
}

void finish_streaming() {
#if defined(__SSE2__)
    _mm_sfence();  // the streamed stores are seen before anything this thread does after
#endif
}

void widen_row(const Colour* source, int width, int scale, Colour* destination) {
    if (scale == 1) {
        std::memcpy(destination, source, static_cast<std::size_t>(width) * sizeof(Colour));
        return;
    }
#if defined(__SSE2__)
    widen_row_sse2(source, width, scale, destination);
#else
    widen_row_portable(source, width, scale, destination);
#endif
}

void scale_rows(ConstPixelView source, int first_row, int row_count, PixelView target, int scale,
                int left, int top) {
    // The target's columns the rows cover; only whole blocks there can be widened in one go.
    const int first_column = std::max(left, 0);
    const int end_column = std::min(left + source.width * scale, target.width);
    if (first_column >= end_column) {
        return;
    }
    const bool whole_blocks =
        (first_column - left) % scale == 0 && (end_column - left) % scale == 0;
    const int first_source_column = (first_column - left) / scale;
    const int columns = end_column - first_column;
    // From scale 4 a frame's rows outgrow the caches, and bypassing them spares each line its
    // fetch before it is written; below, the target's lines are still cached, and plain stores
    // are faster (bench/platform_bench's BM_scale_rows).
    const bool stream = scale >= streaming_scale;
    // Each row is widened here, where it stays in the cache, and copied down from here.
    thread_local std::vector<Colour> wide_row;
    wide_row.resize(static_cast<std::size_t>(columns));
    for (int row = first_row; row < first_row + row_count; ++row) {
        const int first_target_row = std::max(top + row * scale, 0);
        const int end_target_row = std::min(top + (row + 1) * scale, target.height);
        if (first_target_row >= end_target_row) {
            continue;
        }
        const Colour* wide = wide_row.data();
        if (scale == 1) {
            wide = source.row(row) + first_source_column;
        } else if (whole_blocks) {
            widen_row(source.row(row) + first_source_column, columns / scale, scale,
                      wide_row.data());
        } else {
            for (int column = first_column; column < end_column; ++column) {
                wide_row[column - first_column] = source.row(row)[(column - left) / scale];
            }
        }
        for (int target_row = first_target_row; target_row < end_target_row; ++target_row) {
            Colour* destination = target.row(target_row) + first_column;
            if (stream) {
                stream_pixels(wide, columns, destination);
            } else {
                std::memcpy(destination, wide, static_cast<std::size_t>(columns) * sizeof(Colour));
            }
        }
    }
    if (stream) {
        finish_streaming();
    }
}
