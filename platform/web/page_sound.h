#pragma once

#include <memory>

#include "platform/result/result.h"
#include "platform/sound/sound_output.h"

// Opens the page's module player as a host's SoundOutput. The browser picks the mixing rate, so
// `mixing_rate`, `channels` and `flags` are not looked at; it always opens.
Result<std::unique_ptr<SoundOutput>> open_page_sound(int mixing_rate, int channels, unsigned flags);
