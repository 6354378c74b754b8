// The demo's pace on the page: 60 frames a second on any display, each frame shown at the first
// animation frame at or after its time. On a 120 Hz display every other animation frame shows
// one; on a 144 Hz display five of every twelve do; a frame that missed its animation frame
// leaves the next one due at once, so the pace catches up. A display at 60 Hz or slower shows
// one at every animation frame, as it always has. After a pause (a hidden tab, a busy browser)
// the count starts again from the first frame shown, rather than with frames to catch up on.

export const framePeriodMs = 1000 / 60;
// Browsers round their animation frames' times (to the millisecond, some of them); a time this
// close before a frame's is taken as at it, so that a 60 Hz display never skips one.
const roundingSlackMs = 2;
// Later than this, a frame counts as after a pause: a few frames are caught up, no more.
const pauseMs = 4 * framePeriodMs;

export class FramePace {
    constructor() {
        this.dueMs = null;  // when the next frame is to be shown
    }

    // Whether the animation frame at `nowMs` shows the next frame.
    shows(nowMs) {
        if (this.dueMs === null || nowMs > this.dueMs + pauseMs) {
            this.dueMs = nowMs + framePeriodMs;
            return true;
        }
        if (nowMs < this.dueMs - roundingSlackMs) {
            return false;
        }
        this.dueMs += framePeriodMs;
        return true;
    }
}
