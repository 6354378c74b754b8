#include "platform/window/caption.h"

#include <mutex>
#include <string_view>

#include "platform/window/window.h"

namespace {

// Initialised before main, so destroyed only after the exit handler that stops every
// presentation thread, which is registered later.
std::mutex caption_lock;
std::string caption_text;
unsigned caption_revision = 0;

bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first `count` characters of UTF-8 `text`, never cutting one in two.
std::string_view first_characters(std::string_view text, int count) {
    std::size_t end = 0;
    int characters = 0;
    for (; end < text.size(); ++end) {
        if (!is_continuation_byte(text[end])) {
            if (characters == count) {
                break;
            }
            ++characters;
        }
    }
    return text.substr(0, end);
}

}  // namespace

void set_caption(std::string_view caption) {
    std::lock_guard<std::mutex> hold(caption_lock);
    caption_text = first_characters(caption, caption_characters);
    ++caption_revision;
}

std::string stored_caption(unsigned& revision) {
    std::lock_guard<std::mutex> hold(caption_lock);
    revision = caption_revision;
    return caption_text;
}

std::optional<std::string> newer_caption(unsigned& shown_revision) {
    std::lock_guard<std::mutex> hold(caption_lock);
    if (caption_revision == shown_revision) {
        return std::nullopt;
    }
    shown_revision = caption_revision;
    return caption_text;
}
