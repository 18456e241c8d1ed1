// The web module against the native program, case by case: each case's fixed directory is made
// twice, the native curves runs in one and `node run.mjs` in the other, and the exit status,
// the report (its offset aside) and every file of NORV/ must be the same bytes. The module's
// check findings, printed as curves-check prints them, must be curves-check's output.
//   node end_to_end.mjs WEB_DIR NATIVE_BUILD DATA_DIR WORK_DIR
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

const [webDir, nativeBuild, dataDir, workDir] = process.argv.slice(2).map((p) => path.resolve(p));
const runScript = path.join(webDir, 'run.mjs');
const nativeCurves = path.join(nativeBuild, 'src', 'curves');
const nativeCheck = path.join(nativeBuild, 'src', 'check', 'curves-check');
const writeFaults = path.join(nativeBuild, 'tests', 'end_to_end', 'libcurves_write_faults.so');
// The fault library reaches only a dynamically linked program: a statically linked curves has a
// dynamically linked twin beside it for the runs under the library.
const twin = path.join(nativeBuild, 'src', 'preloadable', 'curves');
const faultableCurves = fs.existsSync(twin) ? twin : nativeCurves;
for (const program of [nativeCurves, nativeCheck, writeFaults]) {
  if (!fs.existsSync(program)) {
    throw new Error(`${program} is missing: build the native programs first (cmake --workflow --preset soft)`);
  }
}
const { loadCurves } = createRequire(import.meta.url)(path.join(webDir, 'curves-api.js'));

const example = (name) => fs.readFileSync(path.join(dataDir, name));
// The cases, shared with the Python module's tests (tests/end_to_end/cases.json): each is what
// NORV/ holds before the run (a string or bytes per file; a file name ending in "/" is a
// directory), or null for no NORV/ at all.
const linear = (n) => Array.from({ length: n }, (_, i) => `${i + 1} ${10 * (i + 1)}\r\n`).join('');
const fileOf = (value) => (typeof value === 'string' ? value
  : 'example' in value ? example(value.example) : linear(value.linear));
const cases = JSON.parse(fs.readFileSync(new URL('../end_to_end/cases.json', import.meta.url))).cases
  .map(({ name, files }) => [name, files === null ? null
    : Object.fromEntries(Object.entries(files).map(([file, value]) => [file, fileOf(value)]))]);
const linearReference = linear(1000);
const threePoints = '3\r\n2.5 30\r\n3 20\r\n-4 7.5\r\n';

function makeDirectory(root, files) {
  fs.rmSync(root, { recursive: true, force: true });
  fs.mkdirSync(root, { recursive: true });
  if (files === null) return;
  const norv = path.join(root, 'NORV');
  fs.mkdirSync(norv);
  for (const [name, content] of Object.entries(files)) {
    if (name.endsWith('/')) fs.mkdirSync(path.join(norv, name));
    else fs.writeFileSync(path.join(norv, name), typeof content === 'string' ? Buffer.from(content, 'latin1') : content);
  }
}

// Every file of NORV/ with its bytes; directories as such.
function contents(root) {
  const norv = path.join(root, 'NORV');
  if (!fs.existsSync(norv)) return null;
  const out = {};
  for (const name of fs.readdirSync(norv).sort()) {
    const p = path.join(norv, name);
    out[name] = fs.statSync(p).isDirectory() ? 'directory' : fs.readFileSync(p).toString('latin1');
  }
  return out;
}

const latin1 = (bytes) => Buffer.from(bytes).toString('latin1');

// Both programs name the module "curves"; the offsets differ, as two builds' code does.
const offsetless = (stdout) => stdout.replace(/ at [0-9A-F]{8,}\.\n/, ' at <offset>.\n');

