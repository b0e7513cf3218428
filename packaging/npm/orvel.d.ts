// Orvel: Minor Planet Center designations packed and unpacked, and read out of files.

export type Mode = 'auto' | 'pack' | 'unpack';
export type Language = 'de' | 'en';
export type ResultFormat = 'txt' | 'csv' | 'json' | 'xml' | 'ods' | 'xls';

export interface Options {
  /** auto (the default) recognises the direction; pack and unpack force it. */
  mode?: Mode;
  /** The language of the object types and notes; German by default, as orvel-cli. */
  lang?: Language;
  /** The extended MPC forms (2026 CA620, 1I, 2040 P-L) as well. */
  extended?: boolean;
}

/** One row of the result table. */
export interface Result {
  input: string;
  status: 'ok' | 'ambiguous' | 'error';
  direction: string;
  objectType: string;
  output: string;
  note: string;
}

/** What an import found in a file. */
export interface ImportReport {
  source: string;
  format: string;
  rowsRead: number;
  candidatesFound: number;
  recognized: number;
  duplicatesRemoved: number;
  rejected: number;
  rejectedExamples: string[];
  /** The sentence orvel-cli --import-report writes after the file's name, in the language asked for. */
  summary: string;
  /** The same sentence in German and in English. */
  summaries: { de: string; en: string };
}

/** The codes of a result beside its texts: they stay when a text is reworded and are the same in every language. */
export interface Codes {
  /** 'success', 'identical', 'already_packed', 'already_unpacked', 'not_convertible', ... */
  message: string;
  /** The reasons of an error's two checks, in the order they ran: 'no_known_packed', 'survey_designation', ... */
  reasons: string[];
  /** 'ambiguous_number', 'not_a_packed_designation', 'extended_form'. */
  notes: string[];
}

/** A call the module refused: a file it could not read or understand, or one that needs the full XML parser. */
export class OrvelError extends Error {
  kind: 'input' | 'needs_xml_parser' | 'memory' | 'internal';
  /** The problem of a file that could not be understood: 'not_text', 'invalid_json', ...; else undefined. */
  code?: string;
  /** The codes of the result that pack() or unpack() refused. */
  codes?: Codes;
}

export const FORMATS: readonly ResultFormat[];

/** One result per distinct value (white space runs made one blank), in order of first appearance. */
export function convert(values: readonly string[], options?: Options): Result[];
/** The codes of the results of convert(values, options), in the same order. */
export function codes(values: readonly string[], options?: Options): Codes[];
/** The packed form; throws OrvelError with the reason when the value cannot be packed. */
export function pack(value: string, options?: Pick<Options, 'extended' | 'lang'>): string;
/** The unpacked form; throws OrvelError with the reason when the value cannot be unpacked. */
export function unpack(value: string, options?: Pick<Options, 'extended' | 'lang'>): string;
/** The recognised designations of a file (judged by its name and content) and the import report. */
export function readDesignations(
  bytes: Uint8Array | ArrayBuffer,
  name: string,
  options?: Pick<Options, 'extended' | 'lang'>,
): Promise<{ designations: string[]; report: ImportReport }>;
/** A file's designations converted, and the import report. */
export function convertFile(
  bytes: Uint8Array | ArrayBuffer,
  name: string,
  options?: Options,
): Promise<{ results: Result[]; report: ImportReport }>;
/** The results of convert(values, options) as the bytes of a result file. */
export function resultFile(values: readonly string[], format: ResultFormat, options?: Options): Uint8Array;
