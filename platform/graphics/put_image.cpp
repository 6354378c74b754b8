#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/graphics/blend.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/geometry.h"

namespace {

// `width` is an int, or a std::integral_constant for the narrow widths, whose rows then compile
// to a few moves rather than a call. Source and target never overlap, so memcpy serves.
template <typename Width>
[[gnu::always_inline]] inline void copy_rows(const PixelBlock& block, Width width) {
    Colour* destination = block.destination;
    const Colour* source = block.source;
    for (int k = 0; k < block.height; ++k) {
        std::memcpy(destination, source, static_cast<std::size_t>(width) * sizeof(Colour));
        destination += block.destination_stride;
        source += block.source_stride;
    }
}

template <int width>
using Narrow = std::integral_constant<int, width>;

// Inlined into put_image, and the narrow widths known at compile time: a stamp is so small that
// a call, or a memcpy of unknown length, is a large share of it.
[[gnu::always_inline]] inline void copy_block(const PixelBlock& block) {
    switch (block.width) {
        case 1:
            return copy_rows(block, Narrow<1>{});
        case 2:
            return copy_rows(block, Narrow<2>{});
        case 3:
            return copy_rows(block, Narrow<3>{});
        case 4:
            return copy_rows(block, Narrow<4>{});
        default:
            return copy_rows(block, block.width);
    }
}

// The body of both put_image entries, inlined into each: the demo makes thousands of these
// calls a frame, and a call passing two views on the stack is a share of each worth saving.
[[gnu::always_inline]] inline RowSpan put_rectangle(const PixelView& target, float x, float y,
                                                    const ConstPixelView& source, int x1, int y1,
                                                    int x2, int y2, PutMode mode, int alpha) {
    if (source.width <= 0 || source.height <= 0) {
        return {};
    }
    x1 = std::clamp(x1, 0, source.width - 1);
    x2 = std::clamp(x2, 0, source.width - 1);
    y1 = std::clamp(y1, 0, source.height - 1);
    y2 = std::clamp(y2, 0, source.height - 1);
    if (x2 < x1 || y2 < y1) {
        return {};
    }
    const ClippedRect visible = clip_rect(round_coordinate(x), round_coordinate(y), x2 - x1 + 1,
                                          y2 - y1 + 1, target.width, target.height);
    if (visible.empty()) {
        return {};
    }
    const PixelBlock block{target.row(visible.row) + visible.column,
                           target.stride,
                           source.row(y1 + visible.source_row) + x1 + visible.source_column,
                           source.stride,
                           visible.width,
                           visible.height};
    // The demo's stamps are three wide with a fourth pixel to their right, except at the right
    // edge of the Screen or the source.
    const bool fourth_pixel_follows =
        visible.column + 4 <= target.width && x1 + visible.source_column + 4 <= source.width;
    if (mode == PutMode::copy) {
        copy_block(block);
    } else if (visible.width == 3 && fourth_pixel_follows) {
        blend_three_of_four(block, std::clamp(alpha, 0, 255));
    } else {
        blend_block(block, std::clamp(alpha, 0, 255));
    }
    return {visible.row, visible.height};
}

}  // namespace

RowSpan put_image(PixelView target, float x, float y, ConstPixelView source, int x1, int y1, int x2,
                  int y2, PutMode mode, int alpha) {
    return put_rectangle(target, x, y, source, x1, y1, x2, y2, mode, alpha);
}

void put_image(Screen& screen, float x, float y, const Image& source, int x1, int y1, int x2,
               int y2, PutMode mode, int alpha) {
    ScreenAccess access(screen);
    access.mark_rows(
        put_rectangle(access.view(), x, y, source.view(), x1, y1, x2, y2, mode, alpha));
}
