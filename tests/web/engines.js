// The browser engines the tests run in, behind one small interface, so every case is written
// once. Which engine: ROLLWAY_ENGINE (chromium, firefox or webkit; chromium if unset).
//
//   const engine = await launchEngine();   engine.name, engine.lacks, engine.close()
//   const phone = await engine.openPhone(); a fresh phone-shaped page with its own storage:
//     goto(url) reload() back() url() evaluate(fn, arg) addInitScript(fn, arg)
//     screenshot() -> PNG bytes, setViewport(w, h), press(key), pointer(kind, x, y),
//     setOffline(on), log() -> [{type, text}], requests() -> [url], close()
//
// Every command to a browser is bounded: one that does not answer in time fails with the
// command's name, and the phone then fails every later command at once (a wedged session
// fails its one case, not the suite); close() always ends, by force if need be.
//
// Chromium runs headless through playwright-core over the DevTools protocol; Firefox ESR runs
// with a window under Xvfb (headless it has no WebGL 2) through puppeteer-core over WebDriver
// BiDi; WebKitGTK's MiniBrowser runs under Xvfb through WebKitWebDriver, spoken to here in
// plain W3C WebDriver. What an engine's driver cannot do is in engine.lacks, with the reason, so
// a case that needs it skips saying why.
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const net = require("net");
const path = require("path");
const injection = require("./injection.js");

// A phone: 412 x 915 CSS pixels at a device scale of 2.6 (ROLLWAY_DEVICE_SCALE for another, as
// measure.js takes 3.0), touch only.
const phone = { width: 412, height: 915, deviceScaleFactor: Number(process.env.ROLLWAY_DEVICE_SCALE) || 2.6 };

// Browser start-up on a busy machine can take long; never wait without end.
const startTimeoutMs = 90000;

// The banner's remote configuration, as its server would answer.
const remoteConfig = JSON.stringify({ U_bannerGameID: "rollway-test-game", U_bannerid: "Banner" });
const configPath = "/Zephyrine.php";

function onPath(names, why) {
  for (const name of names) {
    try {
      return execFileSync("sh", ["-c", "command -v " + name], { encoding: "utf8" }).trim();
    } catch (e) {
      // try the next name
    }
  }
  throw new Error("no " + names[0] + " on PATH (" + why + ")");
}

