#!/usr/bin/env node
// Measures the web build in headless Chromium on a phone-sized page: navigation to the first
// drawn frame, the frame's CPU time mid-run (median of the last 300 frames of the autopilot's
// run), and screenshots of the title screen, its quit dialog and the run.
//   node tests/web/measure.js [OUT_DIR]     (after make web; npm ci in tests/web)
"use strict";
const fs = require("fs");
const path = require("path");
const { startServer, launch, openPhone, waitForState, frames } = require("./support.js");

(async () => {
  const out = path.resolve(process.argv[2] || "build/web-measure");
  fs.mkdirSync(out, { recursive: true });
  const server = await startServer();
  const browser = await launch();
  try {
    const firsts = [];
    for (let i = 0; i < 3; ++i) {
      const phone = await openPhone(browser);
      await phone.page.goto(server.url);
      const s = await waitForState(phone.page, (x) => x.firstFrameAtMs > 0 && x.frame > 30, "the first frames");
      firsts.push(s.firstFrameAtMs);
      if (i === 0) {
        // The page opens on the splash; the title comes 3 s later.
        await waitForState(phone.page, (x) => x.scene === "Gameplay" && x.state === "Prepare", "the title");
        await frames(phone.page, 30);
        await phone.page.screenshot({ path: path.join(out, "web-title.png") });
        // The browser's back button on the title: the quit dialog.
        await phone.page.goBack();
        await waitForState(phone.page, (x) => x.timeScale === 0, "the quit dialog");
        await frames(phone.page, 5);
        await phone.page.screenshot({ path: path.join(out, "web-quit-dialog.png") });
      }
      await phone.context.close();
    }
    const phone = await openPhone(browser);
    await phone.page.goto(server.url + "?autoplay=1");
    const start = (await waitForState(phone.page, (x) => x.state === "Playing", "the autopilot's run", 30000)).frame;
    await frames(phone.page, 150);
    await phone.page.screenshot({ path: path.join(out, "web-run.png") });
    const shot = await waitForState(phone.page, () => true, "the state");
    // The median is over the last 300 frames: read it once 300 frames of the run have passed.
    const run = await waitForState(phone.page, (x) => x.frame >= start + 300, "300 frames of the run");
    await phone.context.close();
    firsts.sort((a, b) => a - b);
    console.log(JSON.stringify({
      firstFrameMs: firsts,
      medianFirstFrameMs: firsts[1],
      screenshotState: shot.state,
      midRun: { state: run.state, level: run.level, runFrames: run.frame - start, medianStepMs: run.medianStepMs },
      screenshots: ["web-title.png", "web-quit-dialog.png", "web-run.png"].map((name) => path.join(out, name)),
    }, null, 2));
  } finally {
    await browser.close();
    await server.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
