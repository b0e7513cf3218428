// The converter page, opened from file:// in headless Chromium, against orvel-cli: the table, the report, the copied
// text and every downloaded file, for typed and dropped input, in both languages and all modes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { gzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import {
  FIXTURES, FORMATS, LANGS, MODES, WASM_BUILD, convertArgs, reportLine, runCli, tsvRows, withoutZipTimes,
} from './cli.mjs';

const PAGE = pathToFileURL(path.join(WASM_BUILD, 'web/convert.html')).href;
const scratch = mkdtempSync(path.join(tmpdir(), 'orvel-page-'));
const EXAMPLES = ['00001', '1491', 'C3456', '~0100', '800000', '~0kpE', '1500000', '~3gvY', 'K07Tf8A', '2007 TA418',
  'K20RB8X', 'C/2023 S3', 'CK23S030', '1994 P1-B', 'J94P01b', '67P', '0067P', 'Jupiter XIII', 'J013S', 'ABC1861'];
// Typed lines beyond the examples: repeats, blanks around and inside, an empty line, an extended form, markup.
const TYPED = [...EXAMPLES, '  1995   XA ', '', 'K07Tf8A', '1I', '2026 CA620', 'a<b>&"c"', '12345'];

let browser;
before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.ORVEL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(scratch, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A fresh page whose browser speaks `language`, with the text handed to the clipboard kept for the test.
async function openPage(language) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.errors = errors;
  await page.setViewport({ width: 1280, height: 1600 });
  await page.evaluateOnNewDocument((language) => {
    Object.defineProperty(navigator, 'language', { get: () => language });
    window.copied = [];
    Object.defineProperty(navigator, 'clipboard', {
      get: () => ({ writeText: async (text) => window.copied.push(text) }),
    });
  }, language);
  page.session = await page.createCDPSession();
  await page.goto(PAGE);
  await page.evaluate(() => window.orvelPage.whenReady());
  return page;
}

