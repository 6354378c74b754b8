// The demo's pace on the page: 60 frames a second on any display, each frame shown at the first
// animation frame at or after its time. On a 120 Hz display every other animation frame shows
// one; on a 144 Hz display five of every twelve do. A display at 60 Hz or slower shows one at
// every animation frame, as it always has: a frame that comes a whole period late starts the
// count again from itself rather than bringing a burst of frames to catch up.

export const framePeriodMs = 1000 / 60;
// Browsers round their animation frames' times (to the millisecond, some of them); a time this
// close before a frame's is taken as at it, so that a 60 Hz display never skips one.
const roundingSlackMs = 2;

export class FramePace {
    constructor() {
        this.dueMs = null;  // when the next frame is to be shown
    }

    // Whether the animation frame at `nowMs` shows the next frame.
    shows(nowMs) {
        if (this.dueMs === null || nowMs >= this.dueMs + framePeriodMs) {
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
