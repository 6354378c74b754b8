// make_icon: the programs' icon, one mark in the demo's own colours: a rainbow bar from the
// colour wheel along the top, the green noise band along the bottom and a light tangent curve
// bending down across both, on the Screen's black. Written as OUT_DIR/kurvolino-N.png for every
// size N the desktops use, and as OUT_DIR/kurvolino.ico holding the sizes Windows shows; with
// sizes given, as OUT_DIR/kurvolino-N.png for each of those alone (the page's, 192 and 512).
//
//   make_icon OUT_DIR [SIZE...]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "demo/rainbow_bars.h"
#include "platform/graphics/colour.h"
#include "platform/image_files/png_writer.h"
#include "programs/shared/whole_number.h"

namespace {

constexpr int png_sizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int ico_sizes[] = {16, 24, 32, 48, 64, 256};

// The mark is drawn in a unit square, x to the right and y downwards, and each icon pixel is the
// mean of samples_per_side² samples of it.
constexpr int samples_per_side = 8;

constexpr double bar_top = 0.10;
constexpr double bar_bottom = 0.30;
constexpr double band_top = 0.64;
constexpr double band_bottom = 0.90;
// The noise band is made of square cells, this many across, as the demo's noise is of pixels.
constexpr int noise_cells_across = 16;
constexpr double curve_half_width = 0.06;
// A dark edge around the curve keeps it apart from the bar and the noise at 16 pixels.
constexpr double curve_edge_width = 0.035;
constexpr Colour background = make_colour(0, 0, 0);
constexpr Colour curve_colour = make_colour(232, 232, 232);

// The curve: y = curve_y(x), flat on the left and bending down ever faster to the right, as
// the greeting's tangent does at the Screen's right edge.
double curve_y(double x) {
    return 0.40 + 0.10 * std::tan(1.5 * x - 0.2);
}

// The curve as a polyline, fine enough that its corners never show.
std::vector<std::pair<double, double>> curve_points() {
    constexpr int segments = 128;
    constexpr double first_x = 0.04;
    constexpr double last_x = 1.06;  // on beyond the right edge
    std::vector<std::pair<double, double>> points;
    for (int point = 0; point <= segments; ++point) {
        const double x = first_x + (last_x - first_x) * point / segments;
        points.emplace_back(x, curve_y(x));
    }
    return points;
}

double distance_to_segment(double x, double y, std::pair<double, double> from,
                           std::pair<double, double> to) {
    const double dx = to.first - from.first;
    const double dy = to.second - from.second;
    const double along = std::clamp(
        ((x - from.first) * dx + (y - from.second) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (from.first + along * dx), y - (from.second + along * dy));
}

// The distance from (x, y) to the curve where it is at most curve_half_width +
// curve_edge_width, else a larger one: segments farther than that across are left out, which
// keeps the large icons quick.
double distance_to_curve(const std::vector<std::pair<double, double>>& curve, double x, double y) {
    constexpr double reach = curve_half_width + curve_edge_width;
    double nearest = 1.0;
    for (std::size_t point = 1; point < curve.size(); ++point) {
        if (curve[point].first < x - reach || curve[point - 1].first > x + reach) {
            continue;
        }
        nearest = std::min(nearest, distance_to_segment(x, y, curve[point - 1], curve[point]));
    }
    return nearest;
}

// A fixed green level for each noise cell, from a small generator of its own so that the icon
// is the same on every build.
int noise_green(int cell_column, int cell_row) {
    std::uint32_t hash = static_cast<std::uint32_t>(cell_column * 73856093) ^
                         static_cast<std::uint32_t>(cell_row * 19349663);
    hash = (hash ^ (hash >> 13)) * 1274126177U;
    hash ^= hash >> 16;
    constexpr int darkest_green = 60;
    return darkest_green + static_cast<int>(hash % (256 - darkest_green));
}

Colour bar_colour(double x) {
    std::int32_t position = static_cast<std::int32_t>(x * wheel_positions);
    return hue_wheel(position);
}

Colour mark_colour(const std::vector<std::pair<double, double>>& curve, double x, double y) {
    const double distance = distance_to_curve(curve, x, y);
    if (distance <= curve_half_width) {
        return curve_colour;
    }
    if (distance <= curve_half_width + curve_edge_width) {
        return background;
    }
    if (y >= bar_top && y < bar_bottom) {
        return bar_colour(x);
    }
    if (y >= band_top && y < band_bottom) {
        const double cell = 1.0 / noise_cells_across;
        return make_colour(
            0, noise_green(static_cast<int>(x / cell), static_cast<int>((y - band_top) / cell)), 0);
    }
    return background;
}

std::vector<Colour> draw_icon(int size) {
    const std::vector<std::pair<double, double>> curve = curve_points();
    constexpr int samples = samples_per_side * samples_per_side;
    std::vector<Colour> pixels;
    pixels.reserve(static_cast<std::size_t>(size) * size);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int red = 0;
            int green = 0;
            int blue = 0;
            for (int sample = 0; sample < samples; ++sample) {
                const double x =
                    (column + (sample % samples_per_side + 0.5) / samples_per_side) / size;
                const double y =
                    (row + (sample / samples_per_side + 0.5) / samples_per_side) / size;
                const Colour colour = mark_colour(curve, x, y);
                red += red_of(colour);
                green += green_of(colour);
                blue += blue_of(colour);
            }
            pixels.push_back(make_colour((red + samples / 2) / samples,
                                         (green + samples / 2) / samples,
                                         (blue + samples / 2) / samples));
        }
    }
    return pixels;
}

