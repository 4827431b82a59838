// The app's icon, drawn by code: a ball rolling down a three-lane track under a blue sky.
// drawIcon(size, maskable) gives RGBA pixels; a maskable icon fills the whole square and keeps
// its picture inside the middle 80%, which every launcher's mask leaves visible.
"use strict";
const zlib = require("zlib");

function mix(a, b, t) {
  return a + (b - a) * t;
}
function clamp01(v) {
  return Math.max(0, Math.min(1, v));
}

// Colour (r, g, b, a in 0..1) of the picture at (x, y) in 0..1 across the square.
function shade(x, y, maskable) {
  // The whole picture is laid out in a box; a maskable icon shrinks it to the safe zone.
  const inset = maskable ? 0.1 : 0;
  const u = (x - inset) / (1 - 2 * inset);
  const v = (y - inset) / (1 - 2 * inset);

  if (!maskable) {
    // A rounded square with transparent corners.
    const r = 0.2;
    const dx = Math.max(Math.abs(x - 0.5) - (0.5 - r), 0);
    const dy = Math.max(Math.abs(y - 0.5) - (0.5 - r), 0);
    if (dx * dx + dy * dy > r * r) return [0, 0, 0, 0];
  }
  // Sky: light at the horizon, deeper above.
  const sky = clamp01(y / 0.55);
  let c = [mix(0.33, 0.62, sky), mix(0.6, 0.8, sky), mix(0.93, 1.0, sky), 1];

  // Track: from the horizon at v = 0.42 widening to the bottom edge.
  const horizon = 0.42;
  if (v > horizon) {
    const depth = (v - horizon) / (1 - horizon);  // 0 far .. 1 near
    const half = mix(0.04, 0.46, depth);
    const across = (u - 0.5) / half;  // -1..1 on the track
    if (Math.abs(across) <= 1) {
      const band = Math.floor(depth * depth * 14) % 2 === 0 ? 1 : 0.94;  // rows of tiles
      c = [0.9 * band, 0.92 * band, 0.96 * band, 1];
      const lane = Math.abs(Math.abs(across) - 1 / 3);
      if (lane < 0.03) c = [0.62, 0.67, 0.78, 1];
      if (Math.abs(across) > 0.94) c = [0.98, 0.77, 0.25, 1];  // yellow kerbs
    }
  }

  // Shadow under the ball, then the ball.
  const bx = 0.5, by = 0.63, br = 0.2;
  const sx = (u - bx) / (br * 1.05), sy = (v - (by + br * 0.92)) / (br * 0.28);
  if (sx * sx + sy * sy < 1 && v > horizon) c = c.map((k, i) => (i < 3 ? k * 0.72 : k));
  const nx = (u - bx) / br, ny = (v - by) / br;
  const d2 = nx * nx + ny * ny;
  if (d2 < 1) {
    const nz = Math.sqrt(1 - d2);
    const light = [-0.45, -0.6, 0.66];
    const len = Math.hypot(...light);
    const lambert = Math.max(0, (nx * light[0] + ny * light[1] + nz * light[2]) / len);
    const half = [light[0] / len, light[1] / len, light[2] / len + 1];
    const hl = Math.hypot(...half);
    const spec = Math.pow(Math.max(0, (nx * half[0] + ny * half[1] + nz * half[2]) / hl), 40);
    const base = [1.0, 0.45, 0.2];
    const k = 0.35 + 0.75 * lambert;
    c = [clamp01(base[0] * k + spec * 0.8), clamp01(base[1] * k + spec * 0.8),
         clamp01(base[2] * k + spec * 0.8), 1];
  }
  return c;
}

function drawIcon(size, maskable) {
  const pixels = Buffer.alloc(size * size * 4);
  const n = 3;  // samples per pixel side, for smooth edges
  for (let py = 0; py < size; ++py) {
    for (let px = 0; px < size; ++px) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < n; ++sy) {
        for (let sx = 0; sx < n; ++sx) {
          const c = shade((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size, maskable);
          r += c[0] * c[3];
          g += c[1] * c[3];
          b += c[2] * c[3];
          a += c[3];
        }
      }
      const o = (py * size + px) * 4;
      pixels[o + 3] = Math.round((255 * a) / (n * n));
      if (a > 0) {
        pixels[o] = Math.round((255 * r) / a);
        pixels[o + 1] = Math.round((255 * g) / a);
        pixels[o + 2] = Math.round((255 * b) / a);
      }
    }
  }
  return { width: size, height: size, pixels };
}

const crcTable = (() => {
  const table = new Int32Array(256);
  for (let i = 0; i < 256; ++i) {
    let c = i;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[i] = c;
  }
  return table;
})();
function crc32(bytes) {
  let c = -1;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// Each row takes the PNG filter that leaves the smallest bytes (the usual heuristic), so the
// smooth gradients compress well.
function filterRows(pixels, width, height) {
  const stride = width * 4;
  const out = Buffer.alloc((stride + 1) * height);
  const row = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const at = y * stride;
    let bestType = 0, bestScore = Infinity, best = null;
    for (let type = 0; type <= 4; ++type) {
      let score = 0;
      for (let i = 0; i < stride; ++i) {
        const x = pixels[at + i];
        const a = i >= 4 ? pixels[at + i - 4] : 0;
        const b = y > 0 ? pixels[at - stride + i] : 0;
        const c = i >= 4 && y > 0 ? pixels[at - stride + i - 4] : 0;
        let p = 0;
        if (type === 1) p = a;
        else if (type === 2) p = b;
        else if (type === 3) p = (a + b) >> 1;
        else if (type === 4) {
          const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b), pc = Math.abs(e - c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        const v = (x - p) & 0xff;
        row[i] = v;
        score += v < 128 ? v : 256 - v;
      }
      if (score < bestScore) {
        bestScore = score;
        bestType = type;
        best = Buffer.from(row);
      }
    }
    out[y * (stride + 1)] = bestType;
    best.copy(out, y * (stride + 1) + 1);
  }
  return out;
}

// An 8-bit RGBA PNG.
function encodePng({ width, height, pixels }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits per channel
  header[9] = 6;  // RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(filterRows(pixels, width, height), { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

module.exports = { drawIcon, encodePng };
