// The page: takes the two input files, shows what a run would make of them, runs the program,
// offers what it wrote and draws the three panels. All on this machine.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const SVG = 'http://www.w3.org/2000/svg';
  const inputs = { sample: null, reference: null };  // { name, bytes }
  let curves = null;
  let links = [];

  // curves-check's own lines for the findings.
  function diagnosisText(result) {
    const lines = result.findings.map((f) =>
      f.line > 0 ? `${f.file}:${f.line}${f.column > 0 ? ':' + f.column : ''}: ${f.severity}: ${f.message}`
                 : `${f.file}: ${f.severity}: ${f.message}`);
    const warnings = result.findings.filter((f) => f.severity === 'warning').length;
    lines.push(result.completes
      ? `curves-check: a run completes (${warnings} warning${warnings === 1 ? '' : 's'})`
      : 'curves-check: a run stops at the error above');
    return lines.join('\n') + '\n';
  }

  function showFindings(result) {
    const body = $('findings').querySelector('tbody');
    body.replaceChildren();
    for (const f of result.findings) {
      const row = body.insertRow();
      row.className = f.severity;
      for (const [text, cls] of [[f.file], [f.line || ''], [f.column || ''], [f.token, 'token'],
        [f.severity], [f.message]]) {
        const cell = row.insertCell();
        cell.textContent = text;
        if (cls) cell.className = cls;
      }
    }
    $('findings').hidden = result.findings.length === 0;
  }

  function bytesOrNull(input) {
    return input ? input.bytes : null;
  }

  function refresh() {
    $('sample-name').textContent = inputs.sample ? inputs.sample.name : 'none';
    $('reference-name').textContent = inputs.reference ? inputs.reference.name : 'none';
    if (!curves) return;
    if (!inputs.sample && !inputs.reference) {
      $('run').disabled = true;
      return;
    }
    const result = curves.check(bytesOrNull(inputs.sample), bytesOrNull(inputs.reference));
    $('diagnosis').textContent = diagnosisText(result);
    showFindings(result);
    $('run').disabled = false;
  }

  async function take(kind, file) {
    inputs[kind] = { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) };
  }

  // Dropped files go by name (VeltoOutC is the sample file, VeltoOutB the reference file),
  // others into the places still free.
  async function takeDropped(files) {
    const rest = [];
    for (const file of files) {
      if (/veltooutc/i.test(file.name)) await take('sample', file);
      else if (/veltooutb/i.test(file.name)) await take('reference', file);
      else rest.push(file);
    }
    for (const file of rest) await take(inputs.sample && !inputs.reference ? 'reference' : 'sample', file);
    refresh();
  }

  const latin1 = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');

  // What a failed run leaves, file by file: those closed before the failure are complete, the
  // one open at the failure keeps the whole 128-byte blocks already written, later ones are
  // not written (a file of an earlier run stays as it was).
  function leftBehind(file) {
    return file.openAtFailure
      ? `open at the failure: ${file.bytes.length} bytes, the whole 128-byte blocks written before it`
      : 'complete';
  }

  function showDownloads(result) {
    for (const url of links) URL.revokeObjectURL(url);
    links = [];
    const list = $('downloads');
    list.replaceChildren();
    for (const path of curves.paths.results) {
      const name = path.slice(path.lastIndexOf('/') + 1);
      const file = result.files.find((f) => f.name === name);
      const item = document.createElement('li');
      if (file) {
        const url = URL.createObjectURL(new Blob([file.bytes], { type: 'application/octet-stream' }));
        links.push(url);
        const a = document.createElement('a');
        a.href = url;
        a.download = name;
        a.id = 'download-' + name.replace('.', '-');
        a.textContent = `${name} (${file.bytes.length} bytes)`;
        item.append(a);
        if (result.status !== 0) {
          const note = document.createElement('span');
          note.className = 'note';
          note.textContent = leftBehind(file);
          item.append(note);
        }
      } else {
        item.textContent = `${name}: not written by this run`;
      }
      list.append(item);
    }
  }

  function runProgram() {
    const diskBytes = Number($('disk-bytes').value) || 0;
    const result = curves.run(bytesOrNull(inputs.sample), bytesOrNull(inputs.reference), { diskBytes });
    $('status').textContent = result.status === 0 ? 'Complete (exit status 0)' : 'Failed (exit status 1)';
    $('status').className = result.status === 0 ? 'complete' : 'failed';
    $('run-time').textContent = `run time ${result.milliseconds.toFixed(1)} ms`;
    $('failure').hidden = result.status === 0;
    if (result.status !== 0) {
      $('report').textContent = result.report ? result.report.join('\n') : '';
      $('left-behind').textContent = result.files.length === 0
        ? 'No result file was written; files of an earlier run stay as they were.'
        : result.files.some((f) => f.openAtFailure)
          ? 'The files closed before the failure are complete; the one open at the failure keeps only the whole 128-byte blocks written before it; later ones are not written, and files of an earlier run stay as they were.'
          : 'The files written before the failure are complete; later ones are not written, and files of an earlier run stay as they were.';
    }
    showDownloads(result);
    draw(result);
  }

  // ---- The panels: numbers as the result files give them, read back for drawing only. ----

  function numbers(bytes) {
    return latin1(bytes).split(/[\s,\x1a]+/).filter((t) => t !== '').map(Number);
  }

  function pairs(values, from) {
    const out = [];
    for (let i = from; i + 1 < values.length; i += 2) out.push([values[i], values[i + 1]]);
    return out;
  }

  function element(name, attributes, parent) {
    const e = document.createElementNS(SVG, name);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    if (parent) parent.append(e);
    return e;
  }

  function range(values) {
    let lo = Infinity;
    let hi = -Infinity;
    for (const v of values) if (Number.isFinite(v)) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
    if (!(lo <= hi)) return [0, 1];
    if (lo === hi) return [lo - 1, hi + 1];
    const pad = (hi - lo) * 0.04;
    return [lo - pad, hi + pad];
  }

  // Ticks at round numbers in [lo, hi]: every multiple there of a step of 1, 2 or 5 times a
  // power of ten, the smallest step that leaves at most six intervals across the range (never
  // more than eight ticks, where the range is near a value's last digits). Each label is the
  // multiple's shortest text, so 3 * 0.1 reads 0.3, with an exponent far from 1.
  function roundTicks(lo, hi) {
    const wanted = hi / 6 - lo / 6;  // no overflow where the range spans the largest reals
    const power = 10 ** Math.floor(Math.log10(wanted));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= wanted * (1 - 1e-12));
    // The digits that tell the multiples apart, and two more for k * step's rounding to drop.
    const digits = Math.min(17, Math.ceil(Math.log10(Math.max(-lo, hi) / step)) + 2);
    const ticks = [];
    for (let k = Math.ceil(lo / step); k * step <= hi && ticks.length < 8; k++) {
      const value = Number((k * step).toPrecision(Math.max(1, digits))) || 0;  // no "-0"
      const size = Math.abs(value);
      const text = size !== 0 && (size >= 1e6 || size < 1e-4) ? value.toExponential() : String(value);
      ticks.push({ value, text });
    }
    return ticks;
  }

  // One panel: a frame with ticks, and series of points or lines in its coordinates.
  function panel(svg, xs, ys) {
    svg.replaceChildren();
    const width = svg.clientWidth || 1000;
    const height = svg.clientHeight || 240;
    svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
    const left = 70, right = 12, top = 12, bottom = 26;
    const [x0, x1] = range(xs);
    const [y0, y1] = range(ys);
    const sx = (x) => left + ((x - x0) / (x1 - x0)) * (width - left - right);
    const sy = (y) => height - bottom - ((y - y0) / (y1 - y0)) * (height - top - bottom);
    element('rect', { x: left, y: top, width: width - left - right, height: height - top - bottom, class: 'axis' }, svg);
    for (const { value, text } of roundTicks(x0, x1)) {
      // A label at the right edge ends there, within the picture.
      const anchor = sx(value) > width - right - 24 ? 'end' : 'middle';
      element('text', { x: sx(value), y: height - 8, 'text-anchor': anchor, class: 'tick x-tick' }, svg).textContent = text;
    }
    for (const { value, text } of roundTicks(y0, y1)) {
      element('text', { x: left - 6, y: sy(value) + 4, 'text-anchor': 'end', class: 'tick y-tick' }, svg).textContent = text;
    }
    const fine = (v) => v.toFixed(1);
    return {
      points(list, cls) {
        let d = '';
        for (const [x, y] of list) if (Number.isFinite(x) && Number.isFinite(y)) d += `M${fine(sx(x))} ${fine(sy(y))}h0`;
        element('path', { d, class: cls }, svg);
      },
      line(list, cls) {
        const d = list.filter(([x, y]) => Number.isFinite(x) && Number.isFinite(y))
          .map(([x, y], i) => `${i ? 'L' : 'M'}${fine(sx(x))} ${fine(sy(y))}`).join('');
        element('path', { d, class: cls }, svg);
      },
      level(y, cls, label) {
        element('line', { x1: left, x2: width - right, y1: sy(y), y2: sy(y), class: cls }, svg);
        element('text', { x: width - right - 4, y: sy(y) - 4, 'text-anchor': 'end', class: 'legend' }, svg).textContent = label;
      },
    };
  }

  function draw(result) {
    const file = (name) => result.files.find((f) => f.name === name);
    const sampleValues = inputs.sample ? numbers(inputs.sample.bytes) : [];
    const samples = pairs(sampleValues, 1).slice(0, Math.max(0, sampleValues[0] | 0));
    const grid = inputs.reference ? pairs(numbers(inputs.reference.bytes), 0).slice(0, 1000) : [];
    const complete = result.status === 0;
    $('plots').hidden = !complete;
    if (!complete) return;

    const curvesPanel = panel($('plot-curves'), samples.map((p) => p[0]).concat(grid.map((p) => p[0])),
      samples.map((p) => p[1]).concat(grid.map((p) => p[1])));
    curvesPanel.line(grid, 'reference');
    curvesPanel.points(samples, 'samples');

    const stats = numbers(file('CSTAT.txt').bytes);  // count, mean, standard deviation
    const differences = pairs(numbers(file('FD1.txt').bytes), 1);
    const [mean, spread] = [stats[1], stats[2]];
    const differencesPanel = panel($('plot-differences'), differences.map((p) => p[0]),
      differences.map((p) => p[1]).concat([mean - spread, mean + spread]));
    differencesPanel.points(differences, 'differences');
    differencesPanel.level(mean, 'mean', 'mean');
    differencesPanel.level(mean + spread, 'spread', '+1 s.d.');
    differencesPanel.level(mean - spread, 'spread', '\u22121 s.d.');

    // Grid index and level of each point inside the grid, drawn at the grid point's x.
    const levels = pairs(numbers(file('FD3.txt').bytes), 1)
      .map(([index, level]) => [grid[index - 1] ? grid[index - 1][0] : index, level]);
    const levelsPanel = panel($('plot-levels'), levels.map((p) => p[0]), levels.map((p) => p[1]));
    levelsPanel.points(levels, 'levels');
  }

  // ---- Wiring ----

  for (const kind of ['sample', 'reference']) {
    $(kind + '-file').addEventListener('change', async (event) => {
      const file = event.target.files[0];
      if (file) await take(kind, file);
      else inputs[kind] = null;
      refresh();
    });
  }
  const zone = $('drop-zone');
  for (const type of ['dragenter', 'dragover']) {
    document.addEventListener(type, (event) => { event.preventDefault(); zone.classList.add('over'); });
  }
  document.addEventListener('dragleave', () => zone.classList.remove('over'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('over');
    takeDropped(Array.from(event.dataTransfer.files));
  });
  $('run').addEventListener('click', runProgram);

  CurvesWeb.loadCurves().then((loaded) => {
    curves = loaded;
    $('load-state').textContent = 'Ready.';
    $('load-state').dataset.ready = 'true';
    refresh();
  }, (error) => {
    $('load-state').textContent = 'The program could not be loaded: ' + error;
  });
})();
