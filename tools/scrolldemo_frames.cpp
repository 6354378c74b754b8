// scrolldemo-frames: runs the demo's own sequence on a headless Screen, without window, sound
// or pacing, and saves the frames asked for, as PNG or as the Screen's raw Colours.

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "demo/run_demo.h"
#include "platform/screen.h"
#include "tools/png_writer.h"

namespace {

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr char usage[] = "usage: scrolldemo-frames [--seed N] [--raw] --out DIR FRAME...";

struct Options {
    std::optional<std::uint32_t> seed;
    bool raw = false;
    std::string out_dir;
    std::set<std::int64_t> frames;
};

template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 0) {
        return std::nullopt;
    }
    return value;
}

// The reason the arguments are refused, or nothing when `options` is complete.
std::optional<std::string> parse_arguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--raw") {
            options.raw = true;
        } else if (argument == "--seed" || argument == "--out") {
            if (i + 1 == argc) {
                return std::string(argument) + " needs a value";
            }
            const std::string_view value = argv[++i];
            if (argument == "--out") {
                options.out_dir = value;
            } else if (const auto seed = parse_number<std::uint32_t>(value)) {
                options.seed = *seed;
            } else {
                return "--seed wants a whole number 0..4294967295, not \"" + std::string(value) +
                       "\"";
            }
        } else if (const auto frame = parse_number<std::int64_t>(argument)) {
            options.frames.insert(*frame);
        } else {
            return "not an option or frame number: \"" + std::string(argument) + "\"";
        }
    }
    if (options.out_dir.empty()) {
        return std::string("--out DIR is required");
    }
    if (options.frames.empty()) {
        return std::string("no FRAME given");
    }
    return std::nullopt;
}

std::string frame_file_name(const Options& options, std::int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.%s", static_cast<long long>(frame),
                  options.raw ? "raw" : "png");
    return (std::filesystem::path(options.out_dir) / name).string();
}

// The Screen's Colours row by row from the top, 4 bytes each, little-endian.
std::optional<std::string> write_raw(const std::string& file_name,
                                     const std::vector<Colour>& pixels) {
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels.size() * 4);
    for (const Colour colour : pixels) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<unsigned char>(colour >> shift));
        }
    }
    std::FILE* file = std::fopen(file_name.c_str(), "wb");
    if (file == nullptr) {
        return std::strerror(errno);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::string reason = std::strerror(errno);
        std::fclose(file);
        return reason;
    }
    if (std::fclose(file) != 0) {
        return std::strerror(errno);
    }
    return std::nullopt;
}

std::vector<Colour> copy_screen(Screen& screen) {
    std::vector<Colour> pixels;
    pixels.reserve(static_cast<std::size_t>(screen.width()) * screen.height());
    ScreenAccess access(screen);
    for (int row = 0; row < access.height(); ++row) {
        pixels.insert(pixels.end(), access.row(row), access.row(row) + access.width());
    }
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto refusal = parse_arguments(argc, argv, options)) {
        std::fprintf(stderr, "scrolldemo-frames: %s\n%s\n", refusal->c_str(), usage);
        return 2;
    }

    std::error_code directory_error;
    std::filesystem::create_directories(options.out_dir, directory_error);
    if (directory_error) {
        std::fprintf(stderr, "scrolldemo-frames: cannot create directory %s: %s\n",
                     options.out_dir.c_str(), directory_error.message().c_str());
        return 1;
    }

    const std::int64_t last_frame = *options.frames.rbegin();
    std::string write_failure;
    DemoHost host;
    host.open_screen = [] {
        return OpenedScreen{open_headless_screen(screen_width, screen_height), {}};
    };
    host.play_sound = false;
    host.seed = options.seed;
    host.after_drawing = [&](std::int64_t frame, Screen& screen) {
        if (options.frames.contains(frame)) {
            const std::string file_name = frame_file_name(options, frame);
            const std::vector<Colour> pixels = copy_screen(screen);
            std::optional<std::string> failure;
            if (options.raw) {
                failure = write_raw(file_name, pixels);
            } else if (const PngWriteResult png =
                           write_png_rgb(file_name, screen.width(), screen.height(), pixels.data());
                       !png.ok) {
                failure = png.reason;
            }
            if (failure) {
                write_failure = "cannot write " + file_name + ": " + *failure;
                return false;
            }
        }
        return frame < last_frame;
    };
    run_demo(host);

    if (!write_failure.empty()) {
        std::fprintf(stderr, "scrolldemo-frames: %s\n", write_failure.c_str());
        return 1;
    }
    return 0;
}
