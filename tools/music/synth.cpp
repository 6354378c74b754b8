#include "tools/music/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace synth {
namespace {

constexpr double pi = 3.14159265358979323846;

// One period of every pitched waveform spans this many frames; the pad's loop holds many.
constexpr int cycle_frames = 256;

// Drums are synthesised at four times the rate at which note C-4 plays a sample (8363 Hz);
// their relative note of two octaves makes C-4 play them as made.
constexpr double drum_rate = 4 * 8363.0;
constexpr int drum_relative_note = 24;

// Scales `signal` so that its loudest frame reaches `peak` (of 1.0) and rounds it to 16 bits.
std::vector<std::int16_t> quantise(const std::vector<double>& signal, double peak) {
    double loudest = 0;
    for (double value : signal) {
        loudest = std::max(loudest, std::abs(value));
    }
    const double scale = loudest > 0 ? peak * 32767.0 / loudest : 0;
    std::vector<std::int16_t> frames;
    frames.reserve(signal.size());
    for (double value : signal) {
        frames.push_back(static_cast<std::int16_t>(std::lround(value * scale)));
    }
    return frames;
}

// `frames` frames of a sum over harmonics 1..`harmonics`: term(k, phase) gives harmonic k's
// value at `phase` (radians of the fundamental).
std::vector<double> additive(int frames, int cycles, int harmonics,
                             const std::function<double(int, double)>& term) {
    std::vector<double> signal(frames);
    for (int frame = 0; frame < frames; ++frame) {
        const double phase = 2 * pi * cycles * frame / frames;
        double value = 0;
        for (int k = 1; k <= harmonics; ++k) {
            value += term(k, phase);
        }
        signal[frame] = value;
    }
    return signal;
}

// A gentle low-pass over the harmonics: 1 at the fundamental, a half at harmonic `corner`.
double roll_off(int k, double corner) {
    return 1.0 / (1.0 + (k / corner) * (k / corner));
}

// Relative note and finetune that make a loop of `cycle_frames` frames per period sound A-4
// at 440 Hz when note A-4 is played.
void tune_to_a440(xm::Sample& sample) {
    // C-4 plays at 8363 Hz and A-4 lies 9 semitones above it.
    const double semitones = 12 * std::log2(440.0 * cycle_frames / 8363.0) - 9;
    const int whole = static_cast<int>(std::lround(semitones));
    sample.relative_note = whole;
    sample.finetune = static_cast<int>(std::lround((semitones - whole) * 128));
}

xm::Sample looped_sample(const char* name, std::vector<double> signal, double peak) {
    xm::Sample sample;
    sample.name = name;
    sample.frames = quantise(signal, peak);
    sample.looped = true;
    sample.loop_start = 0;
    sample.loop_length = static_cast<std::uint32_t>(sample.frames.size());
    tune_to_a440(sample);
    return sample;
}

// Reproducible white noise in [-1, 1).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

// One-pole low-pass; `amount` near 1 lets almost everything through.
class LowPass {
public:
    explicit LowPass(double amount) : amount_(amount) {}
    double operator()(double input) {
        state_ += amount_ * (input - state_);
        return state_;
    }

private:
    double amount_;
    double state_ = 0;
};

// A one-shot drum sample of `seconds`, made frame by frame by `voice(time)`, faded out over
// its last few milliseconds so that it never ends in a click.
xm::Sample drum_sample(const char* name, double seconds, int panning,
                       const std::function<double(double)>& voice) {
    const int frames = static_cast<int>(seconds * drum_rate);
    const int fade_frames = static_cast<int>(0.004 * drum_rate);
    std::vector<double> signal(frames);
    for (int frame = 0; frame < frames; ++frame) {
        const double fade = std::min(1.0, static_cast<double>(frames - frame) / fade_frames);
        signal[frame] = voice(frame / drum_rate) * fade;
    }
    xm::Sample sample;
    sample.name = name;
    sample.frames = quantise(signal, 0.95);
    sample.panning = panning;
    sample.relative_note = drum_relative_note;
    return sample;
}

xm::Instrument drum(const char* name, xm::Sample sample) {
    xm::Instrument instrument;
    instrument.name = name;
    instrument.sample = std::move(sample);
    return instrument;
}

// Band-limited saw, harmonic k at 1/k.
double saw_term(int k, double phase) {
    return std::sin(k * phase) / k;
}

// High-passed noise: the difference of neighbouring frames, taken twice.
std::function<double(double)> hiss(std::uint32_t seed, double decay) {
    return [noise = Noise(seed), previous = 0.0, previous_difference = 0.0,
            decay](double time) mutable {
        const double white = noise.next();
        const double difference = white - previous;
        const double high = difference - previous_difference;
        previous = white;
        previous_difference = difference;
        return high * std::exp(-time / decay);
    };
}

}  // namespace

