
// --- The npm package: the module loaded once, in Node from beside this file, in a browser by fetch. -----------
const engine = orvelEngine();

async function loadModule() {
  const url = new URL('./orvel.wasm', import.meta.url);
  if (url.protocol === 'file:' && typeof process !== 'undefined' && process.versions && process.versions.node) {
    const { readFile } = await import('node:fs/promises');
    return WebAssembly.compile(await readFile(url));
  }
  if (WebAssembly.compileStreaming) return WebAssembly.compileStreaming(fetch(url));
  return WebAssembly.compile(await (await fetch(url)).arrayBuffer());
}

const converter = new engine.Converter(await loadModule());

export const OrvelError = engine.OrvelError;
export const FORMATS = engine.FORMATS;

function results(lang) {
  return converter.cells(lang, (input, status, direction, objectType, output, note) => ({
    input, status, direction, objectType, output, note,
  }));
}

// The results of converting the values, one per distinct normal form in order of first appearance.
export function convert(values, options = {}) {
  if (!Array.isArray(values)) throw new TypeError('values must be an array of strings');
  converter.convert(values, options);
  return results(options.lang);
}

// The codes of the results of convert(values, options), in the same order: { message, reasons, notes }.
export function codes(values, options = {}) {
  if (!Array.isArray(values)) throw new TypeError('values must be an array of strings');
  converter.convert(values, options);
  return converter.codes();
}

function one(value, mode, options) {
  if (typeof value !== 'string') throw new TypeError('value must be a string');
  const [result] = convert([value], { ...options, mode });
  if (!result) throw new OrvelError('input', 'empty designation');
  if (result.status === 'error') {
    const error = new OrvelError('input', result.note);
    error.codes = converter.codes()[0];
    throw error;
  }
  return result.output;
}
// The packed form of one designation; throws OrvelError with the reason when it cannot be packed.
export function pack(value, options = {}) {
  return one(value, 'pack', options);
}
// The unpacked form of one designation; throws OrvelError with the reason when it cannot be unpacked.
export function unpack(value, options = {}) {
  return one(value, 'unpack', options);
}

async function fileBytes(bytes, name) {
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (/\.gz$/i.test(name)) return { data: await engine.gunzip(data), decompressed: true };
  return { data, decompressed: false };
}

// The designations a file holds and the import report, as orvel-cli --input NAME --import-report reads them.
export async function readDesignations(bytes, name, options = {}) {
  const { data, decompressed } = await fileBytes(bytes, name);
  const report = converter.importFile(data, name, { ...options, mode: 'auto', decompressed });
  const designations = converter.columns('de')[0];
  return { designations, report };
}

// A file's designations converted, with the import report: orvel-cli --input NAME.
export async function convertFile(bytes, name, options = {}) {
  const { data, decompressed } = await fileBytes(bytes, name);
  const report = converter.importFile(data, name, { ...options, decompressed });
  return { results: results(options.lang), report };
}

// The results of convert(values, options) as a result file: the bytes orvel-cli --format writes.
export function resultFile(values, format, options = {}) {
  converter.convert(values, options);
  return converter.render(format, options.lang);
}
