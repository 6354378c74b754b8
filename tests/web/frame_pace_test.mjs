// The page's pace against displays of every common rate: animation frames at the display's
// period, their times jittered and rounded to the millisecond as browsers give them.

import { test } from "node:test";
import assert from "node:assert/strict";

import { FramePace } from "../../web/frame_pace.js";

// The animation frames (by number) at which frames are shown in `seconds` on a display of `hz`,
// each time rounded to the millisecond after a jitter of up to `jitterMs` either way.
function shownTicks(hz, seconds, jitterMs = 0.3) {
    const pace = new FramePace();
    const shown = [];
    let seed = 1;
    const jitter = () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return (seed / 2147483648 * 2 - 1) * jitterMs;
    };
    for (let tick = 0; tick < hz * seconds; ++tick) {
        if (pace.shows(Math.round(1000 + tick * 1000 / hz + jitter()))) {
            shown.push(tick);
        }
    }
    return shown;
}

test("60 frames a second on any faster display, each at the first tick at or after its time",
     () => {
    for (const hz of [60, 75, 120, 144, 165, 240, 360]) {
        const shown = shownTicks(hz, 10);
        assert.ok(Math.abs(shown.length - 600) <= 1, `${hz} Hz: ${shown.length} frames in 10 s`);
        // Each frame at the first tick at or after 1/60 s after the one before, within the
        // clock's rounding.
        const ticksPerFrame = hz / 60;
        shown.forEach((tick, frame) => {
            const due = Math.ceil(frame * ticksPerFrame - 1e-9);
            assert.ok(Math.abs(tick - due) <= (hz > 60 ? 1 : 0),
                      `${hz} Hz: frame ${frame} at tick ${tick}, due at ${due}`);
        });
    }
});

test("a display at 60 Hz or slower shows a frame at every tick", () => {
    for (const hz of [50, 59.94, 60]) {
        assert.equal(shownTicks(hz, 10).length, Math.ceil(hz * 10), `${hz} Hz`);
    }
});

test("frames that missed their animation frames are caught up on the next ones", () => {
    const pace = new FramePace();
    const tickMs = 1000 / 120;
    let shown = 0;
    for (let tick = 0; tick < 120; ++tick) {
        // A busy browser leaves out three frames' time of animation frames.
        if ((tick < 30 || tick >= 36) && pace.shows(tick * tickMs)) {
            ++shown;
        }
    }
    assert.equal(shown, 60);
});

test("after a pause (a hidden tab) the pace starts again without a burst", () => {
    const pace = new FramePace();
    for (let time = 0; time < 1000; time += 1000 / 60) {
        pace.shows(time);
    }
    assert.equal(pace.shows(60000), true);
    assert.equal(pace.shows(60000 + 1000 / 144), false);
    assert.equal(pace.shows(60000 + 2000 / 60), true);
});
