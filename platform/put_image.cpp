/*
 * Clips a rectangle of an Image to the Screen, copies or blends it into the Screen's pixels under
 * the screen lock, and marks the rows it touched. The clipping needs only sizes that are fixed for
 * the Screen, so it is done before the lock is taken. Blending goes through blend_block, which
 * works on up to four pixels at a time where SSE2 is available and one at a time elsewhere. The
 * weights rely on an alpha of 0..255, which put_image ensures by clamping.
 */
#include <algorithm>

#include "platform/blend.h"
#include "platform/draw.h"
#include "platform/geometry.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void blend_block_portable(const BlendBlock& block, int alpha) {
    Colour* destination = block.destination;
    const Colour* source = block.source;
    for (int k = 0; k < block.height; ++k) {
        for (int i = 0; i < block.width; ++i) {
            destination[i] = blend_pixel(destination[i], source[i], alpha);
        }
        // Strides run from row start to row start, so both pointers must still be at the start of
        // their row here.
        destination += block.destination_stride;
        source += block.source_stride;
    }
}

#if defined(__SSE2__)

namespace {

// Pixels 0 .. count − 1 (count 1..4) into the low lanes; the other lanes are 0.
__m128i load_pixels(const Colour* pixels, int count) {
    const auto* vector = reinterpret_cast<const __m128i*>(pixels);
    // Reads exactly count pixels, so the tail of a row never touches memory past the block. None
    // of these loads needs an aligned address.
    switch (count) {
        case 1:
            return _mm_cvtsi32_si128(static_cast<int>(pixels[0]));
        case 2:
            return _mm_loadl_epi64(vector);
        case 3:
            return _mm_unpacklo_epi64(_mm_loadl_epi64(vector),
                                      _mm_cvtsi32_si128(static_cast<int>(pixels[2])));
        default:
            return _mm_loadu_si128(vector);
    }
}

void store_pixels(Colour* pixels, __m128i values, int count) {
    auto* vector = reinterpret_cast<__m128i*>(pixels);
    // Writes count pixels and no more: those to the right of the block must keep their values.
    switch (count) {
        case 1:
            pixels[0] = static_cast<Colour>(_mm_cvtsi128_si32(values));
            break;
        case 2:
            _mm_storel_epi64(vector, values);
            break;
        case 3:
            _mm_storel_epi64(vector, values);
            // Moves lane 2 down to lane 0, the only one _mm_cvtsi128_si32 reads.
            pixels[2] = static_cast<Colour>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(values, values)));
            break;
        default:
            _mm_storeu_si128(vector, values);
            break;
    }
}

// The weights of blend_pixel in sixteen-bit lanes blue, green, red, top byte of two pixels. The
// top byte's weights are 0, so it comes out 0.
struct LaneWeights {
    __m128i destination;
    __m128i source;
};

LaneWeights lane_weights(int alpha) {
    // The weights add up to 256, which the shift by 8 divides out. Alpha 255 gives 256 and 0, the
    // source exactly; alpha 0 gives 1 and 255, so a trace of the source remains.
    const auto source_weight = static_cast<short>(alpha + 1);
    const auto destination_weight = static_cast<short>(256 - source_weight);
    // _mm_set_epi16 takes the highest lane first, so each 0 falls on a pixel's top byte.
    return {_mm_set_epi16(0, destination_weight, destination_weight, destination_weight, 0,
                          destination_weight, destination_weight, destination_weight),
            _mm_set_epi16(0, source_weight, source_weight, source_weight, 0, source_weight,
                          source_weight, source_weight)};
}

// Each product and their sum stay below 2^16, so the wrapping sixteen-bit lanes are exact.
__m128i blend_lanes(__m128i destination, __m128i source, const LaneWeights& weights) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(destination, weights.destination),
                                      _mm_mullo_epi16(source, weights.source));
    // The shift must be logical: a sum can reach 255 × 256 = 65280, which an arithmetic shift
    // would take as negative. With alpha 127, destination 200 and source 100 give 38400 >> 8 =
    // 150.
    return _mm_srli_epi16(sum, 8);
}

__m128i blend_four(__m128i destination, __m128i source, const LaneWeights& weights) {
    // Interleaving with zero widens each byte to sixteen bits, two pixels per half.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low =
        blend_lanes(_mm_unpacklo_epi8(destination, zero), _mm_unpacklo_epi8(source, zero), weights);
    const __m128i high =
        blend_lanes(_mm_unpackhi_epi8(destination, zero), _mm_unpackhi_epi8(source, zero), weights);
    // Every lane is at most 255 by now, so the saturating pack changes no value.
    return _mm_packus_epi16(low, high);
}

}  // namespace

void blend_block_sse2(const BlendBlock& block, int alpha) {
    const LaneWeights weights = lane_weights(alpha);
    Colour* destination = block.destination;
    const Colour* source = block.source;
    for (int k = 0; k < block.height; ++k) {
        for (int i = 0; i < block.width; i += 4) {
            // A width of 7 is done as 4 pixels, then 3.
            const int count = std::min(4, block.width - i);
            const __m128i blended = blend_four(load_pixels(destination + i, count),
                                               load_pixels(source + i, count), weights);
            store_pixels(destination + i, blended, count);
        }
        destination += block.destination_stride;
        source += block.source_stride;
    }
}

void blend_block(const BlendBlock& block, int alpha) {
    blend_block_sse2(block, alpha);
}

#else

void blend_block(const BlendBlock& block, int alpha) {
    blend_block_portable(block, alpha);
}

#endif

void put_image(Screen& screen, float x, float y, const Image& source, int x1, int y1, int x2,
               int y2, PutMode mode, int alpha) {
    if (source.width <= 0 || source.height <= 0) {
        return;
    }
    // The corners are pulled inside the source before the size is taken, and (x, y) is where the
    // clamped corner lands: x1 = −5 with x2 = 2 draws columns 0..2 starting at x.
    x1 = std::clamp(x1, 0, source.width - 1);
    x2 = std::clamp(x2, 0, source.width - 1);
    y1 = std::clamp(y1, 0, source.height - 1);
    y2 = std::clamp(y2, 0, source.height - 1);
    // Crossed corners are not swapped; they draw nothing.
    if (x2 < x1 || y2 < y1) {
        return;
    }
    const ClippedRect visible = clip_rect(round_coordinate(x), round_coordinate(y), x2 - x1 + 1,
                                          y2 - y1 + 1, screen.width(), screen.height());
    if (visible.empty()) {
        return;
    }
    // Skips what was clipped off the left and top: with x1 = 3 and x = −2, source_column is 2 and
    // reading starts at column 5.
    const Colour* from = source.row(y1 + visible.source_row) + x1 + visible.source_column;

    ScreenAccess access(screen);
    Colour* to = access.row(visible.row) + visible.column;
    if (mode == PutMode::copy) {
        for (int k = 0; k < visible.height; ++k) {
            std::copy_n(from, visible.width, to);
            from += source.width;
            to += access.width();
        }
    } else {
        blend_block({to, access.width(), from, source.width, visible.width, visible.height},
                    std::clamp(alpha, 0, 255));
    }
    // Marked under the same lock as the pixel writes, so another holder of the lock never finds
    // these rows changed but unmarked.
    access.mark_rows(visible.row, visible.height);
}
