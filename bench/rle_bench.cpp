// The RLE codec on 256 MiB files of three kinds, against three references on the same files:
// a plain copy through 1 MiB read()/write() buffers, the same codec written over
// std::fgetc/std::fputc, and `lz4 -1`; the codec's loops from memory to memory; rlesample's
// whole round trip on each file against two plain copies of it. Then the peak resident memory
// of rlesample on a 256 MiB and a 1 GiB sample. All files live in one directory, given as the first
// argument (default /dev/shm/rle-bench), which should be on a memory file system so that no disk is
// timed.
//
//   rle_bench [directory] --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// Every rate is in bytes of the plain file a second, for both directions, so that the rates of
// one kind compare as times do.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rle/rle.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t mebibyte = 1024 * 1024;
constexpr std::uint64_t file_size = 256 * mebibyte;

fs::path bench_directory = "/dev/shm/rle-bench";

// ---- the three kinds of file

enum class Kind { random_bytes, text, runs };
constexpr std::array<const char*, 3> kind_names = {"random", "text", "runs"};

const char* name_of(Kind kind) {
    return kind_names[static_cast<std::size_t>(kind)];
}

// A small, fast generator, seeded the same every time, so that every run times the same files.
struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
};

// Words drawn with English-like frequencies, capitals after a full stop, and line breaks.
void append_text(std::vector<std::uint8_t>& bytes, SplitMix64& random) {
    static const char* const words[] = {
        "the",   "of",     "and",    "to",        "a",      "in",    "is",     "that",   "it",
        "was",   "for",    "on",     "are",       "as",     "with",  "his",    "they",   "at",
        "be",    "this",   "from",   "have",      "or",     "by",    "one",    "had",    "not",
        "but",   "what",   "all",    "were",      "when",   "we",    "there",  "can",    "an",
        "your",  "which",  "their",  "said",      "each",   "she",   "do",     "how",    "will",
        "up",    "other",  "about",  "out",       "many",   "then",  "them",   "these",  "so",
        "some",  "her",    "would",  "make",      "like",   "him",   "into",   "time",   "has",
        "look",  "two",    "more",   "write",     "go",     "see",   "number", "no",     "way",
        "could", "people", "my",     "than",      "first",  "water", "been",   "called", "letters",
        "book",  "river",  "summer", "carefully", "little", "good",  "between"};
    bool sentence_start = true;
    std::size_t line_length = 0;
    while (bytes.size() < file_size) {
        // Low indices are drawn more often, as short common words are in English.
        const std::uint64_t draw = random.next();
        const std::size_t index = ((draw & 0xFF) * ((draw >> 8) & 0xFF) >> 8) % std::size(words);
        std::string word = words[index];
        if (sentence_start) {
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        }
        bytes.insert(bytes.end(), word.begin(), word.end());
        line_length += word.size();
        const std::uint64_t punctuation = (draw >> 16) % 16;
        sentence_start = punctuation == 0;
        if (punctuation == 0) {
            bytes.push_back('.');
        } else if (punctuation == 1) {
            bytes.push_back(',');
        }
        if (line_length > 70) {
            bytes.push_back('\n');
            line_length = 0;
        } else {
            bytes.push_back(' ');
            ++line_length;
        }
    }
}

std::vector<std::uint8_t> make_content(Kind kind) {
    SplitMix64 random{0x5EED0000 + static_cast<std::uint64_t>(kind)};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(file_size + 64);
    switch (kind) {
        case Kind::random_bytes:
            while (bytes.size() < file_size) {
                const std::uint64_t word = random.next();
                for (int shift = 0; shift < 64; shift += 8) {
                    bytes.push_back(static_cast<std::uint8_t>(word >> shift));
                }
            }
            break;
        case Kind::text:
            append_text(bytes, random);
            break;
        case Kind::runs:
            while (bytes.size() < file_size) {
                const std::uint64_t draw = random.next();
                bytes.insert(bytes.end(), 1 + draw % 1000, static_cast<std::uint8_t>(draw >> 32));
            }
            break;
    }
    bytes.resize(file_size);
    return bytes;
}