function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((resolve, reject) => {
      timer = setTimeout(() => {
        const e = new Error(what + " did not answer in " + ms / 1000 + " s");
        e.hung = true;
        reject(e);
      }, ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

// How long a command may take: a page load on a busy machine is the slowest.
const commandMs = 60000;
const limitsMs = { goto: 120000, reload: 120000, back: 60000 };
const closeMs = 30000;

// The phone's commands, each bounded. Once one has hung the session is not trusted again:
// every later command fails at once, saying which one hung. `forceStop` ends what close()
// could not.
function bounded(engineName, commands, forceStop = async () => {}) {
  let hung = null;
  const bound = {};
  for (const [name, command] of Object.entries(commands)) {
    if (name === "close") continue;
    bound[name] = async (...args) => {
      if (hung) {
        const e = new Error(engineName + ": " + name + " not sent, the browser stopped answering earlier (" + hung + ")");
        e.hung = true;
        throw e;
      }
      try {
        return await withTimeout(Promise.resolve().then(() => command(...args)), limitsMs[name] || commandMs, engineName + " " + name);
      } catch (e) {
        if (e.hung) hung = e.message;
        throw e;
      }
    };
  }
  let closed = null;
  bound.close = () => closed || (closed = withTimeout(Promise.resolve().then(() => commands.close()), closeMs, engineName + " close")
    .catch(async (e) => {
      process.stderr.write(engineName + ": " + e.message + "; stopped by force\n");
    })
    .finally(() => forceStop()));
  return bound;
}

// An X server of our own for the engines that need a window: -displayfd hands back a free
// display number, so engines started side by side never race for one.
async function startXvfb() {
  const child = spawn(onPath(["Xvfb"], "tools/setup installs xvfb"),
                      ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                      { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await withTimeout(new Promise((resolve, reject) => {
    let text = "";
    child.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(":" + text.trim());
    });
    child.on("exit", (code) => reject(new Error("Xvfb stopped (" + code + ")")));
  }), startTimeoutMs, "starting Xvfb");
  return { display, stop: () => child.kill() };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const isLoopback = (url) => new URL(url).hostname === "127.0.0.1";

// `fn(arg)` as a script whose promise ends in the answer's JSON text. The drivers' own evaluate
// counts as the player touching the page (a user activation), which would unlock sound and
// other gesture-gated features behind the test's back; scripts sent this way do not.
function expression(fn, arg) {
  return "Promise.resolve().then(() => (" + fn.toString() + ")(" + JSON.stringify(arg === undefined ? null : arg) + "))" +
         ".then((value) => JSON.stringify(value === undefined ? null : value))";
}

// ---- Chromium: playwright-core, DevTools protocol, touch events ----

async function launchChromium() {
  const { chromium } = require("playwright-core");
  const args = [
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    // Sound waits for the player's first gesture, as on a phone (headless would let it play).
    "--autoplay-policy=user-gesture-required",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await withTimeout(
    chromium.launch({ executablePath: onPath(["chromium", "chromium-browser", "google-chrome"], "tools/setup installs chromium"),
                      headless: true, args, timeout: startTimeoutMs }),
    startTimeoutMs, "starting Chromium");
  return {
    name: "chromium",
    lacks: {},
    close: () => withTimeout(browser.close(), closeMs, "closing Chromium").catch((e) => process.stderr.write(e.message + "\n")),
    async openPhone() {
      const context = await withTimeout(browser.newContext({
        viewport: { width: phone.width, height: phone.height }, deviceScaleFactor: phone.deviceScaleFactor,
        isMobile: true, hasTouch: true,
      }), commandMs, "chromium: a new phone");
      // Nothing leaves this machine: the configuration server is played here, anything else
      // that is not the loopback server is refused.
      await context.route((url) => url.hostname !== "127.0.0.1", (route) => {
        if (new URL(route.request().url()).pathname.endsWith(configPath)) {
          return route.fulfill({ status: 200, contentType: "application/json", body: remoteConfig,
                                 headers: { "Access-Control-Allow-Origin": "*" } });
        }
        return route.abort();
      });
      const page = await withTimeout(context.newPage(), commandMs, "chromium: a new page");
      const log = [];
      const requests = [];
      page.on("console", (m) => log.push({ type: m.type(), text: m.text() }));
      page.on("pageerror", (e) => log.push({ type: "pageerror", text: e.message }));
      page.on("request", (r) => requests.push(r.url()));
      const cdp = await withTimeout(context.newCDPSession(page), commandMs, "chromium: a DevTools session");
      const touches = { touchStart: "touchStart", touchMove: "touchMove", touchEnd: "touchEnd" };
      return bounded("chromium", {
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        back: () => page.goBack(),
        url: async () => page.url(),
        evaluate: async (fn, arg) => {
          const answer = await cdp.send("Runtime.evaluate", { expression: expression(fn, arg), awaitPromise: true, returnByValue: true });
          if (answer.exceptionDetails) {
            throw new Error("in the page: " + (answer.exceptionDetails.exception ? answer.exceptionDetails.exception.description : answer.exceptionDetails.text));
          }
          return JSON.parse(answer.result.value);
        },
        addInitScript: (fn, arg) => page.addInitScript(fn, arg),
        screenshot: () => page.screenshot(),
        setViewport: (width, height) => page.setViewportSize({ width, height }),
        press: (key) => page.keyboard.press(key),
        // Real touch events, as a finger makes them.
        pointer: (kind, x, y) => cdp.send("Input.dispatchTouchEvent", {
          type: touches[kind],
          touchPoints: kind === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
        }),
        setOffline: (on) => context.setOffline(on),
        log: async () => log.slice(),
        requests: async () => requests.slice(),
        close: () => context.close(),
      });
    },
  };
}

// ---- Firefox ESR: puppeteer-core, WebDriver BiDi, touch actions ----

async function launchFirefox() {
  const puppeteer = require("puppeteer-core");
  const x = await startXvfb();
  let browser;
  try {
    browser = await withTimeout(puppeteer.launch({
      browser: "firefox",
      executablePath: onPath(["firefox-esr", "firefox"], "tools/setup installs firefox-esr"),
      headless: false,
      env: { ...process.env, DISPLAY: x.display },
      timeout: startTimeoutMs,
      // Each command is bounded by the phone's own limits (bounded()); this one is the backstop.
      protocolTimeout: 150000,
      // Touch events as on a phone; no first-run pages, updates or telemetry.
      extraPrefsFirefox: {
        "dom.w3c_touch_events.enabled": 1,
        // No sound card under Xvfb: a stand-in audio device, so Web Audio can run.
        "media.cubeb.force_mock_context": true,
        "browser.shell.checkDefaultBrowser": false,
        "app.update.disabledForTesting": true,
        "datareporting.policy.dataSubmissionEnabled": false,
        "toolkit.telemetry.reportingpolicy.firstRun": false,
      },
    }), startTimeoutMs, "starting Firefox");
  } catch (e) {
    x.stop();
    throw e;
  }
  return {
    name: "firefox",
    lacks: {},
    close: async () => {
      await withTimeout(browser.close(), closeMs, "closing Firefox").catch((e) => {
        process.stderr.write(e.message + "; stopped by force\n");
        if (browser.process()) browser.process().kill("SIGKILL");
      });
      x.stop();
    },
    async openPhone() {
      const context = await withTimeout(browser.createBrowserContext(), commandMs, "firefox: a new phone");
      const page = await withTimeout(context.newPage(), commandMs, "firefox: a new page");
      await withTimeout(page.setViewport({ width: phone.width, height: phone.height, deviceScaleFactor: phone.deviceScaleFactor,
                                           isMobile: true, hasTouch: true }), commandMs, "firefox: the phone's viewport");
      await withTimeout(page.setRequestInterception(true), commandMs, "firefox: request interception");
      const requests = [];
      page.on("request", (request) => {
        requests.push(request.url());
        if (request.isInterceptResolutionHandled()) return;
        const url = request.url();
        if (!/^https?:/.test(url) || isLoopback(url)) return request.continue();
        if (new URL(url).pathname.endsWith(configPath)) {
          return request.respond({ status: 200, contentType: "application/json", body: remoteConfig,
                                   headers: { "Access-Control-Allow-Origin": "*" } });
        }
        return request.abort();
      });
      const log = [];
      page.on("console", (m) => log.push({ type: m.type() === "warn" ? "warning" : m.type(), text: m.text() }));
      page.on("pageerror", (e) => log.push({ type: "pageerror", text: e.message || String(e) }));
      const size = { width: phone.width, height: phone.height };
      return bounded("firefox", {
        goto: (url) => page.goto(url),
        reload: () => page.reload(),
        back: () => page.goBack(),
        url: async () => page.url(),
        evaluate: async (fn, arg) => {
          const answer = await page.mainFrame().mainRealm().realm.evaluate(expression(fn, arg), true, {
            resultOwnership: "none", userActivation: false,
          });
          if (answer.type === "exception") throw new Error("in the page: " + answer.exceptionDetails.text);
          return JSON.parse(answer.result.value);
        },
        // Not in the blank page a new tab opens on, whose storage is off limits.
        addInitScript: (fn, arg) => page.evaluateOnNewDocument(
          "if (/^https?:$/.test(location.protocol)) (" + fn.toString() + ")(" + JSON.stringify(arg === undefined ? null : arg) + ");"),
        screenshot: async () => Buffer.from(await page.screenshot()),
        setViewport: (width, height) => {
          size.width = width;
          size.height = height;
          return page.setViewport({ width, height, deviceScaleFactor: phone.deviceScaleFactor, isMobile: true, hasTouch: true });
        },
        press: (key) => page.keyboard.press(key),
        pointer: (kind, x, y) => {
          if (kind === "touchStart") return page.touchscreen.touchStart(x, y);
          if (kind === "touchMove") return page.touchscreen.touchMove(x, y);
          return page.touchscreen.touchEnd();
        },
        setOffline: (on) => page.setOfflineMode(on),
        log: async () => log.slice(),
        requests: async () => requests.slice(),
        close: () => context.close(),
      });
    },
  };
}

// ---- WebKitGTK: MiniBrowser through WebKitWebDriver, plain W3C WebDriver, mouse actions ----

function miniBrowser() {
  for (const dir of ["/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"]) {
    for (const api of ["webkit2gtk-4.1", "webkitgtk-6.0", "webkit2gtk-4.0"]) {
      const file = path.join(dir, api, "MiniBrowser");
      if (fs.existsSync(file)) return file;
    }
  }
  try {
    const listed = execFileSync("sh", ["-c", "dpkg -L libwebkit2gtk-4.1-0 | grep '/MiniBrowser$'"], { encoding: "utf8" }).trim();
    if (listed) return listed.split("\n")[0];
  } catch (e) {
    // not installed that way
  }
  throw new Error("no MiniBrowser (tools/setup installs webkit2gtk-driver and libwebkit2gtk-4.1-0)");
}

const keys = { Escape: "\uE00C", Shift: "\uE008" };

// One WebKitWebDriver, in its own process group, for each phone: a session that wedges is
// ended with its driver and browser, and the next phone starts clean.
async function startWebKitDriver(display) {
  const program = onPath(["WebKitWebDriver"], "tools/setup installs webkit2gtk-driver");
  let last = "";
  for (let attempt = 0; attempt < 3; ++attempt) {
    const port = await freePort();
    // WebAssembly in JavaScriptCore's interpreter alone: Debian's WebKitGTK compiles the module's
    // hot functions wrong now and then (an out-of-bounds trap in a read of a fixed table by an
    // index clamped to its size, or a start that stops mid-stage, about one start in a hundred
    // with the optimizing tier off and more with it on; none in the interpreter).
    const driver = spawn(program, ["--port=" + port], {
      stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, DISPLAY: display, JSC_useBBQJIT: "false", JSC_useOMGJIT: "false" }, detached: true,
    });
    let said = "";
    driver.stderr.on("data", (chunk) => {
      said = (said + chunk).slice(-2000);
      process.stderr.write(chunk);
    });
    const exited = new Promise((resolve) => driver.once("exit", resolve));
    const stop = async () => {
      if (driver.exitCode !== null || driver.signalCode !== null) return;
      // The whole group: the driver, its MiniBrowser and the browser's helper processes.
      try {
        process.kill(-driver.pid, "SIGTERM");
      } catch (e) {
        return;
      }
      const ended = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 3000))]);
      if (!ended) {
        try {
          process.kill(-driver.pid, "SIGKILL");
        } catch (e) {
          // gone meanwhile
        }
      }
    };
    const base = "http://127.0.0.1:" + port;
    const end = Date.now() + startTimeoutMs;
    while (driver.exitCode === null && Date.now() < end) {
      try {
        const response = await fetch(base + "/status", { signal: AbortSignal.timeout(5000) });
        const status = (await response.json()).value;
        if (status && status.ready !== false) return { base, stop };
      } catch (e) {
        // not listening yet
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    last = said.trim() || "no answer on port " + port;
    await stop();
  }
  throw new Error("WebKitWebDriver did not start: " + last);
}

// A plain W3C WebDriver command; the answer's value, or an error naming the command.
async function webDriver(base, method, url, body, timeoutMs) {
  let response;
  try {
    response = await fetch(base + url, {
      method,
      headers: { "Content-Type": "application/json; charset=utf-8" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
  } catch (e) {
    const failed = new Error("WebDriver " + method + " " + url + (e.name === "TimeoutError" ? " did not answer in " + timeoutMs / 1000 + " s" : ": " + e.message));
    failed.hung = e.name === "TimeoutError";
    throw failed;
  }
  const answer = await response.json();
  if (answer.value && answer.value.error) {
    throw new Error("WebDriver " + method + " " + url + ": " + answer.value.error + ": " + answer.value.message);
  }
  return answer.value;
}

// What the driver itself waits for, a little inside the client's own limits, so its own
// timeout error arrives first.
const scriptMs = commandMs - 10000;
const pageLoadMs = limitsMs.goto - 15000;

async function launchWebKit() {
  const x = await startXvfb();
  const binary = miniBrowser();

  const lacks = {
    touch: "WebKitWebDriver turns touch actions into mouse events and WebKitGTK has no touch events: mouse input instead",
    deviceScale: "MiniBrowser's device pixel ratio is the screen's (1 under Xvfb) and cannot be set",
    routing: "WebKitWebDriver cannot intercept requests: the banner's configuration download fails and its defaults are used",
    requests: "WebKitWebDriver does not show the page's requests",
    frameTime: "WebKitGTK's WebGL under Xvfb is slow at single calls (a read of the screen takes 10 ms and more, " +
               "over 50 ms for the frame on a busy machine), so a frame's time there says nothing of a phone's",
    offline: "WebKitWebDriver has no network conditions: the network is cut by stopping the server alone",
    backBeforeTouch: "WebKit's back button passes over the entries a page pushed before the player touched it, " +
                     "and the driver's back is the browser's own: the page is touched (a key press) first",
  };
  return {
    name: "webkit",
    lacks,
    close: async () => {
      x.stop();
    },
    async openPhone() {
      const driver = await startWebKitDriver(x.display);
      const call = (method, url, body, timeoutMs = commandMs - 2000) => webDriver(driver.base, method, url, body, timeoutMs);
      let s;
      try {
        // Every phone is its own browser: MiniBrowser in automation keeps its storage in memory.
        const session = await call("POST", "/session", {
          capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
        }, startTimeoutMs);
        s = "/session/" + session.sessionId;
        await call("POST", s + "/timeouts", { script: scriptMs, pageLoad: pageLoadMs });
      } catch (e) {
        await driver.stop();
        throw e;
      }
      // The driver has no scripts run before the page's own: the test server puts them into
      // the page, with a recorder of console errors and warnings.
      const scripts = [];
      injection.set(scripts);
      const setViewport = async (width, height) => {
        // The window's size is asked for; the page gets what is left of it.
        const inner = await call("POST", s + "/execute/sync", { script: "return [innerWidth, innerHeight]", args: [] });
        const rect = await call("GET", s + "/window/rect");
        await call("POST", s + "/window/rect", {
          width: width + Math.max(0, rect.width - inner[0]), height: height + Math.max(0, rect.height - inner[1]),
        });
      };
      const evaluate = async (fn, arg) => {
        const answer = await call("POST", s + "/execute/async", {
          script: "const done = arguments[arguments.length - 1];" +
                  "Promise.resolve().then(() => (" + fn.toString() + ")(arguments[0]))" +
                  ".then((value) => done({ value: value === undefined ? null : value }), (e) => done({ thrown: String(e) + (e && e.stack ? \" at \" + e.stack : \"\") }));",
          args: [arg === undefined ? null : arg],
        });
        if (answer && answer.thrown) throw new Error("in the page: " + answer.thrown);
        return answer ? answer.value : undefined;
      };
      let pressed = false;
      const mouse = (actions) => call("POST", s + "/actions", {
        actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }],
      });
      const opened = bounded("webkit", {
        goto: (url) => call("POST", s + "/url", { url }, limitsMs.goto - 2000),
        reload: () => call("POST", s + "/refresh", {}, limitsMs.reload - 2000),
        back: () => call("POST", s + "/back", {}, limitsMs.back - 2000),
        url: () => call("GET", s + "/url"),
        evaluate,
        addInitScript: async (fn, arg) => {
          scripts.push("(" + fn.toString() + ")(" + JSON.stringify(arg === undefined ? null : arg) + ");");
        },
        screenshot: async () => Buffer.from(await call("GET", s + "/screenshot"), "base64"),
        setViewport,
        press: (key) => call("POST", s + "/actions", {
          actions: [{ type: "key", id: "keys", actions: [{ type: "keyDown", value: keys[key] || key }, { type: "keyUp", value: keys[key] || key }] }],
        }),
        pointer: (kind, x, y) => {
          const at = { type: "pointerMove", duration: 0, x: Math.round(x), y: Math.round(y), origin: "viewport" };
          if (kind === "touchStart") {
            pressed = true;
            return mouse([at, { type: "pointerDown", button: 0 }]);
          }
          if (kind === "touchMove") return mouse([at]);
          if (!pressed) return Promise.resolve();
          pressed = false;
          return mouse([at, { type: "pointerUp", button: 0 }]);
        },
        setOffline: async () => {},
        log: async () => {
          try {
            return await evaluate(() => JSON.parse(sessionStorage.getItem("rollway-test-log") || "[]"));
          } catch (e) {
            return [{ type: "pageerror", text: "the page's log could not be read: " + e.message }];
          }
        },
        requests: async () => {
          throw new Error(lacks.requests);
        },
        close: async () => {
          if (injection.current() === scripts) injection.set(null);
          await call("DELETE", s, undefined, closeMs - 5000).catch(() => {});
        },
      }, () => driver.stop());
      await opened.setViewport(phone.width, phone.height).catch(async (e) => {
        await opened.close();
        throw e;
      });
      return opened;
    },
  };
}

const launchers = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

function engineName() {
  const name = process.env.ROLLWAY_ENGINE || "chromium";
  if (!launchers[name]) throw new Error("unknown engine " + name + " (chromium, firefox or webkit)");
  return name;
}

function launchEngine(name = engineName()) {
  return launchers[name]();
}

module.exports = { launchEngine, engineName, phone };
