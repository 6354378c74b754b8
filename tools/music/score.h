#pragma once

// The tune: a little piece in A minor, 125 beats a minute, written out as sections of four
// bars (chords, melody, bass figures, drum bars) and arranged into the module's patterns.

#include "tools/music/xm.h"

namespace score {

// The whole module: instruments, one pattern per section, the order and its restart.
xm::Module compose();

}  // namespace score
