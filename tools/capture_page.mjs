// Renders the converter page for the README and the manual: desktop and phone widths, German and English, with
// the examples converted. Run by hand after a change of the page (its output is committed):
//   node tools/capture_page.mjs     (needs the WebAssembly build and npm ci in tests/web)
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(source, 'tests/web/package.json'));
const puppeteer = (await import(pathToFileURL(require.resolve('puppeteer-core')).href)).default;
const page = pathToFileURL(path.join(source, 'build-wasm/web/convert.html')).href;
const profile = mkdtempSync(path.join(tmpdir(), 'orvel-capture-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--hide-scrollbars', '--force-color-profile=srgb'],
});
const sizes = { desktop: { width: 1280, height: 760, deviceScaleFactor: 1 },
  phone: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true } };
for (const [name, viewport] of Object.entries(sizes)) {
  for (const lang of ['de', 'en']) {
    const tab = await browser.newPage();
    await tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    await tab.setViewport(viewport);
    await tab.goto(page + '?lang=' + lang);
    await tab.evaluate(() => window.orvelPage.whenReady());
    await tab.click('#examples');
    await tab.waitForFunction(() => window.orvelPage.idle());
    const file = path.join(source, 'website', `convert_${name}_${lang}.png`);
    await tab.screenshot({ path: file, fullPage: name === 'phone' });
    console.log(file);
    await tab.close();
  }
}
await browser.close();
rmSync(profile, { recursive: true, force: true });
