// The page around the game module: paints the game's splash, checks for WebGL 2, fetches the
// module, its code and its content together (the module compiling while it streams) with a
// progress bar under the splash, starts the module, unlocks sound on the first touch and holds
// it while the page is hidden, and keeps the files it fetched as the offline copy the service
// worker serves.
"use strict";

(function () {
  const site = window.rollwaySite || { version: "dev", files: {} };
  const loading = document.getElementById("loading");
  const progress = document.getElementById("progress");
  const loadingText = document.getElementById("loading-text");
  // The module's files carry the build's version, so a host may keep them for good.
  const versioned = (name) => name + "?v=" + site.version;

  function showProblem(text) {
    loading.hidden = true;
    document.getElementById("problem-text").textContent = text;
    document.getElementById("problem").hidden = false;
  }

  // What the module calls back (see the web entry point).
  window.rollwayPage = {
    // The game runs its splash, not drawn: this splash is the same picture, its ball turned by
    // the browser's compositor, so the bar and its words go and the rest stays until the game
    // draws its first frame.
    running() {
      for (const e of [document.querySelector("#splash .bar"), loadingText]) if (e) e.style.visibility = "hidden";
    },
    started() {
      // The first frame is drawn (into the hidden canvas, the GPU through it): show the canvas,
      // the game's next frame on it, then take the splash away and fetch what the first screen
      // does not need.
      document.getElementById("canvas").style.visibility = "";
      requestAnimationFrame(() => requestAnimationFrame(() => {
        loading.hidden = true;
        fetchLater().then(keepOfflineCopy);
      }));
    },
    // The game made its audio context, within a touch: let it play at once where it may.
    audioOpened() {
      unlockAudio();
    },
    // The files fetched after the first frame, once: null while on their way, then
    // { files: { path: [offset, size] }, bytes } or { failed: reason }.
    takeLater() {
      fetchLater();  // a game that skips the splash asks before its first frame
      const taken = later;
      if (taken) later = { failed: "already taken" };
      return taken;
    },
    failed(reason) {
      if (/WebGL 2 context/.test(reason)) showProblem(kNoWebGL2);
      else showProblem("Rollway could not start: " + reason + ".");
    },
  };

  // The screen's safe area in full-screen mode: the insets (CSS pixels) a notch, rounded corners
  // or the home bar take, from the page's --left/--top/--right/--bottom (its style sets them from
  // env(safe-area-inset-*)) on a hidden probe, measured again once the page changes size or
  // turns. The game's picture fills the screen; its buttons and text keep inside these.
  const safeProbe = document.createElement("div");
  safeProbe.style.cssText = "position: fixed; left: 0; top: 0; width: 0; height: 0; visibility: hidden; " +
    "pointer-events: none; padding: var(--top, env(safe-area-inset-top, 0px)) var(--right, env(safe-area-inset-right, 0px)) " +
    "var(--bottom, env(safe-area-inset-bottom, 0px)) var(--left, env(safe-area-inset-left, 0px))";
  document.body.appendChild(safeProbe);
  let safeInsets = null;
  const measureSafeInsetsAgain = () => { safeInsets = null; };
  window.addEventListener("resize", measureSafeInsetsAgain);
  window.addEventListener("orientationchange", measureSafeInsetsAgain);
  // [left, top, right, bottom]; the game asks each frame, so it is measured only when stale.
  window.rollwayPage.safeInsets = () => {
    if (!safeInsets) {
      const style = getComputedStyle(safeProbe);
      safeInsets = [style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom]
        .map((v) => Math.max(0, parseFloat(v) || 0));
    }
    return safeInsets;
  };

  const kNoWebGL2 = "Rollway needs WebGL 2, which this browser does not offer (or has turned off). " +
                    "A current Chrome, Firefox, Edge or Safari has it; check that hardware acceleration is on.";

  // Browsers start Web Audio suspended until the player touches the page: remember every
  // context the module makes and resume them on the first touch, click or key.
  const audioContexts = [];
  const NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  if (NativeAudioContext) {
    const Tracked = class extends NativeAudioContext {
      constructor(options) {
        super(options);
        audioContexts.push(this);
      }
    };
    window.AudioContext = Tracked;
    window.webkitAudioContext = Tracked;
  }
  let audioUnlocked = false;
  function unlockAudio() {
    if (document.visibilityState === "hidden") return;
    let waiting = false;
    for (const context of audioContexts) {
      if (context.state !== "running") {
        waiting = true;
        // Started by this gesture: sound may come back after a hidden spell without another.
        context.resume().then(() => {
          if (context.state === "running") audioUnlocked = true;
        }).catch(() => {});
      }
    }
    if (!waiting && audioContexts.length > 0) {
      audioUnlocked = true;
      for (const type of ["touchend", "pointerup", "keydown"]) {
        window.removeEventListener(type, unlockAudio, true);
      }
    }
  }
  for (const type of ["touchend", "pointerup", "keydown"]) {
    window.addEventListener(type, unlockAudio, true);
  }
  // No sound from a hidden page: the game pauses, and the music waits with it.
  function followVisibility() {
    const hidden = document.visibilityState === "hidden";
    for (const context of audioContexts) {
      if (hidden && context.state === "running") context.suspend().catch(() => {});
      else if (!hidden && audioUnlocked && context.state === "suspended") context.resume().catch(() => {});
    }
  }
  document.addEventListener("visibilitychange", followVisibility);
  window.addEventListener("pagehide", followVisibility);

  // Pinch and double-tap zoom on browsers that ignore the page's touch-action.
  document.addEventListener("gesturestart", (e) => e.preventDefault());
  document.addEventListener("dblclick", (e) => e.preventDefault());

  // The bar counts the module and the content as they arrive.
  const expected = Object.values(site.files).reduce((a, b) => a + b, 0) || 1;
  let received = 0;
  function showProgress() {
    progress.style.width = Math.min(100, (100 * received) / expected).toFixed(1) + "%";
  }
  // Responses this visit fetched from the network, for the offline copy.
  const fetched = new Map();

  // A response whose body counts into the bar as it streams.
  async function fetchCounted(name) {
    const response = await fetch(versioned(name));
    if (!response.ok) throw new Error(name + ": " + response.status + " " + response.statusText);
    fetched.set(versioned(name), response.clone());
    if (!response.body || !response.body.getReader) return response;
    const reader = response.body.getReader();
    const counted = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        received += value.length;
        showProgress();
        controller.enqueue(value);
      },
      cancel(reason) {
        return reader.cancel(reason);
      },
    });
    return new Response(counted, { headers: response.headers });
  }

  // The module compiles while it downloads; browsers without streaming compile it whole.
  async function compileModule() {
    const response = await fetchCounted("rollway.wasm");
    if (WebAssembly.compileStreaming && response.headers.get("Content-Type") === "application/wasm") {
      return WebAssembly.compileStreaming(response);
    }
    return WebAssembly.compile(await response.arrayBuffer());
  }

  // The game's WebGL context, made and sized while the module downloads rather than on the way
  // from the module to the first frame: the browser takes a while over a page's first context
  // and over a drawing buffer of a few million pixels. The module takes this context
  // (Module.preinitializedWebGLContext) and finds the buffer at its size. The attributes are the
  // game's (platform/backends/web/WebCanvas.cpp, which checks them).
  const kContextAttributes = {
    alpha: false, depth: true, stencil: false, antialias: false, premultipliedAlpha: false,
    preserveDrawingBuffer: false, powerPreference: "default", failIfMajorPerformanceCaveat: false,
  };
  // Backing-store pixels per CSS pixel, as platform/core/PixelRatio.hpp works it out.
  function canvasPixelRatio(width, height, deviceRatio) {
    let ratio = Math.min(Math.max(deviceRatio || 1, 1), 3);
    const area = width * height;
    if (area * ratio * ratio > 2.6e6) ratio = Math.max(1, Math.sqrt(2.6e6 / area));
    return ratio;
  }
  // Sized first: made at its size, the drawing buffer is set up once (a context made at the
  // default 300 x 150 and resized makes it twice, the second time as long again).
  function makeContext() {
    const canvas = document.getElementById("canvas");
    // Out of sight until the game's first frame is through the GPU: a canvas the browser shows
    // has each frame waited for, the first one's shader and upload work too, on the main thread
    // where the browser composites in software.
    canvas.style.visibility = "hidden";
    const box = canvas.getBoundingClientRect();
    const ratio = canvasPixelRatio(box.width, box.height, window.devicePixelRatio);
    canvas.width = Math.max(1, Math.round(box.width * ratio));
    canvas.height = Math.max(1, Math.round(box.height * ratio));
    try {
      const context = canvas.getContext("webgl2", kContextAttributes);
      if (context) context.flush();
      return context;
    } catch (e) {
      return null;  // the game asks again and says why it cannot start
    }
  }

  // What the later pack brings, in words, from its files (for a message when it cannot come).
  function laterContents(files) {
    const names = Object.keys(files || {});
    const parts = [];
    if (names.some((n) => /\.(wav|ogg|mp3)$/.test(n))) parts.push("the sounds");
    if (names.some((n) => /\/looks\.(png|json)$/.test(n))) parts.push("the characters' looks");
    if (parts.length === 0) parts.push("the files the first screen does not need");
    return parts.join(" and ");
  }
  // The pack of what the first screen does not need (the sounds and the characters' looks),
  // for the module to take.
  let later = site.later ? null : { failed: "this build has no later pack" };
  let laterFetch = null;
  function fetchLater() {
    if (!laterFetch) laterFetch = site.later ? fetchLaterPack() : Promise.resolve();
    return laterFetch;
  }
  async function fetchLaterPack() {
    try {
      const response = await fetch(versioned(site.later.name));
      if (!response.ok) throw new Error(site.later.name + ": " + response.status + " " + response.statusText);
      fetched.set(versioned(site.later.name), response.clone());
      later = { files: site.later.files, bytes: new Uint8Array(await response.arrayBuffer()) };
    } catch (e) {
      later = { failed: laterContents(site.later.files) + " did not load (" + e.message + ")" };
    }
  }

  // After the first start, the files this visit downloaded go into the build's cache, and the
  // service worker, installed then, fetches only what is still missing: each byte comes once.
  async function keepOfflineCopy() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    try {
      if (!navigator.serviceWorker.controller && window.caches) {
        const cache = await caches.open("rollway-" + site.version);
        await Promise.all([...fetched].map(([name, response]) => cache.put(name, response)));
      }
      fetched.clear();
      await navigator.serviceWorker.register("sw.js");
    } catch (e) {
      console.warn("rollway: no offline copy: " + e);
    }
  }

  function printLine(text) {
    console.log(text);
  }
  function printError(text) {
    // The engine marks its lines with their level; the module's own complaints are errors.
    if (text.startsWith("[warning]") || text.startsWith("[info]")) console.warn(text);
    else console.error(text);
  }

  async function start() {
    // A browser without WebGL 2 at all is told so before anything is downloaded; one that has
    // it but cannot give a context says so when the game asks for it. (Making a context to
    // find out would cost the start as much as the game's own.)
    if (typeof WebGL2RenderingContext === "undefined") {
      showProblem(kNoWebGL2);
      return;
    }
    const module = compileModule();
    const data = fetchCounted("rollway.data").then((response) => response.arrayBuffer());
    const code = fetch(versioned("rollway.js")).then((response) => {
      if (!response.ok) throw new Error("rollway.js: " + response.status + " " + response.statusText);
      fetched.set(versioned("rollway.js"), response.clone());
      return response.blob();
    });
    for (const download of [module, data, code]) download.catch(() => {});
    // In a task after the one that sent the requests, so they are on their way first.
    const context = new Promise((resolve) => setTimeout(resolve, 0)).then(makeContext);
    // The code runs once the content is here (it asks for it as it starts); the module may
    // still be compiling then.
    const [content, script, gl] = await Promise.all([data, code, context]);
    loadingText.textContent = "Starting…";
    window.Module = {
      canvas: document.getElementById("canvas"),
      preinitializedWebGLContext: gl,
      instantiateWasm(imports, receive) {
        module.then((compiled) => WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled)))
          .catch((e) => showProblem("Rollway could not start its code (" + e.message + "). Reload to try again."));
        return {};
      },
      getPreloadedPackage: () => content,
      print: printLine,
      printErr: printError,
      onAbort: (what) => showProblem("Rollway stopped: " + what),
    };
    const element = document.createElement("script");
    element.src = URL.createObjectURL(script);
    element.onerror = () => showProblem("Rollway could not load its code. Check the connection and reload.");
    document.body.appendChild(element);
  }

  // The page shows its splash first; the downloads begin once that is on the screen (the first
  // contentful paint), so the splash never waits for them. From the offline copy they begin at
  // once: nothing then competes with the paint.
  let begun = false;
  function begin() {
    if (begun) return;
    begun = true;
    start().catch((e) => {
      console.error("rollway: " + e);
      showProblem("Rollway could not load (" + e.message + "). Check the connection and reload.");
    });
  }
  const paintTiming = window.PerformanceObserver && (PerformanceObserver.supportedEntryTypes || []).includes("paint");
  const offlineCopy = "serviceWorker" in navigator && !!navigator.serviceWorker.controller;
  if (offlineCopy || document.visibilityState === "hidden") {
    begin();  // the files come from the offline copy, or a hidden page paints nothing
  } else if (paintTiming) {
    new PerformanceObserver((list, observer) => {
      if (!list.getEntriesByName("first-contentful-paint").length) return;
      observer.disconnect();
      begin();
    }).observe({ type: "paint", buffered: true });
    setTimeout(begin, 1000);  // in case that paint is never reported
  } else {
    requestAnimationFrame(() => setTimeout(begin, 0));
  }
})();
