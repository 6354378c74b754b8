// Draws the demo's picture, a bay horse standing in a meadow, and writes it as an 8-bit
// paletted BMP file with the 40-byte information header.
//
// Usage: make_horse <output.bmp>
//
// Every shape is tested at pixel centres with exact arithmetic (coordinates are multiples of
// one half, and no test divides), so the file comes out the same byte for byte on every build.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image_files/bmp_writer.h"

namespace {

constexpr int picture_width = 210;  // not a multiple of 4: every row carries two padding bytes
constexpr int picture_height = 158;

// The palette, in file order.
enum class Ink : std::uint8_t {
    sky_0,
    sky_1,
    sky_2,
    sky_3,
    sky_4,
    sun,
    sun_halo,
    cloud,
    cloud_shade,
    hill_far,
    hill_near,
    grass_light,
    grass,
    grass_dark,
    grass_shadow,
    flower_yellow,
    flower_white,
    flower_pink,
    coat,
    coat_light,
    coat_dark,
    coat_deep,
    hair,
    hair_light,
    white,
    hoof,
    eye,
    outline,
    count
};

struct Rgb {
    std::uint8_t red, green, blue;
};

constexpr std::array<Rgb, static_cast<int>(Ink::count)> palette = {{
    {0x4C, 0x8E, 0xD6},  // sky_0, highest
    {0x62, 0xA2, 0xDE}, {0x7D, 0xB6, 0xE6},
    {0x9B, 0xCA, 0xEE}, {0xBC, 0xDD, 0xF3},  // sky_4, at the horizon
    {0xFF, 0xF6, 0xC8},                      // sun
    {0xE4, 0xEC, 0xD8},                      // sun_halo
    {0xFF, 0xFF, 0xFF},                      // cloud
    {0xD6, 0xE4, 0xF0},                      // cloud_shade
    {0x86, 0xAE, 0xA6},                      // hill_far
    {0x6E, 0xA0, 0x6A},                      // hill_near
    {0x8C, 0xC4, 0x58},                      // grass_light
    {0x6C, 0xAE, 0x44},                      // grass
    {0x52, 0x92, 0x36},                      // grass_dark
    {0x3E, 0x74, 0x2C},                      // grass_shadow
    {0xF6, 0xD8, 0x40},                      // flower_yellow
    {0xF8, 0xF4, 0xEC},                      // flower_white
    {0xEE, 0x8C, 0xB0},                      // flower_pink
    {0x9A, 0x55, 0x2C},                      // coat
    {0xBC, 0x74, 0x40},                      // coat_light
    {0x74, 0x3C, 0x20},                      // coat_dark
    {0x56, 0x2C, 0x18},                      // coat_deep
    {0x2C, 0x1C, 0x16},                      // hair
    {0x4C, 0x34, 0x28},                      // hair_light
    {0xF4, 0xF0, 0xE6},                      // white
    {0x3C, 0x36, 0x36},                      // hoof
    {0x12, 0x0E, 0x0C},                      // eye
    {0x24, 0x14, 0x0E},                      // outline
}};

struct Point {
    double x, y;
};

struct Canvas {
    std::vector<Ink> pixels = std::vector<Ink>(picture_width * picture_height, Ink::sky_0);

    Ink& at(int column, int row) { return pixels[row * picture_width + column]; }
    Ink at(int column, int row) const { return pixels[row * picture_width + column]; }
};

// Shapes answer whether a pixel centre lies inside them.
struct Ellipse {
    Point centre;
    double radius_x, radius_y;

    bool contains(Point p) const {
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        return dx * dx * radius_y * radius_y + dy * dy * radius_x * radius_x <=
               radius_x * radius_x * radius_y * radius_y;
    }
};

// All points within `radius` of the segment from `a` to `b`.
struct Capsule {
    Point a, b;
    double radius;

