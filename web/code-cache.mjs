// Leaves curves.js.cache beside curves.js: the code node compiled while it loaded the module and
// ran it once, so that the next start need not compile it again. node itself passes over a
// cache made by another version of it, but would take one made for another curves.js of the
// same length; so curves.js ends with a line naming its own bytes, and the cache begins with
// that line.
//   node code-cache.mjs WEB_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const webDir = path.resolve(process.argv[2]);
const script = path.join(webDir, 'curves.js');
const cache = path.join(webDir, 'curves.js.cache');
const Mark = '//# curves-code ';

let source = fs.readFileSync(script, 'latin1');
const marked = source.lastIndexOf('\n' + Mark);
if (marked >= 0) source = source.slice(0, marked + 1);
if (!source.endsWith('\n')) source += '\n';
const line = Mark + crypto.createHash('sha256').update(source, 'latin1').digest('hex') + '\n';
fs.writeFileSync(script, source + line, 'latin1');

fs.rmSync(cache, { force: true });
const api = createRequire(import.meta.url)(path.join(webDir, 'curves-api.js'));
const curves = await api.loadCurves();
curves.run(Buffer.from('1\r\n1 2\r\n'), Buffer.from('1 2\r\n3 4\r\n'));
fs.writeFileSync(cache, Buffer.concat([Buffer.from(line, 'latin1'), api.codeCache()]));
