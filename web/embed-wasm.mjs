// Writes the module's WebAssembly as a classic script for the page, which loads it with a
// script tag: a page opened from a file:// address can fetch no file.
//   node embed-wasm.mjs curves.wasm curves-wasm.js
import fs from 'node:fs';

const [wasmPath, scriptPath] = process.argv.slice(2);
const base64 = fs.readFileSync(wasmPath).toString('base64');
fs.writeFileSync(scriptPath,
  '// The WebAssembly of curves.js for the page, in base64 (made from curves.wasm at the build).\n' +
  `var CurvesWasm = '${base64}';\n`);
