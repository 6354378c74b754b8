// The page's side of scrolldemo: the canvas, the key states, the music player and the start of
// the program. The program reaches it as `kurvolinoPage` (platform/web/).

import { ChiptuneJsPlayer } from "./chiptune3/chiptune3.js";
import { FramePace } from "./frame_pace.js";
// Written from the window's key table when the page is built (web/set1_keys.cmake).
import { scanCodeOf } from "./set1_keys.js";

const canvas = document.getElementById("screen");
const hint = document.getElementById("hint");
const statusLine = document.getElementById("status");

const keyCount = 128;
const keys = new Uint8Array(keyCount);
const noKeys = new Uint8Array(keyCount);

function setKey(event, down) {
    const scanCode = scanCodeOf.get(event.code);
    if (scanCode !== undefined) {
        keys[scanCode] = down ? 1 : 0;
    }
}

canvas.addEventListener("keydown", (event) => setKey(event, true));
canvas.addEventListener("keyup", (event) => setKey(event, false));
// A key released while the canvas had no focus would stay down.
canvas.addEventListener("blur", () => keys.fill(0));
canvas.addEventListener("pointerdown", () => canvas.focus());

const main = document.querySelector("main");
const controls = document.getElementById("controls");
const pagePadding = 8;  // main's padding, CSS pixels on each side
// Between the canvas and the controls below it and beside it, CSS pixels (main's gaps).
const belowGap = 6;
const besideGap = 16;
// Below this share of the width it could fill, a whole scale leaves a phone's canvas too small.
const minimumWholeShare = 0.9;

// The space for the canvas with the controls below it or beside it: its width in CSS pixels and
// the device pixels per Screen pixel that fit across and down. In full screen, where the
// controls are hidden, the space is all of the screen.
function spaceFor(beside) {
    main.classList.toggle("beside", beside);
    const ratio = window.devicePixelRatio || 1;
    const page = document.documentElement;
    const full = document.fullscreenElement;
    const width = page.clientWidth - 2 * pagePadding -
                  (beside ? controls.offsetWidth + besideGap : 0);
    const height = page.clientHeight - 2 * pagePadding -
                   (beside || full ? 0 : controls.offsetHeight + belowGap);
    return { width, across: width * ratio / canvas.width, down: height * ratio / canvas.height };
}

function wholeScaleIn(space) {
    return Math.floor(Math.min(space.across, space.down));
}

// Device pixels per Screen pixel: the largest whole number that fits, with the controls below
// the canvas or, where that fits a larger one (a phone held sideways), beside it. Where the
// space is narrower than the Screen at one CSS pixel a pixel (a phone upright), the canvas takes
// the width: at a whole number that fills most of it, else at the fitting fractional scale,
// kept sharp by image-rendering: pixelated.
function fitCanvas() {
    const besideScale = document.fullscreenElement ? 0 : wholeScaleIn(spaceFor(true));
    const below = spaceFor(false);
    const space = besideScale > wholeScaleIn(below) ? spaceFor(true) : below;
    const fitting = Math.min(space.across, space.down);
    const whole = Math.max(1, Math.floor(fitting));
    const narrow = space === below && space.width < canvas.width;
    const scale = narrow && whole < minimumWholeShare * fitting ? fitting : whole;
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = `${canvas.width * scale / ratio}px`;
    canvas.style.height = `${canvas.height * scale / ratio}px`;
}

// A turned phone, or the page into full screen or out of it, may leave no resize event; the
// new size is there by the next animation frame.
function fitCanvasSoon() {
    requestAnimationFrame(fitCanvas);
}

// Full screen is the page's main part, where fitCanvas scales the canvas as in a window.
const fullScreenButton = document.getElementById("fullscreen");
function toggleFullScreen() {
    if (document.fullscreenElement) {
        document.exitFullscreen();
    } else {
        main.requestFullscreen().catch((error) => console.warn(`full screen: ${error.message}`));
    }
}
if (document.fullscreenEnabled) {
    fullScreenButton.hidden = false;
    fullScreenButton.addEventListener("click", toggleFullScreen);
    // Where the browser hands F11 to the page, it switches the page's own full screen.
    document.addEventListener("keydown", (event) => {
        if (event.code === "F11") {
            event.preventDefault();
            toggleFullScreen();
        }
    });
    document.addEventListener("fullscreenchange", () => {
        fitCanvas();
        fitCanvasSoon();
        canvas.focus();
    });
}
const touchScreen = navigator.maxTouchPoints > 0;
const escapeHint = "Hold Escape on the demo to end it.";
if (touchScreen) {
    hint.textContent = "Sound starts on the first tap.";
}

