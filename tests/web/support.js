// Shared pieces of the browser tests: the static server, the engine under test (engines.js),
// the game's read-only state, touches as a finger makes them (or the mouse where the engine has
// no touch), and a PNG reader for looking at screenshots.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");
const { launchEngine, engineName } = require("./engines.js");
const injection = require("./injection.js");
const { unfilter } = require("../../tools/web/repack_png.js");

const root = path.resolve(__dirname, "..", "..");
const site = process.env.ROLLWAY_WEB_SITE || path.join(root, "build", "web");

// In front of tools/serve, a pass-through that puts the test's scripts into the page, for the
// engine whose driver cannot run them first itself.
function startInjector(target) {
  const proxy = http.createServer((request, response) => {
    const forward = http.request(target + request.url.slice(1), { method: request.method, headers: request.headers }, (answer) => {
      const html = /^text\/html/.test(answer.headers["content-type"] || "") && injection.current() !== null;
      if (!html) {
        response.writeHead(answer.statusCode, answer.headers);
        answer.pipe(response);
        return;
      }
      const chunks = [];
      answer.on("data", (c) => chunks.push(c));
      answer.on("end", () => {
        // The page as sent (tools/serve compresses it), then as the browser gets it: plain.
        const sent = Buffer.concat(chunks);
        const encoding = answer.headers["content-encoding"];
        const plain = encoding === "br" ? zlib.brotliDecompressSync(sent) : encoding === "gzip" ? zlib.gunzipSync(sent) : sent;
        const page = Buffer.from(injection.inject(plain.toString("utf8")), "utf8");
        // Sent on as compressed as it came, so what crosses the wire is what the site sends.
        const body = encoding === "br" ? zlib.brotliCompressSync(page) : encoding === "gzip" ? zlib.gzipSync(page, { level: 9 }) : page;
        response.writeHead(answer.statusCode, { ...answer.headers, "content-length": body.length });
        response.end(request.method === "HEAD" ? undefined : body);
      });
    });
    forward.on("error", () => response.writeHead(502).end());
    request.pipe(forward);
  });
  return new Promise((resolve) => proxy.listen(0, "127.0.0.1", () => {
    resolve({ url: "http://127.0.0.1:" + proxy.address().port + "/", stop: () => new Promise((done) => {
      proxy.closeAllConnections();
      proxy.close(() => done());
    }) });
  }));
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
  const stopChild = () => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once("exit", resolve);
    child.kill();
  });
  if (engineName() !== "webkit") return { url, stop: stopChild };
  const front = await startInjector(url);
  let stopped = null;
  return {
    url: front.url,
    stop: () => stopped || (stopped = Promise.all([front.stop(), stopChild()])),
  };
}

async function state(phone) {
  return JSON.parse(await phone.evaluate(() => window.rollway.state()));
}

// Polls `fn(arg)` in the page until it answers truthy; fails after timeoutMs saying `what`.
async function waitFor(phone, fn, arg, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await phone.evaluate(fn, arg);
      if (last) return last;
    } catch (e) {
      if (e.hung) throw e;
      // a navigation under way: ask again
      last = e.message;
    }
    if (Date.now() > end) throw new Error("timed out waiting for " + what + "; last answer " + JSON.stringify(last));
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Where the page stands and its last warnings and errors, for a failure's message.
async function lastWarnings(phone) {
  let said = "";
  try {
    const page = await phone.evaluate(() => {
      const text = (id) => {
        const e = document.getElementById(id);
        return e && !e.hidden && getComputedStyle(e).display !== "none" ? e.textContent.trim().slice(0, 200) : null;
      };
      const files = performance.getEntriesByType("resource").map((r) => r.name.replace(location.origin, "") + " " + Math.round(r.duration) + " ms");
      return { url: location.href, ready: document.readyState, loading: text("loading"), problem: text("problem"),
               worker: !!(navigator.serviceWorker && navigator.serviceWorker.controller), files };
    });
    said += "; the page " + JSON.stringify(page);
  } catch (e) {
    said += "; the page could not be asked (" + e.message + ")";
  }
  try {
    const lines = (await phone.log()).filter((m) => m.type !== "log" && m.type !== "info" && m.type !== "debug").slice(-8);
    if (lines.length) said += "; its last warnings: " + lines.map((m) => m.type + ": " + m.text).join(" | ");
  } catch (e) {
    // the log is gone with the page
  }
  return said;
}

// Waits until the game's state passes `test`; fails with the last state seen.
async function waitForState(phone, test, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  for (;;) {
    try {
      last = await phone.evaluate(() => (window.rollway ? window.rollway.state() : null));
    } catch (e) {
      if (e.hung) throw e;
      last = null;  // a navigation under way
    }
    if (last !== null && test(JSON.parse(last))) return JSON.parse(last);
    if (Date.now() > end) throw new Error("timed out waiting for " + what + "; last state " + last + await lastWarnings(phone));
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Waits for a number of the game's frames to pass (allowing a slow machine five a second).
async function frames(phone, n) {
  const start = (await state(phone)).frame;
  await waitForState(phone, (s) => s.frame >= start + n, n + " frames", Math.max(20000, n * 200));
}

// Touches in CSS pixels of the page, as a finger would: start, moves, end.
async function tap(phone, x, y) {
  await phone.pointer("touchStart", x, y);
  await frames(phone, 2);
  await phone.pointer("touchEnd", x, y);
}
async function swipe(phone, from, to, steps = 6) {
  await phone.pointer("touchStart", from.x, from.y);
  for (let i = 1; i <= steps; ++i) {
    await frames(phone, 1);
    await phone.pointer("touchMove", from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
  }
  await frames(phone, 1);
  await phone.pointer("touchEnd", to.x, to.y);
}

// The canvas's box on the page, CSS pixels.
async function canvasBox(phone) {
  return phone.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
}

// Whether an element is shown, and its text.
function visible(phone, selector) {
  return phone.evaluate((s) => {
    const e = document.querySelector(s);
    if (!e) return false;
    const r = e.getBoundingClientRect();
    return getComputedStyle(e).visibility !== "hidden" && r.width > 0 && r.height > 0;
  }, selector);
}
function textOf(phone, selector) {
  return phone.evaluate((s) => {
    const e = document.querySelector(s);
    return e ? e.textContent : null;
  }, selector);
}
function waitForVisible(phone, selector, timeoutMs = 20000) {
  return waitFor(phone, (s) => {
    const e = document.querySelector(s);
    if (!e) return false;
    const r = e.getBoundingClientRect();
    return getComputedStyle(e).visibility !== "hidden" && r.width > 0 && r.height > 0;
  }, selector, selector + " to show", timeoutMs);
}

// Console errors and uncaught errors the page has logged.
async function problems(phone) {
  return (await phone.log()).filter((m) => m.type === "error" || m.type === "pageerror")
    .map((m) => (m.type === "error" ? "console error: " : "page error: ") + m.text);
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
  const rows = unfilter(raw, { height, pixel: channels, row: stride });
  const rgba = Buffer.alloc(width * height * 4, 255);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const from = y * (stride + 1) + 1 + x * channels, to = (y * width + x) * 4;
      for (let k = 0; k < 3; ++k) rgba[to + k] = rows[from + k];
    }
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
  site, root, launchEngine, engineName, startServer, state, waitFor, waitForState, frames, tap, swipe, canvasBox,
  visible, textOf, waitForVisible, problems, decodePng, commonestColourShare,
};
