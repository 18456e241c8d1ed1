// Leaves curves.js.cache beside curves.js: the code node compiled while it loaded the module and
// ran it once, so that the next start need not compile it again.
//   node code-cache.mjs WEB_DIR
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const webDir = path.resolve(process.argv[2]);
fs.rmSync(path.join(webDir, 'curves.js.cache'), { force: true });
const api = createRequire(import.meta.url)(path.join(webDir, 'curves-api.js'));
const curves = await api.loadCurves();
curves.run(Buffer.from('1\r\n1 2\r\n'), Buffer.from('1 2\r\n3 4\r\n'));
api.writeCodeCache();
