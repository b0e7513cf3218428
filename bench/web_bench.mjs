// The WebAssembly build's figures: the module's size, the npm package's conversion speed under Node, and the
// converter page in headless Chromium opened from file:// (time until it converts, the longest task on its main
// thread while a million values are converted). Run by scripts/bench-web; medians of ROUNDS runs.
//   node bench/web_bench.mjs [ROUNDS]
import { readFileSync } from 'node:fs';
import { gzipSync, brotliCompressSync, constants } from 'node:zlib';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '..');
const wasmBuild = process.env.ORVEL_WASM_BUILD || path.join(source, 'build-wasm');
const rounds = Number(process.argv[2] || 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = [];
const row = (what, value) => {
  rows.push([what, value]);
  console.log(`${what}: ${value}`);
};

// --- The module's size.
const wasm = readFileSync(path.join(wasmBuild, 'npm/orvel.wasm'));
const kib = (n) => (n / 1024).toFixed(0) + ' KiB';
row('module orvel.wasm', kib(wasm.length));
row('module, gzip -9', kib(gzipSync(wasm, { level: 9 }).length));
row('module, brotli', kib(brotliCompressSync(wasm, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length));
row('page module script orvel-module.js, gzip -9',
  kib(gzipSync(readFileSync(path.join(wasmBuild, 'web/orvel-module.js')), { level: 9 }).length));

// --- A million designations of the kinds people convert: provisional, numbered, comets; all distinct, then
// with each repeated ten times.
function designations(count) {
  const values = [];
  const letters = 'ABCDEFGHJKLMNOPQRSTUVWXY';
  const second = 'ABCDEFGHJKLMNOPQRSTUVWXYZ';
  for (let i = 0; values.length < count; ++i) {
    const j = Math.floor(i / 4);
    const kind = i % 4;
    if (kind === 0) {
      values.push(`${1900 + (j % 200)} ${letters[Math.floor(j / 200) % 24]}${second[Math.floor(j / 4800) % 25]}` +
        `${Math.floor(j / 120000) || ''}`);
    } else if (kind === 1) {
      values.push(String(1 + j));
    } else if (kind === 2) {
      values.push(String.fromCharCode(65 + (Math.floor(j / 10000) % 26)) + String(j % 10000).padStart(4, '0'));
    } else {
      values.push(`C/${1950 + (j % 70)} ${letters[Math.floor(j / 70) % 24]}${1 + Math.floor(j / 1680)}`);
    }
  }
  return values;
}
const distinct = designations(1_000_000);
const repeated = distinct.slice(0, 100_000).flatMap((value) => Array(10).fill(value));
if (new Set(distinct).size !== distinct.length) throw new Error('the generated values are not distinct');

const orvel = await import(pathToFileURL(path.join(wasmBuild, 'npm/orvel.js')).href);
// The engine alone, for the batch call without the JavaScript objects made of its results.
const engine = new Function(readFileSync(path.join(source, 'packaging/npm/engine.js'), 'utf8') +
  '\nreturn orvelEngine();')();
const converter = new engine.Converter(await WebAssembly.compile(wasm));
const time = (work) => {
  const start = process.hrtime.bigint();
  work();
  return Number(process.hrtime.bigint() - start) / 1e9;
};
for (const [name, values] of [['1M distinct values', distinct], ['1M values, 100k distinct', repeated]]) {
  const seconds = [];
  for (let i = 0; i < rounds; ++i) seconds.push(time(() => converter.convert(values)));
  const s = median(seconds);
  row(`batch call (values handed over, converted in the module), ${name}`,
    `${(values.length / s / 1e6).toFixed(2)} M values/s (${(s * 1000).toFixed(0)} ms)`);
}
for (const [name, values] of [['1M distinct values', distinct], ['1M values, 100k distinct', repeated]]) {
  const seconds = [];
  for (let i = 0; i < rounds; ++i) seconds.push(time(() => orvel.convert(values)));
  const s = median(seconds);
  row(`npm convert(), ${name}, to objects`, `${(values.length / s / 1e6).toFixed(2)} M values/s (${(s * 1000).toFixed(0)} ms)`);
}
{
  const seconds = [];
  for (let i = 0; i < rounds; ++i) seconds.push(time(() => orvel.resultFile(distinct, 'csv')));
  const s = median(seconds);
  row('npm resultFile(csv), 1M distinct values', `${(distinct.length / s / 1e6).toFixed(2)} M values/s (${(s * 1000).toFixed(0)} ms)`);
}

// --- The page, from file://, in headless Chromium.
const require = createRequire(path.join(source, 'tests/web/package.json'));
let puppeteer;
try {
  puppeteer = (await import(pathToFileURL(require.resolve('puppeteer-core')).href)).default;
} catch {
  console.log('puppeteer-core is not installed (npm ci in tests/web): no figures of the page');
}
if (puppeteer) {
  const profile = mkdtempSync(path.join(tmpdir(), 'orvel-bench-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const url = pathToFileURL(path.join(wasmBuild, 'web/convert.html')).href;
  const ready = [];
  const interactive = [];
  const typed = [];
  const typedLongest = [];
  const dropped = [];
  const droppedLongest = [];
  const longestAfter = async (page, act) => {
    // Whatever was laid out before (the typed text, as after a paste) is done first, so that only the work of the
    // conversion is timed.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 300))));
    await page.evaluate(() => (window.longTasks = []));
    const before = Date.now();
    await act();
    await page.waitForFunction(() => window.orvelPage.idle(), { timeout: 120000 });
    const took = Date.now() - before;
    return [took, await page.evaluate(() => Math.max(0, ...window.longTasks))];
  };
  for (let i = 0; i < rounds; ++i) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.evaluateOnNewDocument(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((e) => e.duration)))
        .observe({ type: 'longtask', buffered: true });
    });
    const start = Date.now();
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    interactive.push(Date.now() - start);
    await page.evaluate(() => window.orvelPage.whenReady());
    ready.push(Date.now() - start);
    // A file of a million lines dropped on the page.
    await page.evaluate((text) => (window.benchFile = new File([text], 'list.txt')), distinct.join('\n'));
    let [took, longest] = await longestAfter(page, () => page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(window.benchFile);
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }));
    dropped.push(took);
    droppedLongest.push(longest);
    // The same million typed (pasted) into the input.
    await page.evaluate((text) => (document.getElementById('input').value = text), distinct.join('\n'));
    [took, longest] = await longestAfter(page, () => page.click('#convert'));
    typed.push(took);
    typedLongest.push(longest);
    await page.close();
  }
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
  row('page from file://, DOMContentLoaded', `${median(interactive)} ms`);
  row('page from file://, module ready in its worker', `${median(ready)} ms`);
  row('page, a dropped file of 1M distinct lines, until the table shows', `${median(dropped)} ms`);
  row('page, longest main-thread task meanwhile', `${median(droppedLongest).toFixed(0)} ms`);
  row('page, 1M distinct lines in the input, Convert until the table shows', `${median(typed)} ms`);
  row('page, longest main-thread task meanwhile (the browser laying out the input among it)',
    `${median(typedLongest).toFixed(0)} ms`);
}

console.log('\n| figure | value |\n|---|---|');
for (const [what, value] of rows) console.log(`| ${what} | ${value} |`);
