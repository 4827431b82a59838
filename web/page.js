// The page around the game module: checks for WebGL 2, fetches the module, its code and its
// content together (the module compiling while it streams) with a progress bar, starts the
// module, unlocks sound on the first touch and holds it while the page is hidden, and keeps the
// files it fetched as the offline copy the service worker serves.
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
    started() {
      // The first frame is drawn on the next animation frame; show the game then.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        loading.hidden = true;
        keepOfflineCopy();
      }));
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
  const aborter = new AbortController();
  // Responses this visit fetched from the network, for the offline copy.
  const fetched = new Map();

  // A response whose body counts into the bar as it streams.
  async function fetchCounted(name) {
    const response = await fetch(versioned(name), { signal: aborter.signal });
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
    // The downloads start first: making the first WebGL context can take a while.
    const module = compileModule();
    const data = fetchCounted("rollway.data").then((response) => response.arrayBuffer());
    const code = fetch(versioned("rollway.js"), { signal: aborter.signal }).then((response) => {
      if (!response.ok) throw new Error("rollway.js: " + response.status + " " + response.statusText);
      fetched.set(versioned("rollway.js"), response.clone());
      return response.blob();
    });
    for (const download of [module, data, code]) download.catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (!hasWebGL2()) {
      aborter.abort();
      showProblem("Rollway needs WebGL 2, which this browser does not offer (or has turned " +
                  "off). A current Chrome, Firefox, Edge or Safari has it; check that " +
                  "hardware acceleration is on.");
      return;
    }
    // The code runs once the content is here (it asks for it as it starts); the module may
    // still be compiling then.
    const [content, script] = await Promise.all([data, code]);
    loadingText.textContent = "Starting…";
    window.Module = {
      canvas: document.getElementById("canvas"),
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

  start().catch((e) => {
    console.error("rollway: " + e);
    showProblem("Rollway could not load (" + e.message + "). Check the connection and reload.");
  });
})();
