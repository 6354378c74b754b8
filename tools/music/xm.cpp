/*
 * Turns a finished module description into the bytes of an XM file, held in memory. The
 * module-wide limits are checked first, then one Writer collects the header, the patterns and the
 * instruments, each instrument followed by its sample data. That order is the file's own, since a
 * reader walks it from front to back. Limits of a single pattern or instrument are checked just
 * before it is written. A failed check throws std::invalid_argument, so the caller gets either the
 * whole file or nothing.
 */
#include "tools/music/xm.h"

#include <stdexcept>

namespace xm {
namespace {

// Grows a byte buffer from the end. Wider values go out low byte first whatever the host's byte
// order: u16(0x0104) appends 04, then 01.
class Writer {
public:
    // Keeps the low eight bits and drops the rest silently, so ranges have to be checked before a
    // value gets here.
    void u8(unsigned value) { bytes_.push_back(static_cast<std::uint8_t>(value)); }
    void u16(unsigned value) {
        u8(value & 0xFF);
        u8(value >> 8);
    }
    void u32(std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    // Negative values are stored in two's complement: -3 becomes 0xFD.
    void s8(int value) { u8(static_cast<std::uint8_t>(value)); }
    // Exactly `size` bytes: the text cut or padded with zeros.
    void text(const std::string& value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            u8(i < value.size() ? static_cast<unsigned char>(value[i]) : 0);
        }
    }
    void zeros(std::size_t size) { bytes_.resize(bytes_.size() + size, 0); }
    void append(const std::vector<std::uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

void require(bool condition, const char* what) {
    if (!condition) {
        throw std::invalid_argument(what);
    }
}

// 276 is 4 bytes for this field, 16 for eight 16-bit fields and 256 for the order table. It must
// change along with write_header.
constexpr std::uint32_t header_size = 276;  // counted from its own field to the order table's end
constexpr std::uint32_t instrument_header_size = 263;
constexpr std::uint32_t sample_header_size = 40;

void write_header(Writer& out, const Module& module) {
    out.text("Extended Module: ", 17);
    out.text(module.name, 20);
    out.u8(0x1A);
    out.text("Kurvolino make_music", 20);
    out.u16(0x0104);
    out.u32(header_size);
    out.u16(static_cast<unsigned>(module.order.size()));
    out.u16(static_cast<unsigned>(module.restart_position));
    out.u16(static_cast<unsigned>(module.channels));
    out.u16(static_cast<unsigned>(module.patterns.size()));
    out.u16(static_cast<unsigned>(module.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(static_cast<unsigned>(module.ticks_per_row));
    out.u16(static_cast<unsigned>(module.beats_per_minute));
    for (int index : module.order) {
        out.u8(static_cast<unsigned>(index));
    }
    // The table takes 256 bytes however many orders are used. encode() has already refused more
    // than 256, which would make this unsigned subtraction wrap to a huge count.
    out.zeros(256 - module.order.size());
}

// Each cell is a mask byte (high bit set) naming the fields that follow.
std::vector<std::uint8_t> pack_cells(const Pattern& pattern) {
    Writer out;
    for (const Cell& cell : pattern.cells) {
        const std::uint8_t fields[] = {cell.note, cell.instrument, cell.volume, cell.effect,
                                       cell.parameter};
        // Bit 0 stands for the note and bit 4 for the parameter. Note 65, instrument 1, volume
        // 0x4C packs to 87 41 01 4C, while an empty cell is the single byte 80.
        unsigned mask = 0x80;
        for (int field = 0; field < 5; ++field) {
            if (fields[field] != 0) {
                mask |= 1u << field;
            }
        }
        out.u8(mask);
        for (std::uint8_t value : fields) {
            if (value != 0) {
                out.u8(value);
            }
        }
    }
    return out.bytes();
}

void write_pattern(Writer& out, const Module& module, const Pattern& pattern) {
    require(pattern.rows >= 1 && pattern.rows <= 256, "a pattern has 1 to 256 rows");
    // Cells carry no row or channel of their own, only their place in the sequence, so one too few
    // would shift all that follow. 64 rows of 10 channels need 640.
    require(pattern.cells.size() == static_cast<std::size_t>(pattern.rows * module.channels),
            "a pattern holds rows × channels cells");
    // Packed before the header is written, because the header states the packed size. At 6 bytes a
    // cell at most, 256 rows of 32 channels take 49152 bytes, which fits the 16-bit field.
    const std::vector<std::uint8_t> packed = pack_cells(pattern);
    require(packed.size() <= 0xFFFF, "a packed pattern fits in 64 KiB");
    out.u32(9);  // pattern header size
    out.u8(0);   // packing type
    out.u16(static_cast<unsigned>(pattern.rows));
    out.u16(static_cast<unsigned>(packed.size()));
    out.append(packed);
}

void write_envelope_points(Writer& out, const Envelope& envelope) {
    for (const EnvelopePoint& point : envelope.points) {
        out.u16(point.tick);
        out.u16(point.level);
    }
    // Fills the block to 48 bytes: four points take 16 and leave 32 zeros. More than 12 points
    // would wrap the count, hence the check in write_instrument before this is called.
    out.zeros(4 * (12 - envelope.points.size()));
}

void write_instrument(Writer& out, const Instrument& instrument) {
    const Envelope& envelope = instrument.volume_envelope;
    const Sample& sample = instrument.sample;
    require(envelope.points.size() <= 12, "an envelope has at most 12 points");
    require(!sample.looped || (sample.loop_length > 0 &&
                               sample.loop_start + sample.loop_length <= sample.frames.size()),
            "a sample loop lies inside the sample");

    out.u32(instrument_header_size);
    out.text(instrument.name, 22);
    out.u8(0);   // type
    out.u16(1);  // samples
    out.u32(sample_header_size);
    out.zeros(96);  // every note plays sample 0
    write_envelope_points(out, envelope);
    write_envelope_points(out, Envelope{});  // no panning envelope
    out.u8(static_cast<unsigned>(envelope.points.size()));
    out.u8(0);
    // A negative sustain point means none. It is stored as 0, and the clear flag bit in
    // volume_type tells that apart from sustaining at point 0.
    out.u8(envelope.sustain_point < 0 ? 0 : static_cast<unsigned>(envelope.sustain_point));
    out.u8(0);  // volume loop start, end
    out.u8(0);
    out.zeros(3);  // panning sustain, loop start, loop end
    unsigned volume_type = 0;
    if (!envelope.points.empty()) {
        volume_type |= 1;
    }
    if (envelope.sustain_point >= 0) {
        volume_type |= 2;
    }
    out.u8(volume_type);
    out.u8(0);  // panning type
    out.u8(0);  // vibrato type: sine
    out.u8(static_cast<unsigned>(instrument.vibrato_sweep));
    out.u8(static_cast<unsigned>(instrument.vibrato_depth));
    out.u8(static_cast<unsigned>(instrument.vibrato_rate));
    out.u16(static_cast<unsigned>(instrument.fadeout));
    // 241 is the number of bytes written since the instrument's size field began, that field
    // included. A field added or removed above must change it too, or the sample header starts at
    // the wrong place.
    out.zeros(instrument_header_size - 241);  // reserved

    // Lengths and loop bounds count bytes: two per 16-bit frame.
    out.u32(static_cast<std::uint32_t>(2 * sample.frames.size()));
    // A sample that isn't looped gets zeros here, whatever its loop fields hold. A loop of 32768
    // frames is written as 65536.
    out.u32(sample.looped ? 2 * sample.loop_start : 0);
    out.u32(sample.looped ? 2 * sample.loop_length : 0);
    out.u8(static_cast<unsigned>(sample.volume));
    out.s8(sample.finetune);
    out.u8((sample.looped ? 0x01 : 0x00) | 0x10);  // forward loop, 16-bit
    out.u8(static_cast<unsigned>(sample.panning));
    out.s8(sample.relative_note);
    out.u8(0);
    out.text(sample.name, 22);

    // Frames are stored as differences from the frame before, wrapping in 16 bits.
    std::int16_t previous = 0;
    for (std::int16_t frame : sample.frames) {
        // The difference may need 17 bits, but the cast keeps it modulo 65536 and the reader's sum
        // wraps back. From 30000 to -30000 it is -60000, stored as 5536; 30000 + 5536 = 35536,
        // which reads as -30000 in 16 bits.
        out.u16(static_cast<std::uint16_t>(frame - previous));
        previous = frame;
    }
}

}  // namespace

// The checks on the order list come before write_header, whose padding and byte-sized entries rely
// on them. The result is a copy of the local writer's buffer.
std::vector<std::uint8_t> encode(const Module& module) {
    require(module.channels >= 2 && module.channels <= 32 && module.channels % 2 == 0,
            "an even number of channels from 2 to 32");
    require(!module.order.empty() && module.order.size() <= 256, "1 to 256 orders");
    require(module.restart_position >= 0 &&
                module.restart_position < static_cast<int>(module.order.size()),
            "the restart position is an order index");
    require(module.instruments.size() <= 128, "at most 128 instruments");
    for (int index : module.order) {
        require(index >= 0 && index < static_cast<int>(module.patterns.size()),
                "every order names a pattern");
    }

    Writer out;
    write_header(out, module);
    for (const Pattern& pattern : module.patterns) {
        write_pattern(out, module, pattern);
    }
    for (const Instrument& instrument : module.instruments) {
        write_instrument(out, instrument);
    }
    return out.bytes();
}

}  // namespace xm
