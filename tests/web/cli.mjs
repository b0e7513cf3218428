// What the web tests share: where the builds are, and orvel-cli run on the same input as the page or package.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SOURCE = path.resolve(here, '../..');
export const FIXTURES = path.join(SOURCE, 'tests/fixtures');
// The native build (orvel-cli, the C++ tests) and the WebAssembly build (cmake --preset wasm).
export const BUILD = process.env.ORVEL_BUILD || path.join(SOURCE, 'build');
export const WASM_BUILD = process.env.ORVEL_WASM_BUILD || path.join(SOURCE, 'build-wasm');
export const CLI = path.join(BUILD, 'bin/orvel-cli');

export const MODES = ['auto', 'pack', 'unpack'];
export const LANGS = ['de', 'en'];
export const FORMATS = ['txt', 'csv', 'json', 'xml', 'ods', 'xls'];

export function runCli(args, options = {}) {
  const run = spawnSync(CLI, args, { cwd: options.cwd, maxBuffer: 1 << 30 });
  if (run.error) throw run.error;
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString('utf8') };
}

// orvel-cli's arguments for values given as --convert, in a mode, a language, with or without the extended rules.
export function convertArgs(values, { mode = 'auto', lang = 'de', extended = false } = {}) {
  const args = values.map((value) => '--convert=' + value);
  args.push('--mode', mode, '--lang', lang);
  if (extended) args.push('--extended');
  return args;
}

// The rows of a tab-separated result file (txt): its header line dropped, each line split at tabs.
export function tsvRows(bytes) {
  const lines = bytes.toString('utf8').split('\n');
  lines.pop();
  return lines.slice(1).map((line) => line.split('\t'));
}

// The import report line orvel-cli --import-report writes to standard error: "name: summary".
export function reportLine(stderr) {
  return stderr.split('\n').find((line) => line.length > 0);
}

// The message of a refused input, without the program's name: "Orvel: message".
export function failureMessage(stderr) {
  return stderr.trimEnd().replace(/^[^:]*: /, '');
}

// A ZIP package (ODS) with the time stamps of its entries cleared: they name the moment it was written.
export function withoutZipTimes(bytes) {
  const copy = Buffer.from(bytes);
  for (let i = 0; i + 4 <= copy.length; ++i) {
    const signature = copy.readUInt32LE(i);
    if (signature === 0x04034b50) copy.fill(0, i + 10, i + 14);
    else if (signature === 0x02014b50) copy.fill(0, i + 12, i + 16);
  }
  return copy;
}
