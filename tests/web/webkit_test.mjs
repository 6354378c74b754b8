// The browser version of scrolldemo in WebKit (WebKitGTK's MiniBrowser, driven by
// WebKitWebDriver over classic WebDriver), in an X server of its own: the native frame 700
// pixel for pixel, the music after a click, and, at 3 device pixels a point, a phone held
// sideways at the whole scale 2. tools/test-web.sh runs it.
//
// Environment: that of web_test_support.mjs, and MINIBROWSER (optional: the browser to run,
// else Debian's).

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer } from "node:net";

import {
    canvasBoxExpression, canvasPixelsExpression, firstDifference, frame700, height,
    musicPeakExpression, serveSite, site, sleep, start, startSoundServer, stop, waitUntil, width,
} from "./web_test_support.mjs";

const miniBrowser = process.env.MINIBROWSER ||
                    "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
// GTK's whole-number scale for a phone's 3 device pixels a point. Drawn in software, a window
// at that scale gets a few animation frames a second, enough for the fit but not for a run.
const phoneScale = 3;

// An X server of its own, on the display number it picks; resolves with the number.
function startXServer() {
    const child = spawn("Xvfb",
                        ["-displayfd", "3", "-screen", "0", "3200x1600x24", "-nolisten", "tcp"],
                        { detached: true, stdio: ["ignore", "ignore", "pipe", "pipe"] });
    const number = new Promise((done, fail) => {
        let text = "";
        child.stdio[3].setEncoding("utf8").on("data", (chunk) => {
            text += chunk;
            if (text.includes("\n")) {
                done(text.trim());
            }
        });
        child.on("exit", (code) => fail(new Error(`Xvfb ended with ${code}`)));
    });
    return { child, number };
}

// A port no one listens on now.
function freePort() {
    return new Promise((done) => {
        const server = createServer().listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => done(port));
        });
    });
}

let server;
let sound;
let xServer;
let display;

before(async () => {
    server = await serveSite();
    sound = await startSoundServer();
    xServer = startXServer();
    display = await xServer.number;
});

after(async () => {
    if (xServer) {
        await stop(xServer.child);
    }
    await sound?.close();
    await server?.close();
});

// WebKitWebDriver with a MiniBrowser at GTK's scale `scale`; returns a handle to drive it.
async function startWebKit(scale) {
    const port = await freePort();
    const driver = start("WebKitWebDriver", [`--port=${port}`], null, 30000, {
        ...process.env, ...sound.env, DISPLAY: `:${display}`, GDK_BACKEND: "x11",
        GDK_SCALE: String(scale) });
    const driverAddress = `http://127.0.0.1:${port}`;
    for (let tries = 0; ; ++tries) {
        const ready = await fetch(`${driverAddress}/status`).then((reply) => reply.json())
            .then(({ value }) => value.ready, () => false);
        if (ready) {
            break;
        }
        assert.ok(tries < 100, "WebKitWebDriver did not start");
        await sleep(100);
    }
    const reply = await fetch(`${driverAddress}/session`, {
        method: "POST", headers: { "content-type": "application/json" },
        body: JSON.stringify({ capabilities: { alwaysMatch: { "webkitgtk:browserOptions": {
            binary: miniBrowser, args: ["--automation"] } } } }) });
    const { value } = await reply.json();
    assert.ok(reply.ok, `no WebKit session: ${value.message}`);
    const session = `${driverAddress}/session/${value.sessionId}`;

    // One WebDriver command; resolves with its value.
    const command = async (method, path, body = undefined) => {
        const answer = await fetch(`${session}${path}`, {
            method, headers: { "content-type": "application/json" },
            body: body === undefined ? undefined : JSON.stringify(body) });
        const { value: result } = await answer.json();
        if (!answer.ok) {
            throw new Error(`${method} ${path}: ${result.error}: ${result.message}`);
        }
        return result;
    };
    // The value of `expression` in the page, through JSON.
    const evaluate = async (expression) => {
        const text = await command("POST", "/execute/async", {
            script: `const done = arguments[arguments.length - 1];
                     (async () => JSON.stringify(await (${expression})))().then(done,
                         (error) => done(JSON.stringify({ failed: String(error) })));`,
            args: [] });
        const result = text === undefined ? undefined : JSON.parse(text);
        if (result?.failed) {
            throw new Error(`${expression}: ${result.failed}`);
        }
        return result;
    };
    const waitFor = (expression, timeoutMs, what) =>
        waitUntil(evaluate, expression, timeoutMs, what);
    // The page at `query`, or at an address of its own.
    const open = (query) => command("POST", "/url",
        { url: /^[a-z]+:/.test(query) ? query : `${server.origin}/index.html${query}` });
    // A click on the element `selector`, as the user's own gesture.
    const press = async (selector) => {
        const element =
            await command("POST", "/element", { using: "css selector", value: selector });
        await command("POST", `/element/${Object.values(element)[0]}/click`, {});
    };
    // The window's size for a page of `pageWidth`x`pageHeight` CSS pixels, whatever the
    // browser's own bars take.
    const setPageSize = async (pageWidth, pageHeight) => {
        let rect = await command("POST", "/window/rect", { width: pageWidth, height: pageHeight });
        for (let tries = 0; tries < 3; ++tries) {
            const inner = await evaluate("({ width: innerWidth, height: innerHeight })");
            if (inner.width === pageWidth && inner.height === pageHeight) {
                return;
            }
            rect = await command("POST", "/window/rect", {
                width: rect.width + pageWidth - inner.width,
                height: rect.height + pageHeight - inner.height });
            await sleep(200);
        }
        const inner = await evaluate("[innerWidth, innerHeight]");
        assert.fail(`the page stays ${JSON.stringify(inner)}`);
    };
    const close = async () => {
        await command("DELETE", "").catch(() => {});
        await stop(driver.child);
    };
    await command("POST", "/timeouts", { script: 90000 });
    return { evaluate, waitFor, open, press, setPageSize, close };
}

