#pragma once

#include <optional>
#include <string>

// The caption set_caption stores, as the presentation thread reads it. Every set_caption makes
// a new revision, so that an open window notices a change.

// The stored caption, and in `revision` the revision it belongs to.
std::string stored_caption(unsigned& revision);

// The stored caption when its revision is not `shown_revision`, which then becomes it; nothing
// when the window already shows it.
std::optional<std::string> newer_caption(unsigned& shown_revision);
