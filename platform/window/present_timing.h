#pragma once

#include <chrono>

// How the presentation thread paces its passes and wait_retrace.
// Presents that keep returning one refresh period apart are taken to wait for the vertical
// blank; until they do, and always when the refresh rate is unknown, wait_retrace sleeps one
// refresh period instead.

struct PresentTiming {
    int refresh_rate_hz = 0;  // 0 when the display does not tell
    int paced_presents_in_a_row = 0;
    bool presents_wait_for_blank = false;
};

// The sleep of wait_retrace where the blank cannot be detected: 1000 ÷ refresh rate ms
// (integer division), or 16 ms when the rate is unknown.
std::chrono::milliseconds retrace_sleep(int refresh_rate_hz);

// Takes note of the time from the previous present's return to this one's.
void record_present(PresentTiming& timing, std::chrono::microseconds since_previous);

// The blanks that went by between two presents that wait for the blank, `since_previous`
// apart: the whole refresh periods nearest that spacing, at least 1, as a late pass may have
// missed one. 1 when the refresh rate is unknown.
int blanks_between_presents(int refresh_rate_hz, std::chrono::microseconds since_previous);

// The sleep after a pass: none while presents wait for the blank, as they then pace the passes;
// otherwise 10 ms, or half a refresh period when that is shorter, so that presents which do
// wait for the blank show it by their spacing.
std::chrono::microseconds pause_after_pass(const PresentTiming& timing);