test("WebKit: the native frame 700 pixel for pixel; after a click the music plays; from its " +
     "file it says how to serve its folder", async (t) => {
    const webKit = await startWebKit(1);
    try {
        await t.test("the canvas at ?seed=1&stop=700 is the native frame 700", async () => {
            await webKit.open("?seed=1&stop=700");
            await webKit.waitFor("window.kurvolinoPage && kurvolinoPage.ended", 60000,
                                 "the run to end");
            assert.equal(await webKit.evaluate("kurvolinoPage.frame"), 700);
            const rgba = Buffer.from(await webKit.evaluate(canvasPixelsExpression), "base64");
            assert.equal(rgba.length, width * height * 4);
            assert.deepEqual(firstDifference(rgba, frame700), null);
            assert.equal(await webKit.evaluate(`document.getElementById("status").textContent`),
                         "");
        });

        await t.test("after a click the music plays; the hint says the click started it",
                     async () => {
            await webKit.open("?seed=1");
            await webKit.waitFor("window.kurvolinoPage && kurvolinoPage.music.player", 30000,
                                 "the player");
            await webKit.press("#screen");
            await webKit.waitFor(`kurvolinoPage.music.player.context.state === "running"`, 5000,
                                 "the music to start");
            assert.match(await webKit.evaluate(`document.getElementById("hint").textContent`),
                         /Your click started the sound/);
            const peak = await webKit.evaluate(musicPeakExpression);
            assert.ok(peak > 0.01, `the loudest sample was ${peak}`);
            assert.equal(await webKit.evaluate(`document.getElementById("status").textContent`),
                         "");
        });

        await t.test("opened from its file, the page says in one line how to serve its folder",
                     async () => {
            await webKit.open(`file://${site}/index.html`);
            assert.match(await webKit.evaluate(`document.getElementById("status").textContent`),
                         /web server.*python3 -m http\.server/);
        });
    } finally {
        await webKit.close();
    }
});

test("WebKit: a phone held sideways, 844x390 at 3 device pixels a point: the whole scale 2",
     async () => {
    const webKit = await startWebKit(phoneScale);
    try {
        await webKit.open("?seed=1&stop=1");
        await webKit.setPageSize(844, 390);
        await webKit.waitFor("window.kurvolinoPage && kurvolinoPage.ended", 30000,
                             "the run to end");
        assert.equal(await webKit.evaluate("devicePixelRatio"), phoneScale);
        const box = await webKit.evaluate(canvasBoxExpression);
        assert.deepEqual([Math.round(box.deviceWidth), Math.round(box.deviceHeight)],
                         [2 * width, 2 * height]);
    } finally {
        await webKit.close();
    }
});
