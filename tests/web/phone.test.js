// The web build played as a phone player plays it: a 412 x 915 page at device scale 2.6 with
// touch (the mouse where the engine's driver has no touch), hidden and shown, turned sideways,
// on a first visit; no stalls, nothing that moves under the finger, one download. Every case
// runs in each engine (engines.js); one its driver cannot run says why.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");
const test = require("node:test");
const assert = require("node:assert/strict");
const {
  site, launchEngine, startServer, state, waitFor, waitForState, frames, tap, swipe, canvasBox, problems, decodePng,
} = require("./support.js");

let server, engine;
test.before(async () => {
  server = await startServer();
  engine = await launchEngine();
});
test.after(async () => {
  if (engine) await engine.close();
  if (server) await server.stop();
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function openGame(phone, query = "", base = server.url) {
  await phone.goto(base + query);
  // Generous but bounded: a busy machine has kept WebKit's first frame back for over 20 s.
  await waitForState(phone, (s) => s.scene === "Gameplay" && s.state === "Prepare", "the title screen", 90000);
  await frames(phone, 10);
  return state(phone);
}

// A point given in the screen layout's units (1080 x 1920, scaled to fit) from the middle of
// the canvas, or from its foot with `fromFoot`, above the band kept for the banner.
async function layoutPoint(phone, x, y, fromFoot = false) {
  const box = await canvasBox(phone);
  const s = await state(phone);
  const height = box.height - (s.layoutBand * box.height) / s.height;
  const unit = Math.min(box.width / 1080, height / 1920);
  const base = fromFoot ? box.y + height : box.y + height / 2;
  return { x: box.x + box.width / 2 + x * unit, y: base - y * unit };
}

async function tapPlay(phone) {
  const box = await canvasBox(phone);
  await tap(phone, box.x + box.width * 0.5, box.y + box.height * 0.52);
  return waitForState(phone, (s) => s.state === "Playing", "the run to start after tapping play");
}

// The page's visibility under the test's control, as a browser reports a switch of apps or a
// locked phone; the audio contexts the page makes, recorded.
function controlVisibility(phone) {
  return phone.addInitScript(() => {
    const record = (window.pageVisibility = { hidden: false, contexts: [] });
    Object.defineProperty(Document.prototype, "visibilityState", { get: () => (record.hidden ? "hidden" : "visible") });
    Object.defineProperty(Document.prototype, "hidden", { get: () => record.hidden });
    window.setPageHidden = (hidden) => {
      record.hidden = hidden;
      document.dispatchEvent(new Event("visibilitychange"));
    };
    const Native = window.AudioContext || window.webkitAudioContext;
    if (Native) {
      const Recorded = class extends Native {
        constructor(options) {
          super(options);
          record.contexts.push(this);
        }
      };
      window.AudioContext = Recorded;
      window.webkitAudioContext = Recorded;
    }
    window.audioStates = () => record.contexts.map((c) => c.state);
  });
}

test("a death takes a frame like any other: the browser encodes the screen capture", { timeout: 180000 }, async (t) => {
  const phone = await engine.openPhone();
  try {
    await openGame(phone);
    await tapPlay(phone);
    // Nobody steers: the ball meets the first obstacle or gap, and the game captures the screen.
    const dead = await waitForState(phone, (s) => s.captureStepMs >= 0, "the death's screen capture", 90000);
    t.diagnostic(engine.name + ": death frame " + dead.captureStepMs + " ms, median frame " + dead.medianStepMs + " ms");
    assert.deepEqual(await problems(phone), []);
    if (engine.lacks.frameTime) {
      t.skip("the capture is taken, its frame's time not judged: " + engine.lacks.frameTime);
      return;
    }
    assert.ok(dead.captureStepMs < 50, "the death frame took " + dead.captureStepMs + " ms");
  } finally {
    await phone.close();
  }
});

test("a run pauses while the page is hidden and comes back through the countdown; sound waits with it", { timeout: 180000 }, async () => {
  const phone = await engine.openPhone();
  try {
    await controlVisibility(phone);
    await openGame(phone);
    await tapPlay(phone);
    await frames(phone, 5);
    const audible = await phone.evaluate(() => window.audioStates());
    assert.ok(audible.length > 0, "the game made an audio context");

    await phone.evaluate(() => window.setPageHidden(true));
    const paused = await waitForState(phone, (s) => s.state !== "Playing", "the pause");
    assert.equal(paused.state, "Pause");
    await waitFor(phone, () => window.audioStates().every((s) => s !== "running"), null, "the sound to be held", 10000);
    await frames(phone, 60);
    assert.equal((await state(phone)).state, "Pause", "still paused while hidden");
    const lane = (await state(phone)).lane;

    await phone.evaluate(() => window.setPageHidden(false));
    const back = await state(phone);
    await frames(phone, 20);
    assert.equal((await state(phone)).state, "Pause", "the countdown comes first");
    const resumed = await waitForState(phone, (s) => s.state !== "Pause", "the run to resume", 60000);
    assert.equal(resumed.state, "Playing");
    // Three and a bit seconds of countdown, at most a fifteenth of a second a frame.
    assert.ok(resumed.frame - back.frame >= 45, "resumed after " + (resumed.frame - back.frame) + " frames");
    assert.equal(resumed.lane, lane);
    await waitFor(phone, (before) => {
      const now = window.audioStates();
      return now.every((s, i) => s === before[i]);
    }, audible, "the sound to come back as it was", 10000);
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

// A proxy in front of the site that counts what crosses the wire (headers and bodies) for each
// request, as a phone's connection would carry it.
async function countingProxy(target) {
  const seen = [];
  const proxy = http.createServer((request, response) => {
    const upstream = http.request(new URL(request.url, target), { method: request.method, headers: request.headers }, (answer) => {
      let bytes = answer.rawHeaders.reduce((n, h) => n + h.length + 2, 0) + 16;
      response.writeHead(answer.statusCode, answer.headers);
      answer.on("data", (chunk) => {
        bytes += chunk.length;
        response.write(chunk);
      });
      answer.on("end", () => {
        seen.push({ path: request.url, status: answer.statusCode, bytes });
        response.end();
      });
    });
    upstream.on("error", () => response.destroy());
    request.pipe(upstream);
  });
  await new Promise((resolve) => proxy.listen(0, "127.0.0.1", resolve));
  return {
    url: "http://127.0.0.1:" + proxy.address().port + "/", seen,
    stop: () => new Promise((resolve) => {
      proxy.closeAllConnections();
      proxy.close(resolve);
    }),
  };
}

// The site's files gzip-compressed, as the build reports its size.
function gzipSiteSize() {
  let total = 0;
  for (const name of fs.readdirSync(site)) {
    if (name.endsWith(".gz") || name.endsWith(".br")) continue;
    total += zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 6 }).length;
  }
  return total;
}

test("a first visit moves each file over the wire once, compressed", { timeout: 180000 }, async (t) => {
  const proxy = await countingProxy(server.url);
  const phone = await engine.openPhone();
  try {
    await phone.goto(proxy.url);
    await waitForState(phone, (s) => s.frame > 10, "the first visit", 90000);
    await phone.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve));
      }
    });
    await sleep(1000);
    const byFile = new Map();
    for (const r of proxy.seen) {
      const name = new URL(r.path, proxy.url).pathname;
      if (r.status === 200) byFile.set(name, (byFile.get(name) || 0) + 1);
    }
    // The module, its code and its content come once. (A driver that watches requests turns
    // the browser's HTTP cache off, so the worker fetches the page's own few kilobytes again,
    // which a browser would revalidate or take from its cache.)
    for (const name of ["/rollway.wasm", "/rollway.data", "/rollway.js"]) assert.equal(byFile.get(name), 1, name);
    for (const [name, count] of byFile) assert.ok(count <= 2, name + " came " + count + " times");
    const wire = proxy.seen.reduce((n, r) => n + r.bytes, 0);
    const gzip = gzipSiteSize();
    t.diagnostic(engine.name + ": first visit " + wire + " bytes on the wire for a " + gzip + " byte gzip site");
    assert.ok(wire <= gzip * 1.05, wire + " bytes on the wire, the gzip site is " + gzip);
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
    await proxy.stop();
  }
});

