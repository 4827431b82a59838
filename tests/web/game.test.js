// The web build in each browser engine (engines.js), driven as a phone is: real touch events on
// the page where the engine's driver has them, the mouse where not.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const test = require("node:test");
const assert = require("node:assert/strict");
const {
  site, root, launchEngine, startServer, state, waitFor, waitForState, frames, tap, swipe, canvasBox, visible,
  textOf, waitForVisible, problems, decodePng, commonestColourShare,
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

// Loads the page and waits past the splash for the title screen.
async function openGame(phone, query = "") {
  await phone.goto(server.url + query);
  // Generous but bounded: a busy machine has kept WebKit's first frame back for over 20 s.
  await waitForState(phone, (s) => s.scene === "Gameplay" && s.state === "Prepare", "the title screen", 90000);
  await frames(phone, 10);
  return state(phone);
}

// The play button sits in the middle of the title screen, a little below the centre.
async function tapPlay(phone) {
  const box = await canvasBox(phone);
  await tap(phone, box.x + box.width * 0.5, box.y + box.height * 0.52);
  return waitForState(phone, (s) => s.state === "Playing", "the run to start after tapping play");
}

// The canvas's pixels per CSS pixel: the device pixel ratio between 1 and 3, lowered to keep the
// backing store within 2.6 million pixels.
function backingScale(ratio, box) {
  const r = Math.min(3, Math.max(1, ratio));
  const area = box.width * box.height;
  return area * r * r > 2.6e6 ? Math.max(1, Math.sqrt(2.6e6 / area)) : r;
}

test("the page loads without errors and draws the title screen", async (t) => {
  const phone = await engine.openPhone();
  try {
    const s = await openGame(phone);
    assert.equal(s.state, "Prepare");
    // The backing store follows the canvas at the device pixel ratio (2.6 here), as far as the
    // game's pixel budget goes.
    const box = await canvasBox(phone);
    const ratio = await phone.evaluate(() => window.devicePixelRatio);
    if (engine.lacks.deviceScale) t.diagnostic(engine.lacks.deviceScale);
    assert.equal(s.width, Math.round(box.width * backingScale(ratio, box)));
    assert.equal(s.height, Math.round(box.height * backingScale(ratio, box)));
    const picture = decodePng(await phone.screenshot());
    assert.ok(commonestColourShare(picture) < 0.5, "the screen is not one flat colour");
    const loading = await visible(phone, "#loading");
    assert.equal(loading, false, "the loading panel is gone");

    // Turned sideways: the canvas fills the landscape page and its backing store follows.
    await phone.setViewport(915, 412);
    const turned = await canvasBox(phone);
    assert.ok(turned.width > turned.height, "the game fills a landscape screen: " + JSON.stringify(turned));
    const scale = backingScale(ratio, turned);
    const after = await waitForState(phone, (x) => x.height === Math.round(turned.height * scale), "the canvas to follow the rotation");
    assert.equal(after.width, Math.round(turned.width * scale));
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

// The game's splash runs under the page's own (the same picture, animated by the browser), so
// nothing is drawn for it: no draw call reaches the canvas until the title, and the canvas shows
// from then on.
test("the game's splash runs under the page's splash without drawing; the title is drawn", async () => {
  const phone = await engine.openPhone();
  try {
    await phone.addInitScript(() => {
      const calls = (window.drawCalls = { splash: 0, all: 0 });
      const proto = window.WebGL2RenderingContext && WebGL2RenderingContext.prototype;
      if (!proto) return;
      for (const name of ["drawArrays", "drawElements", "drawArraysInstanced", "drawElementsInstanced", "clear"]) {
        const original = proto[name];
        proto[name] = function (...args) {
          calls.all += 1;
          if (window.rollway && JSON.parse(window.rollway.state()).scene === "Splash") calls.splash += 1;
          return original.apply(this, args);
        };
      }
    });
    await phone.goto(server.url);
    const splash = await waitForState(phone, (x) => x.scene === "Splash" && x.frame > 20, "the game's splash", 90000);
    assert.ok(splash.runningAtMs > 0, "the game runs: " + JSON.stringify(splash));
    assert.ok(splash.firstFrameAtMs < 0, "no frame shown yet");
    const during = await phone.evaluate(() => ({
      loading: !document.getElementById("loading").hidden,
      canvas: getComputedStyle(document.getElementById("canvas")).visibility,
      bar: getComputedStyle(document.querySelector("#splash .bar")).visibility,
      draws: window.drawCalls.splash,
    }));
    assert.deepEqual(during, { loading: true, canvas: "hidden", bar: "hidden", draws: 0 });
    const title = await waitForState(phone, (x) => x.scene === "Gameplay" && x.firstFrameAtMs > 0, "the title", 90000);
    assert.ok(title.firstFrameAtMs > title.runningAtMs);
    await frames(phone, 10);
    const after = await phone.evaluate(() => ({
      loading: !document.getElementById("loading").hidden,
      canvas: getComputedStyle(document.getElementById("canvas")).visibility,
      drawn: window.drawCalls.all > 0,
      splashDraws: window.drawCalls.splash,
    }));
    assert.deepEqual(after, { loading: false, canvas: "visible", drawn: true, splashDraws: 0 });
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

test("a tap on play starts the run; a swipe up jumps and a swipe left changes lane", async () => {
  const phone = await engine.openPhone();
  try {
    await openGame(phone);
    const playing = await tapPlay(phone);
    assert.equal(playing.lane, 0);
    assert.ok(playing.ballY < 0.1, "the ball rolls on the track");
    await frames(phone, 10);

    const box = await canvasBox(phone);
    const middle = { x: box.x + box.width * 0.5, y: box.y + box.height * 0.7 };
    await swipe(phone, middle, { x: middle.x, y: middle.y - 200 });
    const jumped = await waitForState(phone, (s) => s.ballY > 0.5 || s.state !== "Playing", "the jump");
    assert.ok(jumped.ballY > 0.5, "the ball left the track: " + JSON.stringify(jumped));
    assert.equal(jumped.lane, 0);
    await waitForState(phone, (s) => s.ballY < 0.1 || s.state !== "Playing", "the landing");

    await swipe(phone, middle, { x: middle.x - 150, y: middle.y });
    const moved = await waitForState(phone, (s) => s.lane !== 0 || s.state !== "Playing", "the lane change");
    assert.equal(moved.lane, -1, JSON.stringify(moved));
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

test("sound starts with the first tap, not before it where the engine holds sound until a gesture", async () => {
  const phone = await engine.openPhone();
  try {
    // Every Web Audio context the page makes, kept where the test can see it.
    await phone.addInitScript(() => {
      const Native = window.AudioContext || window.webkitAudioContext;
      window.testAudio = [];
      if (!Native) return;
      const Recorded = class extends Native {
        constructor(options) {
          super(options);
          window.testAudio.push(this);
        }
      };
      window.AudioContext = Recorded;
      window.webkitAudioContext = Recorded;
    });
    await openGame(phone);
    const states = () => phone.evaluate(() => window.testAudio.map((c) => c.state));
    // The game makes its audio context at the player's first gesture: none before the tap.
    const before = await states();
    assert.deepEqual(before, [], "no audio context before the first tap");
    await tapPlay(phone);
    await waitFor(phone, () => window.testAudio.length > 0 && window.testAudio.every((c) => c.state === "running"), null, "the sound to start after the tap")
      .catch(async (e) => assert.fail(e.message + ": " + (await states())));
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

test("progress and coins survive a reload", async () => {
  const phone = await engine.openPhone();
  try {
    // A player who has reached level 6 with 40 coins, as stored by an earlier visit.
    await phone.addInitScript(() => {
      if (sessionStorage.getItem("test-seeded")) return;
      sessionStorage.setItem("test-seeded", "1");
      localStorage.setItem("rollway/MaxPassedLevel", "i:6");
      localStorage.setItem("rollway/QUILLMOOR_COINS", "i:40");
    });
    const first = await openGame(phone);
    assert.equal(first.level, 6);
    assert.equal(first.coins, 40);

    // Level 6's middle lane has a coin before anything can stop the ball: play until it is
    // picked up, so what the reload finds is what the game wrote, then reload.
    await tapPlay(phone);
    const after = await waitForState(phone, (s) => s.coins > 40 || s.state !== "Playing", "a coin or the end of the run", 30000);
    assert.ok(after.coins > 40, "a coin was picked up: " + JSON.stringify(after));
    const again = await openGame(phone);
    assert.equal(again.coins, after.coins);
    assert.ok(again.level >= 6);
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

test("after one visit the game starts with the network cut", { timeout: 60000 }, async () => {
  const own = await startServer();
  const phone = await engine.openPhone();
  try {
    await phone.goto(own.url);
    await waitForState(phone, (s) => s.frame > 10, "the first visit");
    // The offline copy is complete once the worker is active and controls the page.
    await phone.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve));
      }
    });
    await own.stop();
    await phone.setOffline(true);
    await phone.reload();
    await waitForState(phone, (x) => x.scene === "Gameplay" && x.state === "Prepare", "the game to start offline");
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
    await own.stop();
  }
});

test("a new build on the server replaces the offline copy", { timeout: 90000 }, async () => {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), "rollway-site-"));
  fs.cpSync(site, copy, { recursive: true });
  const own = await startServer(copy);
  const phone = await engine.openPhone();
  try {
    await phone.goto(own.url);
    await waitForState(phone, (s) => s.frame > 10, "the first visit");
    await phone.evaluate(() => navigator.serviceWorker.ready);
    const first = await phone.evaluate(() => caches.keys());
    assert.equal(first.length, 1);

    // The next build: another worker version and a changed page.
    const worker = path.join(copy, "sw.js");
    fs.writeFileSync(worker, fs.readFileSync(worker, "utf8").replace(/const VERSION = "[^"]*"/, 'const VERSION = "next"'));
    const page = path.join(copy, "index.html");
    fs.writeFileSync(page, fs.readFileSync(page, "utf8").replace("<title>", '<meta name="build" content="next">\n<title>'));

    await phone.reload();
    const keys = await phone.evaluate(async () => {
      for (let i = 0; i < 200; ++i) {
        const names = await caches.keys();
        if (names.length === 1 && names[0] === "rollway-next") return names;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      return caches.keys();
    });
    assert.deepEqual(keys, ["rollway-next"], "the new build's cache replaced the old one");
    await phone.reload();
    assert.equal(await waitFor(phone, () => document.querySelector('meta[name="build"]') && document.querySelector('meta[name="build"]').content, null, "the new page"), "next");
    await waitForState(phone, (s) => s.frame > 10, "the new build to run");
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
    await own.stop();
    fs.rmSync(copy, { recursive: true, force: true });
  }
});

test("without WebGL 2 the page says so", async () => {
  const phone = await engine.openPhone();
  try {
    await phone.addInitScript(() => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === "webgl2" ? null : original.call(this, kind, ...rest);
      };
    });
    await phone.goto(server.url);
    await waitForVisible(phone, "#problem");
    const text = await textOf(phone, "#problem-text");
    assert.match(text, /WebGL 2/);
    assert.equal(await visible(phone, "#loading"), false);
    assert.equal(await phone.evaluate(() => typeof window.rollway), "undefined");
  } finally {
    await phone.close();
  }
});

// What phones' browsers may lack, as they have it: an iPhone has no full-screen API, Firefox no
// wake lock, desktop browsers no share sheet. The page says what is missing and plays on.
test("what the browser lacks is said in the log and the game plays on; the layout needs no full-screen API", async (t) => {
  const phone = await engine.openPhone();
  try {
    await phone.addInitScript(() => {
      delete Element.prototype.requestFullscreen;
      delete Element.prototype.webkitRequestFullscreen;
      Object.defineProperty(Document.prototype, "fullscreenEnabled", { get: () => false });
    });
    await openGame(phone);
    const offers = await phone.evaluate(() => ({
      wakeLock: "wakeLock" in navigator,
      share: typeof navigator.share === "function",
      shareFiles: typeof navigator.canShare === "function" &&
                  navigator.canShare({ files: [new File([new Uint8Array(8)], "a.png", { type: "image/png" })] }),
      clipboard: !!(navigator.clipboard && navigator.clipboard.writeText),
      touchEvents: "ontouchstart" in window,
      webgl2: !!document.createElement("canvas").getContext("webgl2"),
    }));
    t.diagnostic(engine.name + " offers " + JSON.stringify(offers));
    const warnings = (await phone.log()).filter((m) => m.type === "warning").map((m) => m.text);
    if (!offers.wakeLock) assert.ok(warnings.some((w) => /no wake lock/.test(w)), "the missing wake lock is logged: " + warnings);

    // A phone held upright: the canvas covers the page.
    const box = await canvasBox(phone);
    const page = await phone.evaluate(() => [innerWidth, innerHeight]);
    if (page[0] / page[1] <= 3 / 4) {
      assert.deepEqual([Math.round(box.x), Math.round(box.y), Math.round(box.width), Math.round(box.height)], [0, 0, page[0], page[1]]);
    }
    // Plays on: a run starts.
    await tapPlay(phone);
    await frames(phone, 30);
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

// The pack fetched after the first frame holds the sounds and the characters' looks: when it
// cannot come, the game opens the title all the same, and the log says both are missing.
test("without the later pack the game plays on and the log names what is missing", async () => {
  const phone = await engine.openPhone();
  try {
    await phone.addInitScript(() => {
      const original = window.fetch;
      window.fetch = function (what, ...rest) {
        if (/rollway-later\.data/.test(String(what && what.url ? what.url : what))) {
          return Promise.resolve(new Response("", { status: 404, statusText: "Not Found" }));
        }
        return original.call(this, what, ...rest);
      };
    });
    await openGame(phone);
    const warnings = (await phone.log()).filter((m) => m.type === "warning").map((m) => m.text);
    assert.ok(warnings.some((w) => /the sounds and the characters' looks did not load/.test(w) && /404/.test(w)),
              "the warning names the sounds and the looks: " + JSON.stringify(warnings));
    assert.ok(!warnings.some((w) => /the sounds did not load/.test(w)), "not the sounds alone");
    await tapPlay(phone);
    await frames(phone, 20);
    // Each sound the game looks for says it is not there; nothing else goes wrong.
    assert.deepEqual((await problems(phone)).filter((p) => !/sound '[^']+' not loaded/.test(p)), []);
  } finally {
    await phone.close();
  }
});

// The yes/no dialog's buttons: the card sits just above the middle of the screen, the buttons
// along its foot, in the screen layout's units (1080 x 1920, scaled to fit the canvas).
async function dialogButton(phone, which) {
  const box = await canvasBox(phone);
  const unit = Math.min(box.width / 1080, box.height / 1920);
  const side = which === "yes" ? -1 : 1;
  return { x: box.x + box.width / 2 + side * 195 * unit, y: box.y + box.height / 2 + 100 * unit };
}
async function tapDialog(phone, which) {
  const at = await dialogButton(phone, which);
  await tap(phone, at.x, at.y);
}

test("the back button on the title asks to quit; yes leaves a Thanks for playing page", async (t) => {
  const phone = await engine.openPhone();
  try {
    const title = await openGame(phone);
    assert.equal(title.timeScale, 1);
    if (engine.lacks.backBeforeTouch) {
      t.diagnostic(engine.lacks.backBeforeTouch);
      await phone.press("Shift");
    }
    const address = await phone.url();

    // The browser's back button, as the player presses it: the dialog, the game held, the page kept.
    await phone.back();
    const asked = await waitForState(phone, (s) => s.timeScale === 0, "the quit dialog");
    assert.equal(asked.scene, "Gameplay");
    assert.equal(asked.state, "Prepare");
    assert.equal(await phone.url(), address);
    // Pressed again while the dialog is open: still asking, still on the page.
    await phone.back();
    await frames(phone, 10);
    assert.equal((await state(phone)).timeScale, 0);
    assert.equal(await phone.url(), address);

    await tapDialog(phone, "no");
    await waitForState(phone, (s) => s.timeScale === 1, "the dialog to close on no");
    // Escape is the back key too.
    await phone.press("Escape");
    await waitForState(phone, (s) => s.timeScale === 0, "the quit dialog from Escape");

    await tapDialog(phone, "yes");
    await waitForVisible(phone, "#goodbye");
    assert.equal(await textOf(phone, "#goodbye"), "Thanks for playing");
    assert.equal(await visible(phone, "#canvas"), false);
    // The game is over: the back button is the browser's again, at the page's own entry.
    await waitFor(phone, () => history.state === null, null, "the page's own history entry");
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

test("the screen is kept awake from the splash on, asked again when the page is back in view, let go on quitting", async () => {
  const phone = await engine.openPhone();
  try {
    // The browser's wake lock, recorded: each request, and the page's visibility under our control.
    await phone.addInitScript(() => {
      const record = (window.wakeLocks = { requests: [], held: null, hidden: false });
      Object.defineProperty(Document.prototype, "visibilityState", { get: () => (record.hidden ? "hidden" : "visible") });
      Object.defineProperty(Document.prototype, "hidden", { get: () => record.hidden });
      Object.defineProperty(Navigator.prototype, "wakeLock", {
        get: () => ({
          request: async (kind) => {
            const sentinel = new EventTarget();
            sentinel.release = async () => {
              if (record.held === sentinel) record.held = null;
              sentinel.dispatchEvent(new Event("release"));
            };
            record.requests.push(kind);
            record.held = sentinel;
            return sentinel;
          },
        }),
      });
      // What a browser does when the page goes out of view: the lock is let go.
      window.setPageHidden = async (hidden) => {
        record.hidden = hidden;
        if (hidden && record.held) await record.held.release();
        document.dispatchEvent(new Event("visibilitychange"));
      };
    });
    await phone.goto(server.url);
    await waitFor(phone, () => window.wakeLocks.requests.length > 0, null, "the first wake lock request", 20000);
    assert.equal((await state(phone)).scene, "Splash");
    await waitForState(phone, (s) => s.scene === "Gameplay" && s.state === "Prepare", "the title screen");
    const wake = () => phone.evaluate(() => ({ requests: window.wakeLocks.requests.slice(), held: !!window.wakeLocks.held }));
    assert.deepEqual(await wake(), { requests: ["screen"], held: true });

    await phone.evaluate(() => window.setPageHidden(true));
    await frames(phone, 5);
    assert.deepEqual(await wake(), { requests: ["screen"], held: false }, "nothing is asked while hidden");
    await phone.evaluate(() => window.setPageHidden(false));
    await waitFor(phone, () => window.wakeLocks.held !== null, null, "the wake lock asked again", 10000);
    assert.deepEqual(await wake(), { requests: ["screen", "screen"], held: true });

    // Quitting lets the screen sleep again.
    await phone.press("Escape");
    await waitForState(phone, (s) => s.timeScale === 0, "the quit dialog");
    await tapDialog(phone, "yes");
    await waitForVisible(phone, "#goodbye");
    await waitFor(phone, () => window.wakeLocks.held === null, null, "the wake lock let go", 10000);
    assert.deepEqual(await problems(phone), []);
  } finally {
    await phone.close();
  }
});

// The browser's share sheet, clipboard and new tabs, recorded. `sheet`: "files", a share sheet
// that takes files (a phone's); "text", one whose canShare refuses files (as some browsers');
// null, no share sheet, as most desktop browsers.
function recordSharing(phone, sheet) {
  return phone.addInitScript((withSheet) => {
    const shared = (window.shared = { sheets: [], copied: [], opened: [] });
    const sheetValue = withSheet
      ? async (data) => {
          const files = [];
          for (const f of data.files || []) {
            const head = Array.from(new Uint8Array(await f.slice(0, 8).arrayBuffer()));
            files.push({ name: f.name, type: f.type, size: f.size, head });
          }
          shared.sheets.push({ title: data.title, text: data.text, files });
        }
      : undefined;
    Object.defineProperty(Navigator.prototype, "share", { configurable: true, value: sheetValue });
    const canShare = withSheet ? (data) => withSheet === "files" || !(data && data.files && data.files.length) : undefined;
    Object.defineProperty(Navigator.prototype, "canShare", { configurable: true, value: canShare });
    Object.defineProperty(Navigator.prototype, "clipboard", {
      configurable: true,
      get: () => ({ writeText: async (text) => { shared.copied.push(text); } }),
    });
    window.open = (url, target, features) => {
      shared.opened.push({ url, target, features });
      return null;
    };
  }, sheet);
}

// A point given in the screen layout's units from the middle (up is positive), or from the
// foot with `fromFoot`, of the canvas above the band a shown banner takes.
async function layoutPoint(phone, x, y, fromFoot = false) {
  const box = await canvasBox(phone);
  const s = await state(phone);
  const height = box.height - (s.bannerBand * box.height) / s.height;
  const unit = Math.min(box.width / 1080, height / 1920);
  const base = fromFoot ? box.y + height : box.y + height / 2;
  return { x: box.x + box.width / 2 + x * unit, y: base - y * unit };
}
async function tapLayout(phone, x, y, fromFoot = false) {
  const at = await layoutPoint(phone, x, y, fromFoot);
  await tap(phone, at.x, at.y);
}

const appSettings = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "..", "content", "app.json"), "utf8"));
const storePage = appSettings.storeAppPage + appSettings.packageIdentifier;

const sheets = {
  files: "through a share sheet that takes files",
  text: "through a share sheet that takes no files leaves the screenshot out",
  none: "without a share sheet copies the text",
};
for (const sheet of ["files", "text", null]) {
  test(`sharing ${sheets[sheet || "none"]}; the store page opens in a new tab`, { timeout: 240000 }, async () => {
    const phone = await engine.openPhone();
    // The sharing and address lines the game warns with, if it does.
    const warnings = async () => (await phone.log()).filter((m) => m.type === "warning" && /share|open address/.test(m.text)).map((m) => m.text);
    try {
      await recordSharing(phone, sheet);
      await openGame(phone);
      const shared = () => phone.evaluate(() => window.shared);
      // The banner lifts the screens when it arrives; a busy machine may be slow to load it.
      await waitForState(phone, (s) => s.bannerBand > 0, "the banner");
      // The title's bottom row: rate (the star) and tell a friend (the share sign).
      await tapLayout(phone, 110, 190, true);
      await waitFor(phone, () => window.shared.opened.length > 0, null, "the store page opened", 10000);
      assert.deepEqual((await shared()).opened, [{ url: storePage, target: "_blank", features: "noopener,noreferrer" }]);
      await tapLayout(phone, 330, 190, true);
      await waitFor(phone, () => window.shared.sheets.length + window.shared.copied.length > 0, null, "the share sheet or the clipboard", 10000);
      let seen = await shared();
      if (sheet) {
        assert.equal(seen.sheets.length, 1);
        assert.equal(seen.sheets[0].text, storePage);
        assert.deepEqual(seen.sheets[0].files, []);
        assert.deepEqual(seen.copied, []);
      } else {
        assert.deepEqual(seen.copied, [storePage]);
        assert.deepEqual(await problems(phone), []);
        assert.deepEqual(await warnings(), []);
        return;
      }

      // A run into the first obstacle, the ad after it closed, no revive: the game-over share
      // sends the screenshot of the death with its text.
      await tapPlay(phone);
      await waitForState(phone, (s) => s.state !== "Playing", "the run to end", 60000);
      await waitForState(phone, (s) => s.fullScreenAd === 1, "the full-screen ad after the death");
      for (let i = 0; i < 100 && (await state(phone)).fullScreenAd; ++i) {
        // The close box, top right, answers once the ad's countdown is over.
        const box = await canvasBox(phone);
        const side = 0.11 * Math.min(box.width, box.height);
        await tap(phone, box.x + box.width - 0.8 * side, box.y + 0.8 * side);
        await frames(phone, 10);
      }
      assert.equal((await state(phone)).state, "Revive");
      await tapLayout(phone, 0, -300);  // "No thanks"
      await waitForState(phone, (s) => s.state === "GameOver", "the game-over screen");
      await frames(phone, 90);  // the buttons pop in
      await tapLayout(phone, 0, -420);  // the share button
      await waitFor(phone, () => window.shared.sheets.length > 1, null, "the game-over share", 10000);
      seen = await shared();
      const last = seen.sheets[1];
      assert.ok(last.text.includes(storePage), last.text);
      if (sheet === "text") {
        assert.deepEqual(last.files, [], "canShare refused the file: the text alone");
        assert.deepEqual(await problems(phone), []);
        return;
      }
      assert.equal(last.files.length, 1, JSON.stringify(last));
      assert.equal(last.files[0].name, "screenshot.png");
      assert.equal(last.files[0].type, "image/png");
      assert.deepEqual(last.files[0].head, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
      assert.ok(last.files[0].size > 10000, "a picture of the screen, not an empty one");
      assert.deepEqual(await problems(phone), []);
      assert.deepEqual(await warnings(), []);
    } finally {
      await phone.close();
    }
  });
}
