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

// Blends the block's source onto its destination by blend_pixel, one pixel at a time in 32-bit
// integers: for any processor.
void blend_block_portable(const PixelBlock& block, int alpha);

#if defined(__SSE2__)
// Four pixels at a time in SSE2's sixteen-bit lanes: the same results.
void blend_block_sse2(const PixelBlock& block, int alpha);
#endif

// The fastest of the above on this processor.
void blend_block(const PixelBlock& block, int alpha);

// The same for a block three pixels wide whose destination and source rows each have a fourth
// pixel to their right: each row is read and written as four pixels, the fourth written back
// unchanged, top byte included. The demo's stamps are such blocks. The fastest of the versions
// below on this processor.
void blend_three_of_four(const PixelBlock& block, int alpha);

#if defined(__SSE2__)
// One row at a time in SSE2's sixteen-bit lanes.
void blend_three_of_four_sse2(const PixelBlock& block, int alpha);
#if defined(__x86_64__) && defined(__GNUC__)
#define KURVOLINO_AVX2_KERNELS 1
// Two rows at a time in AVX2 registers, for alphas up to 126 by a multiply-add of byte pairs,
// else in sixteen-bit lanes; only for a processor that has AVX2.
void blend_three_of_four_avx2(const PixelBlock& block, int alpha);
#endif
#endif
