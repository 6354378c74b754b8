#include "tools/music/score.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/music/synth.h"

namespace score {
namespace {

constexpr int rows_per_bar = 16;  // a row is a sixteenth note
constexpr int bars_per_section = 4;
constexpr int rows_per_section = rows_per_bar * bars_per_section;

enum Channel {
    lead,
    echo,
    arpeggio,
    bass,
    pad_low,
    pad_middle,
    pad_high,
    kick,
    snare,
    hats,
    channels
};

// Instrument numbers, in the order compose() lists them.
enum Instrument : std::uint8_t {
    lead_voice = 1,
    flute_voice,
    bell_voice,
    bass_voice,
    pad_voice,
    kick_drum,
    snare_drum,
    closed_hat,
    open_hat
};

// The mix: the level (0..64) each part's notes are written with.
constexpr int lead_level = 60;
constexpr int flute_level = 48;  // its own line
constexpr int echo_level = 26;
constexpr int pad_level = 24;
constexpr int bass_levels[] = {45, 40, 35};  // the bar's first note, other beats, between
constexpr int kick_level = 64;
constexpr int snare_levels[] = {60, 28};    // a hit, a soft one
constexpr int hat_levels[] = {44, 24, 40};  // a hit, a soft one, open
constexpr int arpeggio_accent = 6;          // added on each beat

struct Chord {
    std::string_view name;
    int root;  // pitch class, C = 0
    std::array<int, 3> intervals;
};

constexpr std::array<Chord, 8> chords = {{
    {"Am", 9, {0, 3, 7}},
    {"F", 5, {0, 4, 7}},
    {"C", 0, {0, 4, 7}},
    {"G", 7, {0, 4, 7}},
    {"E", 4, {0, 4, 7}},
    {"Em", 4, {0, 3, 7}},
    {"Dm", 2, {0, 3, 7}},
    {"Esus4", 4, {0, 5, 7}},
}};

// One bar of drums, a character a sixteenth: 'x' a hit, 'g' a soft one, 'o' an open hat.
struct DrumBar {
    std::string_view kick, snare, hats;
};

constexpr DrumBar no_drums = {"................", "................", "................"};
constexpr DrumBar hats_only = {"................", "................", "g.x.g.x.g.x.g.x."};
constexpr DrumBar open_hats = {"................", "................", "..o...o...o...o."};
constexpr DrumBar pulse = {"x...x...x...x...", "................", "g.x.g.x.g.x.g.x."};
constexpr DrumBar pulse_fill = {"x...x...x...x...", "....x.....x.xgxx", "g.x.g.x.g.x....."};
constexpr DrumBar beat = {"x.......x.x.....", "....x.......x...", "g.x.g.x.g.x.g.x."};
constexpr DrumBar beat_fill = {"x.......x.x.....", "....x.......xgxx", "g.x.g.x.g.x....."};
constexpr DrumBar half_time = {"x.........x.....", "........x.......", "xgxgxgxgxgxgxgxg"};

// One bar of bass, a character a sixteenth: 'R' the chord's root, 'O' its octave, 'F' its
// fifth, '.' the note before goes on.
constexpr std::string_view bass_hold = "R...............";
constexpr std::string_view bass_pulse = "R.R.R.R.R.R.R.R.";
constexpr std::string_view bass_octave = "R.O.R.O.R.O.R.O.";
constexpr std::string_view bass_groove = "R..R..O.R..R..O.";
constexpr std::string_view bass_walk = "R...F...O...F...";

enum class Arpeggio { none, eighths, sixteenths };

// Four bars. Lines are notes with their lengths in sixteenths ("E5:4"), 'r' a rest.
struct Section {
    std::array<std::string_view, bars_per_section> chords;
    std::string_view melody = {};   // the lead; empty when it rests
    std::string_view counter = {};  // the flute's own line; empty when it rests or echoes
    bool echo = false;              // the flute repeats the lead three sixteenths later
    Arpeggio arpeggio = Arpeggio::none;
    int arpeggio_level = 0;
    std::array<std::string_view, bars_per_section> bass;
    std::array<DrumBar, bars_per_section> drums;
};

constexpr std::string_view theme_first =
    "E5:4 A5:2 G5:2 E5:4 D5:2 C5:2  C5:4 F5:2 E5:2 C5:4 A4:4 "
    "G4:2 C5:2 E5:2 G5:4 E5:2 F5:2 E5:2  D5:6 C5:2 B4:4 G4:2 B4:2";
constexpr std::string_view theme_second =
    "E5:4 A5:2 B5:2 C6:4 B5:2 A5:2  A5:4 C6:2 A5:2 F5:4 E5:2 F5:2 "
    "G5:4 F5:2 E5:2 D5:4 B4:2 D5:2  E5:6 D5:2 B4:4 G#4:2 B4:2";
constexpr std::string_view bridge_first =
    "A4:4 C5:4 F5:6 E5:2  D5:4 B4:4 G4:4 A4:2 B4:2  G4:4 B4:4 E5:6 D5:2  C5:8 B4:4 A4:4";
constexpr std::string_view bridge_second =
    "F5:4 E5:2 D5:2 A4:4 D5:4  B4:4 D5:4 G5:6 F5:2  E5:4 G5:2 E5:2 C5:4 E5:4 "
    "D5:4 C5:2 B4:2 G#4:4 B4:4";
constexpr std::string_view breakdown_line = "A4:8 C5:8  B4:8 D5:8  E5:16  C5:4 B4:4 A4:4 r:4";
constexpr std::string_view turnaround_line =
    "D5:2 E5:2 F5:4 A5:4 F5:4  G5:2 F5:2 D5:4 B4:4 D5:4  E5:4 A5:4 B5:8 "
    "G#5:6 E5:2 D5:4 B4:4";

using Bars = std::array<std::string_view, bars_per_section>;
constexpr Bars theme_chords = {"Am", "F", "C", "G"};
constexpr Bars cadence_chords = {"Am", "F", "G", "E"};

constexpr auto sections = std::to_array<Section>({
    // Intro: chords, bells and bass; the drums come in bar by bar.
    {.chords = theme_chords,
     .arpeggio = Arpeggio::sixteenths,
     .arpeggio_level = 34,
     .bass = {bass_hold, bass_hold, bass_pulse, bass_pulse},
     .drums = {no_drums, hats_only, pulse, pulse_fill}},
    // Theme, twice four bars.
    {.chords = theme_chords,
     .melody = theme_first,
     .bass = {bass_groove, bass_groove, bass_groove, bass_groove},
     .drums = {beat, beat, beat, beat}},
    {.chords = cadence_chords,
     .melody = theme_second,
     .bass = {bass_groove, bass_groove, bass_groove, bass_walk},
     .drums = {beat, beat, beat, beat_fill}},
    // Bridge: longer notes over a half-time beat, bells in eighths.
    {.chords = {"F", "G", "Em", "Am"},
     .melody = bridge_first,
     .arpeggio = Arpeggio::eighths,
     .arpeggio_level = 28,
     .bass = {bass_octave, bass_octave, bass_octave, bass_octave},
     .drums = {half_time, half_time, half_time, half_time}},
    {.chords = {"Dm", "G", "C", "E"},
     .melody = bridge_second,
     .arpeggio = Arpeggio::eighths,
     .arpeggio_level = 28,
     .bass = {bass_octave, bass_octave, bass_octave, bass_walk},
     .drums = {half_time, half_time, half_time, beat_fill}},
    // Theme again, with its echo and quiet bells.
    {.chords = theme_chords,
     .melody = theme_first,
     .echo = true,
     .arpeggio = Arpeggio::sixteenths,
     .arpeggio_level = 18,
     .bass = {bass_groove, bass_groove, bass_groove, bass_groove},
     .drums = {beat, beat, beat, beat}},
    {.chords = cadence_chords,
     .melody = theme_second,
     .echo = true,
     .arpeggio = Arpeggio::sixteenths,
     .arpeggio_level = 18,
     .bass = {bass_groove, bass_groove, bass_groove, bass_walk},
     .drums = {beat, beat, beat, beat_fill}},
    // Breakdown: the flute alone over the bells, then the drums build up.
    {.chords = {"F", "G", "Am", "Am"},
     .counter = breakdown_line,
     .arpeggio = Arpeggio::sixteenths,
     .arpeggio_level = 34,
     .bass = {bass_hold, bass_hold, bass_hold, bass_pulse},
     .drums = {open_hats, open_hats, pulse, pulse_fill}},
    // Turnaround to the dominant, which leads back into the theme.
    {.chords = {"Dm", "G", "Esus4", "E"},
     .melody = turnaround_line,
     .arpeggio = Arpeggio::eighths,
     .arpeggio_level = 28,
     .bass = {bass_pulse, bass_pulse, bass_pulse, bass_walk},
     .drums = {beat, beat, beat, beat_fill}},
});

constexpr int restart_section = 1;  // the loop skips the intro

const Chord& find_chord(std::string_view name) {
    for (const Chord& chord : chords) {
        if (chord.name == name) {
            return chord;
        }
    }
    throw std::invalid_argument("unknown chord " + std::string(name));
}

// XM note numbers count from C-0 = 1.
constexpr int note_number(int octave, int pitch_class) {
    return octave * 12 + pitch_class + 1;
}

// The chord's tones, each placed in the octave from G-3 up: a close voicing whose voices
// move little from chord to chord.
std::array<int, 3> voicing(const Chord& chord) {
    constexpr int lowest = note_number(3, 7);
    std::array<int, 3> notes{};
    for (int voice = 0; voice < 3; ++voice) {
        const int pitch_class = (chord.root + chord.intervals[voice]) % 12;
        notes[voice] = lowest + (pitch_class - 7 + 12) % 12;
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The chord's root in the octave from D-2 up.
int bass_root(const Chord& chord) {
    return note_number(2, 2) + (chord.root - 2 + 12) % 12;
}

xm::Cell play(int note, std::uint8_t instrument, int level) {
    xm::Cell cell;
    cell.note = static_cast<std::uint8_t>(note);
    cell.instrument = instrument;
    cell.volume = static_cast<std::uint8_t>(0x10 + level);
    return cell;
}

xm::Cell release() {
    xm::Cell cell;
    cell.note = xm::key_off;
    return cell;
}

// "C#5" → its note number; 'b' flattens.
int parse_pitch(std::string_view text) {
    constexpr int letter_classes[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') {
        throw std::invalid_argument("bad note " + std::string(text));
    }
    int pitch_class = letter_classes[text[0] - 'A'];
    std::size_t next = 1;
    if (text[next] == '#' || text[next] == 'b') {
        pitch_class += text[next] == '#' ? 1 : -1;
        ++next;
    }
    if (next + 1 != text.size() || text[next] < '0' || text[next] > '7') {
        throw std::invalid_argument("bad note " + std::string(text));
    }
    return note_number(text[next] - '0', 0) + pitch_class;
}

using Track = std::vector<xm::Cell>;

// Writes a line of notes from `start`; it must fill the section exactly.
void write_line(Track& track, int start, std::string_view line, std::uint8_t instrument,
                int level) {
    int row = start;
    std::size_t position = 0;
    while (position < line.size()) {
        if (line[position] == ' ') {
            ++position;
            continue;
        }
        const std::size_t end = std::min(line.find(' ', position), line.size());
        const std::string_view token = line.substr(position, end - position);
        position = end;
        const std::size_t colon = token.find(':');
        if (colon == std::string_view::npos) {
            throw std::invalid_argument("note without a length: " + std::string(token));
        }
        const std::string_view pitch = token.substr(0, colon);
        const int length = std::stoi(std::string(token.substr(colon + 1)));
        if (row + length > start + rows_per_section) {
            throw std::invalid_argument("line overruns its section: " + std::string(line));
        }
        track[row] = pitch == "r" ? release() : play(parse_pitch(pitch), instrument, level);
        row += length;
    }
    if (row != start + rows_per_section) {
        throw std::invalid_argument("line ends before its section: " + std::string(line));
    }
}

void write_bass_bar(Track& track, int start, std::string_view figure, const Chord& chord) {
    const int root = bass_root(chord);
    for (int step = 0; step < rows_per_bar; ++step) {
        const int level = bass_levels[step == 0 ? 0 : step % 4 == 0 ? 1 : 2];
        switch (figure[step]) {
            case 'R':
                track[start + step] = play(root, bass_voice, level);
                break;
            case 'O':
                track[start + step] = play(root + 12, bass_voice, level);
                break;
            case 'F':
                track[start + step] = play(root + 7, bass_voice, level);
                break;
            default:
                break;
        }
    }
}

// Bells on the chord's tones an octave above the pad, rolling up and down.
void write_arpeggio_bar(Track& track, int start, Arpeggio style, int level, const Chord& chord) {
    const std::array<int, 3> pad = voicing(chord);
    const std::array<int, 4> tones = {pad[0] + 12, pad[1] + 12, pad[2] + 12, pad[0] + 24};
    constexpr int rolling[] = {0, 1, 2, 3, 2, 1};
    constexpr int skipping[] = {0, 2, 1, 3};
    for (int step = 0; step < rows_per_bar; ++step) {
        const int accent = step % 4 == 0 ? arpeggio_accent : 0;
        if (style == Arpeggio::sixteenths) {
            track[start + step] = play(tones[rolling[step % 6]], bell_voice, level + accent);
        } else if (style == Arpeggio::eighths && step % 2 == 0) {
            track[start + step] = play(tones[skipping[step / 2 % 4]], bell_voice, level + accent);
        }
    }
}

void write_drum_bar(std::vector<Track>& tracks, int start, const DrumBar& bar) {
    for (int step = 0; step < rows_per_bar; ++step) {
        const int row = start + step;
        constexpr int c4 = note_number(4, 0);
        if (bar.kick[step] == 'x') {
            tracks[kick][row] = play(c4, kick_drum, kick_level);
        }
        if (bar.snare[step] != '.') {
            tracks[snare][row] = play(c4, snare_drum, snare_levels[bar.snare[step] == 'x' ? 0 : 1]);
        }
        if (bar.hats[step] == 'o') {
            tracks[hats][row] = play(c4, open_hat, hat_levels[2]);
        } else if (bar.hats[step] != '.') {
            tracks[hats][row] = play(c4, closed_hat, hat_levels[bar.hats[step] == 'x' ? 0 : 1]);
        }
    }
}

// Every section strikes its whole first chord, so that it sounds right whichever section
// came before it; later chords strike only the voices that move.
void write_pad_section(std::vector<Track>& tracks, int start, const Section& section) {
    std::array<int, 3> sounding{};
    for (int bar = 0; bar < bars_per_section; ++bar) {
        const std::array<int, 3> notes = voicing(find_chord(section.chords[bar]));
        for (int voice = 0; voice < 3; ++voice) {
            if (bar == 0 || notes[voice] != sounding[voice]) {
                tracks[pad_low + voice][start + bar * rows_per_bar] =
                    play(notes[voice], pad_voice, pad_level);
            }
        }
        sounding = notes;
    }
}

// The flute plays the lead's notes three rows late and softer, carrying over from the
// section before.
void write_echo(std::vector<Track>& tracks, int start) {
    constexpr int delay = 3;
    for (int row = std::max(start, delay); row < start + rows_per_section; ++row) {
        const xm::Cell& source = tracks[lead][row - delay];
        if (source.note == xm::key_off) {
            tracks[echo][row] = release();
        } else if (source.note != 0) {
            tracks[echo][row] = play(source.note, flute_voice, echo_level);
        }
    }
}

std::vector<Track> write_tracks() {
    const int total_rows = static_cast<int>(sections.size()) * rows_per_section;
    std::vector<Track> tracks(channels, Track(total_rows));
    for (std::size_t index = 0; index < sections.size(); ++index) {
        const Section& section = sections[index];
        const int start = static_cast<int>(index) * rows_per_section;
        if (section.melody.empty()) {
            tracks[lead][start] = release();
        } else {
            write_line(tracks[lead], start, section.melody, lead_voice, lead_level);
        }
        if (!section.counter.empty()) {
            write_line(tracks[echo], start, section.counter, flute_voice, flute_level);
        } else if (section.echo) {
            write_echo(tracks, start);
        } else {
            tracks[echo][start] = release();
        }
        write_pad_section(tracks, start, section);
        for (int bar = 0; bar < bars_per_section; ++bar) {
            const int bar_start = start + bar * rows_per_bar;
            const Chord& chord = find_chord(section.chords[bar]);
            write_bass_bar(tracks[bass], bar_start, section.bass[bar], chord);
            write_arpeggio_bar(tracks[arpeggio], bar_start, section.arpeggio,
                               section.arpeggio_level, chord);
            write_drum_bar(tracks, bar_start, section.drums[bar]);
        }
    }
    return tracks;
}

// Cuts the tracks into one pattern per section.
std::vector<xm::Pattern> cut_patterns(const std::vector<Track>& tracks) {
    std::vector<xm::Pattern> patterns(sections.size());
    for (std::size_t index = 0; index < sections.size(); ++index) {
        xm::Pattern& pattern = patterns[index];
        pattern.rows = rows_per_section;
        const int start = static_cast<int>(index) * rows_per_section;
        for (int row = start; row < start + rows_per_section; ++row) {
            for (const Track& track : tracks) {
                pattern.cells.push_back(track[row]);
            }
        }
    }
    return patterns;
}

}  // namespace

xm::Module compose() {
    xm::Module module;
    module.name = "Zu lom";
    module.channels = channels;
    module.ticks_per_row = 6;
    module.beats_per_minute = 125;
    module.patterns = cut_patterns(write_tracks());
    for (std::size_t index = 0; index < sections.size(); ++index) {
        module.order.push_back(static_cast<int>(index));
    }
    module.restart_position = restart_section;
    module.instruments = {synth::lead(),  synth::flute(), synth::bell(),
                          synth::bass(),  synth::pad(),   synth::kick(),
                          synth::snare(), synth::hat(),   synth::open_hat()};
    return module;
}

}  // namespace score
