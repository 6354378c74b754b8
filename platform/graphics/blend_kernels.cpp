#include <algorithm>
#include <cstddef>

#include "platform/graphics/blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(KURVOLINO_AVX2_KERNELS)
#include <immintrin.h>
#endif

void blend_block_portable(const PixelBlock& block, int alpha) {
    Colour* destination = block.destination;
    const Colour* source = block.source;
    for (int k = 0; k < block.height; ++k) {
        for (int i = 0; i < block.width; ++i) {
            destination[i] = blend_pixel(destination[i], source[i], alpha);
        }
        destination += block.destination_stride;
        source += block.source_stride;
    }
}

#if defined(__SSE2__)

namespace {

// Pixels 0 .. count − 1 (count 1..4) into the low lanes; the other lanes are 0.
__m128i load_pixels(const Colour* pixels, int count) {
    const auto* vector = reinterpret_cast<const __m128i*>(pixels);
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
    switch (count) {
        case 1:
            pixels[0] = static_cast<Colour>(_mm_cvtsi128_si32(values));
            break;
        case 2:
            _mm_storel_epi64(vector, values);
            break;
        case 3:
            _mm_storel_epi64(vector, values);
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
    const auto source_weight = static_cast<short>(alpha + 1);
    const auto destination_weight = static_cast<short>(256 - source_weight);
    return {_mm_set_epi16(0, destination_weight, destination_weight, destination_weight, 0,
                          destination_weight, destination_weight, destination_weight),
            _mm_set_epi16(0, source_weight, source_weight, source_weight, 0, source_weight,
                          source_weight, source_weight)};
}

// Each product and their sum stay below 2^16, so the wrapping sixteen-bit lanes are exact.
__m128i blend_lanes(__m128i destination, __m128i source, const LaneWeights& weights) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(destination, weights.destination),
                                      _mm_mullo_epi16(source, weights.source));
    return _mm_srli_epi16(sum, 8);
}

__m128i blend_four(__m128i destination, __m128i source, const LaneWeights& weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low =
        blend_lanes(_mm_unpacklo_epi8(destination, zero), _mm_unpacklo_epi8(source, zero), weights);
    const __m128i high =
        blend_lanes(_mm_unpackhi_epi8(destination, zero), _mm_unpackhi_epi8(source, zero), weights);
    return _mm_packus_epi16(low, high);
}

// With the width known here, each row is straight-line code.
template <int width>
void blend_narrow_rows(const PixelBlock& block, const LaneWeights& weights) {
    Colour* destination = block.destination;
    const Colour* source = block.source;
    for (int k = 0; k < block.height; ++k) {
        const __m128i blended =
            blend_four(load_pixels(destination, width), load_pixels(source, width), weights);
        store_pixels(destination, blended, width);
        destination += block.destination_stride;
        source += block.source_stride;
    }
}

// Two pixels in the low half of a register.
__m128i blend_two(__m128i destination, __m128i source, const LaneWeights& weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low =
        blend_lanes(_mm_unpacklo_epi8(destination, zero), _mm_unpacklo_epi8(source, zero), weights);
    return _mm_packus_epi16(low, low);
}

// Pixels 0 and 1 of two rows, in that order.
__m128i load_two_of_two_rows(const Colour* row, const Colour* next_row) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(next_row)));
}

// Pixel 0 of two rows in the low half.
__m128i load_one_of_two_rows(const Colour* row, const Colour* next_row) {
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row[0])),
                              _mm_cvtsi32_si128(static_cast<int>(next_row[0])));
}

// The demo's stamps are three pixels wide. Widened to 16-bit lanes, one row of three fills a
// register and a half; taking two rows at a time fills two registers (their first two pixels,
// then both third pixels) where a row at a time would need three half-empty ones.
void blend_rows_of_three(const PixelBlock& block, const LaneWeights& weights) {
    const int destination_stride = block.destination_stride;
    const int source_stride = block.source_stride;
    const int height = block.height;
    Colour* destination = block.destination;
    const Colour* source = block.source;
    int k = 0;
    for (; k + 2 <= height; k += 2) {
        Colour* next_destination = destination + destination_stride;
        const Colour* next_source = source + source_stride;
        const __m128i firsts = blend_four(load_two_of_two_rows(destination, next_destination),
                                          load_two_of_two_rows(source, next_source), weights);
        const __m128i thirds =
            blend_two(load_one_of_two_rows(destination + 2, next_destination + 2),
                      load_one_of_two_rows(source + 2, next_source + 2), weights);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination), firsts);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(next_destination),
                         _mm_unpackhi_epi64(firsts, firsts));
        destination[2] = static_cast<Colour>(_mm_cvtsi128_si32(thirds));
        next_destination[2] = static_cast<Colour>(_mm_cvtsi128_si32(_mm_srli_epi64(thirds, 32)));
        destination = next_destination + destination_stride;
        source = next_source + source_stride;
    }
    if (k < height) {
        const __m128i blended =
            blend_four(load_pixels(destination, 3), load_pixels(source, 3), weights);
        store_pixels(destination, blended, 3);
    }
}

