// Shortens the names in the module's loader (rollway.js), as the closure compiler would:
// Debian's closure compiler is far older than what Emscripten 3.1.6's --closure expects. The
// loader goes inside a function that takes the page's window.Module, so none of its names is a
// global of the page any more and all of them may be renamed; nothing outside it reads them (the
// page hands it Module, and the module's own calls to the page go through window.rollwayPage).
// The text is parsed by acorn and renamed by the terser Emscripten ships (the one its own
// optimiser prints with), then printed without white space.
"use strict";
const path = require("path");

function shrinkLoader(text, emscriptenDir) {
  const acorn = require("acorn");
  const terser = require(path.join(emscriptenDir, "third_party", "terser", "terser.js"));
  const wrapped = "(function (Module) {\n" + text + "\n})(window.Module);\n";
  const tree = terser.AST_Node.from_mozilla_ast(acorn.parse(wrapped, { ecmaVersion: 2021 }));
  tree.figure_out_scope({});
  tree.compute_char_frequency({});  // the commonest letters make the new names
  tree.mangle_names({ toplevel: false });
  return tree.print_to_string({ beautify: false });
}

module.exports = { shrinkLoader };
