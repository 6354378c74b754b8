// The browser version of scrolldemo in headless Firefox, driven over WebDriver BiDi (built into
// Firefox; started with --remote-debugging-port): the native frame 700 pixel for pixel, the
// music after a click, and a phone held sideways at the whole scale 2, with no error on any
// page. tools/test-web.sh runs it.
//
// Environment: that of web_test_support.mjs, and FIREFOX (optional: the browser to run, else
// firefox-esr on PATH).

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import {
    canvasBoxExpression, canvasPixelsExpression, firstDifference, frame700, height, middleOf,
    musicPeakExpression, scratchFolder, serveSite, site, sleep, start, startSoundServer, stop,
    waitUntil, WebSocket, width,
} from "./web_test_support.mjs";

// One BiDi session with the browser.
class BiDi {
    constructor(url) {
        this.socket = new WebSocket(url, { perMessageDeflate: false, maxPayload: 256 << 20 });
        this.nextId = 1;
        this.pending = new Map();
        this.listeners = [];
        this.socket.on("message", (data) => {
            const message = JSON.parse(data);
            if (message.type === "event") {
                this.listeners.forEach((listener) => listener(message));
                return;
            }
            const waiter = this.pending.get(message.id);
            if (waiter) {
                this.pending.delete(message.id);
                if (message.type === "error") {
                    waiter.reject(
                        new Error(`${waiter.method}: ${message.error}: ${message.message}`));
                } else {
                    waiter.resolve(message.result);
                }
            }
        });
        this.opened = new Promise((done, fail) => {
            this.socket.once("open", done);
            this.socket.once("error", fail);
        });
    }
    send(method, params = {}) {
        const id = this.nextId++;
        this.socket.send(JSON.stringify({ id, method, params }));
        return new Promise((resolveResult, reject) =>
            this.pending.set(id, { method, resolve: resolveResult, reject }));
    }
    close() {
        this.socket.close();
    }
}

// Quiet, and audio held back until a gesture, as a user's Firefox holds it.
const preferences = {
    "browser.shell.checkDefaultBrowser": false,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": false,
    "app.update.disabledForTesting": true,
    "media.autoplay.default": 1,
    "media.autoplay.blocking_policy": 0,
    "media.autoplay.block-webaudio": true,
};

let server;
let sound;
let browser;
let bidi;
let profile;
const pageErrors = [];

before(async () => {
    server = await serveSite();
    sound = await startSoundServer();
    profile = scratchFolder("firefox");
    writeFileSync(join(profile.folder, "user.js"), Object.entries(preferences)
        .map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`)
        .join(""));
    browser = start(process.env.FIREFOX || "firefox-esr",
        ["--headless", "--no-remote", "--profile", profile.folder, "--remote-debugging-port=0",
         "about:blank"], /WebDriver BiDi listening on (ws:\S+)/, 30000,
        { ...process.env, ...sound.env });
    bidi = new BiDi(`${(await browser.found)[1]}/session`);
    await bidi.opened;
    await bidi.send("session.new", { capabilities: {} });
    await bidi.send("session.subscribe", { events: ["log.entryAdded"] });
    bidi.listeners.push((message) => {
        if (message.method === "log.entryAdded" && message.params.level === "error") {
            pageErrors.push(message.params.text);
        }
    });
});

after(async () => {
    if (bidi) {
        await Promise.race([bidi.send("session.end").catch(() => {}), sleep(2000)]);
        bidi.close();
    }
    if (browser) {
        await stop(browser.child);
    }
    await sound?.close();
    await server?.close();
    profile?.remove();
});

// A new tab on `query` (or on an address of its own), at `viewport` ({ width, height,
// devicePixelRatio }) if given; returns a handle to drive it.
async function openPage(query, viewport = null) {
    const { context } = await bidi.send("browsingContext.create", { type: "tab" });
    if (viewport) {
        await bidi.send("browsingContext.setViewport", {
            context, viewport: { width: viewport.width, height: viewport.height },
            devicePixelRatio: viewport.devicePixelRatio });
    }
    const url = /^[a-z]+:/.test(query) ? query : `${server.origin}/index.html${query}`;
    await bidi.send("browsingContext.navigate", { context, url, wait: "complete" });
    // The value of `expression`, through JSON.
    const evaluate = async (expression) => {
        const reply = await bidi.send("script.evaluate", {
            expression: `(async () => JSON.stringify(await (${expression})))()`,
            target: { context }, awaitPromise: true, userActivation: false });
        if (reply.type === "exception") {
            throw new Error(`${expression}: ${reply.exceptionDetails.text}`);
        }
        return reply.result.value === undefined ? undefined : JSON.parse(reply.result.value);
    };
    const waitFor = (expression, timeoutMs, what) =>
        waitUntil(evaluate, expression, timeoutMs, what);
    // A click in the middle of the element `selector`, as the user's own gesture.
    const press = async (selector) => {
        const { x, y } = await evaluate(middleOf(selector));
        await bidi.send("input.performActions", { context, actions: [{
            type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
            actions: [{ type: "pointerMove", x, y }, { type: "pointerDown", button: 0 },
                      { type: "pointerUp", button: 0 }] }] });
    };
    const close = () => bidi.send("browsingContext.close", { context });
    return { evaluate, waitFor, press, close };
}

test("Firefox: the canvas at ?seed=1&stop=700 is the native frame 700, pixel for pixel",
     async () => {
    const page = await openPage("?seed=1&stop=700");
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.ended", 60000, "the run to end");
    assert.equal(await page.evaluate("kurvolinoPage.frame"), 700);
    assert.equal(await page.evaluate(`document.getElementById("screen").dataset.frame`), "700");
    const rgba = Buffer.from(await page.evaluate(canvasPixelsExpression), "base64");
    assert.equal(rgba.length, width * height * 4);
    assert.deepEqual(firstDifference(rgba, frame700), null);
    await page.close();
});

test("Firefox: the music waits for a click, then plays; the hint says the click started it",
     async () => {
    const page = await openPage("?seed=1");
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.music.player", 30000, "the player");
    assert.equal(await page.evaluate("kurvolinoPage.music.player.context.state"), "suspended");
    await page.press("#screen");
    await page.waitFor(`kurvolinoPage.music.player.context.state === "running"`, 5000,
                       "the music to start");
    assert.match(await page.evaluate(`document.getElementById("hint").textContent`),
                 /Your click started the sound/);
    const peak = await page.evaluate(musicPeakExpression);
    assert.ok(peak > 0.01, `the loudest sample was ${peak}`);
    await page.close();
});

test("Firefox: a phone held sideways, 844x390 at 3 device pixels a point: the whole scale 2",
     async () => {
    const page = await openPage("?seed=1&stop=1",
                                { width: 844, height: 390, devicePixelRatio: 3 });
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.ended", 30000, "the run to end");
    const box = await page.evaluate(canvasBoxExpression);
    assert.deepEqual([Math.round(box.deviceWidth), Math.round(box.deviceHeight)],
                     [2 * width, 2 * height]);
    await page.close();
});

// Firefox, unlike the other two, runs the page and its program from their files.
test("Firefox: opened from its file, the demo runs, without the line for other browsers",
     async () => {
    const page = await openPage(`file://${site}/index.html?seed=1`);
    await page.waitFor("window.kurvolinoPage && kurvolinoPage.frame > 10", 30000, "frames");
    assert.equal(await page.evaluate(`document.getElementById("status").textContent`), "");
    await page.close();
});

test("Firefox: no page had an error", () => {
    assert.deepEqual(pageErrors, []);
});
