// The browser version of scrolldemo in headless Chromium, driven over the DevTools protocol:
// pixels against the native frame renderer, pacing by the display's frames, the music, the
// Escape key, a phone's screen, and a page without errors. The page is served from a sub-folder,
// as a static host would serve it. tools/test-web.sh builds everything and runs it.
//
// Environment: that of web_test_support.mjs, and CHROMIUM (optional: the browser to run, else
// chromium on PATH).

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { cpSync, readFileSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import {
    canvasBoxExpression, canvasPixelsExpression, firstDifference, frame700, height, middleOf,
    musicPeakExpression, scratchFolder, serveSite, site, sleep, start, stop, waitUntil, WebSocket,
    width,
} from "./web_test_support.mjs";

// One DevTools connection to the browser; page commands go through a flat session.
class DevTools {
    constructor(url) {
        this.socket = new WebSocket(url, { perMessageDeflate: false, maxPayload: 256 << 20 });
        this.nextId = 1;
        this.pending = new Map();
        this.listeners = [];
        this.socket.on("message", (data) => {
            const message = JSON.parse(data);
            const waiter = this.pending.get(message.id);
            if (waiter) {
                this.pending.delete(message.id);
                message.error ? waiter.reject(new Error(`${waiter.method}: ${message.error.message}`))
                              : waiter.resolve(message.result);
            } else if (message.method) {
                this.listeners.forEach((listener) => listener(message));
            }
        });
        this.opened = new Promise((done, fail) => {
            this.socket.once("open", done);
            this.socket.once("error", fail);
        });
    }
    send(method, params = {}, sessionId = undefined) {
        const id = this.nextId++;
        this.socket.send(JSON.stringify({ id, method, params, sessionId }));
        return new Promise((resolveResult, reject) =>
            this.pending.set(id, { method, resolve: resolveResult, reject }));
    }
    close() {
        this.socket.close();
    }
}

let server;
let browser;
let devTools;
let origin;
let profile;
const pageErrors = [];  // { sessionId, text }
const sessionsWithErrorsExpected = new Set();

before(async () => {
    server = await serveSite();
    origin = server.origin;

    profile = scratchFolder("chromium");
    const flags = [
        "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        `--user-data-dir=${profile.folder}`,
        // Animation frames as fast as the browser can make them, so that the page's own pace
        // shows.
        "--disable-frame-rate-limit", "--disable-gpu-vsync",
        "--remote-debugging-port=0", "about:blank",
    ];
    // Chromium refuses to start as root with its sandbox on.
    if (process.getuid?.() === 0) {
        flags.unshift("--no-sandbox");
    }
    browser = start(process.env.CHROMIUM || "chromium", flags, /DevTools listening on (ws:\S+)/);
    devTools = new DevTools((await browser.found)[1]);
    await devTools.opened;
    devTools.listeners.push((message) => {
        if (message.method === "Runtime.exceptionThrown") {
            pageErrors.push({ sessionId: message.sessionId,
                              text: message.params.exceptionDetails.exception?.description ??
                                    message.params.exceptionDetails.text });
        } else if (message.method === "Runtime.consoleAPICalled" &&
                   message.params.type === "error") {
            pageErrors.push({ sessionId: message.sessionId,
                              text: message.params.args.map((arg) => arg.value ?? arg.description)
                                        .join(" ") });
        } else if (message.method === "Log.entryAdded" && message.params.entry.level === "error") {
            const { text, url } = message.params.entry;
            pageErrors.push({ sessionId: message.sessionId, text: `${text} ${url ?? ""}` });
        }
    });
});

after(async () => {
    devTools?.close();
    if (browser) {
        await stop(browser.child);
    }
    await server?.close();
    profile?.remove();
});

// A new tab on `query` (or on an address of its own), focused, with its errors reported;
// returns a handle to drive it.
// `screen` emulates a device: { width, height, deviceScaleFactor, mobile, touch } and, if given,
// screenOrientation.
async function openPage(query, screen = null) {
    const { targetId } = await devTools.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } =
        await devTools.send("Target.attachToTarget", { targetId, flatten: true });
    const send = (method, params) => devTools.send(method, params, sessionId);
    // Resolves once the page at `url` has loaded, its elements there to look at.
    const navigate = async (url) => {
        const loaded = new Promise((done) => {
            const listener = (message) => {
                if (message.sessionId === sessionId && message.method === "Page.loadEventFired") {
                    devTools.listeners = devTools.listeners.filter((other) => other !== listener);
                    done();
                }
            };
            devTools.listeners.push(listener);
        });
        await send("Page.navigate", { url });
        await loaded;
    };
    await send("Runtime.enable");
    await send("Log.enable");
    await send("Page.enable");
    await send("Emulation.setFocusEmulationEnabled", { enabled: true });
    if (screen) {
        await send("Emulation.setDeviceMetricsOverride", {
            width: screen.width, height: screen.height,
            deviceScaleFactor: screen.deviceScaleFactor, mobile: screen.mobile,
            screenOrientation: screen.screenOrientation });
        await send("Emulation.setTouchEmulationEnabled",
                   screen.touch ? { enabled: true, maxTouchPoints: 5 } : { enabled: false });
    }
    if (screen?.withoutWebAssembly) {
        await send("Page.addScriptToEvaluateOnNewDocument",
                   { source: "delete globalThis.WebAssembly;" });
    }
    await navigate(/^[a-z]+:/.test(query) ? query : `${origin}/index.html${query}`);

    const evaluate = async (expression) => {
        const { result, exceptionDetails } = await send("Runtime.evaluate",
            { expression, awaitPromise: true, returnByValue: true });
        if (exceptionDetails) {
            throw new Error(`${expression}: ${exceptionDetails.exception?.description}`);
        }
        return result.value;
    };
    const waitFor = (expression, timeoutMs, what) =>
        waitUntil(evaluate, expression, timeoutMs, what);
    const key = (type, code, keyName, keyCode) => send("Input.dispatchKeyEvent",
        { type, code, key: keyName, windowsVirtualKeyCode: keyCode });
    const canvasPixels = async () =>
        Buffer.from(await evaluate(canvasPixelsExpression), "base64");
    // A click (or a tap) in the middle of the element `selector`, as the user's own gesture.
    const press = async (selector, touch = false) => {
        const { x, y } = await evaluate(middleOf(selector));
        if (touch) {
            await send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
            await send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
        } else {
            const click = { x, y, button: "left", clickCount: 1 };
            await send("Input.dispatchMouseEvent", { type: "mousePressed", ...click });
            await send("Input.dispatchMouseEvent", { type: "mouseReleased", ...click });
        }
    };
    const canvasBox = () => evaluate(canvasBoxExpression);
    const musicPeak = () => evaluate(musicPeakExpression);
    const close = () => devTools.send("Target.closeTarget", { targetId });
    return { sessionId, send, navigate, evaluate, waitFor, key, canvasPixels, press, canvasBox,
             musicPeak, close };
}

