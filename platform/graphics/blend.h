#pragma once

#include "platform/graphics/colour.h"

// The blend of put_image, written once. With a = alpha + 1, each of red, green and blue becomes
// d + floor((s − d) · a / 256), which is floor((d · (256 − a) + s · a) / 256): a sum of two
// non-negative products that never exceeds 255 · 256, so it needs no signed arithmetic and fits
// sixteen bits. The top byte becomes 0. `alpha` is 0..255.
constexpr Colour blend_pixel(Colour destination, Colour source, int alpha) {
    const auto source_weight = static_cast<Colour>(alpha + 1);
    const Colour destination_weight = 256 - source_weight;
    const Colour red_blue =
        (((destination & 0xFF00FF) * destination_weight + (source & 0xFF00FF) * source_weight) >>
         8) &
        0xFF00FF;
    const Colour green =
        (((destination & 0x00FF00) * destination_weight + (source & 0x00FF00) * source_weight) >>
         8) &
        0x00FF00;
    return red_blue | green;
}

// A width × height block of source pixels and the destination pixels they go to. Rows lie
// `stride` Colours apart; the two do not overlap; width and height are positive.
struct PixelBlock {
    Colour* destination;
    int destination_stride;
    const Colour* source;
    int source_stride;
    int width;
    int height;
};

// The kernels that apply blend_pixel to a block, in blend_kernels.cpp; every one gives the same
// results as blend_pixel. There are four, because one kind of block outweighs the rest: a
// frame of the demo blends thousands of stamps three pixels wide and only a few other blocks.
//   blend_block_portable      any block, one pixel at a time: for any processor
//   blend_block_sse2          any block, four pixels at a time: every x86-64 has SSE2
//   blend_three_of_four_sse2  a stamp, a row at a time
//   blend_three_of_four_avx2  a stamp, two rows at a time, where the processor has AVX2
// blend_block and blend_three_of_four below pick among them; tests and benchmarks call each.

// Blends the block's source onto its destination in 32-bit integers.
void blend_block_portable(const PixelBlock& block, int alpha);

#if defined(__SSE2__)
// In SSE2's sixteen-bit lanes, with a straight-line row for each width up to four.
void blend_block_sse2(const PixelBlock& block, int alpha);

// For a block three pixels wide whose destination and source rows each have a fourth pixel to
// their right: each row is read and written as four pixels, the fourth written back unchanged,
// top byte included. One row at a time in SSE2's sixteen-bit lanes.
void blend_three_of_four_sse2(const PixelBlock& block, int alpha);

#if defined(__x86_64__) && defined(__GNUC__)
#define KURVOLINO_AVX2_KERNELS 1
// The same two rows at a time in AVX2 registers, for alphas up to 126 by a multiply-add of
// byte pairs, else in sixteen-bit lanes; only for a processor that has AVX2.
void blend_three_of_four_avx2(const PixelBlock& block, int alpha);
#endif
#endif

// Blends any block by the fastest kernel on this processor.
inline void blend_block(const PixelBlock& block, int alpha) {
#if defined(__SSE2__)
    blend_block_sse2(block, alpha);
#else
    blend_block_portable(block, alpha);
#endif
}

// Blends a stamp, three wide with a fourth pixel to the right of each row, by the fastest
// kernel on this processor. Inline, so that put_image makes one call per stamp.
inline void blend_three_of_four(const PixelBlock& block, int alpha) {
#if defined(KURVOLINO_AVX2_KERNELS)
    // Reads the flags the runtime sets before main: one test, where a static would add a
    // guard and a cold path that costs every call its register saves.
    if (__builtin_cpu_supports("avx2") != 0) {
        return blend_three_of_four_avx2(block, alpha);
    }
#endif
#if defined(__SSE2__)
    blend_three_of_four_sse2(block, alpha);
#else
    blend_block_portable(block, alpha);
#endif
}