void write_whole_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "rle_bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

fs::path plain_file(Kind kind) {
    return bench_directory / (std::string(name_of(kind)) + ".bin");
}
fs::path stream_file(Kind kind) {
    return bench_directory / (std::string(name_of(kind)) + ".rle");
}
fs::path lz4_file(Kind kind) {
    return bench_directory / (std::string(name_of(kind)) + ".lz4");
}
fs::path output_file() {
    return bench_directory / "output";
}

// ---- the references

void pump(int source, int destination) {
    std::vector<char> buffer(mebibyte);
    ssize_t count = 0;
    while ((count = ::read(source, buffer.data(), buffer.size())) > 0) {
        if (::write(destination, buffer.data(), static_cast<std::size_t>(count)) != count) {
            break;
        }
    }
}

// Copies the source `times` times into the destination, replacing what it held.
void plain_copy(const fs::path& source_name, const fs::path& destination_name, int times = 1) {
    const int destination = ::open(destination_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int copy = 0; copy < times; ++copy) {
        const int source = ::open(source_name.c_str(), O_RDONLY);
        pump(source, destination);
        ::close(source);
    }
    ::close(destination);
}

void stdio_compress(const fs::path& source_name, const fs::path& destination_name) {
    std::FILE* source = std::fopen(source_name.c_str(), "rb");
    std::FILE* destination = std::fopen(destination_name.c_str(), "wb");
    int value = std::fgetc(source);
    if (value == EOF) {
        std::fputc(0, destination);
        std::fputc(0, destination);
    } else {
        int run_length = 1;
        int byte = 0;
        while ((byte = std::fgetc(source)) != EOF) {
            if (byte == value && run_length < 255) {
                ++run_length;
                continue;
            }
            std::fputc(run_length, destination);
            std::fputc(value, destination);
            value = byte;
            run_length = 1;
        }
        std::fputc(run_length, destination);
        std::fputc(value, destination);
    }
    std::fclose(destination);
    std::fclose(source);
}

void stdio_decompress(const fs::path& source_name, const fs::path& destination_name) {
    std::FILE* source = std::fopen(source_name.c_str(), "rb");
    std::FILE* destination = std::fopen(destination_name.c_str(), "wb");
    int count = 0;
    while ((count = std::fgetc(source)) != EOF) {
        const int value = std::fgetc(source);
        if (value == EOF) {
            break;
        }
        for (int copy = 0; copy < count; ++copy) {
            std::fputc(value, destination);
        }
    }
    std::fclose(destination);
    std::fclose(source);
}

// Starts a program with the given standard input and output; returns its process id, or -1.
pid_t start_program(const std::vector<std::string>& arguments, const fs::path& working_directory,
                    int input, int output) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

bool ended_well(pid_t child) {
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Runs a program to its end, with no input and its output discarded; true when it succeeded.
bool run_program(const std::vector<std::string>& arguments, const fs::path& working_directory) {
    const int nothing = ::open("/dev/null", O_RDWR);
    const pid_t child = start_program(arguments, working_directory, nothing, nothing);
    ::close(nothing);
    return ended_well(child);
}

// The peak resident memory of a running process in KiB (VmHWM), or -1. Unlike the maximum that
// wait4 reports, it counts only the program's own memory, not that of the process it was
// started from.
long peak_resident_kibibytes(pid_t process) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(process) + "/status").c_str(), "r");
    long kibibytes = -1;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kibibytes) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kibibytes;
}