test("the canvas at ?seed=1&stop=700 is the native frame 700, pixel for pixel", async () => {
    const page = await openPage("?seed=1&stop=700");
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.ended", 60000, "the run to end");
    assert.equal(await page.evaluate("document.title"), "Kurvolino");
    assert.equal(await page.evaluate("kurvolinoPage.frame"), 700);
    assert.equal(await page.evaluate(`document.getElementById("screen").dataset.frame`), "700");
    const rgba = await page.canvasPixels();
    assert.equal(rgba.length, width * height * 4);
    assert.equal(frame700.length, width * height * 4);
    assert.deepEqual(firstDifference(rgba, frame700), null);
    await page.close();
});

test("frames advance at 60 a second; the music plays; a held Escape ends it all",
     async (t) => {
    const page = await openPage("?seed=1");
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.frame > 10", 30000,
                       "the first frames");

    await t.test("60 frames a second on the canvas while animation frames come faster",
                 async (pace) => {
        const { frames, ticks, seconds } = await page.evaluate(`new Promise((done) => {
            const canvas = document.getElementById("screen");
            const firstFrame = Number(canvas.dataset.frame);
            let ticks = 0;
            const start = performance.now();
            const tick = () => {
                const seconds = (performance.now() - start) / 1000;
                if (seconds < 3) {
                    ++ticks;
                    requestAnimationFrame(tick);
                } else {
                    done({ frames: Number(canvas.dataset.frame) - firstFrame, ticks, seconds });
                }
            };
            requestAnimationFrame(tick);
        })`);
        pace.diagnostic(`${(frames / seconds).toFixed(1)} frames a second on the canvas, ` +
                        `${(ticks / seconds).toFixed(0)} animation frames a second`);
        // Faster enough that one frame an animation frame would be out of the 60 ± 3.
        assert.ok(ticks > 1.25 * 60 * seconds, `only ${ticks} animation frames in ${seconds} s`);
        assert.ok(Math.abs(frames / seconds - 60) <= 3, `${frames} frames in ${seconds} s`);
    });

    await t.test("a click starts the music, and the hint says so", async () => {
        assert.equal(await page.evaluate("kurvolinoPage.music.player.context.state"),
                     "suspended");
        await page.press("#screen");
        await page.waitFor(`kurvolinoPage.music.player.context.state === "running"`, 5000,
                           "the music to start");
        await page.waitFor(`/Your click started the sound/.test(
                           document.getElementById("hint").textContent)`, 2000, "the hint");
        const peak = await page.musicPeak();
        assert.ok(peak > 0.01, `the loudest sample was ${peak}`);
    });

    await t.test("other keys, and Escape while the canvas lacks focus, do nothing", async () => {
        const before = await page.evaluate("kurvolinoPage.frame");
        await page.key("keyDown", "KeyA", "a", 65);
        await page.key("keyDown", "Space", " ", 32);
        await sleep(300);
        await page.key("keyUp", "KeyA", "a", 65);
        await page.key("keyUp", "Space", " ", 32);
        await page.evaluate(`document.getElementById("screen").blur()`);
        await page.key("keyDown", "Escape", "Escape", 27);
        await sleep(300);
        await page.key("keyUp", "Escape", "Escape", 27);
        assert.equal(await page.evaluate("kurvolinoPage.ended"), false);
        assert.ok(await page.evaluate("kurvolinoPage.frame") > before + 20);
        await page.evaluate(`document.getElementById("screen").focus()`);
    });

    await t.test("a held Escape stops the frames and the music; the last frame stays",
                 async () => {
        await page.evaluate("window.audio = kurvolinoPage.music.player.context");
        await page.key("keyDown", "Escape", "Escape", 27);
        await page.waitFor("kurvolinoPage.ended", 5000, "Escape to end the run");
        const lastFrame = await page.evaluate("kurvolinoPage.frame");
        const shown = await page.canvasPixels();
        await sleep(500);
        assert.equal(await page.evaluate("kurvolinoPage.frame"), lastFrame);
        assert.ok((await page.canvasPixels()).equals(shown), "the canvas changed after the end");
        assert.ok(shown.some((value, index) => index % 4 !== 3 && value !== 0),
                  "the canvas is black");
        await page.waitFor(`audio.state === "closed"`, 2000, "the music's output to close");
        await page.key("keyUp", "Escape", "Escape", 27);
    });
    await page.close();
});