xm::Instrument lead() {
    // A pulse of 30 % duty is a saw minus a saw shifted by the duty.
    constexpr double duty = 0.3;
    const auto pulse = [](int k, double phase) {
        return roll_off(k, 9) * (saw_term(k, phase) - saw_term(k, phase - 2 * pi * duty));
    };
    xm::Instrument instrument;
    instrument.name = "lead";
    instrument.sample = looped_sample("soft pulse", additive(cycle_frames, 1, 20, pulse), 0.9);
    instrument.sample.panning = 112;
    instrument.volume_envelope = {{{0, 0}, {2, 64}, {12, 50}, {60, 42}}, 3};
    instrument.fadeout = 0x0C00;
    instrument.vibrato_sweep = 24;
    instrument.vibrato_depth = 8;
    instrument.vibrato_rate = 52;
    return instrument;
}

xm::Instrument flute() {
    // A triangle: odd harmonics at 1/k², alternating in sign.
    const auto triangle = [](int k, double phase) {
        if (k % 2 == 0) {
            return 0.0;
        }
        const double sign = (k / 2) % 2 == 0 ? 1.0 : -1.0;
        return sign * std::sin(k * phase) / (k * k);
    };
    xm::Instrument instrument;
    instrument.name = "flute";
    instrument.sample = looped_sample("triangle", additive(cycle_frames, 1, 15, triangle), 0.9);
    instrument.sample.panning = 168;
    instrument.volume_envelope = {{{0, 0}, {4, 56}, {16, 48}, {64, 44}}, 3};
    instrument.fadeout = 0x0A00;
    instrument.vibrato_sweep = 32;
    instrument.vibrato_depth = 6;
    instrument.vibrato_rate = 44;
    return instrument;
}

xm::Instrument bell() {
    constexpr double partials[] = {1.0, 0.32, 0.12, 0.1, 0.0, 0.04};
    const auto glass = [&](int k, double phase) { return partials[k - 1] * std::sin(k * phase); };
    xm::Instrument instrument;
    instrument.name = "bell";
    instrument.sample = looped_sample("glass", additive(cycle_frames, 1, 6, glass), 0.9);
    instrument.sample.panning = 88;
    instrument.volume_envelope = {{{0, 64}, {3, 44}, {10, 26}, {24, 12}, {48, 0}}, -1};
    instrument.fadeout = 0x0800;
    return instrument;
}

xm::Instrument bass() {
    // A saw with its upper harmonics rounded off and the fundamental doubled in weight.
    const auto warm = [](int k, double phase) {
        return (k == 1 ? 2.0 : 1.0) * roll_off(k, 5) * saw_term(k, phase);
    };
    xm::Instrument instrument;
    instrument.name = "bass";
    instrument.sample = looped_sample("round saw", additive(cycle_frames, 1, 24, warm), 0.9);
    instrument.volume_envelope = {{{0, 64}, {4, 56}, {24, 42}, {64, 34}}, 3};
    instrument.fadeout = 0x0E00;
    return instrument;
}

xm::Instrument pad() {
    // Three saws of 127, 128 and 129 periods in one loop beat slowly against each other;
    // the loop sounds at the pitch of the middle one.
    constexpr int periods = 128;
    constexpr int loop_frames = periods * cycle_frames;
    std::vector<double> signal(loop_frames, 0.0);
    constexpr int detunes[] = {-1, 0, 1};
    for (int voice = 0; voice < 3; ++voice) {
        const double offset = 2.1 * voice;
        const std::vector<double> saw = additive(
            loop_frames, periods + detunes[voice], 12,
            [&](int k, double phase) { return roll_off(k, 4) * saw_term(k, phase + offset); });
        for (int frame = 0; frame < loop_frames; ++frame) {
            signal[frame] += saw[frame];
        }
    }
    xm::Instrument instrument;
    instrument.name = "pad";
    instrument.sample = looped_sample("detuned saws", signal, 0.9);
    instrument.volume_envelope = {{{0, 12}, {12, 52}, {30, 60}, {50, 56}}, 3};
    instrument.fadeout = 0x0300;
    return instrument;
}

xm::Instrument kick() {
    double phase = 0;
    Noise noise(0x4B1Cu);
    const auto voice = [&](double time) {
        const double frequency = 46 + 124 * std::exp(-time / 0.035);
        phase += 2 * pi * frequency / drum_rate;
        const double click = 0.3 * noise.next() * std::exp(-time / 0.002);
        return std::sin(phase) * std::exp(-time / 0.18) + click;
    };
    return drum("kick", drum_sample("swept sine", 0.36, 128, voice));
}

xm::Instrument snare() {
    Noise noise(0x5A4Eu);
    LowPass rumble(0.18);  // subtracted: what stays is above about a kilohertz
    LowPass fizz(0.6);
    const auto voice = [&](double time) {
        const double white = noise.next();
        const double band = fizz(white - rumble(white));
        const double body = 0.55 * std::sin(2 * pi * 190 * time) * std::exp(-time / 0.04) +
                            0.2 * std::sin(2 * pi * 330 * time) * std::exp(-time / 0.03);
        return body + 0.9 * band * std::exp(-time / 0.075);
    };
    return drum("snare", drum_sample("noise and tone", 0.26, 120, voice));
}

xm::Instrument hat() {
    return drum("hat", drum_sample("hiss", 0.07, 152, hiss(0x4A7u, 0.016)));
}

xm::Instrument open_hat() {
    return drum("open hat", drum_sample("long hiss", 0.3, 152, hiss(0x0BE4u, 0.09)));
}

}  // namespace synth
