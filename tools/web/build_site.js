#!/usr/bin/env node
// Assembles the web site from the module's build: copies the module and the page, packs what
// the page fetches after the first frame, draws the icons, writes the file list for the page's
// progress bar and the service worker, names every file the page asks for with the build's
// version (so a host may keep them for good), writes a gzip and a brotli copy of each file that
// shrinks (tools/serve sends them), and prints each file's size and the gzip totals against the
// download budget. The loader goes with its local names shortened (shrink_js.js).
//   build_site.js OBJ_DIR SITE_DIR SOURCE_DIR EMSCRIPTEN_DIR
"use strict";
const { spawn } = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { drawIcon, encodePng } = require("./icons.js");
const { shrinkLoader } = require("./shrink_js.js");

const [objDir, siteDir, sourceDir, emscriptenDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!objDir || !siteDir || !sourceDir || !emscriptenDir) {
  console.error("usage: build_site.js OBJ_DIR SITE_DIR SOURCE_DIR EMSCRIPTEN_DIR");
  process.exit(2);
}
// What a phone downloads, gzip-compressed as a server sends it.
const kBudget = 1000 * 1000;
const kAim = 500 * 1000;

fs.rmSync(siteDir, { recursive: true, force: true });
fs.mkdirSync(siteDir, { recursive: true });

const files = new Map();  // name -> bytes
function put(name, bytes) {
  fs.writeFileSync(path.join(siteDir, name), bytes);
  files.set(name, bytes);
}
put("rollway.js", Buffer.from(shrinkLoader(fs.readFileSync(path.join(objDir, "rollway.js"), "utf8"), emscriptenDir)));
for (const name of ["rollway.wasm", "rollway.data"]) {
  put(name, fs.readFileSync(path.join(objDir, name)));
}
// The pack the page fetches after the first frame: every file under OBJ_DIR/later, one after
// another, at the module path below "later" (the index goes into site.js).
const laterRoot = path.join(objDir, "later");
const laterFiles = {};
const laterParts = [];
let laterSize = 0;
(function walk(dir) {
  if (!fs.existsSync(dir)) return;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      walk(file);
      continue;
    }
    const bytes = fs.readFileSync(file);
    laterFiles["/" + path.relative(laterRoot, file).split(path.sep).join("/")] = [laterSize, bytes.length];
    laterParts.push(bytes);
    laterSize += bytes.length;
  }
})(laterRoot);
const kLater = "rollway-later.data";
if (laterParts.length) put(kLater, Buffer.concat(laterParts));
for (const name of ["page.js", "manifest.webmanifest"]) {
  put(name, fs.readFileSync(path.join(sourceDir, "web", name)));
}
const page = fs.readFileSync(path.join(sourceDir, "web", "index.html"), "utf8");
put("icon-192.png", encodePng(drawIcon(192, false)));
put("icon-512.png", encodePng(drawIcon(512, false)));
put("icon-maskable-512.png", encodePng(drawIcon(512, true)));

const hash = crypto.createHash("sha256");
for (const [name, bytes] of [...files].sort()) hash.update(name).update(bytes);
hash.update("index.html").update(page);
const version = hash.digest("hex").slice(0, 12);

const sizes = {};
for (const name of ["rollway.wasm", "rollway.data"]) sizes[name] = files.get(name).length;
put("site.js", Buffer.from(
  "// Written by the build: this build's version and the sizes the loading bar counts.\n" +
  "window.rollwaySite = " + JSON.stringify({ version, files: sizes, later: laterParts.length ? { name: kLater, files: laterFiles } : null }) + ";\n"));
// The page's own references, versioned: src="page.js" becomes src="page.js?v=<version>".
const linked = ["site.js", "page.js", "manifest.webmanifest", "icon-192.png"];
let html = page;
for (const name of linked) html = html.split('"' + name + '"').join('"' + name + "?v=" + version + '"');
put("index.html", Buffer.from(html));