// Runs rlesample in the directory up to its wait for a key, reads its peak memory there, then
// presses the key. Returns the peak in KiB, or -1 when the program failed.
long rlesample_peak_kibibytes(const fs::path& directory) {
    int input[2];
    int output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0) {
        return -1;
    }
    const pid_t child = start_program({RLESAMPLE_PATH}, directory, input[0], output[1]);
    ::close(input[0]);
    ::close(output[1]);
    std::string printed;
    char chunk[256];
    ssize_t count = 0;
    while (printed.find("Well done...") == std::string::npos &&
           (count = ::read(output[0], chunk, sizeof chunk)) > 0) {
        printed.append(chunk, static_cast<std::size_t>(count));
    }
    const long kibibytes = child > 0 ? peak_resident_kibibytes(child) : -1;
    [[maybe_unused]] const ssize_t written = ::write(input[1], "k", 1);
    ::close(input[1]);
    ::close(output[0]);
    return ended_well(child) ? kibibytes : -1;
}

void run_lz4(const std::vector<std::string>& arguments, benchmark::State& state) {
    std::vector<std::string> command = {"lz4", "-q", "-f"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    if (!run_program(command, bench_directory)) {
        state.SkipWithError("lz4 failed; is Debian's lz4 installed?");
    }
}

// ---- the benchmarks

double size_ratio(const fs::path& output, const fs::path& input) {
    return static_cast<double>(fs::file_size(output)) / static_cast<double>(fs::file_size(input));
}

template <typename Work>
void time_each(benchmark::State& state, Work work) {
    for (auto _ : state) {
        work();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_size));
}

void BM_copy(benchmark::State& state, Kind kind) {
    time_each(state, [&] { plain_copy(plain_file(kind), output_file()); });
}

void BM_rle_compress(benchmark::State& state, Kind kind) {
    time_each(state, [&] {
        if (!rle_compress(plain_file(kind), output_file()).ok()) {
            state.SkipWithError("rle_compress failed");
        }
    });
    state.counters["ratio"] = size_ratio(output_file(), plain_file(kind));
}

void BM_rle_decompress(benchmark::State& state, Kind kind) {
    time_each(state, [&] {
        if (!rle_decompress(stream_file(kind), output_file()).ok()) {
            state.SkipWithError("rle_decompress failed");
        }
    });
}

std::vector<std::uint8_t> read_whole_file(const fs::path& path) {
    std::vector<std::uint8_t> bytes(fs::file_size(path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "rle_bench: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(file);
    return bytes;
}

// The codec's own loops from memory to memory: what the file layer adds is the difference.
void BM_rle_compress_memory(benchmark::State& state, Kind kind) {
    const std::vector<std::uint8_t> plain = read_whole_file(plain_file(kind));
    std::vector<std::uint8_t> stream;
    stream.reserve(2 * file_size);
    time_each(state, [&] { rle_compress_bytes(plain, stream); });
    state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(file_size);
}

void BM_rle_decompress_memory(benchmark::State& state, Kind kind) {
    const std::vector<std::uint8_t> stream = read_whole_file(stream_file(kind));
    std::vector<std::uint8_t> plain;
    plain.reserve(file_size);
    time_each(state, [&] {
        if (!rle_decompress_bytes(stream, plain)) {
            state.SkipWithError("rle_decompress_bytes failed");
        }
    });
}

void BM_stdio_compress(benchmark::State& state, Kind kind) {
    time_each(state, [&] { stdio_compress(plain_file(kind), output_file()); });
    state.counters["ratio"] = size_ratio(output_file(), plain_file(kind));
}

void BM_stdio_decompress(benchmark::State& state, Kind kind) {
    time_each(state, [&] { stdio_decompress(stream_file(kind), output_file()); });
}

void BM_lz4_compress(benchmark::State& state, Kind kind) {
    time_each(state, [&] { run_lz4({"-1", plain_file(kind), output_file()}, state); });
    state.counters["ratio"] = size_ratio(output_file(), plain_file(kind));
}

void BM_lz4_decompress(benchmark::State& state, Kind kind) {
    time_each(state, [&] { run_lz4({"-d", lz4_file(kind), output_file()}, state); });
}

// Two plain copies of the file, the floor for rlesample's round trip, which writes the stream
// and the decoded copy.
void BM_two_copies(benchmark::State& state, Kind kind) {
    time_each(state, [&] {
        plain_copy(plain_file(kind), output_file());
        plain_copy(plain_file(kind), output_file());
    });
}

// The whole rlesample program on the file as its sample, from its start to its last message.
void BM_rlesample_round_trip(benchmark::State& state, Kind kind) {
    const fs::path directory = bench_directory / "rlesample";
    fs::create_directory(directory);
    plain_copy(plain_file(kind), directory / "sampletxt.txt");
    time_each(state, [&] {
        if (rlesample_peak_kibibytes(directory) < 0) {
            state.SkipWithError("rlesample failed");
        }
    });
    fs::remove_all(directory);
}

// The whole rlesample program on a sample made of copies of the runs file, whose small stream
// keeps the memory file system from filling up; the counter is its peak resident memory, which
// must not grow with the sample.
void BM_rlesample_peak_memory(benchmark::State& state) {
    const std::uint64_t sample_size = static_cast<std::uint64_t>(state.range(0)) * mebibyte;
    const fs::path directory = bench_directory / "rlesample";
    fs::create_directory(directory);
    plain_copy(plain_file(Kind::runs), directory / "sampletxt.txt",
               static_cast<int>(sample_size / file_size));
    long peak_kibibytes = 0;
    for (auto _ : state) {
        peak_kibibytes = rlesample_peak_kibibytes(directory);
        if (peak_kibibytes < 0) {
            state.SkipWithError("rlesample failed");
        }
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_kibibytes) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample_size));
    fs::remove_all(directory);
}

