// The converter over the WebAssembly module, shared by the page (a classic script and its Web Worker) and the npm
// package (an ES module made of this file and module.js). Plain JavaScript without imports, so that the same text
// runs in a worker made from it; orvelEngine() gives the engine's parts.
function orvelEngine() {
  'use strict';
  const MODES = { auto: 0, pack: 1, unpack: 2 };
  const FORMATS = ['txt', 'csv', 'json', 'xml', 'ods', 'xls'];
  const FIELDS = ['input', 'status', 'direction', 'objectType', 'output', 'note'];
  const FAILURES = ['none', 'input', 'needs_xml_parser', 'memory', 'internal'];
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // A call the module refused: `kind` is 'input' (the message says why, in the call's language),
  // 'needs_xml_parser', 'memory' or 'internal'; `code` names the problem of a file that could not be understood
  // ('not_text', 'invalid_json', ...), and is undefined for other failures.
  class OrvelError extends Error {
    constructor(kind, message, code) {
      super(message || kind);
      this.name = 'OrvelError';
      this.kind = kind;
      this.code = code || undefined;
    }
  }

  function modeOf(mode) {
    const value = MODES[mode === undefined ? 'auto' : mode];
    if (value === undefined) throw new TypeError('mode must be "auto", "pack" or "unpack"');
    return value;
  }
  function langOf(lang) {
    if (lang === undefined || lang === 'de') return 0;
    if (lang === 'en') return 1;
    throw new TypeError('lang must be "de" or "en"');
  }

  // The few system calls the C library of a wasm32-wasi module makes. The module reads no files and writes
  // nothing but its rare messages on standard error, which go to the console.
  function systemImports(state) {
    const view = () => new DataView(state.memory.buffer);
    const ESUCCESS = 0;
    const EBADF = 8;
    return {
      environ_sizes_get(count, size) {
        view().setUint32(count, 0, true);
        view().setUint32(size, 0, true);
        return ESUCCESS;
      },
      environ_get() {
        return ESUCCESS;
      },
      // The realtime clock runs in local time: the C library knows no time zones, and the one use of the
      // clock, the time stamps of an ODS package's entries, is local time as on the desktop.
      clock_time_get(id, precision, out) {
        const local = Date.now() - new Date().getTimezoneOffset() * 60000;
        const ms = id === 0 || typeof performance === 'undefined' ? local : performance.now();
        view().setBigUint64(out, BigInt(Math.round(ms)) * 1000000n, true);
        return ESUCCESS;
      },
      fd_close() {
        return ESUCCESS;
      },
      fd_read() {
        return EBADF;
      },
      fd_seek() {
        return EBADF;
      },
      fd_write(fd, iovs, count, written) {
        const data = view();
        let total = 0;
        for (let i = 0; i < count; ++i) {
          const at = data.getUint32(iovs + 8 * i, true);
          const length = data.getUint32(iovs + 8 * i + 4, true);
          if (fd === 2) state.stderr += decoder.decode(new Uint8Array(state.memory.buffer, at, length));
          total += length;
        }
        data.setUint32(written, total, true);
        if (fd === 2 && state.stderr.includes('\n')) {
          console.error(state.stderr.trimEnd());
          state.stderr = '';
        }
        return ESUCCESS;
      },
      proc_exit(code) {
        throw new OrvelError('internal', 'exit ' + code);
      },
    };
  }

  // One instance of the module and the results of its last conversion. A refused call ends in a trap, after
  // which the instance is replaced by a fresh one: its memory is no longer in order.
  class Converter {
    constructor(module) {
      this.module = module;
      this.onProgress = null; // (bytesDone, bytesTotal) during an import
      this.instance = null;
      this.count = 0;
      this.values = null;
    }

    start() {
      const state = { memory: null, stderr: '' };
      const instance = new WebAssembly.Instance(this.module, {
        wasi_snapshot_preview1: systemImports(state),
        orvel: {
          progress: (done, total) => {
            if (this.onProgress) this.onProgress(done, total);
          },
        },
      });
      state.memory = instance.exports.memory;
      instance.exports._initialize();
      this.instance = instance;
      this.exports = instance.exports;
    }

    call(work) {
      if (!this.instance) this.start();
      try {
        return work(this.exports);
      } catch (error) {
        if (!(error instanceof WebAssembly.RuntimeError)) throw error;
        const e = this.exports;
        const kind = FAILURES[e.orvel_failure()] || 'internal';
        const message = decoder.decode(this.bytes(e.orvel_failure_message(), e.orvel_failure_message_size()));
        const code = decoder.decode(this.bytes(e.orvel_failure_code(), e.orvel_failure_code_size()));
        this.instance = null;
        this.count = 0;
        throw new OrvelError(kind === 'none' ? 'internal' : kind, message || error.message, code);
      }
    }

    bytes(at, size) {
      return new Uint8Array(this.exports.memory.buffer, at, size);
    }
    output() {
      const e = this.exports;
      return this.bytes(e.orvel_output(), e.orvel_output_size());
    }
    // `size` bytes of the module's memory; the caller frees them.
    allocate(size) {
      const at = this.exports.orvel_alloc(size);
      if (at === 0) throw new OrvelError('memory', 'out of memory');
      return at;
    }
    // Copies `data` (a Uint8Array) into the module's memory; the caller frees it.
    place(data) {
      const at = this.allocate(data.length);
      this.bytes(at, data.length).set(data);
      return at;
    }

    // Converts the values (strings) as orvel-cli --convert does: one result per distinct normal form.
    convert(values, options = {}) {
      const mode = modeOf(options.mode);
      const extended = options.extended ? 1 : 0;
      return this.call((e) => {
        // A value with a NUL of its own cannot be told from the separator (nor be an argument of orvel-cli):
        // such values are left out.
        let clean = true;
        for (const value of values) {
          if (typeof value !== 'string') throw new TypeError('values must be strings');
          if (clean && value.includes('\0')) clean = false;
        }
        const given = clean ? values : values.filter((value) => !value.includes('\0'));
        const text = given.length > 0 ? given.join('\0') + '\0' : '';
        const capacity = text.length * 3;
        const at = this.allocate(capacity);
        const { written } = encoder.encodeInto(text, this.bytes(at, capacity));
        const made = e.orvel_convert(at, written, given.length, mode, extended);
        e.orvel_free(at);
        this.count = made;
        this.values = given;
        return made;
      });
    }

    // Converts the lines of a text, as typed one designation per line, as convert() does with them.
    convertLines(text, options = {}) {
      const mode = modeOf(options.mode);
      const extended = options.extended ? 1 : 0;
      return this.call((e) => {
        const capacity = text.length * 3;
        const at = this.allocate(capacity);
        const { written } = encoder.encodeInto(text, this.bytes(at, capacity));
        const made = e.orvel_convert_lines(at, written, mode, extended);
        e.orvel_free(at);
        this.count = made;
        this.values = null;
        this.lines = e.orvel_line_count();
        return made;
      });
    }

    // Imports a file's bytes (a Uint8Array) as orvel-cli --input NAME does; gives the report. A gzip file
    // (.gz) is given decompressed with `options.decompressed` set.
    importFile(bytes, name, options = {}) {
      const mode = modeOf(options.mode);
      const lang = langOf(options.lang);
      return this.call((e) => {
        const nameBytes = encoder.encode(name);
        const nameAt = this.place(nameBytes);
        const at = this.place(bytes);
        const made = e.orvel_import(nameAt, nameBytes.length, at, bytes.length, mode, options.extended ? 1 : 0, lang,
          options.decompressed ? 1 : 0);
        e.orvel_free(at);
        e.orvel_free(nameAt);
        this.count = made;
        this.values = null;
        return JSON.parse(decoder.decode(this.output()));
      });
    }

    // The six cells of every result, in a language, as `make(input, status, direction, objectType, output, note)`
    // gives them, one per result. The strings of the values given to convert() serve as inputs where they are one
    // already.
    cells(lang, make) {
      const code = langOf(lang);
      const values = this.values;
      return this.call((e) => {
        e.orvel_cells(code);
        const bytes = this.output();
        const [count, distinct, textBytes] = new Uint32Array(bytes.buffer, bytes.byteOffset, 4);
        const lines = decoder.decode(bytes.subarray(16, 16 + textBytes)).split('\n');
        const numbers = new Uint32Array(bytes.buffer, bytes.byteOffset + ((16 + textBytes + 3) & ~3), 5 * count);
        const texts = lines.slice(lines.length - 1 - distinct, lines.length - 1);
        let own = 0; // the inputs without a source come first, then the outputs
        for (let r = 0; r < count; ++r) if (numbers[r] === 0xffffffff) ++own;
        const made = new Array(count);
        let input = 0;
        for (let r = 0; r < count; ++r) {
          const source = numbers[r];
          made[r] = make(source === 0xffffffff ? lines[input++] : values[source], texts[numbers[count + r]],
            texts[numbers[2 * count + r]], texts[numbers[3 * count + r]], lines[own + r], texts[numbers[4 * count + r]]);
        }
        return made;
      });
    }

    // The codes of every result beside its texts, which stay when a text is reworded and are the same in every
    // language: { message, reasons, notes }, e.g. { message: 'not_convertible', reasons: ['no_known_packed',
    // 'no_packable_unpacked'], notes: ['not_a_packed_designation'] }.
    codes() {
      return this.call((e) => {
        e.orvel_codes();
        const lines = decoder.decode(this.output()).split('\n');
        lines.pop();
        const list = (text) => (text === '' ? [] : text.split(','));
        return lines.map((line) => {
          const [message, reasons, notes] = line.split('\t');
          return { message, reasons: list(reasons), notes: list(notes) };
        });
      });
    }

    // The same as six arrays, the columns.
    columns(lang) {
      const columns = [[], [], [], [], [], []];
      this.cells(lang, (...cells) => cells.forEach((cell, c) => columns[c].push(cell)));
      return columns;
    }

    // The same as rows: an array of arrays of six strings.
    rows(lang) {
      return this.cells(lang, (...cells) => cells);
    }

    // The results as the bytes of a result file (a format of FORMATS), as orvel-cli --format writes it.
    render(format, lang) {
      const index = FORMATS.indexOf(format);
      if (index < 0) throw new TypeError('format must be one of ' + FORMATS.join(', '));
      const code = langOf(lang);
      return this.call((e) => {
        e.orvel_render(index, code);
        return this.output().slice();
      });
    }
  }

  // Decompresses a gzip file's bytes with the platform's DecompressionStream; other compressions are refused by
  // the import with their name.
  async function gunzip(bytes) {
    try {
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (error) {
      throw new OrvelError('input', 'gzip: ' + error.message);
    }
  }

  return { Converter, OrvelError, FORMATS, FIELDS, MODES, gunzip };
}
