#!/usr/bin/env node
// Writes the JSON files of a folder (and its subfolders) again without their layout, for the web:
// the same values in a third fewer bytes for the module to read at start. Fields named after
// --drop (which the game does not read, such as the level table's design notes) are left out.
//   compact_json.js DIR [--drop NAME]...
"use strict";
const fs = require("fs");
const path = require("path");

const args = process.argv.slice(2);
const dir = args[0];
const drop = new Set();
for (let i = 1; i < args.length; ++i) {
  if (args[i] === "--drop" && i + 1 < args.length) drop.add(args[++i]);
}
if (!dir) {
  console.error("usage: compact_json.js DIR [--drop NAME]...");
  process.exit(2);
}

function walk(folder) {
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const file = path.join(folder, entry.name);
    if (entry.isDirectory()) walk(file);
    else if (entry.name.endsWith(".json")) {
      // JSON's own numbers come back out as they went in (the shortest text of the same double).
      const value = JSON.parse(fs.readFileSync(file, "utf8"));
      fs.writeFileSync(file, JSON.stringify(value, (key, v) => (drop.has(key) ? undefined : v)));
    }
  }
}
walk(dir);