// Once a gesture has started the music the hint says so, with what ended its wait.
function soundStarted(gesture) {
    if (!window.kurvolinoPage.ended) {
        hint.textContent = touchScreen ? `Your ${gesture} started the sound.`
                                       : `Your ${gesture} started the sound. ${escapeHint}`;
    }
}

// The module player. Commands wait until its worklet is loaded, in the order they came.
const music = {
    player: null,
    ready: Promise.resolve(),
    songs: new Map(),  // id → { bytes, gain }
    nextSongId: 1,
    playing: 0,

    open() {
        const player = new ChiptuneJsPlayer({ repeatCount: -1 });
        this.player = player;
        this.ready = new Promise((resolve) => player.onInitialized(resolve));
    },
    addSong(bytes) {
        const id = this.nextSongId++;
        this.songs.set(id, { bytes, gain: 1 });
        return id;
    },
    setGain(id, gain) {
        this.songs.get(id).gain = gain;
        if (this.playing === id && this.player) {
            this.player.setVol(gain);
        }
    },
    play(id) {
        const player = this.player;
        if (!player) {
            return;
        }
        const song = this.songs.get(id);
        this.playing = id;
        player.setVol(song.gain);
        this.ready.then(() => player.play(song.bytes));
    },
    stop(id) {
        const player = this.player;
        if (this.playing !== id || !player) {
            return;
        }
        this.playing = 0;
        this.ready.then(() => player.stop());
    },
    removeSong(id) {
        this.songs.delete(id);
    },
    close() {
        const player = this.player;
        if (!player) {
            return;
        }
        this.player = null;
        this.playing = 0;
        this.ready.then(() => player.context.close());
    },
    // Browsers hold audio back until the page has had a user gesture; `gesture` names it. A
    // gesture that does not count leaves the context suspended, its promise waiting or refused.
    resume(gesture) {
        const context = this.player?.context;
        if (context && context.state === "suspended") {
            context.resume().then(() => {
                if (context.state === "running") {
                    soundStarted(gesture);
                }
            }, () => {});
        }
    },
};
const gestureOf = (event) => (event.pointerType === "touch" ? "tap" : "click");
document.addEventListener("keydown", () => music.resume("key"));
document.addEventListener("pointerdown", (event) => music.resume(gestureOf(event)));
// A touch counts as a user gesture only once it is lifted.
document.addEventListener("pointerup", (event) => music.resume(gestureOf(event)));

const pace = new FramePace();

window.kurvolinoPage = {
    music,
    frame: -1,      // the last frame drawn: 0 is the backdrop
    ended: false,   // the demo has returned; its last frame stays on the canvas

    openCanvas(width, height) {
        const context = canvas.getContext("2d", { alpha: false });
        if (!context) {
            return false;
        }
        canvas.width = width;
        canvas.height = height;
        context.fillStyle = "#000";
        context.fillRect(0, 0, width, height);
        this.context = context;
        fitCanvas();
        window.addEventListener("resize", fitCanvas);
        window.addEventListener("orientationchange", fitCanvasSoon);
        screen.orientation?.addEventListener("change", fitCanvasSoon);
        canvas.focus();
        return true;
    },
    paintRows(pixels, width, firstRow, rowCount) {
        this.context.putImageData(new ImageData(pixels, width, rowCount), 0, firstRow);
    },
    // The frame just painted is on screen from the coming animation frame; resolves at the
    // animation frame that is to show the next one.
    nextFrame() {
        canvas.dataset.frame = String(this.frame);
        return new Promise((resolve) => {
            const tick = (now) => (pace.shows(now) ? resolve() : requestAnimationFrame(tick));
            requestAnimationFrame(tick);
        });
    },
    // Every key is up while another element or another window has the focus.
    keysDown() {
        return document.hasFocus() && document.activeElement === canvas ? keys : noKeys;
    },
    frameDrawn(frame) {
        this.frame = frame;
    },
    demoEnded() {
        this.ended = true;
        canvas.dataset.frame = String(this.frame);
        hint.textContent = "The demo has ended. Reload the page to run it again.";
    },
};

function showError(text) {
    console.error(text);
    statusLine.textContent = text;
}

window.Module = {
    print: (text) => console.log(text),
    printErr: showError,
};
// A browser that runs this script from the page's file (Firefox does) runs the program too: the
// line index.html writes for the others, which load neither, goes.
if (location.protocol === "file:") {
    statusLine.textContent = "";
}
if (typeof WebAssembly === "object") {
    const program = document.createElement("script");
    program.src = "scrolldemo.js";
    program.onerror = () => showError("scrolldemo: cannot load scrolldemo.js");
    document.body.append(program);
} else {
    statusLine.textContent = "The demo needs WebAssembly, which this browser does not have.";
}

// The page keeps its files for visits without network, installed on a home screen or not.
if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("service_worker.js").catch((error) =>
        console.warn(`the page's files are not kept for visits without network: ${error.message}`));
}