test("on a phone: the width upright, the whole scale 2 sideways; the tap, the hint, full screen",
     async () => {
    const upright = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true,
                      screenOrientation: { type: "portraitPrimary", angle: 0 } };
    const page = await openPage("?seed=1", { ...upright, touch: true });
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.frame > 0", 30000, "a frame");
    assert.equal(await page.evaluate("document.documentElement.clientWidth"), 390,
                 "the page is not laid out at the phone's width");
    const box = await page.canvasBox();
    assert.ok(box.share >= 0.9, `the canvas spans ${box.share} of the width`);
    assert.equal(box.rendering, "pixelated");
    assert.ok(Math.abs(box.deviceWidth / box.deviceHeight - width / height) < 0.01,
              `a ${box.deviceWidth}x${box.deviceHeight} canvas`);
    assert.match(await page.evaluate(`document.getElementById("hint").textContent`), /tap/);
    const buttonHeight = await page.evaluate(
        `document.getElementById("fullscreen").getBoundingClientRect().height`);
    assert.ok(buttonHeight >= 44, `the full-screen button is ${buttonHeight} points high`);

    await page.press("#fullscreen", true);
    await page.waitFor("document.fullscreenElement", 5000, "full screen");
    assert.equal(await page.evaluate("document.fullscreenElement.localName"), "main");
    await page.waitFor(`/Your tap started the sound/.test(
                       document.getElementById("hint").textContent)`, 5000, "the hint");
    await page.evaluate("document.exitFullscreen()");
    await page.waitFor("!document.fullscreenElement", 5000, "the end of full screen");

    // Turned sideways, 844x390 points: 960 of the 1170 device pixels down, 1280 across.
    await page.send("Emulation.setDeviceMetricsOverride", {
        ...upright, width: 844, height: 390,
        screenOrientation: { type: "landscapePrimary", angle: 90 } });
    await page.waitFor(`Math.round(document.getElementById("screen").getBoundingClientRect()
                                   .width * 3) === ${2 * width}`, 5000, "the canvas at scale 2");
    const sideways = await page.canvasBox();
    assert.equal(Math.round(sideways.deviceHeight), 2 * height);
    const controls = await page.evaluate(`(() => {
        const box = document.getElementById("controls").getBoundingClientRect();
        return { right: box.right, bottom: box.bottom };
    })()`);
    assert.ok(controls.right <= 844 && controls.bottom <= 390,
              `the controls reach ${JSON.stringify(controls)}`);
    await page.close();
});

