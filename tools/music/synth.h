#pragma once

// The module's instruments, each with a sample synthesised from scratch: additive waveforms
// for the pitched ones (tuned so that note A-4 sounds at 440 Hz), noise and swept sines for
// the drums (played at C-4, their recorded pitch).

#include "tools/music/xm.h"

namespace synth {

xm::Instrument lead();      // soft pulse with delayed vibrato, for the melody
xm::Instrument flute();     // triangle, for the echo and the quiet counter-line
xm::Instrument bell();      // near-sine that dies away, for the arpeggios
xm::Instrument bass();      // warm, rounded saw
xm::Instrument pad();       // three slightly detuned saws that swell in
xm::Instrument kick();      // sine swept down from a click
xm::Instrument snare();     // tone and band-passed noise
xm::Instrument hat();       // short high noise
xm::Instrument open_hat();  // the same, ringing longer

}  // namespace synth
