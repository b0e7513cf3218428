// The converter page: every conversion, import, sort and result file runs in a Web Worker made from the engine's
// own text (packaging/npm/engine.js, which the build puts ahead of this file in the page's convert.js), so the page
// never waits on the module; the table shows only the rows in view, so a million rows cost no more to scroll than
// twenty. Nothing leaves the browser.
'use strict';

// --- The worker: the module, the results' cells in the language shown, and their order. -----------------------
function workerMain(engine) {
  let converter = null;
  let columns = [[], [], [], [], [], []]; // the six cells of every result, column by column, in the language shown
  let order = null; // Uint32Array of result numbers in the order shown; null: the conversion's order
  let sorted = null; // the order of the last sort, until the page shows or drops it
  let lang = 'de';

  function reply(message, transfer) {
    self.postMessage(message, transfer || []);
  }
  function remake(newLang) {
    lang = newLang;
    columns = converter.count > 0 ? converter.columns(lang) : [[], [], [], [], [], []];
    order = null;
  }
  function counts() {
    let errors = 0;
    for (const status of columns[1]) if (status === 'error') ++errors;
    return { total: columns[0].length, ok: columns[0].length - errors, errors };
  }
  function row(i) {
    const r = order ? order[i] : i;
    return [columns[0][r], columns[1][r], columns[2][r], columns[3][r], columns[4][r], columns[5][r]];
  }
  // The window's order: the column's texts case-folded, equal texts in the order they were shown.
  function sort(column, descending) {
    const count = columns[0].length;
    const shown = order || Uint32Array.from({ length: count }, (_, i) => i);
    const keys = columns[column].map((text) => text.toLowerCase());
    const position = new Uint32Array(count);
    shown.forEach((r, i) => (position[r] = i));
    const sorted = Array.from(shown);
    sorted.sort((a, b) => {
      const x = keys[a];
      const y = keys[b];
      if (x !== y) return (x < y) !== descending ? -1 : 1;
      return position[a] - position[b];
    });
    order = Uint32Array.from(sorted);
  }

  self.onmessage = async (event) => {
    const request = event.data;
    try {
      if (request.op === 'start') {
        converter = new engine.Converter(request.module);
        converter.start();
        return reply({ id: request.id, ok: true });
      }
      if (request.op === 'convert') {
        converter.convertLines(request.text, request);
        remake(request.lang);
        return reply({ id: request.id, ok: true, counts: { ...counts(), lines: converter.lines } });
      }
      if (request.op === 'import') {
        let last = 0;
        converter.onProgress = (done, total) => {
          const now = Date.now();
          if (now - last < 50) return;
          last = now;
          reply({ op: 'progress', done, total });
        };
        let bytes = new Uint8Array(request.bytes);
        const decompressed = /\.gz$/i.test(request.name);
        if (decompressed) bytes = await engine.gunzip(bytes);
        const report = converter.importFile(bytes, request.name, { ...request, decompressed });
        converter.onProgress = null;
        remake(request.lang);
        return reply({ id: request.id, ok: true, report, counts: counts() });
      }
      if (request.op === 'language') {
        remake(request.lang);
        return reply({ id: request.id, ok: true, counts: counts() });
      }
      // A sort is made aside and shown only when the page asks: a cancelled one leaves the order as it was.
      if (request.op === 'sort') {
        const shown = order;
        sort(request.column, request.descending);
        sorted = order;
        order = shown;
        return reply({ id: request.id, ok: true });
      }
      if (request.op === 'show_sorted') {
        if (request.keep) order = sorted;
        sorted = null;
        return reply({ id: request.id, ok: true });
      }
      if (request.op === 'rows') {
        const slice = [];
        for (let i = request.from; i < Math.min(request.to, columns[0].length); ++i) slice.push(row(i));
        return reply({ id: request.id, ok: true, rows: slice });
      }
      if (request.op === 'render') {
        const bytes = converter.render(request.format, lang);
        return reply({ id: request.id, ok: true, bytes }, [bytes.buffer]);
      }
      if (request.op === 'copy') {
        // The tab-separated text in the order shown, as the window's Copy.
        const lines = [request.columns.join('\t')];
        for (let i = 0; i < columns[0].length; ++i) lines.push(row(i).join('\t'));
        return reply({ id: request.id, ok: true, text: lines.join('\n') + '\n', count: columns[0].length });
      }
      throw new Error('unknown request ' + request.op);
    } catch (error) {
      if (converter) converter.onProgress = null;
      if (error.name === 'OrvelError') columns = [[], [], [], [], [], []];
      reply({ id: request.id, ok: false, kind: error.kind || 'internal', message: String(error.message) });
    }
  };
}

