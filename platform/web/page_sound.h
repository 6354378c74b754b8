#pragma once

#include <memory>

#include "platform/files/failure.h"
#include "platform/sound/sound_output.h"

// Opens the page's module player as a host's SoundOutput. The browser picks the mixing rate, so
// `mixing_rate` is not looked at; it always opens.
Result<std::unique_ptr<SoundOutput>> open_page_sound(int mixing_rate);
