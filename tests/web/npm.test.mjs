// The npm package under Node against orvel-cli: the same rows, result files, reports and refusals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import path from 'node:path';
import {
  BUILD, FIXTURES, FORMATS, LANGS, MODES, WASM_BUILD, convertArgs, failureMessage, reportLine, runCli, tsvRows,
  withoutZipTimes,
} from './cli.mjs';

const orvel = await import(path.join(WASM_BUILD, 'npm/orvel.js'));
const scratch = mkdtempSync(path.join(tmpdir(), 'orvel-npm-'));
const FIELDS = ['input', 'status', 'direction', 'objectType', 'output', 'note'];
const cells = (results) => results.map((result) => FIELDS.map((field) => result[field]));

// The inputs the C++ property test of the extended rules generates: the designation forms, their mutations and
// random texts over their alphabet.
function generatedInputs() {
  const file = path.join(scratch, 'generated.txt');
  const run = spawnSync(path.join(BUILD, 'bin/mpc_packed_tests'), ['--gtest_filter=ExtendedPropertyTest.*'], {
    env: { ...process.env, ORVEL_GENERATED_INPUTS: file },
  });
  assert.equal(run.status, 0, run.stdout.toString());
  const inputs = readFileSync(file, 'utf8').split('\n');
  inputs.pop();
  return inputs;
}

test('convert gives the rows of orvel-cli --convert for the generated inputs in every mode, language and rule set', () => {
  const inputs = generatedInputs();
  assert.ok(inputs.length > 30000);
  for (const mode of MODES) {
    for (const extended of [false, true]) {
      for (const lang of LANGS) {
        const options = { mode, lang, extended };
        const cli = runCli([...convertArgs(inputs, options), '--format', 'txt', '-o', '-']);
        assert.deepEqual(cells(orvel.convert(inputs, options)), tsvRows(cli.stdout), JSON.stringify(options));
      }
    }
  }
});

test('resultFile gives the bytes of orvel-cli --format in each format and language', () => {
  const values = ['K07Tf8A', '2007 TA418', ' 1995   XA ', 'C/2023 S3', '12345', 'Jupiter XIII', 'ABC1861', 'a<b>&"c"',
    'Ölfleck', '1995 XA'];
  for (const format of FORMATS) {
    for (const lang of LANGS) {
      const cli = runCli([...convertArgs(values, { lang }), '--format', format, '-o', '-']);
      assert.equal(cli.status, 1); // ABC1861 is an error
      const bytes = Buffer.from(orvel.resultFile(values, format, { lang }));
      if (format === 'ods') {
        assert.deepEqual(withoutZipTimes(bytes), withoutZipTimes(cli.stdout), lang);
        // Stamped to the two seconds of local time, as on the desktop.
        const seconds = (time) => (time >> 11) * 3600 + ((time >> 5) & 63) * 60 + (time & 31) * 2;
        assert.ok(Math.abs(seconds(bytes.readUInt16LE(10)) - seconds(cli.stdout.readUInt16LE(10))) <= 2);
      } else {
        assert.deepEqual(bytes, cli.stdout, format + ' ' + lang);
      }
    }
  }
});

test('pack and unpack give the other form, or throw the reason', () => {
  assert.equal(orvel.pack('2007 TA418'), 'K07Tf8A');
  assert.equal(orvel.unpack('CK23S030'), 'C/2023 S3');
  assert.equal(orvel.pack('1I', { extended: true }), '0001I');
  assert.throws(() => orvel.pack('1I'), { name: 'OrvelError', kind: 'input' });
  assert.throws(() => orvel.unpack('ABC1861'), (error) => error.kind === 'input' && /packed designation/.test(error.message));
  assert.throws(() => orvel.pack('   '), { kind: 'input' });
});

test('codes stand beside the texts of results and of refusals', async () => {
  assert.deepEqual(orvel.codes(['K07Tf8A', '12345', 'Ceres', '3138 T-1'], { lang: 'en' }), [
    { message: 'success', reasons: [], notes: [] },
    { message: 'identical', reasons: [], notes: ['ambiguous_number'] },
    { message: 'not_convertible', reasons: ['no_known_packed', 'no_packable_unpacked'],
      notes: ['not_a_packed_designation'] },
    { message: 'not_convertible', reasons: ['no_known_packed', 'survey_designation'],
      notes: ['not_a_packed_designation'] },
  ]);
  assert.deepEqual(orvel.codes(['3138 T-1'], { extended: true }), [{ message: 'success', reasons: [], notes: ['extended_form'] }]);
  assert.throws(() => orvel.unpack('Ceres'), (error) => error.codes.message === 'not_unpackable' && error.code === undefined);
  await assert.rejects(orvel.readDesignations(new TextEncoder().encode('["K07Tf8A"'), 'list.json'),
    { name: 'OrvelError', kind: 'input', code: 'invalid_json' });
});