test("in a desktop window the canvas is a whole number of device pixels a pixel", async () => {
    for (const screen of [{ width: 1000, height: 800, deviceScaleFactor: 1 },
                          { width: 1500, height: 1200, deviceScaleFactor: 1 },
                          { width: 1000, height: 800, deviceScaleFactor: 2 }]) {
        const page = await openPage("?seed=1&stop=1", { ...screen, mobile: false, touch: false });
        await page.waitFor("window.kurvolinoPage && kurvolinoPage.ended", 30000, "the run to end");
        const box = await page.canvasBox();
        const scale = box.deviceWidth / width;
        assert.ok(Number.isInteger(scale) && scale >= 1 && box.deviceHeight === height * scale,
                  `${JSON.stringify(screen)}: a ${box.deviceWidth}x${box.deviceHeight} canvas`);
        await page.close();
    }
});

test("into full screen and out, the canvas fits again: 1400x1000 leaves scale 2 to the canvas " +
     "only without the controls", async () => {
    const page = await openPage("?seed=1&stop=1",
        { width: 1400, height: 1000, deviceScaleFactor: 1, mobile: false, touch: false });
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.ended", 30000, "the run to end");
    const scale = async () => (await page.canvasBox()).deviceWidth / width;
    assert.equal(await scale(), 1);
    await page.press("#fullscreen");
    await page.waitFor("document.fullscreenElement", 5000, "full screen");
    await page.waitFor(`document.getElementById("screen").getBoundingClientRect().width
                        === ${2 * width}`, 5000, "the canvas at scale 2");
    await page.evaluate("document.exitFullscreen()");
    await page.waitFor(`document.getElementById("screen").getBoundingClientRect().width
                        === ${width}`, 5000, "the canvas at scale 1");
    await page.close();
});

test("opened from its file, the page says in one line how to serve its folder", async () => {
    const page = await openPage(`file://${site}/index.html`);
    sessionsWithErrorsExpected.add(page.sessionId);
    const line = await page.evaluate(`document.getElementById("status").textContent`);
    assert.match(line, /web server.*python3 -m http\.server/);
    assert.doesNotMatch(line, /\n/);
    await page.close();
});

