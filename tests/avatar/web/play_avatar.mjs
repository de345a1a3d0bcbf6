// The written avatar in a web player as its users run one: three.js (GLTFLoader,
// AnimationMixer) in Debian's Chromium, driven headless by Playwright. Checks that the
// face meshes' morphTargetInfluences at three times are the file's weights, that the
// mouth cues drive the same targets (by cue and by frame weights), and saves pictures
// of a closed and an open mouth.
// node play_avatar.mjs AVATAR.glb CUES.json PICTURE_FOLDER
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { chromium } from 'playwright-core';

const here = path.dirname(new URL(import.meta.url).pathname);
const [avatarPath, cuesPath, pictures] = process.argv.slice(2);
const fail = (why) => { console.log('FAIL: ' + why); process.exit(1); };

// The animation's keys as the file holds them (GLB JSON chunk and BIN chunk).
const glb = await readFile(avatarPath);
const jsonLength = glb.readUInt32LE(12);
const doc = JSON.parse(glb.subarray(20, 20 + jsonLength).toString('utf8'));
const bin = glb.subarray(20 + jsonLength + 8);
const floats = (accessor) => {
  const a = doc.accessors[accessor], v = doc.bufferViews[a.bufferView];
  const n = a.count * ({ SCALAR: 1, VEC3: 3 })[a.type];
  const out = new Float32Array(n);
  const start = (v.byteOffset ?? 0) + (a.byteOffset ?? 0);
  for (let i = 0; i < n; ++i) out[i] = bin.readFloatLE(start + 4 * i);
  return out;
};
const take = doc.animations.find((a) => a.name === 'take') ?? fail('no animation "take" in ' + avatarPath);
// The face: the animated node whose mesh has the most targets.
const targetCount = (c) => (doc.meshes[doc.nodes[c.target.node].mesh].extras?.targetNames ?? []).length;
const channel = take.channels.reduce((a, c) => (targetCount(c) > targetCount(a) ? c : a), take.channels[0]) ??
                fail('the animation has no channel');
const sampler = take.samplers[channel.sampler];
const times = floats(sampler.input), values = floats(sampler.output);
const names = doc.meshes[doc.nodes[channel.target.node].mesh].extras.targetNames;
const weightsAt = (k) => Object.fromEntries(names.map((n, i) => [n, values[k * names.length + i]]));

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'] });
try {
  const page = await browser.newPage({ viewport: { width: 480, height: 480 } });
  page.on('pageerror', (e) => console.log('page error: ' + e.message));
  const files = { '/player.html': path.join(here, 'player.html'), '/avatar.glb': avatarPath };
  await page.route('http://parlimo.test/**', async (route) => {
    const p = new URL(route.request().url()).pathname;
    const file = files[p] ?? (p.startsWith('/three/') ? path.join(here, 'node_modules', p) : null);
    if (!file) return route.fulfill({ status: 404 });
    const type = p.endsWith('.html') ? 'text/html' : p.endsWith('.js') ? 'text/javascript' : 'model/gltf-binary';
    route.fulfill({ status: 200, contentType: type, body: await readFile(file) });
  });
  await page.goto('http://parlimo.test/player.html');
  await page.waitForFunction(() => window.ready === true, null, { timeout: 60000 });
  const loaded = await page.evaluate((u) => window.loadAvatar(u), 'http://parlimo.test/avatar.glb');
  console.log('clips ' + JSON.stringify(loaded.clips) + ', face meshes ' + loaded.faces.map((f) => f.name).join(' '));
  if (!loaded.clips.some((c) => c.name === 'take')) fail('three.js found no clip "take"');

  // Three keys: the widest open mouth, a closed one, and the middle of the take.
  const open = names.indexOf('viseme_aa');
  let kOpen = 0, kClosed = 0;
  for (let k = 0; k < times.length; ++k) {
    if (values[k * names.length + open] > values[kOpen * names.length + open]) kOpen = k;
    if (weightsAt(k).viseme_PP > weightsAt(kClosed).viseme_PP) kClosed = k;
  }
  let worst = 0, compared = 0;
  for (const k of [kOpen, kClosed, Math.floor(times.length / 2)]) {
    const expected = weightsAt(k);
    const got = await page.evaluate((t) => window.playAt(t), times[k]);
    for (const face of got)
      for (const [name, w] of Object.entries(face.weights)) {
        if (!(name in expected)) continue;
        worst = Math.max(worst, Math.abs(w - expected[name]));
        ++compared;
      }
    console.log(`time ${times[k].toFixed(4)}: viseme_aa ${expected.viseme_aa.toFixed(4)}, viseme_PP ${expected.viseme_PP.toFixed(4)}`);
  }
  console.log(`animation: ${compared} influences compared, farthest from the file ${worst.toExponential(2)}`);
  if (compared < 3 * names.length || worst > 1e-5) fail('three.js does not play the file\'s weights');

  await page.evaluate((t) => window.playAt(t), times[kClosed]);
  const closedPixels = await page.evaluate(() => window.pixels());
  await page.screenshot({ path: path.join(pictures, 'closed.png') });
  await page.evaluate((t) => window.playAt(t), times[kOpen]);
  const openPixels = await page.evaluate(() => window.pixels());
  await page.screenshot({ path: path.join(pictures, 'open.png') });
  let differ = 0;
  for (let i = 0; i < closedPixels.length; i += 4)
    if (Math.abs(closedPixels[i] - openPixels[i]) + Math.abs(closedPixels[i + 1] - openPixels[i + 1]) > 24) ++differ;
  console.log(`pictures: ${differ} pixels differ between the closed and the open mouth`);
  if (differ < 200) fail('the open mouth looks like the closed one');

  // The cues alone, the way web players use such files.
  const cues = JSON.parse(await readFile(cuesPath, 'utf8'));
  const dictionary = new Set(loaded.faces.flatMap((f) => f.targets));
  for (const c of cues.mouthCues) if (!dictionary.has(c.value)) fail(`cue value ${c.value} is no target three.js knows`);
  for (const n of Object.keys(cues.frames[0].weights)) if (!dictionary.has(n)) fail(`frame weight ${n} is no target three.js knows`);
  const picked = cues.mouthCues.filter((c, i) => i > 0 && c.end - c.start > 0.05).slice(0, 3);
  for (const cue of picked) {
    const t = (cue.start + cue.end) / 2;
    const byCue = await page.evaluate(([c, s]) => window.cuesAt(c, s, false), [cues, t]);
    const head = byCue.find((f) => cue.value in f.weights) ?? fail('no face mesh has ' + cue.value);
    if (head.weights[cue.value] !== 1) fail(`at ${t} the cue's target ${cue.value} is ${head.weights[cue.value]}`);
    const blended = await page.evaluate(([c, s]) => window.cuesAt(c, s, true), [cues, t]);
    const frame = [...cues.frames].reverse().find((f) => f.time <= t);
    for (const [name, w] of Object.entries(frame.weights))
      for (const face of blended) if (name in face.weights && Math.abs(face.weights[name] - w) > 1e-6) fail(`blended ${name} at ${t}`);
    console.log(`cue ${cue.start}-${cue.end} ${cue.value}: driven`);
  }
  console.log('OK');
} finally {
  await browser.close();
}
