// Runs the web module on NORV/ of the working directory as the native program runs there:
// the result files written into NORV/, the failure report on standard output, the exit status.
//   node build/web/web/run.mjs
import { createRequire } from 'node:module';

// fs and path through require: importing fs would make node build an ES module face for all of
// it, streams included, at each start.
const require = createRequire(import.meta.url);
const fs = require('node:fs');
const path = require('node:path');
const { loadCurves } = require('./curves-api.js');

const curves = await loadCurves({ singleRun: true });
const directory = path.dirname(curves.paths.sample);
const isDirectory = (p) => fs.statSync(p, { throwIfNoEntry: false })?.isDirectory() ?? false;
const can = (p, mode) => {
  try {
    fs.accessSync(p, mode);
    return true;
  } catch {
    return false;
  }
};

const unreadable = [];
function input(filePath) {
  if (!fs.existsSync(filePath)) return null;
  // A directory in a file's place cannot be read either: the run meets "access denied".
  if (isDirectory(filePath) || !can(filePath, fs.constants.R_OK)) {
    unreadable.push(path.basename(filePath));
    return new Uint8Array(0);
  }
  return fs.readFileSync(filePath);
}

const options = { directoryExists: isDirectory(directory), existing: [], unreadable };
const sample = options.directoryExists ? input(curves.paths.sample) : null;
const reference = options.directoryExists ? input(curves.paths.reference) : null;
for (const filePath of curves.paths.results) {
  if (!fs.existsSync(filePath)) continue;
  // Only whether it may be written matters: its old bytes stay on disk unless the run writes it.
  options.existing.push({
    name: path.basename(filePath),
    bytes: new Uint8Array(0),
    readOnly: isDirectory(filePath) || !can(filePath, fs.constants.W_OK),
  });
}

const result = curves.run(sample, reference, options);
for (const file of result.files) fs.writeFileSync(file.path, file.bytes);
if (result.reportBytes.length > 0) fs.writeSync(1, result.reportBytes);
process.exitCode = result.status;