// Every fixture of the import tests, read as orvel-cli --input reads it.
const fixtures = readdirSync(FIXTURES).filter((name) => !name.startsWith('.'));

test('convertFile gives orvel-cli --input\'s rows and report for every import fixture, or its refusal', async () => {
  for (const name of fixtures) {
    const bytes = readFileSync(path.join(FIXTURES, name));
    for (const lang of LANGS) {
      for (const mode of MODES) {
        const cli = runCli(['--input', name, '--mode', mode, '--lang', lang, '--import-report', '--format', 'txt',
          '-o', '-'], { cwd: FIXTURES });
        if (cli.status === 3) {
          await assert.rejects(orvel.convertFile(bytes, name, { mode, lang }),
            { name: 'OrvelError', kind: 'input', message: failureMessage(cli.stderr) }, name);
          continue;
        }
        const { results, report } = await orvel.convertFile(bytes, name, { mode, lang });
        if (cli.status === 2) {
          assert.equal(results.length, 0, name); // nothing recognised: the console shows its help
        } else {
          assert.deepEqual(cells(results), tsvRows(cli.stdout), `${name} ${mode} ${lang}`);
        }
        assert.equal(`${report.source}: ${report.summary}`, reportLine(cli.stderr), `${name} ${lang}`);
      }
    }
  }
});

test('readDesignations gives the recognised designations and the report, under either rule set', async () => {
  for (const name of ['import_extended_list.txt', 'import_obs80_records.obs', 'xml_ades_observation.xml']) {
    const bytes = readFileSync(path.join(FIXTURES, name));
    for (const extended of [false, true]) {
      const args = ['--input', name, '--import-report', '--format', 'txt', '-o', '-'];
      const cli = runCli(extended ? [...args, '--extended'] : args, { cwd: FIXTURES });
      const { designations, report } = await orvel.readDesignations(bytes, name, { extended });
      assert.deepEqual(designations, tsvRows(cli.stdout).map((row) => row[0]), name);
      assert.equal(report.recognized, designations.length);
      assert.equal(`${report.source}: ${report.summary}`, reportLine(cli.stderr));
    }
  }
});

test('a gzip file is read as orvel-cli reads it; other compressions are refused by name', async () => {
  const name = 'import_obs80_records.obs.gz';
  writeFileSync(path.join(scratch, name), gzipSync(readFileSync(path.join(FIXTURES, 'import_obs80_records.obs'))));
  const cli = runCli(['--input', name, '--import-report', '--format', 'txt', '-o', '-'], { cwd: scratch });
  const { results, report } = await orvel.convertFile(readFileSync(path.join(scratch, name)), name);
  assert.deepEqual(cells(results), tsvRows(cli.stdout));
  assert.equal(`${report.source}: ${report.summary}`, reportLine(cli.stderr));

  await assert.rejects(orvel.readDesignations(new Uint8Array([0x42, 0x5a, 0x68]), 'list.txt.bz2'),
    (error) => error.kind === 'input' && error.message.includes('bzip2'));
  // A damaged gzip file is refused as unreadable, not a crash.
  await assert.rejects(orvel.readDesignations(new Uint8Array([0x1f, 0x8b, 1, 2, 3]), 'list.txt.gz'),
    { name: 'OrvelError', kind: 'input' });
});

test('an XML document only the full parser reads is refused as such, and the module works on afterwards', async () => {
  const doctype = '<?xml version="1.0"?>\n<!DOCTYPE ades [<!ENTITY d "K07Tf8A">]>\n<ades><obs><provID>&d;</provID></obs></ades>\n';
  await assert.rejects(orvel.readDesignations(new TextEncoder().encode(doctype), 'doc.xml'),
    { name: 'OrvelError', kind: 'needs_xml_parser' });
  assert.equal(orvel.pack('2007 TA418'), 'K07Tf8A');
});

test('npm pack makes the tarball of the module, its script, its declarations, README and licence', () => {
  const run = spawnSync('npm', ['pack', '--dry-run', '--json'], { cwd: path.join(WASM_BUILD, 'npm') });
  assert.equal(run.status, 0, run.stderr.toString());
  const [pack] = JSON.parse(run.stdout.toString());
  assert.deepEqual(pack.files.map((file) => file.path).sort(),
    ['LICENSE', 'README.md', 'orvel.d.ts', 'orvel.js', 'orvel.wasm', 'package.json']);
  assert.equal(pack.name, 'orvel');
});
