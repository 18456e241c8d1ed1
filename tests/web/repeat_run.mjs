// The module's share of a run without node's start: loads the module once, then runs it COUNT
// times on NORV/ of the working directory, writing the result files each time as run.mjs does.
// For timing side by side with COUNT runs of the native program.
//   node repeat_run.mjs WEB_DIR COUNT
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [webDir, count] = [path.resolve(process.argv[2]), Number(process.argv[3])];
const { loadCurves } = createRequire(import.meta.url)(path.join(webDir, 'curves-api.js'));
const curves = await loadCurves();
for (let i = 0; i < count; i++) {
  const result = curves.run(fs.readFileSync(curves.paths.sample), fs.readFileSync(curves.paths.reference));
  if (result.status !== 0) throw new Error(result.report.join('\n'));
  for (const file of result.files) fs.writeFileSync(file.path, file.bytes);
}