function run(command, args, cwd) {
  const r = spawnSync(command, args, { cwd, encoding: 'latin1' });
  if (r.error) throw r.error;
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

for (const [name, files] of cases) {
  test(`run: ${name}`, () => {
    const root = path.join(workDir, name.replaceAll(' ', '-'));
    makeDirectory(path.join(root, 'native'), files);
    makeDirectory(path.join(root, 'web'), files);
    const native = run(nativeCurves, [], path.join(root, 'native'));
    const web = run(process.execPath, [runScript], path.join(root, 'web'));
    assert.equal(web.stderr, '');
    assert.equal(web.status, native.status);
    if (native.status !== 0) assert.match(web.stdout, /^Exception \w+ in module curves at [0-9A-F]{8}\.\n/);
    assert.equal(offsetless(web.stdout), offsetless(native.stdout));
    assert.deepEqual(contents(path.join(root, 'web')), contents(path.join(root, 'native')));
  });
}

// curves-check's own lines from the module's findings.
function checkText(result) {
  const lines = result.findings.map((f) =>
    f.line > 0 ? `${f.file}:${f.line}${f.column > 0 ? ':' + f.column : ''}: ${f.severity}: ${f.message}` : `${f.file}: ${f.severity}: ${f.message}`);
  const warnings = result.findings.filter((f) => f.severity === 'warning').length;
  lines.push(result.completes
    ? `curves-check: a run completes (${warnings} warning${warnings === 1 ? '' : 's'})`
    : 'curves-check: a run stops at the error above');
  return lines.join('\n') + '\n';
}

// Left out: a directory in a file's place. The check call takes the inputs as bytes, so no
// directory can stand for one; and curves-check looks at where the results go through the
// file system, not at the module's directory in memory, where in the page no result file
// exists before a run.
const directories = ['sample file is a directory', 'statistics file is a directory',
  'third result file is a directory'];
const checkCases = cases.filter(([name]) => !directories.includes(name)).concat([
  ['grid not ascending', { 'VeltoOutC.txt': threePoints, 'VeltoOutB.txt': '5 1\r\n' + linearReference.slice(0, -12) }],
  ['more on the count line', { 'VeltoOutC.txt': '1 7\r\n1 2\r\n', 'VeltoOutB.txt': linearReference }],
]);

test('check: findings as curves-check gives them', async (t) => {
  const curves = await loadCurves();
  const bytes = (files, name) => (files && name in files ? Buffer.from(files[name], typeof files[name] === 'string' ? 'latin1' : undefined) : null);
  for (const [name, files] of checkCases) {
    await t.test(name, () => {
      const root = path.join(workDir, 'check-' + name.replaceAll(' ', '-'));
      makeDirectory(root, files);
      const native = run(nativeCheck, [], root);
      const result = curves.check(bytes(files, 'VeltoOutC.txt'), bytes(files, 'VeltoOutB.txt'),
        { directoryExists: files !== null });
      assert.equal(checkText(result), native.stdout);
      assert.equal(result.completes, native.status === 0);
      for (const f of result.findings) {
        if (f.line > 0) assert.ok(f.token === '' || !/[\s\x1a]/.test(f.token), f.token);
      }
    });
  }
});

// The token each finding stands at, which curves-check's own lines do not show.
test('check: the token at a finding', async () => {
  const curves = await loadCurves();
  const reference = Buffer.from(linearReference);
  const table = [
    ['1\r\n1,5 2\r\n', 'error', 2, 1, '1,5'],
    ['\xef\xbb\xbf1\r\n1 2\r\n', 'error', 1, 1, '\xef\xbb\xbf1'],
    ['2\r\n1 1e5000\r\n2 3\r\n', 'error', 2, 3, '1e5000'],
    ['1 7\r\n1 2\r\n', 'warning', 1, 3, '7'],
    ['2\r1 5\r2 x7\x1a', 'error', 3, 3, 'x7'],
  ];
  for (const [sample, severity, line, column, token] of table) {
    const { findings } = curves.check(Buffer.from(sample, 'latin1'), reference);
    const found = findings.find((f) => f.severity === severity);
    assert.deepEqual([found.line, found.column, found.token], [line, column, token], JSON.stringify(sample));
  }
});

// A disk that fills while FD1 is written. The native program meets it through the write-fault
// library (write 1 is the statistics file's, writes 2, 3, ... FD1's 128-byte blocks); the
// module through a smaller disk that holds the statistics file and `blocks` blocks and a half.
test('a full disk: the files before it complete, the open one in whole blocks', async () => {
  const curves = await loadCurves();
  const sample = example('VeltoOutC.txt');
  const reference = example('VeltoOutB.txt');
  for (const blocks of [0, 1, 77]) {
    const root = path.join(workDir, `full-disk-${blocks}`);
    makeDirectory(root, { 'VeltoOutC.txt': sample, 'VeltoOutB.txt': reference });
    const native = spawnSync(faultableCurves, [], {
      cwd: root, encoding: 'latin1',
      env: { ...process.env, LD_PRELOAD: writeFaults, CURVES_FAULT: `short:${blocks + 2}` },
    });
    const nativeFiles = contents(root);
    const statistics = Buffer.byteLength(nativeFiles['CSTAT.txt'], 'latin1');
    const web = curves.run(sample, reference, { diskBytes: statistics + blocks * 128 + 64 });
    assert.equal(web.status, native.status);
    assert.equal(offsetless(latin1(web.reportBytes)), offsetless(native.stdout));
    assert.deepEqual(web.files.map((f) => [f.name, latin1(f.bytes), f.openAtFailure]),
      [['CSTAT.txt', nativeFiles['CSTAT.txt'], false], ['FD1.txt', nativeFiles['FD1.txt'], true]]);
    assert.equal(web.files[1].bytes.length, blocks * 128);
    assert.ok(!('FD2.txt' in nativeFiles) && !('FD3.txt' in nativeFiles));
  }
});

// node compiles curves.js with the cache the build left beside it. A cache made for another
// curves.js (here one of the same length, which node alone would take) is passed over, and the
// run gives the same bytes.
test('the code cache: taken for its own curves.js, passed over for another', () => {
  const probe = (dir) => run(process.execPath, ['-e',
    `process.stdout.write(String(require(${JSON.stringify(path.join(dir, 'curves-api.js'))}).codeCacheUsed))`], dir);
  assert.equal(probe(webDir).stdout, 'true');

  const other = path.join(workDir, 'other-build');
  fs.rmSync(other, { recursive: true, force: true });
  fs.mkdirSync(other, { recursive: true });
  for (const name of ['curves.js', 'curves.wasm', 'curves-api.js', 'run.mjs']) {
    fs.copyFileSync(path.join(webDir, name), path.join(other, name));
  }
  const script = path.join(other, 'curves.js');
  const text = fs.readFileSync(script, 'latin1');
  assert.ok(text.includes('"./this.program"'));
  fs.writeFileSync(script, text.replace('"./this.program"', '"./that.program"'), 'latin1');
  const codeCache = fileURLToPath(new URL('../../web/code-cache.mjs', import.meta.url));
  assert.equal(run(process.execPath, [codeCache, other], other).status, 0);
  assert.equal(probe(other).stdout, 'true');
  fs.copyFileSync(path.join(webDir, 'curves.js.cache'), path.join(other, 'curves.js.cache'));
  assert.equal(fs.statSync(script).size, fs.statSync(path.join(webDir, 'curves.js')).size);
  assert.equal(probe(other).stdout, 'false');

  const files = { 'VeltoOutC.txt': example('VeltoOutC.txt'), 'VeltoOutB.txt': example('VeltoOutB.txt') };
  const root = path.join(workDir, 'other-build-run');
  makeDirectory(path.join(root, 'native'), files);
  makeDirectory(path.join(root, 'web'), files);
  const native = run(nativeCurves, [], path.join(root, 'native'));
  const web = run(process.execPath, [path.join(other, 'run.mjs')], path.join(root, 'web'));
  assert.deepEqual([web.status, web.stdout, web.stderr], [native.status, native.stdout, '']);
  assert.deepEqual(contents(path.join(root, 'web')), contents(path.join(root, 'native')));
});