    bool contains(Point p) const {
        const double abx = b.x - a.x, aby = b.y - a.y;
        const double apx = p.x - a.x, apy = p.y - a.y;
        const double along = apx * abx + apy * aby;
        const double length_squared = abx * abx + aby * aby;
        if (along <= 0 || length_squared == 0) {
            return apx * apx + apy * apy <= radius * radius;
        }
        if (along >= length_squared) {
            const double bpx = p.x - b.x, bpy = p.y - b.y;
            return bpx * bpx + bpy * bpy <= radius * radius;
        }
        // Squared distance to the line, times length_squared, without dividing.
        const double cross = apx * aby - apy * abx;
        return cross * cross <= radius * radius * length_squared;
    }
};

// Even-odd rule over the vertices in order.
struct Polygon {
    std::vector<Point> vertices;

    bool contains(Point p) const {
        bool inside = false;
        for (std::size_t i = 0, j = vertices.size() - 1; i < vertices.size(); j = i++) {
            const Point u = vertices[j], v = vertices[i];
            if ((u.y > p.y) == (v.y > p.y)) {
                continue;
            }
            // p is left of the edge's crossing, compared without dividing by (v.y - u.y).
            const double lhs = (p.x - u.x) * (v.y - u.y);
            const double rhs = (p.y - u.y) * (v.x - u.x);
            if (v.y > u.y ? lhs < rhs : lhs > rhs) {
                inside = !inside;
            }
        }
        return inside;
    }
};

Point centre_of(int column, int row) {
    return {column + 0.5, row + 0.5};
}

// Paints `ink` wherever `shape` covers a pixel centre.
template <typename Shape>
void fill(Canvas& canvas, const Shape& shape, Ink ink) {
    for (int row = 0; row < picture_height; ++row) {
        for (int column = 0; column < picture_width; ++column) {
            if (shape.contains(centre_of(column, row))) {
                canvas.at(column, row) = ink;
            }
        }
    }
}

// Paints `ink` only over pixels that are `under`: shading that stays inside a part.
template <typename Shape>
void shade(Canvas& canvas, const Shape& shape, Ink under, Ink ink) {
    for (int row = 0; row < picture_height; ++row) {
        for (int column = 0; column < picture_width; ++column) {
            if (canvas.at(column, row) == under && shape.contains(centre_of(column, row))) {
                canvas.at(column, row) = ink;
            }
        }
    }
}

// Draws a chain of capsules through `points`, each with the radius of its start point.
void stroke(Canvas& canvas, const std::vector<Point>& points, const std::vector<double>& radii,
            Ink ink) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        fill(canvas, Capsule{points[i], points[i + 1], radii[i]}, ink);
    }
}

// A small fixed-seed generator for the scattered flowers and tufts.
struct Scatter {
    std::uint32_t state = 0x2545F491u;

    int next(int bound) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int>(state % static_cast<std::uint32_t>(bound));
    }
};

// 4×4 ordered dither thresholds 0..15.
constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

constexpr int horizon_row = 104;

// The sky darkens upwards in five dithered bands.
void draw_sky(Canvas& canvas) {
    constexpr Ink bands[] = {Ink::sky_0, Ink::sky_1, Ink::sky_2, Ink::sky_3, Ink::sky_4};
    for (int row = 0; row < horizon_row; ++row) {
        const int position = row * 4 * 16 / horizon_row;  // 0 .. 63 in sixteenths of a band
        const int band = position / 16;
        const int fraction = position % 16;
        for (int column = 0; column < picture_width; ++column) {
            const bool next = band < 4 && fraction > bayer[row % 4][column % 4];
            canvas.at(column, row) = bands[band + (next ? 1 : 0)];
        }
    }
}

void draw_sun_and_clouds(Canvas& canvas) {
    fill(canvas, Ellipse{{32, 34}, 15, 15}, Ink::sun_halo);
    fill(canvas, Ellipse{{32, 34}, 11, 11}, Ink::sun);

    const std::vector<Ellipse> puffs = {
        {{92, 30}, 14, 7},  {{104, 25}, 10, 8}, {{116, 30}, 13, 6}, {{100, 33}, 16, 4},
        {{184, 54}, 12, 5}, {{194, 50}, 9, 6},  {{203, 55}, 10, 4},
    };
    for (const Ellipse& puff : puffs) {
        fill(canvas, puff, Ink::cloud_shade);
    }
    for (const Ellipse& puff : puffs) {
        fill(
            canvas,
            Ellipse{
                {puff.centre.x - 1, puff.centre.y - 1.5}, puff.radius_x - 1.5, puff.radius_y - 1.5},
            Ink::cloud);
    }
}

