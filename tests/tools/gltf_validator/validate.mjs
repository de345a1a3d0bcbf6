// Runs the Khronos glTF validator (npm gltf-validator, installed beside this script by
// scripts/install-deps) on each file named, prints its findings, and exits 1 when a
// file has an error or a warning, 2 when the validator is not installed.
import { createRequire } from 'node:module';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const require = createRequire(import.meta.url);
let validator;
try {
  validator = require('gltf-validator');
} catch (e) {
  console.error('gltf-validator is not installed beside ' + path.dirname(new URL(import.meta.url).pathname) +
                ': run scripts/install-deps (' + e.message.split('\n')[0] + ')');
  process.exit(2);
}

let failed = false;
for (const file of process.argv.slice(2)) {
  const bytes = await readFile(file);
  const report = await validator.validateBytes(new Uint8Array(bytes), {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) => readFile(path.resolve(path.dirname(file), decodeURIComponent(uri))),
  });
  const i = report.issues;
  console.log(`${file}: ${i.numErrors} errors, ${i.numWarnings} warnings, ${i.numInfos} infos, ${i.numHints} hints` +
              ` (validator ${report.validatorVersion})`);
  for (const m of i.messages) console.log(`  ${['error', 'warning', 'info', 'hint'][m.severity]} ${m.code} ${m.pointer ?? ''}: ${m.message}`);
  if (i.numErrors > 0 || i.numWarnings > 0) failed = true;
}
process.exit(failed ? 1 : 0);