// --- The page. -------------------------------------------------------------------------------------------------
(function page() {
  const TEXTS = {
    de: {
      subtitle: 'Packed Designations erkennen, packen und entpacken',
      manual: 'Handbuch',
      other: 'English',
      input: 'Eingabe',
      results: 'Ergebnisse',
      convert: 'Umwandeln',
      convert_tip: 'Umwandeln (Strg+Eingabe)',
      load: 'Datei laden...',
      examples: 'Beispiele',
      clear: 'Leeren',
      mode: 'Modus',
      extended: 'Erweiterte MPC-Formen',
      copy: 'Kopieren',
      download: 'Herunterladen:',
      cancel: 'Abbrechen',
      placeholder: 'Geben Sie hier Ihre Bezeichnung(en) an.',
      ready: 'Bereit.',
      starting: 'Orvel wird geladen …',
      converted: '{total} Zeilen verarbeitet, {ok} umgewandelt, {errors} markiert.',
      converted_one: '1 Zeile verarbeitet, {ok} umgewandelt, {errors} markiert.',
      repeats_dropped: ' {repeats} Wiederholungen entfernt.',
      repeats_dropped_one: ' 1 Wiederholung entfernt.',
      loaded: '{name}: {report}',
      loading: '{name} wird gelesen …',
      converting: 'Umwandlung läuft …',
      sorting: 'Sortiert nach {column} …',
      progress_bytes: '{done} von {total} MB gelesen',
      copied: '{count} Ergebniszeilen kopiert.',
      copy_failed: 'Die Zwischenablage hat den Text nicht angenommen.',
      no_rows: 'Es gibt noch keine Ergebniszeilen.',
      busy: 'Es läuft noch eine Arbeit. Bitte warten oder abbrechen.',
      cancelled: 'Abgebrochen; alles blieb, wie es war.',
      dropped_many: 'Bitte nur eine Datei ablegen.',
      load_failed: 'Die Datei {name} konnte nicht gelesen werden: {reason}',
      needs_xml_parser:
        'Die Datei {name} braucht den vollständigen XML-Parser, den diese Seite nicht hat. Bitte mit dem Programm Orvel oder orvel-cli lesen.',
      unsupported: 'Die Datei {name} ist mit {what} komprimiert; diese Seite liest nur gzip (.gz). Bitte entpacken oder orvel-cli nutzen.',
      out_of_memory: 'Nicht genügend Arbeitsspeicher.',
      unknown_error: 'Unbekannter Fehler.',
      no_module: 'Das Modul orvel-module.js fehlt neben dieser Seite.',
      privacy: 'Alle Umwandlungen laufen in diesem Browser; nichts wird gesendet.',
      help: [
        'Originale Eingabezeile; sortiert alphabetisch nach dem eingegebenen Text.',
        'ok, ambiguous oder error; sortiert nach Verarbeitungsstatus.',
        'Erkannte Richtung: pack oder unpack.',
        'Erkannte MPC-Objektklasse; sortiert nach Objektart.',
        'Erwartete Gegenform der Eingabe; sortiert nach dem erzeugten Text.',
        'Prüfhinweis, Ambiguität oder Fehlergrund; sortiert nach Hinweistext.',
      ],
    },
    en: {
      subtitle: 'Recognise, pack and unpack packed designations',
      manual: 'Manual',
      other: 'Deutsch',
      input: 'Input',
      results: 'Results',
      convert: 'Convert',
      convert_tip: 'Convert (Ctrl+Enter)',
      load: 'Load file...',
      examples: 'Examples',
      clear: 'Clear',
      mode: 'Mode',
      extended: 'Extended MPC forms',
      copy: 'Copy',
      download: 'Download:',
      cancel: 'Cancel',
      placeholder: 'Enter your designation(s) here.',
      ready: 'Ready.',
      starting: 'Loading Orvel …',
      converted: '{total} lines processed, {ok} converted, {errors} marked.',
      converted_one: '1 line processed, {ok} converted, {errors} marked.',
      repeats_dropped: ' {repeats} repeats removed.',
      repeats_dropped_one: ' 1 repeat removed.',
      loaded: '{name}: {report}',
      loading: 'Reading {name} …',
      converting: 'Converting …',
      sorting: 'Sorting by {column} …',
      progress_bytes: '{done} of {total} MB read',
      copied: '{count} result rows copied.',
      copy_failed: 'The clipboard did not take the text.',
      no_rows: 'There are no result rows yet.',
      busy: 'Work is still running. Please wait or cancel it.',
      cancelled: 'Cancelled; everything stayed as it was.',
      dropped_many: 'Please drop a single file.',
      load_failed: 'The file {name} could not be read: {reason}',
      needs_xml_parser:
        'The file {name} needs the full XML parser, which this page does not have. Please read it with the Orvel program or orvel-cli.',
      unsupported: 'The file {name} is compressed with {what}; this page reads gzip (.gz) only. Please decompress it or use orvel-cli.',
      out_of_memory: 'Not enough memory.',
      unknown_error: 'Unknown error.',
      no_module: 'The module orvel-module.js is missing beside this page.',
      privacy: 'Every conversion runs in this browser; nothing is sent.',
      help: [
        'Original input line; sorted alphabetically.',
        'ok, ambiguous or error; sorted by processing status.',
        'Detected direction: pack or unpack.',
        'Detected MPC object class; sorted by type.',
        'Expected opposite representation; sorted by generated text.',
        'Validation note, ambiguity or error reason; sorted by note.',
      ],
    },
  };
  const COLUMNS = {
    de: ['Eingabe', 'Status', 'Richtung', 'Objektart', 'Ausgabe', 'Hinweis'],
    en: ['Input', 'Status', 'Direction', 'Object type', 'Output', 'Note'],
  };
  const EXAMPLES = ['00001', '1491', 'C3456', '~0100', '800000', '~0kpE', '1500000', '~3gvY', 'K07Tf8A',
    '2007 TA418', 'K20RB8X', 'C/2023 S3', 'CK23S030', '1994 P1-B', 'J94P01b', '67P', '0067P', 'Jupiter XIII',
    'J013S', 'ABC1861'];
  const OTHER_COMPRESSIONS = { '.bz2': 'bzip2', '.xz': 'xz', '.zst': 'zstd' };
  const ROW_HEIGHT = 27;
  const MIME = {
    txt: 'text/tab-separated-values;charset=utf-8',
    csv: 'text/csv;charset=utf-8',
    json: 'application/json',
    xml: 'application/xml',
    ods: 'application/vnd.oasis.opendocument.spreadsheet',
    xls: 'application/vnd.ms-excel',
  };

  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  // The language: ?lang=de or ?lang=en, else the browser's; the switch changes it for this visit only (Orvel stores
  // no settings).
  let lang = params.get('lang') || ((navigator.language || 'de').toLowerCase().startsWith('de') ? 'de' : 'en');
  if (lang !== 'de' && lang !== 'en') lang = 'en';
  let rowCount = 0;
  let sortColumn = -1;
  const sortDescending = [false, false, false, false, false, false];
  let busy = false;
  let lastStatus = { key: 'ready', values: {} };
  let lastReport = null;
  // The worker whose results the table shows, and a spare started ahead for the next conversion or file. A job
  // runs in the spare, which shows its results once it is done; a cancelled job's worker is dropped, and the table
  // stays exactly as it was.
  let shown = null;
  let spare = null;
  let module = null;
  let nextId = 1;
  const pending = new Map();
  let shownRange = [0, 0];
  let rowsAsked = 0;
  let generation = 0; // counts the cancels, so that work started before one stops at its next step

  const fill = (text, values) => text.replace(/\{(\w+)\}/g, (all, name) => (name in values ? String(values[name]) : all));
  const t = (key) => TEXTS[lang][key];

  // --- The workers and their requests.
  function compiled() {
    if (!module) {
      if (typeof ORVEL_WASM === 'undefined') return Promise.reject(new Error(t('no_module')));
      module = WebAssembly.compile(Uint8Array.from(atob(ORVEL_WASM), (c) => c.charCodeAt(0)));
    }
    return module;
  }
  // A worker with a fresh instance of the module; `ready` settles once it can take requests.
  function startWorker() {
    const source = orvelEngine.toString() + '\n' + workerMain.toString() + '\nworkerMain(orvelEngine());\n';
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    const worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = (event) => {
      const message = event.data;
      if (message.op === 'progress') return showProgress(message.done, message.total);
      const waiting = pending.get(message.id);
      if (!waiting) return;
      pending.delete(message.id);
      if (message.ok) waiting.resolve(message);
      else waiting.reject(Object.assign(new Error(message.message), { kind: message.kind }));
    };
    worker.ready = compiled().then((compiledModule) => ask(worker, { op: 'start', module: compiledModule }));
    worker.ready.catch(() => {});
    return worker;
  }
  function ask(worker, request, transfer) {
    const id = nextId++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, worker });
      worker.postMessage({ ...request, id }, transfer || []);
    });
  }
  function whenReady() {
    if (!spare) spare = startWorker();
    return spare.ready;
  }
  // Runs a conversion or import in the spare worker, begun in `started` (a count of cancels); on success that
  // worker's results are the table's and a new spare starts.
  async function job(started, request, transfer) {
    await whenReady();
    if (started !== generation) throw Object.assign(new Error('cancelled'), { kind: 'cancelled' });
    const worker = spare;
    let message;
    try {
      message = await ask(worker, request, transfer);
    } catch (error) {
      if (error.kind !== 'cancelled') {
        // The worker's instance is fresh again after a refusal; it stays the spare.
        worker.ready = Promise.resolve();
      }
      throw error;
    }
    if (shown) shown.terminate();
    shown = worker;
    spare = startWorker();
    // The language was switched while the job ran: its rows follow.
    if (request.lang !== lang) message.counts = { ...message.counts, ...(await ask(shown, { op: 'language', lang })).counts };
    return message;
  }
  // Cancel: a running job's worker is dropped and a new spare started; the table keeps what it showed. A running
  // sort finishes aside and is not shown.
  function cancel() {
    if (!busy) return;
    ++generation;
    for (const [id, waiting] of pending) {
      if (waiting.worker !== spare) continue;
      pending.delete(id);
      waiting.reject(Object.assign(new Error('cancelled'), { kind: 'cancelled' }));
    }
    if (spare) spare.terminate();
    spare = null;
    whenReady().catch(showFailure);
    if (sorting) {
      sorting = false;
      setBusy(false);
      setStatus('cancelled');
    }
  }

  // --- Status, progress and report.
  function setStatus(key, values = {}, failed = false) {
    lastStatus = { key, values, failed };
    const status = $('status');
    let text = fill(t(key === 'converted' && values.total === 1 ? 'converted_one' : key), values);
    if (key === 'converted' && values.repeats > 0) {
      text += fill(t(values.repeats === 1 ? 'repeats_dropped_one' : 'repeats_dropped'), values);
    }
    status.textContent = text;
    status.classList.toggle('failed', failed);
  }
  function showProgress(done, total) {
    const bar = $('progress');
    if (total > 0) {
      bar.max = total;
      bar.value = done;
      $('progress').title = fill(t('progress_bytes'), { done: (done / 1e6).toFixed(1), total: (total / 1e6).toFixed(1) });
    }
  }
  function setBusy(on, key, values) {
    busy = on;
    $('progress-row').hidden = !on;
    if (on) {
      $('progress').removeAttribute('value');
      setStatus(key, values);
    }
    for (const button of document.querySelectorAll('button:not(#cancel):not(#lang)')) button.disabled = on;
    $('file').disabled = on;
  }
  // The report of the last file, in the language shown.
  function showReport(report) {
    lastReport = report;
    const box = $('report');
    box.hidden = !report;
    if (report) box.textContent = fill(t('loaded'), reportValues());
  }
  function reportValues() {
    return { name: lastReport.source, report: lastReport.summaries[lang] };
  }
  function showFailure(error, name) {
    if (error.kind === 'cancelled') return setStatus('cancelled');
    let key = 'unknown_error';
    const values = { name, reason: error.message };
    if (error.kind === 'input') key = name ? 'load_failed' : 'unknown_error';
    else if (error.kind === 'needs_xml_parser') key = 'needs_xml_parser';
    else if (error.kind === 'memory') key = 'out_of_memory';
    else if (error.kind === 'unsupported') {
      key = 'unsupported';
      values.what = error.message;
    } else if (error.message === t('no_module')) key = 'no_module';
    setStatus(key, values, true);
  }
  // As the window: the rows, those converted and those marked, and the lines dropped as repeats.
  function showCounts(counts) {
    const repeats = counts.lines - counts.total;
    setStatus('converted', { ...counts, repeats });
  }

  // --- The table: the heading, and the rows in view fetched from the worker.
  function drawHeading() {
    const head = $('head');
    head.textContent = '';
    COLUMNS[lang].forEach((name, column) => {
      const th = document.createElement('th');
      th.textContent = name;
      th.title = t('help')[column];
      th.scope = 'col';
      if (column === sortColumn) th.setAttribute('aria-sort', sortDescending[column] ? 'descending' : 'ascending');
      th.addEventListener('click', () => sortBy(column));
      head.appendChild(th);
    });
  }
  function setRows(count) {
    rowCount = count;
    shownRange = [0, 0];
    drawRows([], 0);
    requestVisibleRows();
  }
  function requestVisibleRows() {
    if (rowCount === 0 || !shown) return drawRows([], 0);
    const box = $('table');
    const first = Math.max(0, Math.floor(box.scrollTop / ROW_HEIGHT) - 10);
    const last = Math.min(rowCount, first + Math.ceil(box.clientHeight / ROW_HEIGHT) + 30);
    if (first === shownRange[0] && last === shownRange[1]) return;
    shownRange = [first, last];
    const asked = ++rowsAsked;
    ask(shown, { op: 'rows', from: first, to: last }).then((message) => {
      if (asked === rowsAsked) drawRows(message.rows, first);
    }, () => {});
  }
  function drawRows(rows, first) {
    const body = $('rows');
    const fragment = document.createDocumentFragment();
    const spacer = (height) => {
      const tr = document.createElement('tr');
      tr.className = 'spacer';
      const td = document.createElement('td');
      td.colSpan = 6;
      td.style.height = height + 'px';
      tr.appendChild(td);
      return tr;
    };
    if (first > 0) fragment.appendChild(spacer(first * ROW_HEIGHT));
    for (const cells of rows) {
      const tr = document.createElement('tr');
      if (cells[1] === 'error') tr.className = 'error';
      else if (cells[1] === 'ambiguous') tr.className = 'ambiguous';
      cells.forEach((cell, column) => {
        const td = document.createElement('td');
        td.textContent = cell;
        td.title = cell;
        if (column === 0 || column === 4) td.className = 'designation';
        tr.appendChild(td);
      });
      fragment.appendChild(tr);
    }
    const after = rowCount - first - rows.length;
    if (after > 0) fragment.appendChild(spacer(after * ROW_HEIGHT));
    body.textContent = '';
    body.appendChild(fragment);
  }
  // Each column alternates, starting descending, as in the window. The table keeps its order until the new one is
  // complete; Cancel keeps it.
  let sorting = false;
  async function sortBy(column) {
    if (rowCount === 0) return;
    if (busy) return setStatus('busy');
    const descending = !sortDescending[column];
    const before = lastStatus;
    const started = generation;
    sorting = true;
    setBusy(true, 'sorting', { column: COLUMNS[lang][column] });
    try {
      await ask(shown, { op: 'sort', column, descending });
      const keep = started === generation;
      await ask(shown, { op: 'show_sorted', keep });
      if (!keep) return;
      sortDescending[column] = descending;
      sortColumn = column;
      drawHeading();
      setBusy(false);
      setStatus(before.key, before.key === 'loaded' ? reportValues() : before.values, before.failed);
      setRows(rowCount);
    } catch (error) {
      if (started !== generation) return;
      setBusy(false);
      showFailure(error);
    } finally {
      sorting = false;
    }
  }

  // --- The actions.
  function options() {
    return { mode: $('mode').value, extended: $('extended').checked, lang };
  }
  function afterResults(message) {
    sortColumn = -1;
    sortDescending.fill(false);
    drawHeading();
    setBusy(false);
    $('table').scrollTop = 0;
    setRows(message.counts.total);
  }
  async function convertInput() {
    if (busy) return setStatus('busy');
    setBusy(true, 'converting');
    const started = generation;
    try {
      const message = await job(started, { op: 'convert', text: $('input').value, ...options() });
      showReport(null);
      afterResults(message);
      showCounts(message.counts);
    } catch (error) {
      setBusy(false);
      showFailure(error);
    }
  }
  async function loadFile(file) {
    if (busy) return setStatus('busy');
    const extension = (file.name.match(/\.[^.]+$/) || [''])[0].toLowerCase();
    if (OTHER_COMPRESSIONS[extension]) {
      return showFailure({ kind: 'unsupported', message: OTHER_COMPRESSIONS[extension] }, file.name);
    }
    setBusy(true, 'loading', { name: file.name });
    const started = generation;
    try {
      const bytes = await file.arrayBuffer();
      const message = await job(started, { op: 'import', bytes, name: file.name, ...options() }, [bytes]);
      afterResults(message);
      showReport(message.report);
      setStatus('loaded', reportValues());
    } catch (error) {
      setBusy(false);
      showFailure(error, file.name);
    }
  }
  async function copyRows() {
    if (busy) return setStatus('busy');
    if (rowCount === 0) return setStatus('no_rows');
    const message = await ask(shown, { op: 'copy', columns: COLUMNS[lang] });
    try {
      await navigator.clipboard.writeText(message.text);
      setStatus('copied', { count: message.count });
    } catch {
      setStatus('copy_failed', {}, true);
    }
  }
  async function download(format) {
    if (busy) return setStatus('busy');
    if (rowCount === 0) return setStatus('no_rows');
    const message = await ask(shown, { op: 'render', format });
    const url = URL.createObjectURL(new Blob([message.bytes], { type: MIME[format] }));
    const link = document.createElement('a');
    link.href = url;
    link.download = 'orvel_results.' + format;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  async function setLanguage(newLang) {
    lang = newLang;
    document.documentElement.lang = lang;
    const other = lang === 'de' ? 'en' : 'de';
    $('lang').textContent = t('other');
    $('lang').lang = other;
    $('subtitle').textContent = t('subtitle');
    $('manual').textContent = t('manual');
    $('manual').href = 'index.html#' + lang;
    $('input-title').textContent = t('input');
    $('results-title').textContent = t('results');
    $('convert').textContent = t('convert');
    $('convert').title = t('convert_tip');
    $('load-label').textContent = t('load');
    $('examples').textContent = t('examples');
    $('clear').textContent = t('clear');
    $('mode-label').textContent = t('mode');
    $('extended-label').textContent = t('extended');
    $('copy').textContent = t('copy');
    $('download-label').textContent = t('download');
    $('cancel').textContent = t('cancel');
    $('input').placeholder = t('placeholder');
    $('privacy').textContent = t('privacy');
    drawHeading();
    // The rows and the report follow the language, as in the window.
    if (rowCount > 0 && !busy) {
      try {
        const message = await ask(shown, { op: 'language', lang });
        sortColumn = -1;
        drawHeading();
        setRows(message.counts.total);
      } catch (error) {
        showFailure(error);
      }
    }
    if (lastReport) showReport(lastReport);
    setStatus(lastStatus.key, lastStatus.key === 'loaded' ? reportValues() : lastStatus.values, lastStatus.failed);
  }

  // --- Wiring.
  $('convert').addEventListener('click', convertInput);
  // As in the window, the examples are converted at once.
  $('examples').addEventListener('click', () => {
    $('input').value = EXAMPLES.join('\n');
    convertInput();
  });
  $('clear').addEventListener('click', () => {
    $('input').value = '';
    showReport(null);
    setRows(0);
    setStatus('ready');
  });
  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    $('file').value = '';
    if (file) loadFile(file);
  });
  $('copy').addEventListener('click', copyRows);
  for (const button of document.querySelectorAll('[data-format]')) {
    button.addEventListener('click', () => download(button.dataset.format));
  }
  $('cancel').addEventListener('click', cancel);
  $('lang').addEventListener('click', () => setLanguage(lang === 'de' ? 'en' : 'de'));
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      convertInput();
    } else if (event.key === 'Escape') {
      cancel();
    }
  });
  let scrollQueued = false;
  $('table').addEventListener('scroll', () => {
    if (scrollQueued) return;
    scrollQueued = true;
    requestAnimationFrame(() => {
      scrollQueued = false;
      requestVisibleRows();
    });
  });
  window.addEventListener('resize', requestVisibleRows);
  for (const target of [document.body]) {
    target.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dropping');
    });
    target.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    target.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dropping');
      const files = event.dataTransfer.files;
      if (files.length > 1) return setStatus('dropped_many', {}, true);
      if (files.length === 1) return loadFile(files[0]);
      const text = event.dataTransfer.getData('text/plain');
      if (text) $('input').value = text;
    });
  }

  setLanguage(lang);
  // The module starts at once in the background; the page is usable before it is ready.
  whenReady().then(() => {
    if (!busy && lastStatus.key === 'starting') setStatus('ready');
  }, showFailure);
  // For the page's tests: whether all work asked of the worker is done and drawn.
  window.orvelPage = { whenReady, idle: () => !busy && pending.size === 0 };
})();