test("a browser without WebAssembly gets one line saying so", async () => {
    const page = await openPage("", { width: 1000, height: 800, deviceScaleFactor: 1,
                                      mobile: false, touch: false, withoutWebAssembly: true });
    await page.waitFor(`document.getElementById("status").textContent`, 10000, "the line");
    assert.match(await page.evaluate(`document.getElementById("status").textContent`),
                 /needs WebAssembly/);
    await page.close();
});

test("the page describes itself for link previews", async () => {
    const page = await openPage("?stop=1");
    await page.waitFor("window.kurvolinoPage", 10000, "the page");
    const tags = await page.evaluate(`Object.fromEntries([...document.querySelectorAll(
        "meta[name], meta[property]")].map((tag) => [tag.name || tag.getAttribute("property"),
                                                     tag.content]))`);
    assert.match(tags.viewport, /width=device-width/);
    assert.ok(tags.description && tags["og:description"] && tags["og:title"]);
    const image = await fetch(new URL(tags["og:image"], `${origin}/index.html`));
    assert.equal(image.status, 200);
    assert.equal(image.headers.get("content-type"), "image/png");
    await page.close();
});

test("a new build's service worker replaces the files of the one before", async () => {
    const copy = scratchFolder("site");
    cpSync(site, copy.folder, { recursive: true, dereference: true });
    const copied = await serveSite(copy.folder);
    try {
        const address = `${copied.origin}/index.html?seed=1&stop=1`;
        const caches = `caches.keys().then((names) =>
            names.filter((name) => name.includes(${JSON.stringify(copied.origin)})))`;
        const page = await openPage(address);
        await page.waitFor(`navigator.serviceWorker.getRegistration().then((found) =>
                                found?.active?.state === "activated" && !found.installing)`,
                           10000, "the page's files to be kept");
        const [kept] = await page.evaluate(caches);
        // The next build: the same files but for the worker, whose cache is named anew.
        const worker = join(copy.folder, "service_worker.js");
        writeFileSync(worker, readFileSync(worker, "utf8")
            .replace(/const cacheVersion = "([^"]*)"/, 'const cacheVersion = "$1-next"'));
        // Later by whole seconds, or the server, which dates files to the second, would answer
        // the browser's check that the worker is unchanged.
        const later = new Date(Date.now() + 10000);
        utimesSync(worker, later, later);
        // The page came from the network, the worker's first visit: no tab shows a page of the
        // worker before, so the new one takes over as soon as it has kept its files.
        await page.evaluate(
            "navigator.serviceWorker.getRegistration().then((found) => found.update())");
        await page.waitFor(`${caches}.then((names) => names.length === 1 &&
                               names[0] === ${JSON.stringify(`${kept}-next`)})`,
                           15000, "the new build's files alone to be kept");
        await page.close();
    } finally {
        await copied.close();
        copy.remove();
    }
});

// Last but one: it stops the web server.
test("installable; without network a reload shows the demo, with its music after a click",
     async () => {
    const address = `${origin}/index.html?seed=1`;
    const page = await openPage(address);
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.frame > 0", 30000, "a frame");
    const { installabilityErrors } = await page.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    await page.waitFor("navigator.serviceWorker.getRegistration().then((found) => found?.active)",
                       10000, "a service worker to take the page's files");

    await page.send("Network.enable");
    await page.send("Network.emulateNetworkConditions",
                    { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    // Nor can the page's files come from the server.
    await stop(server.child);
    await page.navigate(address);
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.frame > 10", 30000, "frames");
    assert.equal(await page.evaluate("navigator.onLine"), false);
    assert.equal(await page.evaluate(`document.getElementById("status").textContent`), "");
    await page.press("#screen");
    const peak = await page.musicPeak();
    assert.ok(peak > 0.01, `the loudest sample was ${peak}`);
    // The folder's own address, as a link to the page gives it.
    await page.navigate(`${origin}/`);
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.frame > 10", 30000,
                       "frames at the folder's address");
    await page.close();
});

test("no page had an error", () => {
    const unexpected =
        pageErrors.filter(({ sessionId }) => !sessionsWithErrorsExpected.has(sessionId));
    assert.deepEqual(unexpected.map(({ text }) => text), []);
});
