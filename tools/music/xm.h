#pragma once

// A tracker module in the XM layout, held in memory, and its encoding as a file: header with
// the order table, patterns packed cell by cell, instruments of one 16-bit sample each.

#include <cstdint>
#include <string>
#include <vector>

namespace xm {

constexpr std::uint8_t key_off = 97;  // the note that releases a held note

// One channel of one row; 0 in a field means nothing is set there.
struct Cell {
    std::uint8_t note = 0;        // 1 = C-0 .. 96 = B-7, or key_off
    std::uint8_t instrument = 0;  // 1-based
    std::uint8_t volume = 0;      // volume column: 0x10 + level sets the level 0..64
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
};

struct Pattern {
    int rows = 0;
    std::vector<Cell> cells;  // rows × channels, row by row
};

struct EnvelopePoint {
    std::uint16_t tick;
    std::uint16_t level;  // 0..64; notes that set their own level override it
};

// At most 12 points; no points means no envelope, and then a key-off silences at once.
struct Envelope {
    std::vector<EnvelopePoint> points;
    int sustain_point = -1;  // index held until key-off, or -1 for none
};

struct Sample {
    std::string name;
    std::vector<std::int16_t> frames;
    bool looped = false;  // forward loop over [loop_start, loop_start + loop_length)
    std::uint32_t loop_start = 0;
    std::uint32_t loop_length = 0;
    int volume = 64;        // 0..64; notes that set their own level override it
    int finetune = 0;       // -128..127, in 128ths of a semitone
    int panning = 128;      // 0 left .. 255 right
    int relative_note = 0;  // semitones added to every note played
};

struct Instrument {
    std::string name;
    Sample sample;  // mapped to every note
    Envelope volume_envelope;
    int fadeout = 0;        // volume lost per tick after key-off, of 32768
    int vibrato_sweep = 0;  // sine auto-vibrato: ticks to full depth, depth, rate
    int vibrato_depth = 0;
    int vibrato_rate = 0;
};

struct Module {
    std::string name;
    int channels = 0;
    int ticks_per_row = 6;
    int beats_per_minute = 125;
    std::vector<int> order;    // pattern numbers in play order
    int restart_position = 0;  // order index played after the last
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// The module as the bytes of an XM file (version 1.04, linear frequency table).
std::vector<std::uint8_t> encode(const Module& module);

}  // namespace xm
