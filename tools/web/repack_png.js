#!/usr/bin/env node
// Re-encodes the PNG files of a folder (and its subfolders) in place for the web, losslessly:
// the same pixels, the rows stored without compression. The site's files travel compressed
// (brotli or gzip), and brotli makes two thirds of what the painter's own PNG encoder made of
// the art atlas, while gzip matches zlib at its best level; a stored PNG also decodes in a
// fraction of the time. Each picture keeps the row filter under which its rows gzip smallest:
// none for the glyphs (hard edges), the row above for the art atlas (soft shapes, whose rows
// then differ little). Interlaced files are left as they are.
//   repack_png.js DIR
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, "ascii");
  body.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
  return out;
}

// Bytes per pixel (at least one) and per row of a non-interlaced image, from its header.
function layout(ihdr) {
  const width = ihdr.readUInt32BE(0), height = ihdr.readUInt32BE(4);
  const depth = ihdr[8], colour = ihdr[9], interlace = ihdr[12];
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colour];
  if (!channels || interlace !== 0) return null;
  const bits = channels * depth;
  return { height, pixel: Math.max(1, bits >> 3), row: Math.ceil((width * bits) / 8) };
}

// What PNG filter f (0 none, 1 left, 2 above, 3 average, 4 Paeth) predicts a byte from: the
// byte to its left (a), above (b) and above-left (c).
function predict(f, a, b, c) {
  if (f === 1) return a;
  if (f === 2) return b;
  if (f === 3) return (a + b) >> 1;
  if (f === 4) {
    const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b), pc = Math.abs(e - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  }
  return 0;
}

// The rows without their filters (each row's filter byte set to 0).
function unfilter(raw, { height, pixel, row }) {
  const out = Buffer.alloc(height * (row + 1));
  let previous = Buffer.alloc(row);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (row + 1)];
    if (filter > 4) throw new Error("unknown row filter " + filter);
    const line = Buffer.from(raw.subarray(y * (row + 1) + 1, (y + 1) * (row + 1)));
    for (let x = 0; x < row; ++x) {
      const a = x >= pixel ? line[x - pixel] : 0, b = previous[x], c = x >= pixel ? previous[x - pixel] : 0;
      line[x] = (line[x] + predict(filter, a, b, c)) & 0xff;
    }
    line.copy(out, y * (row + 1) + 1);
    previous = line;
  }
  return out;
}

// The rows under one PNG filter (0 none, 1 left, 2 above, 3 average, 4 Paeth) from unfiltered
// rows; "adaptive" picks per row the filter whose bytes are smallest as signed values.
function filter(rows, { height, pixel, row }, kind) {
  const out = Buffer.alloc(rows.length);
  const zero = Buffer.alloc(row);
  const candidate = Buffer.alloc(row);
  for (let y = 0; y < height; ++y) {
    const line = rows.subarray(y * (row + 1) + 1, (y + 1) * (row + 1));
    const previous = y > 0 ? rows.subarray((y - 1) * (row + 1) + 1, y * (row + 1)) : zero;
    let bestCost = Infinity;
    for (const f of kind === "adaptive" ? [0, 1, 2, 3, 4] : [kind]) {
      let cost = 0;
      for (let x = 0; x < row; ++x) {
        const a = x >= pixel ? line[x - pixel] : 0, b = previous[x], c = x >= pixel ? previous[x - pixel] : 0;
        const v = (line[x] - predict(f, a, b, c)) & 0xff;
        candidate[x] = v;
        cost += v < 128 ? v : 256 - v;
      }
      if (cost < bestCost) {
        bestCost = cost;
        out[y * (row + 1)] = f;
        candidate.copy(out, y * (row + 1) + 1);
      }
    }
  }
  return out;
}

// Of the filterings, the one that gzips smallest (what a server sends of the pack).
function smallestFiltering(rows, shape) {
  let best = null, bestSize = Infinity;
  for (const kind of [0, 1, 2, 4, "adaptive"]) {
    const filtered = kind === 0 ? rows : filter(rows, shape, kind);
    const size = zlib.gzipSync(filtered, { level: 9 }).length;
    if (size < bestSize) {
      best = filtered;
      bestSize = size;
    }
  }
  return best;
}

function repack(bytes) {
  const chunks = [];
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("ascii", at + 4, at + 8);
    if (type === "IDAT") data.push(bytes.subarray(at + 8, at + 8 + length));
    else chunks.push({ type, body: bytes.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  const header = chunks.find((c) => c.type === "IHDR");
  const shape = header && layout(header.body);
  if (!shape || data.length === 0) return null;
  const rows = smallestFiltering(unfilter(zlib.inflateSync(Buffer.concat(data)), shape), shape);
  const idat = chunk("IDAT", zlib.deflateSync(rows, { level: 0 }));
  const parts = [bytes.subarray(0, 8)];
  for (const c of chunks) {
    if (c.type === "IEND") parts.push(idat);
    parts.push(chunk(c.type, c.body));
  }
  return Buffer.concat(parts);
}

function walk(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(file);
    else if (entry.name.endsWith(".png")) {
      const bytes = fs.readFileSync(file);
      const stored = repack(bytes);
      if (stored) fs.writeFileSync(file, stored);
    }
  }
}

module.exports = { unfilter, filter };

if (require.main === module) {
  const [dir] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: repack_png.js DIR");
    process.exit(2);
  }
  walk(dir);
}
