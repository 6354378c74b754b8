// What the page's tests in the three engines share: the environment tools/test-web.sh sets, a
// web server that serves the page from a sub-folder (as a static host would), processes started
// and stopped with their children, the expressions that read the page, and the comparison with
// the native frame.
//
// Environment: KURVOLINO_SITE (the built page), KURVOLINO_NPM (the folder whose node_modules
// holds ws), KURVOLINO_FRAME_700 (scrolldemo-frames --seed 1 --raw 700).

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export const site = resolve(process.env.KURVOLINO_SITE);
export const frame700 = readFileSync(process.env.KURVOLINO_FRAME_700);
export const WebSocket =
    createRequire(join(resolve(process.env.KURVOLINO_NPM), "package.json"))("ws");

export const width = 640;
export const height = 480;

export function sleep(milliseconds) {
    return new Promise((done) => setTimeout(done, milliseconds));
}

// Starts `command` in a process group of its own, so that it stops with all its children, and
// resolves with the first match of `pattern` in its output (at once without a pattern). `env`
// is its environment.
export function start(command, args, pattern, timeoutMs = 30000, env = process.env) {
    const child = spawn(command, args, { detached: true, env, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    const found = new Promise((resolveMatch, reject) => {
        if (!pattern) {
            resolveMatch(null);
        }
        const timer = pattern && setTimeout(
            () => reject(new Error(`${command} said nothing like ${pattern} in time:\n${output}`)),
            timeoutMs);
        const look = (chunk) => {
            output += chunk;
            const match = pattern && output.match(pattern);
            if (match) {
                clearTimeout(timer);
                resolveMatch(match);
            }
        };
        child.stdout.setEncoding("utf8").on("data", look);
        child.stderr.setEncoding("utf8").on("data", look);
        child.on("error", (error) => {
            clearTimeout(timer);
            reject(new Error(`cannot start ${command}: ${error.message}`));
        });
        child.on("exit", (code) => {
            clearTimeout(timer);
            reject(new Error(`${command} ended with ${code}:\n${output}`));
        });
    });
    return { child, found };
}

export async function stop(child) {
    if (child.pid === undefined || child.exitCode !== null || child.signalCode !== null) {
        return;
    }
    const ended = new Promise((done) => child.once("exit", done));
    process.kill(-child.pid, "SIGTERM");
    if (await Promise.race([ended.then(() => true), sleep(5000).then(() => false)])) {
        return;
    }
    process.kill(-child.pid, "SIGKILL");
    await ended;
}

// Polls `evaluate(expression)` until it is true, or a promise of true; fails after `timeoutMs`,
// naming `what`.
export async function waitUntil(evaluate, expression, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs;
    while (!(await evaluate(`(async () => !!(await (${expression})))()`))) {
        assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
        await sleep(50);
    }
}

// A scratch folder of its own, removed by the returned function.
export function scratchFolder(name) {
    const folder = mkdtempSync(join(tmpdir(), `kurvolino-${name}-`));
    return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

// The page (`folder`, the built one unless given) at http://127.0.0.1:PORT/demos/kurvolino/;
// resolves with its address and the server's process, and a function that stops it and
// removes its folder.
export async function serveSite(folder = site) {
    const host = scratchFolder("host");
    mkdirSync(join(host.folder, "demos"));
    symlinkSync(folder, join(host.folder, "demos", "kurvolino"));
    const server = start("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                     "--directory", host.folder], /port (\d+)/);
    const origin = `http://127.0.0.1:${(await server.found)[1]}/demos/kurvolino`;
    return {
        origin,
        child: server.child,
        close: async () => {
            await stop(server.child);
            host.remove();
        },
    };
}

// A sound server of its own with a sink that plays to nothing, so that a browser's audio runs
// where the machine has no sound card; resolves with the environment that sends a program's
// sound there, and a function that stops it.
export async function startSoundServer() {
    const home = scratchFolder("sound");
    mkdirSync(join(home.folder, "pulse"));
    const socket = join(home.folder, "pulse", "native");
    const server = start("pulseaudio", [
        "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n", "--log-level=info",
        "--load=module-null-sink",
        `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    ], /Daemon startup complete/, 30000,
    { ...process.env, HOME: home.folder, XDG_RUNTIME_DIR: home.folder });
    await server.found;
    return {
        env: { PULSE_SERVER: `unix:${socket}` },
        close: async () => {
            await stop(server.child);
            home.remove();
        },
    };
}

// In the page: the canvas's pixels, RGBA row by row, in base64.
export const canvasPixelsExpression = `(() => {
    const canvas = document.getElementById("screen");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < rgba.length; i += 0x8000) {
        text += String.fromCharCode(...rgba.subarray(i, i + 0x8000));
    }
    return btoa(text);
})()`;

// In the page: the canvas's shown size in device pixels and what it is of the page's width.
export const canvasBoxExpression = `(() => {
    const canvas = document.getElementById("screen");
    const box = canvas.getBoundingClientRect();
    return { deviceWidth: box.width * devicePixelRatio,
             deviceHeight: box.height * devicePixelRatio,
             share: box.width / document.documentElement.clientWidth,
             rendering: getComputedStyle(canvas).imageRendering };
})()`;

// In the page: the middle of the element `selector`, in CSS pixels of the viewport.
export const middleOf = (selector) => `(() => {
    const box = document.querySelector("${selector}").getBoundingClientRect();
    return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
})()`;

// In the page: the loudest sample of the music's output within 10 s, or as soon as one is
// above 0.01.
export const musicPeakExpression = `new Promise((done) => {
    const player = kurvolinoPage.music.player;
    const analyser = player.context.createAnalyser();
    analyser.fftSize = 2048;
    player.gain.connect(analyser);
    const samples = new Float32Array(analyser.fftSize);
    let peak = 0;
    const started = performance.now();
    const listen = () => {
        analyser.getFloatTimeDomainData(samples);
        samples.forEach((sample) => { peak = Math.max(peak, Math.abs(sample)); });
        if (peak > 0.01 || performance.now() - started > 10000) {
            done(peak);
        } else {
            setTimeout(listen, 50);
        }
    };
    listen();
})`;

// The first pixel where the canvas's RGBA differs from the Screen's Colours (4 bytes each,
// 0x00RRGGBB little-endian), or null.
export function firstDifference(rgba, colours) {
    for (let pixel = 0; pixel < width * height; ++pixel) {
        const expected = [colours[pixel * 4 + 2], colours[pixel * 4 + 1], colours[pixel * 4], 255];
        const shown = [...rgba.subarray(pixel * 4, pixel * 4 + 4)];
        if (shown.some((value, channel) => value !== expected[channel])) {
            return { x: pixel % width, y: Math.floor(pixel / width), shown, expected };
        }
    }
    return null;
}

