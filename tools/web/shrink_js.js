// Shortens the names inside the module's loader (rollway.js), as the closure compiler would:
// Debian's closure compiler is far older than what Emscripten 3.1.6's --closure expects. The
// text is parsed by acorn and its local names renamed by the terser Emscripten ships (the one
// its own optimiser prints with), then printed without white space. Top-level names stay as
// they are: the loader runs as a classic script, so they are the page's globals.
"use strict";
const path = require("path");

function shrinkLoader(text, emscriptenDir) {
  const acorn = require("acorn");
  const terser = require(path.join(emscriptenDir, "third_party", "terser", "terser.js"));
  const tree = terser.AST_Node.from_mozilla_ast(acorn.parse(text, { ecmaVersion: 2021 }));
  tree.figure_out_scope({});
  tree.compute_char_frequency({});  // the commonest letters make the new names
  tree.mangle_names({ toplevel: false });
  return tree.print_to_string({ beautify: false });
}

module.exports = { shrinkLoader };
