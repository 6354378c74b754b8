#include "platform/window/present_timing.h"

#include <algorithm>

namespace {

using std::chrono::microseconds;

// Presents a whole refresh period apart, three in a row, are waiting for the blank; one that
// returns within half a period shows they no longer do. Spacings in between (a late pass, a
// busy machine) prove nothing either way.
constexpr int paced_presents_needed = 3;

microseconds refresh_period(int refresh_rate_hz) {
    return microseconds(1'000'000 / refresh_rate_hz);
}

}  // namespace

std::chrono::milliseconds retrace_sleep(int refresh_rate_hz) {
    return std::chrono::milliseconds(refresh_rate_hz > 0 ? 1000 / refresh_rate_hz : 16);
}

void record_present(PresentTiming& timing, microseconds since_previous) {
    if (timing.refresh_rate_hz <= 0) {
        return;
    }
    const microseconds period = refresh_period(timing.refresh_rate_hz);
    if (since_previous < period / 2) {
        timing.paced_presents_in_a_row = 0;
        timing.presents_wait_for_blank = false;
    } else if (since_previous >= period * 3 / 4 && since_previous <= period * 3 / 2) {
        timing.paced_presents_in_a_row =
            std::min(timing.paced_presents_in_a_row + 1, paced_presents_needed);
        if (timing.paced_presents_in_a_row == paced_presents_needed) {
            timing.presents_wait_for_blank = true;
        }
    }
}

int blanks_between_presents(int refresh_rate_hz, microseconds since_previous) {
    if (refresh_rate_hz <= 0) {
        return 1;
    }
    const microseconds period = refresh_period(refresh_rate_hz);
    return std::max(1, static_cast<int>((since_previous + period / 2) / period));
}

microseconds pause_after_pass(const PresentTiming& timing) {
    if (timing.presents_wait_for_blank) {
        return microseconds(0);
    }
    const microseconds usual_pause(10'000);
    if (timing.refresh_rate_hz <= 0) {
        return usual_pause;
    }
    return std::min(usual_pause, refresh_period(timing.refresh_rate_hz) / 2);
}