void blend_wide_rows(const PixelBlock& block, const LaneWeights& weights) {
    Colour* destination = block.destination;
    const Colour* source = block.source;
    for (int k = 0; k < block.height; ++k) {
        for (int i = 0; i < block.width; i += 4) {
            const int count = std::min(4, block.width - i);
            const __m128i blended = blend_four(load_pixels(destination + i, count),
                                               load_pixels(source + i, count), weights);
            store_pixels(destination + i, blended, count);
        }
        destination += block.destination_stride;
        source += block.source_stride;
    }
}

}  // namespace

void blend_block_sse2(const PixelBlock& block, int alpha) {
    const LaneWeights weights = lane_weights(alpha);
    switch (block.width) {
        case 1:
            return blend_narrow_rows<1>(block, weights);
        case 2:
            return blend_narrow_rows<2>(block, weights);
        case 3:
            return blend_rows_of_three(block, weights);
        case 4:
            return blend_narrow_rows<4>(block, weights);
        default:
            return blend_wide_rows(block, weights);
    }
}

namespace {

// The weights for pixels 0 and 1, and for pixels 2 and 3 of four, where the fourth pixel's lanes
// keep the destination whole: weight 256 on it, top byte included, and 0 on the source.
// 255 · 256 still fits sixteen bits.
struct ThreeOfFourWeights {
    LaneWeights first_two;
    LaneWeights last_two;
};

ThreeOfFourWeights three_of_four_weights(int alpha) {
    const LaneWeights three = lane_weights(alpha);
    return {three,
            {_mm_unpacklo_epi64(three.destination, _mm_set1_epi16(256)),
             _mm_unpacklo_epi64(three.source, _mm_setzero_si128())}};
}

inline void blend_row_of_four(Colour* destination, const Colour* source,
                              const ThreeOfFourWeights& weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination));
    const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i first_two =
        blend_lanes(_mm_unpacklo_epi8(to, zero), _mm_unpacklo_epi8(from, zero), weights.first_two);
    const __m128i second_two =
        blend_lanes(_mm_unpackhi_epi8(to, zero), _mm_unpackhi_epi8(from, zero), weights.last_two);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination),
                     _mm_packus_epi16(first_two, second_two));
}

}  // namespace

void blend_three_of_four_sse2(const PixelBlock& block, int alpha) {
    const ThreeOfFourWeights weights = three_of_four_weights(alpha);
    Colour* destination = block.destination;
    const Colour* source = block.source;
    for (int k = 0; k < block.height; ++k) {
        blend_row_of_four(destination, source, weights);
        destination += block.destination_stride;
        source += block.source_stride;
    }
}

#if defined(KURVOLINO_AVX2_KERNELS)

namespace {

// Four pixels of two rows, one row in each 128-bit half.
[[gnu::target("avx2")]] inline __m256i load_two_rows(const Colour* row, std::ptrdiff_t stride) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + stride)), 1);
}

// The two halves back into the rows that load_two_rows took them from.
[[gnu::target("avx2")]] inline void store_two_rows(Colour* row, std::ptrdiff_t stride,
                                                   __m256i pixels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(pixels));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + stride), _mm256_extracti128_si256(pixels, 1));
}

// The largest a = alpha + 1 that fits a signed byte, as a weight of the multiply-add below.
constexpr int largest_byte_weight = 127;

// The channel bytes of a pixel pair interleaved, source first: (s, d) per channel. The weights
// (a, −a) make the multiply-add give (s − d) · a per channel in one step, at most 255 · 127 in
// size, so its saturation never acts; an arithmetic shift floors it. For a ≤ 127 the step lies
// in −127..126 and fits a signed byte, so adding it to d byte by byte is exact. The top byte's
// weights are 0, like the fourth pixel's.
struct ByteWeights {
    __m256i first_two;
    __m256i last_two;
    __m256i kept_bits;  // clears the top byte of the three blended pixels
};