// Two ranges of hills, their crest heights given every eight columns and joined by straight
// lines.
void draw_hills(Canvas& canvas) {
    constexpr int far_crest[] = {0, 3, 5, 6,  6,  5,  3,  1,  -1, -2, -2, -1, 1, 3, 4,
                                 4, 3, 1, -1, -3, -4, -4, -3, -1, 1,  2,  3,  3, 2, 0};
    constexpr int near_crest[] = {0, 1, 2, 2, 1, 0,  -1, -3, -4, -5, -5, -4, -3, -2, -1,
                                  0, 0, 1, 1, 0, -1, -2, -2, -1, 0,  1,  2,  2,  1,  0};
    constexpr int step = 8;
    static_assert(picture_width / step + 1 < std::size(far_crest));
    static_assert(picture_width / step + 1 < std::size(near_crest));
    for (int column = 0; column < picture_width; ++column) {
        const int index = column / step;
        const int offset = column % step;
        const auto crest = [&](const int* table) {
            return (table[index] * (step - offset) + table[index + 1] * offset) / step;
        };
        const int far_top = 88 - crest(far_crest);
        const int near_top = 97 - crest(near_crest);
        for (int row = far_top; row < horizon_row; ++row) {
            canvas.at(column, row) = row < near_top ? Ink::hill_far : Ink::hill_near;
        }
    }
}

// The meadow runs from the horizon down, darker towards the front, with flowers and tufts.
void draw_meadow(Canvas& canvas) {
    for (int row = horizon_row; row < picture_height; ++row) {
        const int position = (row - horizon_row) * 2 * 16 / (picture_height - horizon_row);
        for (int column = 0; column < picture_width; ++column) {
            const int shade_step = position / 16 + (position % 16 > bayer[row % 4][column % 4]);
            constexpr Ink bands[] = {Ink::grass_light, Ink::grass, Ink::grass_dark};
            canvas.at(column, row) = bands[shade_step];
        }
    }

    Scatter scatter;
    for (int tuft = 0; tuft < 90; ++tuft) {
        const int column = scatter.next(picture_width - 2) + 1;
        const int row = horizon_row + 3 + scatter.next(picture_height - horizon_row - 4);
        canvas.at(column, row) = Ink::grass_shadow;
        canvas.at(column, row - 1) = Ink::grass_shadow;
        canvas.at(column + 1, row) = Ink::grass_shadow;
    }
    constexpr Ink blossoms[] = {Ink::flower_yellow, Ink::flower_white, Ink::flower_pink};
    for (int flower = 0; flower < 46; ++flower) {
        const int column = scatter.next(picture_width - 2) + 1;
        const int row = horizon_row + 4 + scatter.next(picture_height - horizon_row - 5);
        const Ink blossom = blossoms[scatter.next(3)];
        canvas.at(column, row) = blossom;
        if (row > horizon_row + 20) {  // nearer flowers are bigger
            canvas.at(column + 1, row) = blossom;
            canvas.at(column, row + 1) = Ink::grass_shadow;
        }
    }

    fill(canvas, Ellipse{{100, 147}, 60, 5.5}, Ink::grass_shadow);
}

// Hoof, pastern and cannon of one leg, from the knee or hock down to the ground.
void draw_lower_leg(Canvas& canvas, Point joint, Point fetlock, Ink ink) {
    fill(canvas, Capsule{joint, fetlock, 3.5}, ink);
    fill(canvas, Capsule{fetlock, {fetlock.x + 2, fetlock.y + 4}, 3.5}, ink);
    const double x = fetlock.x + 2;
    fill(canvas,
         Polygon{{{x - 5, fetlock.y + 5},
                  {x + 4, fetlock.y + 5},
                  {x + 6, fetlock.y + 11},
                  {x - 5.5, fetlock.y + 11}}},
         Ink::hoof);
}

