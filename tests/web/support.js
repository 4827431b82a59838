// Shared pieces of the browser tests: the static server, Debian's Chromium through
// playwright-core, a phone-shaped page, the game's read-only state, touches sent as real touch
// events over the DevTools protocol, and a PNG reader for looking at screenshots.
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "..", "..");
const site = process.env.ROLLWAY_WEB_SITE || path.join(root, "build", "web");

// A phone: 412 x 915 CSS pixels at a device scale of 2.6, touch only.
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true };

function findChromium() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", "command -v " + name], { encoding: "utf8" }).trim();
    } catch (e) {
      // try the next name
    }
  }
  throw new Error("no Chromium on PATH (tools/setup installs Debian's chromium)");
}

// The site served on a free loopback port; stop() ends the server.
async function startServer(dir = site) {
  if (!fs.existsSync(path.join(dir, "index.html"))) throw new Error("no web build in " + dir + " (make web)");
  const child = spawn(process.execPath, [path.join(root, "tools", "serve"), dir, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\//.exec(text);
      if (match) resolve(match[0]);
    });
    child.on("exit", (code) => reject(new Error("the server stopped (" + code + ")")));
  });
  return {
    url,
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) return resolve();
      child.once("exit", resolve);
      child.kill();
    }),
  };
}

async function launch(extraArgs = []) {
  const args = [
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    ...extraArgs,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: findChromium(), headless: true, args });
}

// A fresh phone-shaped context (its own storage) with a page that records console errors.
// The banner's remote configuration, as its server would answer.
const remoteConfig = JSON.stringify({ U_bannerGameID: "rollway-test-game", U_bannerid: "Banner" });

async function openPhone(browser, options = {}) {
  const context = await browser.newContext({ ...phone, ...options });
  // Nothing leaves this machine: the configuration server is played here, anything else that
  // is not the loopback server is refused.
  await context.route((url) => url.hostname !== "127.0.0.1", (route) => {
    if (new URL(route.request().url()).pathname.endsWith("/Zephyrine.php")) {
      return route.fulfill({ status: 200, contentType: "application/json", body: remoteConfig,
                             headers: { "Access-Control-Allow-Origin": "*" } });
    }
    return route.abort();
  });
  const page = await context.newPage();
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error") problems.push("console error: " + m.text());
  });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  const cdp = await context.newCDPSession(page);
  return { context, page, problems, cdp };
}

async function state(page) {
  return JSON.parse(await page.evaluate(() => window.rollway.state()));
}

// Waits until the game's state passes `test`; fails with the last state seen.
async function waitForState(page, test, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  for (;;) {
    last = await page.evaluate(() => (window.rollway ? window.rollway.state() : null));
    if (last !== null && test(JSON.parse(last))) return JSON.parse(last);
    if (Date.now() > end) throw new Error("timed out waiting for " + what + "; last state " + last);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Waits for a number of the game's frames to pass (allowing a slow machine five a second).
async function frames(page, n) {
  const start = (await state(page)).frame;
  await waitForState(page, (s) => s.frame >= start + n, n + " frames", Math.max(20000, n * 200));
}

// Touches in CSS pixels of the page, as a finger would: start, moves, end.
async function touch(cdp, type, x, y) {
  await cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
}
async function tap(page, cdp, x, y) {
  await touch(cdp, "touchStart", x, y);
  await frames(page, 2);
  await touch(cdp, "touchEnd", x, y);
}
async function swipe(page, cdp, from, to, steps = 6) {
  await touch(cdp, "touchStart", from.x, from.y);
  for (let i = 1; i <= steps; ++i) {
    await frames(page, 1);
    await touch(cdp, "touchMove", from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
  }
  await frames(page, 1);
  await touch(cdp, "touchEnd", to.x, to.y);
}

// The canvas's box on the page, CSS pixels.
async function canvasBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

// RGBA pixels of a PNG (8-bit RGB or RGBA, not interlaced: what Chromium writes).
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("ascii", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("unsupported PNG");
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error("unsupported PNG colour type " + body[9]);
    } else if (type === "IDAT") {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b), pc = Math.abs(e - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + i] = (x + p) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; ++i) {
    for (let k = 0; k < 3; ++k) rgba[i * 4 + k] = rows[i * channels + k];
  }
  return { width, height, rgba };
}

// How much of a picture is its single most common colour (1: a blank screen).
function commonestColourShare({ width, height, rgba }) {
  const counts = new Map();
  let best = 0;
  for (let i = 0; i < width * height; ++i) {
    const key = rgba.readUInt32BE(i * 4);
    const n = (counts.get(key) || 0) + 1;
    counts.set(key, n);
    if (n > best) best = n;
  }
  return best / (width * height);
}

module.exports = {
  site, phone, startServer, launch, openPhone, state, waitForState, frames, touch, tap, swipe,
  canvasBox, decodePng, commonestColourShare,
};