// What the worker keeps: the page (as "./", which every visit to the page is served from), and
// every other file under the name the page asks for.
const cached = ["./", ...[...files.keys()].filter((name) => name !== "index.html").sort().map((name) => name + "?v=" + version)];
const worker = fs.readFileSync(path.join(sourceDir, "web", "sw.js"), "utf8")
  .replace("@VERSION@", version)
  .replace("@FILES@", JSON.stringify(cached));
put("sw.js", Buffer.from(worker));

// Compressed copies for the server to send: gzip for any browser, brotli for most. The gzip is
// zopfli's (Debian's zopfli, which tools/setup installs), which any gzip reader reads and which
// comes out a twentieth smaller than zlib's best (an eighth for the content); without it, zlib's.
const compressible = (name) => !name.endsWith(".png");
function zopfli(file) {
  return new Promise((resolve, reject) => {
    const child = spawn("zopfli", ["--gzip", "-c", file], { stdio: ["ignore", "pipe", "inherit"] });
    const out = [];
    child.stdout.on("data", (chunk) => out.push(chunk));
    child.on("error", (e) => (e.code === "ENOENT" ? resolve(null) : reject(e)));
    child.on("close", (code) => (code === 0 ? resolve(Buffer.concat(out)) : reject(new Error("zopfli " + file + ": " + code))));
  });
}

async function writeCompressedCopies() {
  let withoutZopfli = false;
  await Promise.all([...files].filter(([name]) => compressible(name)).map(async ([name, bytes]) => {
    let gz = await zopfli(path.join(siteDir, name));
    if (!gz) {
      withoutZopfli = true;
      gz = zlib.gzipSync(bytes, { level: 9 });
    }
    const br = zlib.brotliCompressSync(bytes, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    });
    if (gz.length < bytes.length) fs.writeFileSync(path.join(siteDir, name + ".gz"), gz);
    if (br.length < bytes.length) fs.writeFileSync(path.join(siteDir, name + ".br"), br);
  }));
  if (withoutZopfli) console.log("build_site.js: no zopfli here (tools/setup installs it): the .gz files are zlib's");
}

function printSizes() {
  let raw = 0, gzipped = 0, firstStart = 0, later = 0;
  const rows = [...files].sort((a, b) => b[1].length - a[1].length).map(([name, bytes]) => {
    // What tools/serve sends: the precompressed copy where there is one.
    const gz = fs.existsSync(path.join(siteDir, name + ".gz")) ? fs.statSync(path.join(siteDir, name + ".gz")).size : bytes.length;
    const br = fs.existsSync(path.join(siteDir, name + ".br")) ? fs.statSync(path.join(siteDir, name + ".br")).size : bytes.length;
    raw += bytes.length;
    gzipped += gz;
    if (name === kLater) later += gz;
    else if (!name.endsWith(".png")) firstStart += gz;
    return [name, bytes.length, gz, br];
  });
  const kb = (n) => (n / 1000).toFixed(1).padStart(8) + " KB";
  console.log("web build " + version + " in " + siteDir);
  console.log("  file".padEnd(26) + "     raw".padStart(11) + "    gzip".padStart(11) + "  brotli".padStart(11));
  for (const [name, size, gz, br] of rows) console.log("  " + name.padEnd(24) + kb(size) + kb(gz) + kb(br));
  console.log("  " + "total".padEnd(24) + kb(raw) + kb(gzipped));
  console.log("  a first start (all but the icons and " + kLater + "): " + kb(firstStart).trim() + " gzip (the aim: at most 350 KB)");
  console.log("  after the first frame (" + kLater + ", the sounds and the characters' looks): " + kb(later).trim() + " gzip");
  const verdict = gzipped <= kAim ? "within the 500 KB aim" : gzipped <= kBudget ? "within the 1 MB budget, over the 500 KB aim" : "OVER the 1 MB budget";
  console.log("  gzip total " + kb(gzipped).trim() + ": " + verdict);
}

writeCompressedCopies().then(printSizes).catch((e) => {
  console.error("build_site.js: " + e.message);
  process.exit(1);
});