void draw_legs_far_side(Canvas& canvas) {
    // Far hind leg: gaskin angled back to the hock.
    fill(canvas, Capsule{{84, 96}, {76, 115}, 6}, Ink::coat_deep);
    fill(canvas, Ellipse{{74, 115}, 4, 4}, Ink::coat_deep);
    draw_lower_leg(canvas, {76, 115}, {78, 136}, Ink::coat_deep);
    // Far foreleg, a little behind the near one.
    fill(canvas, Capsule{{124, 86}, {120, 112}, 5.5}, Ink::coat_deep);
    draw_lower_leg(canvas, {120, 112}, {119, 136}, Ink::coat_deep);
}

void draw_body(Canvas& canvas) {
    fill(canvas, Ellipse{{100, 74}, 44, 19}, Ink::coat);  // barrel
    fill(canvas, Ellipse{{66, 72}, 22, 22}, Ink::coat);   // hindquarters
    fill(canvas, Ellipse{{70, 90}, 16, 15}, Ink::coat);   // thigh
    fill(canvas, Ellipse{{132, 74}, 17, 20}, Ink::coat);  // shoulder and chest
    fill(canvas,
         Polygon{{{118, 60}, {134, 46}, {152, 28}, {164, 36}, {160, 52}, {150, 82}, {130, 88}}},
         Ink::coat);  // neck
}

void draw_head(Canvas& canvas) {
    fill(canvas, Ellipse{{162, 36}, 9.5, 10}, Ink::coat);                      // cheek
    fill(canvas, Capsule{{162, 33}, {180, 52}, 7}, Ink::coat);                 // face
    fill(canvas, Ellipse{{182, 53}, 6.5, 6}, Ink::coat);                       // muzzle
    fill(canvas, Polygon{{{154, 28}, {156, 14}, {161, 26}}}, Ink::coat);       // near ear
    fill(canvas, Polygon{{{151, 30}, {150, 16}, {155, 27}}}, Ink::coat_dark);  // far ear
}

void draw_near_legs(Canvas& canvas) {
    // Near foreleg: forearm to knee, then the cannon.
    fill(canvas, Capsule{{136, 86}, {137, 108}, 6.5}, Ink::coat);
    fill(canvas, Ellipse{{137, 111}, 4.5, 4}, Ink::coat);  // knee
    draw_lower_leg(canvas, {137, 112}, {137, 136}, Ink::coat);
    // Near hind leg: stifle, gaskin back to the hock, a white sock below.
    fill(canvas, Capsule{{72, 100}, {61, 117}, 6}, Ink::coat);
    fill(canvas, Ellipse{{59, 117}, 4, 4}, Ink::coat);  // point of the hock
    draw_lower_leg(canvas, {61, 117}, {64, 136}, Ink::coat);
    shade(canvas, Polygon{{{50, 124}, {80, 124}, {80, 146}, {50, 146}}}, Ink::coat, Ink::white);
}

// Light from the upper left: a glow along the back and shadow under the belly and behind
// the shoulder.
void shade_coat(Canvas& canvas) {
    shade(canvas, Ellipse{{96, 62}, 40, 8}, Ink::coat, Ink::coat_light);
    shade(canvas, Ellipse{{62, 60}, 16, 10}, Ink::coat, Ink::coat_light);
    shade(canvas, Capsule{{138, 54}, {154, 32}, 4}, Ink::coat, Ink::coat_light);
    shade(canvas, Ellipse{{166, 32}, 4, 4}, Ink::coat, Ink::coat_light);
    shade(canvas, Ellipse{{134, 70}, 8, 11}, Ink::coat, Ink::coat_light);
    shade(canvas, Ellipse{{100, 95}, 46, 9}, Ink::coat, Ink::coat_dark);
    shade(canvas, Capsule{{141, 98}, {141, 132}, 2}, Ink::coat, Ink::coat_dark);
    shade(canvas, Capsule{{68, 104}, {64, 118}, 2}, Ink::coat, Ink::coat_dark);
    shade(canvas, Capsule{{160, 46}, {172, 56}, 3}, Ink::coat, Ink::coat_dark);
}

