// Scripts the test server puts at the top of the page, for a driver that cannot run its own
// before the page's (WebKitWebDriver). null: the page goes out as the build wrote it.
"use strict";

let scripts = null;

// Records console errors and warnings, and uncaught errors, where the test can read them
// after a reload too.
const recorder = `(function () {
  const key = "rollway-test-log";
  function add(type, text) {
    try {
      const log = JSON.parse(sessionStorage.getItem(key) || "[]");
      log.push({ type, text });
      sessionStorage.setItem(key, JSON.stringify(log));
    } catch (e) {
      // no storage: nothing recorded
    }
  }
  const error = console.error.bind(console);
  const warn = console.warn.bind(console);
  console.error = (...args) => { add("error", args.join(" ")); error(...args); };
  console.warn = (...args) => { add("warning", args.join(" ")); warn(...args); };
  window.addEventListener("error", (e) => add("pageerror", e.message + (e.error && e.error.stack ? " at " + e.error.stack : "")));
  window.addEventListener("unhandledrejection", (e) => add("pageerror", String(e.reason)));
  // The game holds still while its WebGL context is lost: say so where a stall is reported.
  window.addEventListener("webglcontextlost", () => add("warning", "the WebGL context was lost"), true);
  window.addEventListener("webglcontextrestored", () => add("warning", "the WebGL context was restored"), true);
})();`;

function set(list) {
  scripts = list;
}
function current() {
  return scripts;
}

// The page with the scripts first in its head.
function inject(html) {
  if (scripts === null) return html;
  const tag = "<script>" + [recorder, ...scripts].join("\n").replace(/<\/script/gi, "<\\/script") + "</script>";
  return html.replace(/<head>/i, (head) => head + "\n" + tag);
}

module.exports = { set, current, inject };