// Held sideways the game fills the page and lays its screens out beside the track: the play
// button stands on the right (a tap there starts the run) and a swipe at the side steers.
test("on a landscape page the game fills the screen, play beside the track starts the run and a swipe at the side changes lane", { timeout: 180000 }, async () => {
  const phone = await engine.openPhone();
  try {
    await phone.setViewport(915, 412);
    const s = await openGame(phone);
    const box = await canvasBox(phone);
    assert.ok(box.width > 900 && box.height > 400, "the canvas fills the page: " + JSON.stringify(box));
    // The landscape screens' units: 1920 x 1080 fitted to the area above the banner's band; play
    // stands 340 units in from the right edge, 10 above the middle, 380 across.
    const height = box.height - (s.layoutBand * box.height) / s.height;
    const unit = Math.min(box.width / 1920, height / 1080);
    assert.ok(160 * unit >= 44, "the smallest title button is " + 160 * unit + " CSS pixels across");
    await tap(phone, box.x + box.width - 340 * unit, box.y + height / 2 - 10 * unit);
    await waitForState(phone, (x) => x.state === "Playing", "the run to start after tapping play beside the track");
    await frames(phone, 10);
    const from = { x: box.x + 260, y: box.y + box.height * 0.6 };
    await swipe(phone, from, { x: from.x - 120, y: from.y });
    const moved = await waitForState(phone, (x) => x.lane !== 0 || x.state !== "Playing", "the lane change");
    assert.equal(moved.lane, -1, JSON.stringify(moved));
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

// In full-screen mode on a notched phone the picture fills the screen and the buttons keep
// inside the safe area: the page's insets (set here as the page's style would get them from
// env(safe-area-inset-*)) reach the game, and the pause button stands below the notch, not where
// it stands on a plain screen.
test("on a notched phone the game fills the screen and its buttons keep clear of the notch", { timeout: 180000 }, async () => {
  const phone = await engine.openPhone();
  const notch = { top: 60, bottom: 30 };  // CSS pixels
  try {
    await notched(phone, notch);
    const s = await openGame(phone);
    const box = await canvasBox(phone);
    const page = await phone.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    assert.deepEqual([box.x, box.y, box.width, box.height], [0, 0, page.width, page.height], "the canvas fills the page");
    const ratio = s.height / box.height;
    assert.ok(Math.abs(s.safeTop - notch.top * ratio) < 1, "the safe area's top inset: " + JSON.stringify(s));
    assert.ok(Math.abs(s.safeBottom - notch.bottom * ratio) < 1, "the safe area's bottom inset: " + JSON.stringify(s));
    assert.equal(s.safeLeft, 0);
    assert.equal(s.safeRight, 0);

    await tapPlay(phone);
    await frames(phone, 10);
    // The pause button: 150 units across, its centre 120 in and 130 down from the top left of
    // the area the screens lay out in, in the layout's units (1080 x 1920 fitted into it).
    const bottom = Math.max(notch.bottom, s.layoutBand / ratio);
    const unit = Math.min(box.width / 1080, (box.height - notch.top - bottom) / 1920);
    const pause = { x: box.x + 120 * unit, y: box.y + notch.top + 130 * unit };
    const plainUnit = Math.min(box.width / 1080, (box.height - s.layoutBand / ratio) / 1920);
    const plain = { x: box.x + 120 * plainUnit, y: box.y + 130 * plainUnit };
    assert.ok(pause.y - plain.y > 75 * unit, "the button moves by more than its half");
    await tap(phone, plain.x, plain.y);
    await frames(phone, 10);
    assert.equal((await state(phone)).state, "Playing", "nothing to press under the notch");
    await tap(phone, pause.x, pause.y);
    await waitForState(phone, (x) => x.state === "Pause", "the pause after tapping the button below the notch");
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

// The page's insets, set as the page's style would get them from env(safe-area-inset-*) on a
// notched phone in full-screen mode.
function notched(phone, insets) {
  return phone.addInitScript((given) => {
    const put = () => {
      const style = document.createElement("style");
      style.textContent = ":root { --top: " + given.top + "px !important; --bottom: " + given.bottom + "px !important; }";
      document.documentElement.appendChild(style);
    };
    if (document.documentElement) put();
    else document.addEventListener("DOMContentLoaded", put);
  }, insets);
}

// The RGB of a screenshot's pixel at a point given in CSS pixels of the page.
async function pixelAt(phone, picture, x, y) {
  const scale = picture.width / (await phone.evaluate(() => innerWidth));
  const i = (Math.floor(y * scale) * picture.width + Math.floor(x * scale)) * 4;
  return [picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]];
}

// Until the game draws, the page's own splash stands in for it, and like the game's picture it
// reaches into the notch's and the home bar's strips (not a dark frame around a sky).
test("on a notched phone the page's splash covers the whole screen, the notch's strip too", { timeout: 180000 }, async () => {
  const phone = await engine.openPhone();
  const notch = { top: 60, bottom: 30 };  // CSS pixels
  try {
    await notched(phone, notch);
    // The game's content never comes: the page's splash stays.
    await phone.addInitScript(() => {
      const original = window.fetch;
      window.fetch = function (what, ...rest) {
        if (/rollway\.data/.test(String(what && what.url ? what.url : what))) return new Promise(() => {});
        return original.call(this, what, ...rest);
      };
    });
    await phone.goto(server.url);
    await waitFor(phone, () => {
      const e = document.getElementById("loading");
      return !!e && !e.hidden && performance.getEntriesByName("first-contentful-paint").length > 0;
    }, null, "the page's splash");
    await sleep(300);
    const picture = decodePng(await phone.screenshot());
    const page = await phone.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    const sky = (rgb) => rgb[0] > 150 && rgb[1] > 190 && rgb[2] > 220;
    for (const [what, y] of [["the notch's strip", notch.top / 2], ["the home bar's strip", page.height - notch.bottom / 2],
                             ["the safe area", notch.top + 20]]) {
      for (const x of [4, page.width / 2, page.width - 4]) {
        const rgb = await pixelAt(phone, picture, x, y);
        assert.ok(sky(rgb), what + " at " + x + "," + y + " is sky, not " + rgb);
      }
    }
  } finally {
    await phone.close();
  }
});

// On a phone with a home bar the banner stands above it, as a network's banner view does: the
// band under the strip (the home bar's strip) is the band's colour all across, the strip above.
test("on a notched phone the banner stands above the home bar", { timeout: 180000 }, async () => {
  const phone = await engine.openPhone();
  const notch = { top: 60, bottom: 30 };  // CSS pixels
  try {
    await notched(phone, notch);
    await openGame(phone);
    const s = await waitForState(phone, (x) => x.bannerBand > 0, "the banner", 30000);
    await frames(phone, 5);
    const picture = decodePng(await phone.screenshot());
    const page = await phone.evaluate(() => ({ width: innerWidth, height: innerHeight }));
    const ratio = s.height / page.height;
    assert.ok(s.bannerBand > (notch.bottom + 20) * ratio, "the band reaches above the home bar: " + JSON.stringify(s));
    const strip = (s.bannerBand / ratio - notch.bottom);  // CSS pixels
    const same = (a, b) => a.every((v, k) => Math.abs(v - b[k]) <= 6);
    // The band at the edge, beside the strip; in the middle under the strip; the strip itself.
    const band = await pixelAt(phone, picture, 4, page.height - notch.bottom / 2);
    const under = await pixelAt(phone, picture, page.width * 0.07, page.height - notch.bottom / 2);
    const banner = await pixelAt(phone, picture, page.width * 0.07, page.height - notch.bottom - strip / 2);
    assert.ok(same(under, band), "under the strip is the band, " + band + ", not " + under);
    assert.ok(!same(banner, band), "above the home bar is the strip, not the band " + band);
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

// The mean difference (0 to 255) of two screenshots over rows [top, bottom) of the page.
function rowDifference(a, b, top, bottom) {
  let sum = 0, n = 0;
  for (let y = Math.max(0, top); y < Math.min(bottom, a.height); ++y) {
    for (let x = 0; x < a.width; ++x) {
      const i = (y * a.width + x) * 4;
      for (let k = 0; k < 3; ++k) sum += Math.abs(a.rgba[i + k] - b.rgba[i + k]);
      n += 3;
    }
  }
  return sum / Math.max(1, n);
}

// The banner's configuration server on its own loopback port, answering once the test lets it.
async function heldConfigServer() {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const body = JSON.stringify({ U_bannerGameID: "rollway-test-game", U_bannerid: "Banner" });
  const config = http.createServer(async (request, response) => {
    await held;
    response.writeHead(200, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" });
    response.end(body);
  });
  await new Promise((resolve) => config.listen(0, "127.0.0.1", resolve));
  return {
    url: "http://127.0.0.1:" + config.address().port + "/Zephyrine.php", release,
    stop: () => new Promise((resolve) => {
      release();
      config.closeAllConnections();
      config.close(resolve);
    }),
  };
}

test("the title's bottom row stays where it is when the banner arrives", { timeout: 180000 }, async () => {
  const config = await heldConfigServer();
  const phone = await engine.openPhone();
  try {
    await openGame(phone, "?configUrl=" + encodeURIComponent(config.url));
    await frames(phone, 30);
    // (The game waits 10 s for its configuration; a machine too slow to settle the title in
    // that time shows the stored banner before this point.)
    assert.equal((await state(phone)).bannerBand, 0, "no banner yet");
    const before = decodePng(await phone.screenshot());
    config.release();
    const arrived = await waitForState(phone, (s) => s.bannerBand > 0, "the banner", 30000);
    await frames(phone, 30);
    const after = decodePng(await phone.screenshot());

    // The row of round buttons at the foot, above the banner's band, in the screenshot's pixels.
    const box = await canvasBox(phone);
    const scale = before.height / (await phone.evaluate(() => innerHeight));
    assert.equal(arrived.layoutBand, arrived.bannerBand);
    const top = await layoutPoint(phone, 0, 300, true);
    const foot = await layoutPoint(phone, 0, 80, true);
    const difference = rowDifference(before, after, Math.round(top.y * scale), Math.round(foot.y * scale));
    assert.ok(box.height > 0);
    assert.ok(difference < 4, "the bottom row changed by " + difference.toFixed(2) + " on average");
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
    await config.stop();
  }
});

test("a short flick moves the character row one character", { timeout: 180000 }, async () => {
  const phone = await engine.openPhone();
  try {
    await openGame(phone);
    const heart = await layoutPoint(phone, -110, 190, true);
    await tap(phone, heart.x, heart.y);
    const first = await waitForState(phone, (s) => s.scene === "Character" && s.character >= 0, "the character screen");
    await frames(phone, 30);
    const page = await phone.evaluate(() => [innerWidth, innerHeight]);
    const y = 0.6 * page[1];
    const x = page[0] * 0.7;
    // 120 CSS pixels to the left, quickly.
    await swipe(phone, { x, y }, { x: x - 120, y }, 4);
    const moved = await waitForState(phone, (s) => s.character !== first.character, "the row to move", 5000);
    assert.equal(moved.character, first.character + 1);
    await frames(phone, 40);
    assert.equal((await state(phone)).character, first.character + 1, "the snap keeps it");
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

test("a plain start asks for nothing beyond the site and logs no error", { timeout: 180000 }, async (t) => {
  const phone = await engine.openPhone();
  try {
    await openGame(phone);
    await frames(phone, 120);
    assert.deepEqual(await problems(phone), []);
    if (engine.lacks.requests) {
      t.skip("the log alone is checked: " + engine.lacks.requests);
      return;
    }
    const elsewhere = (await phone.requests()).filter((url) => /^https?:/.test(url) && new URL(url).hostname !== "127.0.0.1");
    assert.deepEqual(elsewhere, []);
  } finally {
    await phone.close();
  }
});
