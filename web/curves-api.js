// The two calls of the web module, for node (require) and for the page (a classic script after
// curves.js, which defines CurvesModule):
//   const curves = await loadCurves();          // loadCurves({ singleRun: true }) for one run
//   curves.run(sampleBytes, referenceBytes)   -> { status, report, reportBytes, files, milliseconds }
//     files: [{ name, path, bytes, openAtFailure }], every file the run wrote, in order
//   curves.check(sampleBytes, referenceBytes) -> { completes, findings }
// Bytes are Uint8Arrays (a node Buffer is one); null stands for a file that is not there.
// The WebAssembly comes from curves.wasm under node and from curves-wasm.js in the page.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) {
    const fs = require('fs');
    const path = require('path');
    const vm = require('vm');
    // Under node curves.js is compiled with the code cache the build left beside it
    // (curves.js.cache, made by code-cache.mjs), which spares most of its compiling at each
    // start. A cache for another curves.js (its first line is not the script's last) is passed
    // over, and node itself passes over one from another version of it.
    const file = path.join(__dirname, 'curves.js');
    const text = fs.readFileSync(file, 'utf8');
    const source = '(function (exports, require, module, __filename, __dirname) {' + text + '\n})';
    const mark = text.slice(text.lastIndexOf('\n', text.length - 2) + 1);
    let cachedData;
    try {
      const cache = fs.readFileSync(file + '.cache');
      if (mark.startsWith('//# curves-code ') && cache.subarray(0, mark.length).toString('latin1') === mark) {
        cachedData = cache.subarray(mark.length);
      }
    } catch {
      cachedData = undefined;
    }
    const script = new vm.Script(source, { filename: file, cachedData });
    const glue = { exports: {} };
    script.runInThisContext()(glue.exports, require, glue, file, __dirname);
    const wasm = () => fs.readFileSync(path.join(__dirname, 'curves.wasm'));
    // A caller that runs the module once keeps node to its first, quick compiling of the
    // WebAssembly: the second, optimising one of the hottest code would only finish after the
    // run, and on a machine with few processors it takes their time from the run.
    const singleRun = () => require('v8').setFlagsFromString('--liftoff-only');
    module.exports = factory(glue.exports, wasm, singleRun);
    // For the build and its tests: whether this start used the cache, and the code compiled so
    // far (after a load and a run) for a new one.
    module.exports.codeCacheUsed = cachedData !== undefined && !script.cachedDataRejected;
    module.exports.codeCache = () => script.createCachedData();
  } else {
    const wasm = () => Uint8Array.from(atob(root.CurvesWasm), (c) => c.charCodeAt(0));
    root.CurvesWeb = factory(root.CurvesModule, wasm);
  }
})(typeof self !== 'undefined' ? self : this, function (CurvesModule, wasmBinary, singleRun) {
  'use strict';

  const SAMPLE = 0;
  const REFERENCE = 1;
  const RESULTS = [2, 3, 4, 5];
  // Under node, `performance` would load a module of its own at the first use.
  const now = typeof process === 'object' && process.hrtime
    ? () => Number(process.hrtime.bigint()) / 1e6
    : () => performance.now();

  function baseName(path) {
    return path.slice(path.lastIndexOf('/') + 1);
  }

  // The report's two lines: line 1 ends with LF, line 2 with CR LF.
  function reportLines(bytes) {
    if (bytes.length === 0) return null;
    const text = Array.from(bytes, (b) => String.fromCharCode(b)).join('');
    const lf = text.indexOf('\n');
    const line1 = lf < 0 ? text : text.slice(0, lf);
    const line2 = lf < 0 ? '' : text.slice(lf + 1).replace(/\r\n$/, '');
    return [line1, line2];
  }

  // `options.singleRun`: the caller runs the module once (as run.mjs does).
  async function loadCurves(options = {}) {
    if (options.singleRun && singleRun) singleRun();
    const m = await CurvesModule({ wasmBinary: wasmBinary() });
    const path = (which) => m.UTF8ToString(m._curves_path(which));
    const paths = {
      sample: path(SAMPLE),
      reference: path(REFERENCE),
      results: RESULTS.map(path),
    };

    function withCString(text, body) {
      const size = text.length + 1;
      const at = m._malloc(size);
      for (let i = 0; i < text.length; i++) m.HEAPU8[at + i] = text.charCodeAt(i) & 0xff;
      m.HEAPU8[at + text.length] = 0;
      try {
        return body(at);
      } finally {
        m._free(at);
      }
    }

    function put(filePath, bytes, readOnly, unreadable) {
      const at = m._curves_file_buffer(bytes.length);
      if (at === 0) throw new Error('curves: no room for ' + filePath);
      m.HEAPU8.set(bytes, at);
      const ok = withCString(filePath, (p) =>
        m._curves_put_file(p, at, bytes.length, readOnly ? 1 : 0, unreadable ? 1 : 0));
      if (!ok) throw new Error('curves: the directory cannot hold ' + filePath);
    }

    // The fixed directory as the run finds it. `options.existing`: result files of an earlier
    // run, [{ name, bytes, readOnly }]; `options.unreadable`: names that cannot be opened;
    // `options.directoryExists` false: the directory itself is missing; `options.diskBytes`: a
    // disk that holds only so many bytes of result files.
    function fill(sample, reference, options) {
      m._curves_reset(options.directoryExists === false ? 0 : 1, options.diskBytes || 0);
      const unreadable = new Set(options.unreadable || []);
      const inputs = [[paths.sample, sample], [paths.reference, reference]];
      for (const [filePath, bytes] of inputs) {
        if (bytes) put(filePath, bytes, false, unreadable.has(baseName(filePath)));
      }
      for (const file of options.existing || []) {
        const filePath = paths.results.find((p) => baseName(p) === file.name);
        if (filePath) put(filePath, file.bytes, file.readOnly, unreadable.has(file.name));
      }
    }

    function run(sample, reference, options = {}) {
      fill(sample, reference, options);
      const start = now();
      const status = m._curves_run();
      const milliseconds = now() - start;
      const files = [];
      for (let i = 0; i < m._curves_file_count(); i++) {
        if (!m._curves_file_written(i)) continue;
        const at = m._curves_file_bytes(i);
        const filePath = m.UTF8ToString(m._curves_file_path(i));
        const bytes = m.HEAPU8.slice(at, at + m._curves_file_size(i));
        // A file still open is the one the run failed in: it holds the whole blocks written.
        const openAtFailure = m._curves_file_open(i) === 1;
        files.push({ name: baseName(filePath), path: filePath, bytes, openAtFailure });
      }
      const out = m._curves_output_bytes();
      const reportBytes = m.HEAPU8.slice(out, out + m._curves_output_size());
      return { status, report: reportLines(reportBytes), reportBytes, files, milliseconds };
    }

    function check(sample, reference, options = {}) {
      fill(sample, reference, options);
      return JSON.parse(m.UTF8ToString(m._curves_check()));
    }

    return { run, check, paths };
  }

  return { loadCurves };
});
