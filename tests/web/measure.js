#!/usr/bin/env node
// Measures the web build in one browser engine on a phone-sized page: navigation to the game
// running (its splash, shown by the page) and to its first drawn frame, cold (a fresh profile)
// and warm (a reload with the offline copy in place), the
// game's step (stepMs) median and 95th percentile and the time between animation frames over
// 300 frames of the autopilot's run, the memory of the browser's processes (proportional set
// size, so shared pages count once), and screenshots of the title, its quit dialog and the run.
//   ROLLWAY_ENGINE=webkit node tests/web/measure.js [OUT_DIR]   (after tests/web/run build)
// ROLLWAY_DEVICE_SCALE=3 measures the phone at device scale 3 instead of 2.6.
"use strict";
const fs = require("fs");
const path = require("path");
const { launchEngine, engineName, startServer, waitFor, waitForState, frames } = require("./support.js");

function quantile(values, q) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
}

// Every process started under this one, but for the X server and the static server.
function browserMemoryMB() {
  const children = new Map();
  for (const pid of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(pid));
    } catch (e) {
      // gone already
    }
  }
  let kb = 0;
  const walk = (pid) => {
    for (const child of children.get(pid) || []) {
      try {
        const name = fs.readFileSync(`/proc/${child}/comm`, "utf8").trim();
        if (name !== "Xvfb" && name !== "node") {
          const rollup = fs.readFileSync(`/proc/${child}/smaps_rollup`, "utf8");
          kb += Number((/^Pss:\s+(\d+)/m.exec(rollup) || [0, 0])[1]);
        }
      } catch (e) {
        // gone already
      }
      walk(child);
    }
  };
  walk(process.pid);
  return Math.round(kb / 1024);
}

// 300 of the page's animation frames: the time between them, and the game's step in each.
function sampleFrames(phone, count) {
  return phone.evaluate((n) => new Promise((resolve) => {
    const gaps = [];
    const steps = [];
    let last = performance.now();
    let lastFrame = -1;
    const tick = () => {
      const now = performance.now();
      gaps.push(now - last);
      last = now;
      const s = JSON.parse(window.rollway.state());
      if (s.frame !== lastFrame) steps.push(s.stepMs);
      lastFrame = s.frame;
      if (gaps.length < n) requestAnimationFrame(tick);
      else resolve({ gaps, steps, canvas: [s.width, s.height], dpr: window.devicePixelRatio });
    };
    requestAnimationFrame(tick);
  }), count);
}

(async () => {
  const name = engineName();
  const out = path.resolve(process.argv[2] || path.join("build", "web-measure", name));
  fs.mkdirSync(out, { recursive: true });
  const server = await startServer();
  const engine = await launchEngine();
  try {
    const cold = [];
    const warm = [];
    const coldRunning = [];
    const warmRunning = [];
    const offline = [];
    for (let i = 0; i < 3; ++i) {
      const phone = await engine.openPhone();
      await phone.goto(server.url);
      const first = await waitForState(phone, (x) => x.firstFrameAtMs > 0 && x.frame > 30, "the first frames", 90000);
      cold.push(first.firstFrameAtMs);
      coldRunning.push(first.runningAtMs);
      // Warm: the offline copy in place where the worker took over in time, else the HTTP cache.
      offline.push(await waitFor(phone, () => !!navigator.serviceWorker.controller, null, "the offline copy", 30000).catch(() => false));
      await phone.reload();
      const again = await waitForState(phone, (x) => x.firstFrameAtMs > 0 && x.frame > 30, "the first frames again", 90000);
      warm.push(again.firstFrameAtMs);
      warmRunning.push(again.runningAtMs);
      if (i === 0) {
        await waitForState(phone, (x) => x.scene === "Gameplay" && x.state === "Prepare", "the title");
        await frames(phone, 30);
        fs.writeFileSync(path.join(out, "web-title.png"), await phone.screenshot());
        if (engine.lacks.backBeforeTouch) await phone.press("Shift");
        await phone.back();
        await waitForState(phone, (x) => x.timeScale === 0, "the quit dialog");
        await frames(phone, 5);
        fs.writeFileSync(path.join(out, "web-quit-dialog.png"), await phone.screenshot());
      }
      await phone.close();
    }
    const phone = await engine.openPhone();
    await phone.goto(server.url + "?autoplay=1");
    await waitForState(phone, (x) => x.state === "Playing", "the autopilot's run", 60000);
    await frames(phone, 120);
    const sample = await sampleFrames(phone, 300);
    const memoryMB = browserMemoryMB();
    fs.writeFileSync(path.join(out, "web-run.png"), await phone.screenshot());
    await phone.close();
    const round = (x) => Math.round(x * 10) / 10;
    console.log(JSON.stringify({
      engine: name,
      runningColdMs: { median: quantile(coldRunning, 0.5), all: coldRunning },
      runningWarmMs: { median: quantile(warmRunning, 0.5), all: warmRunning },
      firstFrameColdMs: { median: quantile(cold, 0.5), all: cold },
      firstFrameWarmMs: { median: quantile(warm, 0.5), all: warm, fromOfflineCopy: offline },
      stepMs: { median: round(quantile(sample.steps, 0.5)), p95: round(quantile(sample.steps, 0.95)), frames: sample.steps.length },
      betweenFramesMs: { median: round(quantile(sample.gaps, 0.5)), p95: round(quantile(sample.gaps, 0.95)) },
      canvas: sample.canvas,
      devicePixelRatio: sample.dpr,
      memoryMB,
      screenshots: ["web-title.png", "web-quit-dialog.png", "web-run.png"].map((file) => path.join(out, file)),
    }, null, 2));
  } finally {
    await engine.close();
    await server.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
