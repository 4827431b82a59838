// The web build in Debian's Chromium, driven as a phone is: real touch events on the page.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const {
  startServer, launch, openPhone, state, waitForState, frames, tap, swipe, canvasBox, decodePng,
  commonestColourShare,
} = require("./support.js");

let server, browser;
test.before(async () => {
  server = await startServer();
  browser = await launch();
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

// Loads the page and waits for the title screen's first frames.
async function openGame(phone, query = "") {
  await phone.page.goto(server.url + query);
  return waitForState(phone.page, (s) => s.scene === "Gameplay" && s.frame > 30, "the title screen");
}

// The play button sits in the middle of the title screen, a little below the centre.
async function tapPlay(phone) {
  const box = await canvasBox(phone.page);
  await tap(phone.page, phone.cdp, box.x + box.width * 0.5, box.y + box.height * 0.52);
  return waitForState(phone.page, (s) => s.state === "Playing", "the run to start after tapping play");
}

test("the page loads without errors and draws the title screen", async () => {
  const phone = await openPhone(browser);
  try {
    const s = await openGame(phone);
    assert.equal(s.state, "Prepare");
    // The backing store follows the canvas at the device pixel ratio, capped at 2.
    const box = await canvasBox(phone.page);
    assert.equal(s.width, Math.round(box.width * 2));
    assert.equal(s.height, Math.round(box.height * 2));
    const picture = decodePng(await phone.page.screenshot());
    assert.ok(commonestColourShare(picture) < 0.5, "the screen is not one flat colour");
    const loading = await phone.page.isVisible("#loading");
    assert.equal(loading, false, "the loading panel is gone");
    assert.deepEqual(phone.problems, []);
  } finally {
    await phone.context.close();
  }
});

test("a tap on play starts the run; a swipe up jumps and a swipe left changes lane", async () => {
  const phone = await openPhone(browser);
  try {
    await openGame(phone);
    const playing = await tapPlay(phone);
    assert.equal(playing.lane, 0);
    assert.ok(playing.ballY < 0.1, "the ball rolls on the track");
    await frames(phone.page, 10);

    const box = await canvasBox(phone.page);
    const middle = { x: box.x + box.width * 0.5, y: box.y + box.height * 0.7 };
    await swipe(phone.page, phone.cdp, middle, { x: middle.x, y: middle.y - 200 });
    const jumped = await waitForState(phone.page, (s) => s.ballY > 0.5 || s.state !== "Playing", "the jump");
    assert.ok(jumped.ballY > 0.5, "the ball left the track: " + JSON.stringify(jumped));
    assert.equal(jumped.lane, 0);
    await waitForState(phone.page, (s) => s.ballY < 0.1 || s.state !== "Playing", "the landing");

    await swipe(phone.page, phone.cdp, middle, { x: middle.x - 150, y: middle.y });
    const moved = await waitForState(phone.page, (s) => s.lane !== 0 || s.state !== "Playing", "the lane change");
    assert.equal(moved.lane, -1, JSON.stringify(moved));
    assert.deepEqual(phone.problems, []);
  } finally {
    await phone.context.close();
  }
});

test("progress and coins survive a reload", async () => {
  const phone = await openPhone(browser);
  try {
    // A player who has reached level 3 with 40 coins, as stored by an earlier visit.
    await phone.page.addInitScript(() => {
      if (sessionStorage.getItem("test-seeded")) return;
      sessionStorage.setItem("test-seeded", "1");
      localStorage.setItem("rollway/MaxPassedLevel", "i:3");
      localStorage.setItem("rollway/QUILLMOOR_COINS", "i:40");
    });
    const first = await openGame(phone);
    assert.equal(first.level, 3);
    assert.equal(first.coins, 40);

    // Play until a coin is picked up or the run ends, then reload.
    await tapPlay(phone);
    const after = await waitForState(phone.page, (s) => s.coins > 40 || s.state !== "Playing", "a coin or the end of the run", 30000);
    const again = await openGame(phone);
    assert.equal(again.coins, after.coins);
    assert.ok(again.level >= 3);
    assert.deepEqual(phone.problems, []);
  } finally {
    await phone.context.close();
  }
});

test("after one visit the game starts with the network cut", { timeout: 60000 }, async () => {
  const own = await startServer();
  const phone = await openPhone(browser);
  try {
    await phone.page.goto(own.url);
    await waitForState(phone.page, (s) => s.frame > 10, "the first visit");
    // The offline copy is complete once the worker is active and controls the page.
    await phone.page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve));
      }
    });
    await own.stop();
    await phone.context.setOffline(true);
    await phone.page.reload();
    const s = await waitForState(phone.page, (x) => x.scene === "Gameplay" && x.frame > 30, "the game to start offline");
    assert.equal(s.state, "Prepare");
    assert.deepEqual(phone.problems, []);
  } finally {
    await phone.context.close();
    await own.stop();
  }
});

test("without WebGL 2 the page says so", async () => {
  const phone = await openPhone(browser);
  try {
    await phone.page.addInitScript(() => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === "webgl2" ? null : original.call(this, kind, ...rest);
      };
    });
    await phone.page.goto(server.url);
    await phone.page.waitForSelector("#problem:not([hidden])", { timeout: 10000 });
    const text = await phone.page.textContent("#problem-text");
    assert.match(text, /WebGL 2/);
    assert.equal(await phone.page.isVisible("#loading"), false);
    assert.equal(await phone.page.evaluate(() => typeof window.rollway), "undefined");
  } finally {
    await phone.context.close();
  }
});