async function tableRows(page) {
  return page.$$eval('#rows tr:not(.spacer)', (rows) =>
    rows.map((row) => Array.from(row.cells, (cell) => cell.textContent)));
}
async function statusText(page) {
  return page.$eval('#status', (status) => status.textContent);
}
// Waits until the page is done with the work started by `act` and has drawn its rows.
async function settle(page, act) {
  await act();
  await page.waitForFunction(() => window.orvelPage.idle());
}
async function setOptions(page, { mode = 'auto', extended = false }) {
  await page.select('#mode', mode);
  const checked = await page.$eval('#extended', (box) => box.checked);
  if (checked !== extended) await page.click('#extended');
}
async function setLanguage(page, lang) {
  const now = await page.evaluate(() => document.documentElement.lang);
  if (now !== lang) await settle(page, () => page.click('#lang'));
}
// Drops a file on the page as a user's file manager would.
async function dropFile(page, name, bytes) {
  await page.evaluate((name, data) => {
    const file = new File([Uint8Array.from(data)], name);
    const transfer = new DataTransfer();
    transfer.items.add(file);
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, Array.from(bytes));
}
// Clicks a download button and gives the file's bytes; each download goes to a folder of its own.
async function download(page, format) {
  const folder = mkdtempSync(path.join(scratch, 'download-'));
  await page.session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  const file = path.join(folder, 'orvel_results.' + format);
  await page.click(`[data-format="${format}"]`);
  for (let i = 0; i < 400 && !existsSync(file); ++i) await new Promise((resolve) => setTimeout(resolve, 25));
  return readFileSync(file);
}
function sameResultFile(format, actual, expected, what) {
  if (format === 'ods') assert.deepEqual(withoutZipTimes(actual), withoutZipTimes(expected), what);
  else assert.deepEqual(actual, expected, what);
}

describe('typed input', () => {
  test('gives orvel-cli\'s rows in every mode, language and rule set', async () => {
    const page = await openPage('de-DE');
    await page.type('#input', TYPED.join('\n'));
    for (const lang of LANGS) {
      await setLanguage(page, lang);
      for (const mode of MODES) {
        for (const extended of [false, true]) {
          await setOptions(page, { mode, extended });
          await settle(page, () => page.click('#convert'));
          const cli = runCli([...convertArgs(TYPED, { mode, lang, extended }), '--format', 'txt', '-o', '-']);
          const rows = tsvRows(cli.stdout);
          assert.deepEqual(await tableRows(page), rows, `${lang} ${mode} ${extended}`);
          // The window's status: the rows, those converted and those marked, the repeats of the 26 lines given.
          const errors = rows.filter((row) => row[1] === 'error').length;
          const words = lang === 'de'
            ? `${rows.length} Zeilen verarbeitet, ${rows.length - errors} umgewandelt, ${errors} markiert. ` +
              `${26 - rows.length} Wiederholung${26 - rows.length === 1 ? '' : 'en'} entfernt.`
            : `${rows.length} lines processed, ${rows.length - errors} converted, ${errors} marked. ` +
              `${26 - rows.length} repeat${26 - rows.length === 1 ? '' : 's'} removed.`;
          assert.equal(await statusText(page), words);
        }
      }
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // A page for each language and mode: Chromium lets a page start only so many downloads in a row.
  test('copies and downloads exactly what orvel-cli writes, in every language and mode', async () => {
    for (const [lang, mode] of LANGS.flatMap((lang) => MODES.map((mode) => [lang, mode]))) {
      const page = await openPage(lang);
      await page.$eval('#input', (input, text) => (input.value = text), TYPED.join('\n'));
      await setOptions(page, { mode, extended: mode === 'auto' });
      await settle(page, () => page.click('#convert'));
      const args = convertArgs(TYPED, { lang, mode, extended: mode === 'auto' });
      await page.click('#copy');
      await page.waitForFunction(() => window.copied.length === 1);
      // The console's table: the result file's text without its byte-order mark.
      assert.equal(await page.evaluate(() => window.copied[0]), runCli(args).stdout.toString('utf8'));
      for (const format of FORMATS) {
        const expected = runCli([...args, '--format', format, '-o', '-']).stdout;
        sameResultFile(format, await download(page, format), expected, `${format} ${lang} ${mode}`);
      }
      await page.close();
    }
  });
});

describe('dropped files', () => {
  const fixtures = readdirSync(FIXTURES).filter((name) => !name.startsWith('.'));
  const gz = 'import_obs80_records.obs.gz';
  writeFileSync(path.join(scratch, gz), gzipSync(readFileSync(path.join(FIXTURES, 'import_obs80_records.obs'))));

  test('give orvel-cli --input\'s rows and report, or its refusal, for every fixture, mode and language', async () => {
    const page = await openPage('de-AT');
    for (const lang of LANGS) {
      await setLanguage(page, lang);
      for (const mode of MODES) {
        await setOptions(page, { mode });
        for (const name of [...fixtures, gz]) {
          const folder = name === gz ? scratch : FIXTURES;
          const cli = runCli(['--input', name, '--mode', mode, '--lang', lang, '--import-report', '--format', 'txt',
            '-o', '-'], { cwd: folder });
          await settle(page, () => dropFile(page, name, readFileSync(path.join(folder, name))));
          const what = `${name} ${mode} ${lang}`;
          if (cli.status === 3) {
            assert.ok((await statusText(page)).includes(cli.stderr.trimEnd().replace(/^[^:]*: /, '')), what);
            assert.ok(await page.$eval('#status', (status) => status.classList.contains('failed')));
            continue;
          }
          assert.deepEqual(await tableRows(page), cli.status === 2 ? [] : tsvRows(cli.stdout), what);
          assert.equal(await page.$eval('#report', (report) => report.textContent), reportLine(cli.stderr), what);
        }
      }
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a file chosen with Load file gives the same as one dropped', async () => {
    const page = await openPage('en-US');
    const name = 'xml_ades_observation.xml';
    const input = await page.$('#file');
    await settle(page, () => input.uploadFile(path.join(FIXTURES, name)));
    const cli = runCli(['--input', name, '--lang', 'en', '--import-report', '--format', 'txt', '-o', '-'],
      { cwd: FIXTURES });
    assert.deepEqual(await tableRows(page), tsvRows(cli.stdout));
    assert.equal(await page.$eval('#report', (report) => report.textContent), reportLine(cli.stderr));
    for (const format of FORMATS) {
      const expected = runCli(['--input', name, '--lang', 'en', '--format', format, '-o', '-'], { cwd: FIXTURES });
      sameResultFile(format, await download(page, format), expected.stdout, format);
    }
    // The rows and the report follow a change of language.
    await setLanguage(page, 'de');
    const german = runCli(['--input', name, '--lang', 'de', '--import-report', '--format', 'txt', '-o', '-'],
      { cwd: FIXTURES });
    assert.deepEqual(await tableRows(page), tsvRows(german.stdout));
    assert.equal(await page.$eval('#report', (report) => report.textContent), reportLine(german.stderr));
    assert.equal(await statusText(page), reportLine(german.stderr));
    await page.close();
  });

  test('an XML document for the full parser and other compressions are named, and the page works on', async () => {
    const page = await openPage('en-US');
    const doctype = '<?xml version="1.0"?>\n<!DOCTYPE a [<!ENTITY d "K07Tf8A">]>\n<a><provID>&d;</provID></a>\n';
    await settle(page, () => dropFile(page, 'doc.xml', Buffer.from(doctype)));
    assert.match(await statusText(page), /^The file doc\.xml needs the full XML parser/);
    await settle(page, () => dropFile(page, 'list.txt.xz', Buffer.from([0xfd, 0x37])));
    assert.match(await statusText(page), /^The file list\.txt\.xz is compressed with xz/);
    await settle(page, () => dropFile(page, 'broken.txt.gz', Buffer.from([0x1f, 0x8b, 1, 2, 3])));
    assert.match(await statusText(page), /^The file broken\.txt\.gz could not be read: gzip: /);
    await settle(page, () => dropFile(page, 'plain_list.txt', readFileSync(path.join(FIXTURES, 'plain_list.txt'))));
    assert.ok((await tableRows(page)).length > 0);
    await page.close();
  });
});

describe('the table', () => {
  test('sorts each column descending first, then ascending, equal texts in the order shown', async () => {
    const page = await openPage('de-DE');
    await page.$eval('#input', (input, text) => (input.value = text), TYPED.join('\n'));
    await settle(page, () => page.click('#convert'));
    const rows = await tableRows(page);
    for (const column of [0, 1, 5]) {
      for (const descending of [true, false]) {
        await settle(page, () => page.click(`#head th:nth-child(${column + 1})`));
        const shown = await tableRows(page);
        const expected = [...shown].sort((a, b) => {
          const x = a[column].toLowerCase();
          const y = b[column].toLowerCase();
          return x === y ? 0 : (x < y) !== descending ? -1 : 1;
        });
        assert.deepEqual(shown, expected, `column ${column} ${descending}`);
        assert.equal(shown.length, rows.length);
        const sort = await page.$eval(`#head th:nth-child(${column + 1})`, (th) => th.getAttribute('aria-sort'));
        assert.equal(sort, descending ? 'descending' : 'ascending');
      }
    }
    await page.close();
  });

  test('has the window\'s colours, heading help and cell tool tips in both languages', async () => {
    const page = await openPage('en-US');
    await page.$eval('#input', (input) => (input.value = '12345\nABC1861\nK07Tf8A'));
    await settle(page, () => page.click('#convert'));
    const look = () => page.$$eval('#rows tr:not(.spacer)', (rows) => rows.map((row) => ({
      status: row.cells[1].textContent,
      background: getComputedStyle(row.cells[0]).backgroundColor,
      tip: row.cells[5].title === row.cells[5].textContent,
    })));
    const colours = { ambiguous: 'rgb(255, 246, 213)', error: 'rgb(255, 229, 224)', ok: 'rgba(0, 0, 0, 0)' };
    for (const row of await look()) {
      assert.equal(row.background, colours[row.status], row.status);
      assert.ok(row.tip);
    }
    // On a dark scheme the window's dark tints.
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    const dark = { ambiguous: 'rgb(77, 66, 22)', error: 'rgb(92, 35, 35)', ok: 'rgba(0, 0, 0, 0)' };
    for (const row of await look()) assert.equal(row.background, dark[row.status], row.status);
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    const help = () => page.$$eval('#head th', (ths) => ths.map((th) => [th.textContent, th.title]));
    assert.deepEqual((await help())[0], ['Input', 'Original input line; sorted alphabetically.']);
    await setLanguage(page, 'de');
    assert.deepEqual((await help())[5], ['Hinweis', 'Prüfhinweis, Ambiguität oder Fehlergrund; sortiert nach Hinweistext.']);
    // The rows follow the language.
    assert.equal((await tableRows(page))[0][3], 'nummerierter Kleinplanet');
    await page.close();
  });
});

describe('the page', () => {
  test('speaks the browser\'s language and switches on demand', async () => {
    for (const [language, convert, other] of [['de-CH', 'Umwandeln', 'English'], ['fr-FR', 'Convert', 'Deutsch'],
      ['en-US', 'Convert', 'Deutsch']]) {
      const page = await openPage(language);
      assert.equal(await page.$eval('#convert', (button) => button.textContent), convert, language);
      assert.equal(await page.$eval('#lang', (button) => button.textContent), other);
      await page.click('#lang');
      assert.equal(await page.$eval('#lang', (button) => button.textContent), convert === 'Umwandeln' ? 'Deutsch' : 'English');
      await page.close();
    }
  });

  test('cancels a long conversion, keeps the table it showed and converts again afterwards', async () => {
    const page = await openPage('de-DE');
    await page.$eval('#input', (input) => (input.value = '2007 TA418\nABC1861'));
    await settle(page, () => page.click('#convert'));
    const before = await tableRows(page);
    await page.$eval('#input', (input) => {
      const lines = [];
      for (let i = 0; i < 600000; ++i) lines.push('K' + (10 + (i % 90)) + 'A' + i);
      input.value = lines.join('\n');
    });
    await page.evaluate(() => {
      document.getElementById('convert').click();
      window.progressShown = !document.getElementById('progress-row').hidden;
      document.getElementById('cancel').click();
    });
    assert.ok(await page.evaluate(() => window.progressShown));
    await page.waitForFunction(() => window.orvelPage.idle());
    assert.equal(await statusText(page), 'Abgebrochen; alles blieb, wie es war.');
    assert.ok(await page.$eval('#progress-row', (row) => row.hidden));
    assert.deepEqual(await tableRows(page), before);
    // The rows shown are still those of the worker that made them: sorting and downloading work on them.
    await settle(page, () => page.click('#head th:nth-child(1)'));
    assert.deepEqual(await tableRows(page), [before[1], before[0]]); // descending: ABC1861 before 2007 TA418
    await page.$eval('#input', (input) => (input.value = 'K07Tf8A'));
    await settle(page, () => page.click('#convert'));
    assert.deepEqual((await tableRows(page))[0].slice(0, 2), ['K07Tf8A', 'ok']);
    await page.close();
  });

  test('is linked from the first screen of the manual beside it, in both languages', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    const manual = pathToFileURL(path.join(WASM_BUILD, 'web/index.html')).href;
    for (const [lang, convert] of [['de', 'Umwandeln'], ['en', 'Convert']]) {
      await page.goto(`${manual}#${lang}`);
      const link = await page.waitForSelector(`#${lang} a[href="convert.html?lang=${lang}"]`);
      const box = await link.boundingBox();
      assert.ok(box && box.y + box.height <= 800, 'on the first screen');
      await Promise.all([page.waitForNavigation(), link.click()]);
      await page.evaluate(() => window.orvelPage.whenReady());
      assert.equal(await page.$eval('#convert', (button) => button.textContent), convert);
    }
    await page.close();
  });

  test('opens from file:// without touching the network', async () => {
    const page = await browser.newPage();
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    await page.goto(PAGE);
    await page.evaluate(() => window.orvelPage.whenReady());
    await page.$eval('#input', (input) => (input.value = '2007 TA418'));
    await settle(page, () => page.click('#convert'));
    assert.deepEqual(requests.filter((url) => !url.startsWith('file:') && !url.startsWith('blob:')), []);
    await page.close();
  });
});

describe('from a static web host', () => {
  const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
    '.png': 'image/png', '.json': 'application/json' };
  let server;
  let origin;
  before(async () => {
    // The build's folders as a plain static host serves them.
    server = createServer((request, response) => {
      const url = new URL(request.url, 'http://host');
      const file = path.join(WASM_BUILD, path.normalize(url.pathname).replace(/^([/\\])+/, ''));
      if (!file.startsWith(WASM_BUILD) || !existsSync(file)) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    origin = `http://127.0.0.1:${server.address().port}`;
  });
  after(() => server.close());

  test('the page converts as from file://', async () => {
    const page = await browser.newPage();
    await page.goto(origin + '/web/convert.html?lang=en');
    await page.evaluate(() => window.orvelPage.whenReady());
    await page.$eval('#input', (input, text) => (input.value = text), TYPED.join('\n'));
    await settle(page, () => page.click('#convert'));
    const cli = runCli([...convertArgs(TYPED, { lang: 'en' }), '--format', 'txt', '-o', '-']);
    assert.deepEqual(await tableRows(page), tsvRows(cli.stdout));
    await page.close();
  });

  test('the npm package loads its module in the browser and gives orvel-cli\'s results', async () => {
    const page = await browser.newPage();
    await page.goto(origin + '/npm/package.json');
    const made = await page.evaluate(async (values) => {
      const orvel = await import('/npm/orvel.js');
      const { results, report } = await orvel.convertFile(new TextEncoder().encode(values.join('\n')), 'list.txt',
        { lang: 'en', mode: 'pack' });
      return { converted: orvel.convert(values, { lang: 'en' }), packed: orvel.pack('2007 TA418'), results, report };
    }, TYPED);
    const cli = runCli([...convertArgs(TYPED, { lang: 'en' }), '--format', 'txt', '-o', '-']);
    assert.deepEqual(made.converted.map((r) => [r.input, r.status, r.direction, r.objectType, r.output, r.note]),
      tsvRows(cli.stdout));
    assert.equal(made.packed, 'K07Tf8A');
    writeFileSync(path.join(scratch, 'list.txt'), TYPED.join('\n'));
    const file = runCli(['--input', 'list.txt', '--lang', 'en', '--mode', 'pack', '--import-report', '--format', 'txt',
      '-o', '-'], { cwd: scratch });
    assert.equal(`${made.report.source}: ${made.report.summary}`, reportLine(file.stderr));
    assert.equal(made.results.length, tsvRows(file.stdout).length);
    await page.close();
  });
});