std::filesystem::path png_path(const std::filesystem::path& out_dir, int size) {
    return out_dir / ("kurvolino-" + std::to_string(size) + ".png");
}

void put_u16(std::vector<char>& bytes, unsigned value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put_u32(std::vector<char>& bytes, std::size_t value) {
    put_u16(bytes, static_cast<unsigned>(value & 0xFFFF));
    put_u16(bytes, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

// An .ico file whose images are the PNG files themselves, as Windows reads them since Vista: a
// 6-byte header, a 16-byte entry for each image, then the images.
bool write_ico(const std::filesystem::path& out_dir) {
    std::vector<std::vector<char>> images;
    for (const int size : ico_sizes) {
        std::ifstream png(png_path(out_dir, size), std::ios::binary);
        images.emplace_back(std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>());
        if (!png) {
            return false;
        }
    }
    constexpr unsigned icon_type = 1;
    constexpr std::size_t header_bytes = 6;
    constexpr std::size_t entry_bytes = 16;
    std::vector<char> bytes;
    put_u16(bytes, 0);
    put_u16(bytes, icon_type);
    put_u16(bytes, static_cast<unsigned>(std::size(ico_sizes)));
    std::size_t offset = header_bytes + entry_bytes * std::size(ico_sizes);
    for (std::size_t image = 0; image < images.size(); ++image) {
        // A width and height of 0 stand for 256.
        const unsigned side = static_cast<unsigned>(ico_sizes[image] % 256);
        bytes.push_back(static_cast<char>(side));
        bytes.push_back(static_cast<char>(side));
        bytes.push_back(0);  // no palette
        bytes.push_back(0);  // reserved
        put_u16(bytes, 1);   // colour planes
        put_u16(bytes, 32);  // bits a pixel
        put_u32(bytes, images[image].size());
        put_u32(bytes, offset);
        offset += images[image].size();
    }
    for (const std::vector<char>& image : images) {
        bytes.insert(bytes.end(), image.begin(), image.end());
    }
    std::ofstream ico(out_dir / "kurvolino.ico", std::ios::binary);
    ico.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(ico.flush());
}

bool write_icon_png(const std::filesystem::path& out_dir, int size) {
    const Result<> written =
        write_png_rgb(png_path(out_dir, size).string(), size, size, draw_icon(size).data());
    if (!written) {
        std::fprintf(stderr, "make_icon: %s\n", failure_text(written.failure()).c_str());
    }
    return static_cast<bool>(written);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icon OUT_DIR [SIZE...]\n");
        return 2;
    }
    const std::filesystem::path out_dir = argv[1];
    if (argc > 2) {
        constexpr int largest_size = 1024;
        for (int argument = 2; argument < argc; ++argument) {
            const std::optional<int> size = parse_whole_number<int>(argv[argument]);
            if (!size || *size < 1 || *size > largest_size) {
                std::fprintf(stderr, "make_icon: a size is a whole number 1..%d, not \"%s\"\n",
                             largest_size, argv[argument]);
                return 2;
            }
            if (!write_icon_png(out_dir, *size)) {
                return 1;
            }
        }
        return 0;
    }
    for (const int size : png_sizes) {
        if (!write_icon_png(out_dir, size)) {
            return 1;
        }
    }
    if (!write_ico(out_dir)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n",
                     (out_dir / "kurvolino.ico").string().c_str());
        return 1;
    }
    return 0;
}