void draw_mane_and_tail(Canvas& canvas) {
    // Mane: along the crest of the neck, ragged at its lower edge.
    fill(canvas,
         Polygon{{{116, 58},
                  {132, 44},
                  {148, 28},
                  {154, 24},
                  {158, 27},
                  {153, 34},
                  {150, 41},
                  {146, 39},
                  {143, 48},
                  {139, 46},
                  {135, 55},
                  {131, 52},
                  {126, 60},
                  {122, 58}}},
         Ink::hair);
    fill(canvas, Polygon{{{156, 24}, {162, 25}, {166, 31}, {160, 29}}}, Ink::hair);  // forelock
    shade(canvas, Capsule{{124, 54}, {150, 28}, 1}, Ink::hair, Ink::hair_light);

    // Tail: from the croup, falling in a curve.
    const std::vector<Point> tail = {{46, 62}, {38, 72}, {35, 88}, {36, 106}, {40, 120}};
    stroke(canvas, tail, {4.5, 5.5, 6.5, 6.5, 4}, Ink::hair);
    stroke(canvas, {{36, 108}, {33, 120}, {35, 126}}, {3, 2, 1}, Ink::hair);
    stroke(canvas, {{42, 110}, {46, 122}, {47, 126}}, {3, 2, 1}, Ink::hair);
    stroke(canvas, {{42, 66}, {37, 80}, {36, 96}, {38, 112}}, {1, 1, 1, 1}, Ink::hair_light);
}

void draw_face(Canvas& canvas) {
    for (Ink coat_shade : {Ink::coat, Ink::coat_light, Ink::coat_dark}) {  // blaze
        shade(canvas, Capsule{{166, 34}, {181, 52}, 1.5}, coat_shade, Ink::white);
    }
    fill(canvas, Ellipse{{166, 38}, 2, 2}, Ink::eye);
    canvas.at(165, 37) = Ink::white;
    fill(canvas, Ellipse{{185, 52}, 1.5, 1.5}, Ink::hair);             // nostril
    fill(canvas, Capsule{{180, 58}, {184, 58}, 0.5}, Ink::coat_deep);  // mouth
}

bool is_horse(Ink ink) {
    switch (ink) {
        case Ink::coat:
        case Ink::coat_light:
        case Ink::coat_dark:
        case Ink::coat_deep:
        case Ink::hair:
        case Ink::hair_light:
        case Ink::white:
        case Ink::hoof:
        case Ink::eye:
            return true;
        default:
            return false;
    }
}

// A one-pixel dark edge wherever the horse meets the background keeps it crisp at this size.
void outline_horse(Canvas& canvas) {
    const Canvas before = canvas;
    for (int row = 1; row + 1 < picture_height; ++row) {
        for (int column = 1; column + 1 < picture_width; ++column) {
            if (is_horse(before.at(column, row))) {
                continue;
            }
            if (is_horse(before.at(column - 1, row)) || is_horse(before.at(column + 1, row)) ||
                is_horse(before.at(column, row - 1)) || is_horse(before.at(column, row + 1))) {
                canvas.at(column, row) = Ink::outline;
            }
        }
    }
}

Canvas draw_picture() {
    Canvas canvas;
    draw_sky(canvas);
    draw_sun_and_clouds(canvas);
    draw_hills(canvas);
    draw_meadow(canvas);
    draw_legs_far_side(canvas);
    draw_body(canvas);
    draw_head(canvas);
    draw_near_legs(canvas);
    shade_coat(canvas);
    draw_mane_and_tail(canvas);
    draw_face(canvas);
    outline_horse(canvas);
    return canvas;
}

// 8 bits a pixel, the palette in Ink order.
std::vector<unsigned char> encode_picture(const Canvas& canvas) {
    std::vector<std::uint32_t> entries;
    for (const Rgb& entry : palette) {
        entries.push_back(std::uint32_t{entry.red} << 16 | std::uint32_t{entry.green} << 8 |
                          entry.blue);
    }
    return bmp_writer::encode(picture_width, picture_height, 8, entries, [&](int column, int row) {
        return static_cast<std::uint32_t>(canvas.at(column, row));
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_horse <output.bmp>\n");
        return 1;
    }
    const std::vector<unsigned char> bytes = encode_picture(draw_picture());
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "make_horse: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
