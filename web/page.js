// The page around the game module: checks for WebGL 2, fetches the module and its content with
// a progress bar, starts the module, unlocks sound on the first touch, and installs the
// service worker that lets the game start offline.
"use strict";

(function () {
  const site = window.rollwaySite || { version: "dev", files: {} };
  const loading = document.getElementById("loading");
  const progress = document.getElementById("progress");
  const loadingText = document.getElementById("loading-text");

  function showProblem(text) {
    loading.hidden = true;
    document.getElementById("problem-text").textContent = text;
    document.getElementById("problem").hidden = false;
  }

  // What the module calls back (see the web entry point).
  window.rollwayPage = {
    started() {
      // The first frame is drawn on the next animation frame; show the game then.
      requestAnimationFrame(() => requestAnimationFrame(() => { loading.hidden = true; }));
    },
    failed(reason) {
      showProblem("Rollway could not start: " + reason + ".");
    },
  };

  function hasWebGL2() {
    try {
      return !!document.createElement("canvas").getContext("webgl2");
    } catch (e) {
      return false;
    }
  }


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
  function unlockAudio() {
    let waiting = false;
    for (const context of audioContexts) {
      if (context.state !== "running") {
        waiting = true;
        context.resume().catch(() => {});
      }
    }
    if (!waiting && audioContexts.length > 0) {
      for (const type of ["touchend", "pointerup", "keydown"]) {
        window.removeEventListener(type, unlockAudio, true);
      }
    }
  }
  for (const type of ["touchend", "pointerup", "keydown"]) {
    window.addEventListener(type, unlockAudio, true);
  }

  // Pinch and double-tap zoom on browsers that ignore the viewport's no-zoom.
  document.addEventListener("gesturestart", (e) => e.preventDefault());
  document.addEventListener("dblclick", (e) => e.preventDefault());

  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker.register("sw.js").catch((e) => {
      console.warn("rollway: no offline copy: " + e);
    });
  }

  // Fetches one file, counting its bytes into the bar.
  const expected = Object.values(site.files).reduce((a, b) => a + b, 0) || 1;
  let received = 0;
  function showProgress() {
    progress.style.width = Math.min(100, (100 * received) / expected).toFixed(1) + "%";
  }
  const aborter = new AbortController();
  async function fetchCounted(name) {
    const response = await fetch(name, { signal: aborter.signal });
    if (!response.ok) throw new Error(name + ": " + response.status + " " + response.statusText);
    if (!response.body || !response.body.getReader) {
      const buffer = await response.arrayBuffer();
      received += buffer.byteLength;
      showProgress();
      return buffer;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      size += value.length;
      received += value.length;
      showProgress();
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes.buffer;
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
    // The downloads start first: making the first WebGL context can take a while.
    const downloads = Promise.all([fetchCounted("rollway.wasm"), fetchCounted("rollway.data")]);
    downloads.catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (!hasWebGL2()) {
      aborter.abort();
      showProblem("Rollway needs WebGL 2, which this browser does not offer (or has turned " +
                  "off). A current Chrome, Firefox, Edge or Safari has it; check that " +
                  "hardware acceleration is on.");
      return;
    }
    const [wasm, data] = await downloads;
    loadingText.textContent = "Starting…";
    window.Module = {
      canvas: document.getElementById("canvas"),
      wasmBinary: wasm,
      getPreloadedPackage: () => data,
      print: printLine,
      printErr: printError,
      onAbort: (what) => showProblem("Rollway stopped: " + what),
    };
    const script = document.createElement("script");
    script.src = "rollway.js";
    script.onerror = () => showProblem("Rollway could not load its code. Check the connection and reload.");
    document.body.appendChild(script);
  }

  start().catch((e) => {
    console.error("rollway: " + e);
    showProblem("Rollway could not load (" + e.message + "). Check the connection and reload.");
  });
})();
