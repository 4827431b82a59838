// IMA ADPCM for the web build's sounds: four bits a sample, a quarter of the 16-bit PCM the
// desktop reads, decoded by the engine's WAV reader.
//   node adpcm.js IN_DIR OUT_DIR    converts every 16-bit mono PCM .wav of IN_DIR
"use strict";
const fs = require("fs");
const path = require("path");

const kSteps = [
  7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66,
  73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408,
  449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
  2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630,
  9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794,
  32767,
];
const kIndexStep = [-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8];
const kBlockAlign = 1024;
const kSamplesPerBlock = (kBlockAlign - 4) * 2 + 1;

// The samples of a 16-bit mono PCM WAV file.
function readPcm(bytes) {
  if (bytes.toString("ascii", 0, 4) !== "RIFF" || bytes.toString("ascii", 8, 12) !== "WAVE") {
    throw new Error("not a RIFF/WAVE file");
  }
  let format = null, samples = null;
  for (let at = 12; at + 8 <= bytes.length;) {
    const tag = bytes.toString("ascii", at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    const body = at + 8;
    if (tag === "fmt ") {
      format = { code: bytes.readUInt16LE(body), channels: bytes.readUInt16LE(body + 2),
                 rate: bytes.readUInt32LE(body + 4), bits: bytes.readUInt16LE(body + 14) };
    } else if (tag === "data") {
      const end = Math.min(body + size, bytes.length);
      samples = new Int16Array((end - body) >> 1);
      for (let i = 0; i < samples.length; ++i) samples[i] = bytes.readInt16LE(body + 2 * i);
    }
    at = body + size + (size & 1);
  }
  if (!format || format.code !== 1 || format.bits !== 16 || format.channels !== 1 || !samples) {
    throw new Error("only 16-bit mono PCM is converted");
  }
  return { rate: format.rate, samples };
}

// One block from `first`, starting at step `index`: its bytes, squared error and final index.
function encodeBlock(samples, first, index) {
  const bytes = Buffer.alloc(kBlockAlign);
  let predictor = first < samples.length ? samples[first] : 0;
  bytes.writeInt16LE(predictor, 0);
  bytes[2] = index;
  let error = 0;
  for (let i = 1; i < kSamplesPerBlock; ++i) {
    const target = first + i < samples.length ? samples[first + i] : predictor;
    const step = kSteps[index];
    let diff = target - predictor;
    let nibble = 0;
    if (diff < 0) {
      nibble = 8;
      diff = -diff;
    }
    // The same sum the decoder makes, so both sides keep the same predictor.
    let delta = step >> 3;
    if (diff >= step) { nibble |= 4; diff -= step; delta += step; }
    if (diff >= step >> 1) { nibble |= 2; diff -= step >> 1; delta += step >> 1; }
    if (diff >= step >> 2) { nibble |= 1; delta += step >> 2; }
    predictor = Math.max(-32768, Math.min(32767, predictor + (nibble & 8 ? -delta : delta)));
    index = Math.max(0, Math.min(88, index + kIndexStep[nibble]));
    error += (target - predictor) * (target - predictor);
    bytes[4 + ((i - 1) >> 1)] |= (i - 1) & 1 ? nibble << 4 : nibble;
  }
  return { bytes, error };
}

function encode({ rate, samples }) {
  const blocks = Math.max(1, Math.ceil(samples.length / kSamplesPerBlock));
  const parts = [];
  for (let block = 0; block < blocks; ++block) {
    // Each block names its starting step: take the one that fits the block best (a sudden loud
    // start would otherwise be smeared while the step grows).
    let best = null;
    for (let start = 0; start <= 88; ++start) {
      const candidate = encodeBlock(samples, block * kSamplesPerBlock, start);
      if (!best || candidate.error < best.error) best = candidate;
    }
    parts.push(best.bytes);
  }
  const data = Buffer.concat(parts);
  const fmt = Buffer.alloc(20);
  fmt.writeUInt16LE(0x11, 0);
  fmt.writeUInt16LE(1, 2);
  fmt.writeUInt32LE(rate, 4);
  fmt.writeUInt32LE(Math.round((rate * kBlockAlign) / kSamplesPerBlock), 8);
  fmt.writeUInt16LE(kBlockAlign, 12);
  fmt.writeUInt16LE(4, 14);
  fmt.writeUInt16LE(2, 16);
  fmt.writeUInt16LE(kSamplesPerBlock, 18);
  const fact = Buffer.alloc(4);
  fact.writeUInt32LE(samples.length, 0);
  const chunk = (tag, body) => {
    const head = Buffer.alloc(8);
    head.write(tag, 0, "ascii");
    head.writeUInt32LE(body.length, 4);
    return Buffer.concat([head, body]);
  };
  const body = Buffer.concat([Buffer.from("WAVE"), chunk("fmt ", fmt), chunk("fact", fact), chunk("data", data)]);
  const riff = Buffer.alloc(8);
  riff.write("RIFF", 0, "ascii");
  riff.writeUInt32LE(body.length, 4);
  return Buffer.concat([riff, body]);
}

if (require.main === module) {
  const [inDir, outDir] = process.argv.slice(2);
  if (!inDir || !outDir) {
    console.error("usage: adpcm.js IN_DIR OUT_DIR");
    process.exit(2);
  }
  fs.mkdirSync(outDir, { recursive: true });
  for (const name of fs.readdirSync(inDir).filter((n) => n.endsWith(".wav")).sort()) {
    try {
      fs.writeFileSync(path.join(outDir, name), encode(readPcm(fs.readFileSync(path.join(inDir, name)))));
    } catch (e) {
      console.error("adpcm.js: " + name + ": " + e.message);
      process.exit(1);
    }
  }
}

module.exports = { encode, readPcm };