[[gnu::target("avx2")]] inline ByteWeights byte_weights(int alpha) {
    const auto a = static_cast<char>(alpha + 1);
    const auto minus_a = static_cast<char>(-(alpha + 1));
    const __m128i pixel = _mm_setr_epi8(a, minus_a, a, minus_a, a, minus_a, 0, 0, a, minus_a, a,
                                        minus_a, a, minus_a, 0, 0);
    const __m128i last = _mm_unpacklo_epi64(pixel, _mm_setzero_si128());
    const __m128i kept = _mm_setr_epi32(0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, -1);
    return {_mm256_broadcastsi128_si256(pixel), _mm256_broadcastsi128_si256(last),
            _mm256_broadcastsi128_si256(kept)};
}

[[gnu::target("avx2")]] inline __m256i blend_by_bytes(__m256i to, __m256i from,
                                                      const ByteWeights& weights) {
    const __m256i first_two = _mm256_srai_epi16(
        _mm256_maddubs_epi16(_mm256_unpacklo_epi8(from, to), weights.first_two), 8);
    const __m256i last_two = _mm256_srai_epi16(
        _mm256_maddubs_epi16(_mm256_unpackhi_epi8(from, to), weights.last_two), 8);
    const __m256i steps = _mm256_packs_epi16(first_two, last_two);
    return _mm256_and_si256(_mm256_add_epi8(to, steps), weights.kept_bits);
}

// The same on one row, in the low halves.
[[gnu::target("avx2")]] inline void blend_row_by_bytes(Colour* destination, const Colour* source,
                                                       const ByteWeights& weights) {
    const __m256i to =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(destination)));
    const __m256i from =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination),
                     _mm256_castsi256_si128(blend_by_bytes(to, from, weights)));
}

// Both demo alphas take this path: it needs fewer instructions than widening to 16-bit lanes.
[[gnu::target("avx2")]] void blend_three_of_four_by_bytes(const PixelBlock& block, int alpha) {
    const ByteWeights weights = byte_weights(alpha);
    const std::ptrdiff_t destination_stride = block.destination_stride;
    const std::ptrdiff_t source_stride = block.source_stride;
    Colour* destination = block.destination;
    const Colour* source = block.source;
    const int height = block.height;  // stores through Colour* could otherwise change it
    int k = 0;
    for (; k + 2 <= height; k += 2) {
        const __m256i blended = blend_by_bytes(load_two_rows(destination, destination_stride),
                                               load_two_rows(source, source_stride), weights);
        store_two_rows(destination, destination_stride, blended);
        destination += 2 * destination_stride;
        source += 2 * source_stride;
    }
    if (k < height) {
        blend_row_by_bytes(destination, source, weights);
    }
}

}  // namespace

// Two rows at a time, one in each 128-bit half of the AVX2 registers, where unpacking and
// packing work half by half.
[[gnu::target("avx2")]] void blend_three_of_four_avx2(const PixelBlock& block, int alpha) {
    if (alpha + 1 <= largest_byte_weight) {
        return blend_three_of_four_by_bytes(block, alpha);
    }
    const ThreeOfFourWeights weights = three_of_four_weights(alpha);
    const __m256i first_destination = _mm256_broadcastsi128_si256(weights.first_two.destination);
    const __m256i first_source = _mm256_broadcastsi128_si256(weights.first_two.source);
    const __m256i last_destination = _mm256_broadcastsi128_si256(weights.last_two.destination);
    const __m256i last_source = _mm256_broadcastsi128_si256(weights.last_two.source);
    const __m256i zero = _mm256_setzero_si256();
    const std::ptrdiff_t destination_stride = block.destination_stride;
    const std::ptrdiff_t source_stride = block.source_stride;
    Colour* destination = block.destination;
    const Colour* source = block.source;
    const int height = block.height;  // stores through Colour* could otherwise change it
    int k = 0;
    for (; k + 2 <= height; k += 2) {
        const __m256i to = load_two_rows(destination, destination_stride);
        const __m256i from = load_two_rows(source, source_stride);
        const __m256i first_two = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(to, zero), first_destination),
                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(from, zero), first_source)),
            8);
        const __m256i last_two = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(to, zero), last_destination),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(from, zero), last_source)),
            8);
        const __m256i blended = _mm256_packus_epi16(first_two, last_two);
        store_two_rows(destination, destination_stride, blended);
        destination += 2 * destination_stride;
        source += 2 * source_stride;
    }
    // Inline rather than a call into SSE2 code, which would run with the upper halves in use.
    if (k < height) {
        blend_row_of_four(destination, source, weights);
    }
}

#endif

#endif