// Makes the plain files, their RLE streams and their lz4 files, where they are not there yet.
void prepare_files() {
    fs::create_directories(bench_directory);
    for (const Kind kind : {Kind::random_bytes, Kind::text, Kind::runs}) {
        if (!fs::exists(plain_file(kind)) || fs::file_size(plain_file(kind)) != file_size) {
            write_whole_file(plain_file(kind), make_content(kind));
            fs::remove(stream_file(kind));
            fs::remove(lz4_file(kind));
        }
        if (!fs::exists(stream_file(kind)) && !rle_compress(plain_file(kind), stream_file(kind))) {
            std::fprintf(stderr, "rle_bench: cannot write %s\n", stream_file(kind).c_str());
            std::exit(1);
        }
        if (!fs::exists(lz4_file(kind))) {
            run_program({"lz4", "-q", "-f", "-1", plain_file(kind), lz4_file(kind)},
                        bench_directory);
        }
    }
}

void register_benchmarks() {
    using Timed = void (*)(benchmark::State&, Kind);
    const std::pair<const char*, Timed> timed[] = {
        {"copy", BM_copy},
        {"rle_compress", BM_rle_compress},
        {"rle_decompress", BM_rle_decompress},
        {"rle_compress_memory", BM_rle_compress_memory},
        {"rle_decompress_memory", BM_rle_decompress_memory},
        {"stdio_compress", BM_stdio_compress},
        {"stdio_decompress", BM_stdio_decompress},
        {"lz4_compress", BM_lz4_compress},
        {"lz4_decompress", BM_lz4_decompress},
        {"two_copies", BM_two_copies},
        {"rlesample_round_trip", BM_rlesample_round_trip},
    };
    for (const Kind kind : {Kind::random_bytes, Kind::text, Kind::runs}) {
        for (const auto& [name, function] : timed) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + name_of(kind)).c_str(),
                                         function, kind)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
        }
    }
    benchmark::RegisterBenchmark("rlesample_peak_memory", BM_rlesample_peak_memory)
        ->Arg(256)
        ->Arg(1024)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        bench_directory = fs::absolute(argv[1]);  // lz4 runs inside it
    }
    prepare_files();
    register_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove(output_file());
}
