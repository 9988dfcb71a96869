#!/usr/bin/env node
// Generates the typed REST clients from their API descriptions:
//   <dir>/gen/operations.catalog.json  groups, operations, methods, paths, parameters, results
//   <dir>/gen/records.catalog.txt      record schemas (grammar at the top of the file)
// into <dir>/generated/records.gen.ts and <dir>/generated/apis.gen.ts.
//
//   node web/core/rest/gen/generate.mjs          rewrite the generated files
//   node web/core/rest/gen/generate.mjs --check  exit 1 when a generated file differs
//
// The generated files are committed, so building never needs this script.

import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const webRoot = join(here, '..', '..', '..');

/** Every client built from a description, relative to web/. */
export const TARGETS = [
  { dir: 'core/rest', runtimeImport: '../runtime', recordsImport: '../records' },
  { dir: 'services/explorer', runtimeImport: '../../../core/rest/runtime', recordsImport: '../../../core/rest/records' },
];

// Query and form parameters that would carry an auth token. The page never fills them: its token
// travels in the Authorization header only, so it stays out of URLs, bodies and logs.
const TOKEN_PARAMS = new Set(['auth', 'authorization']);

// ---------------------------------------------------------------- records

function splitTop(text) {
  const out = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '{' || c === '[' || c === '<') depth++;
    else if (c === '}' || c === ']' || c === '>') depth--;
    else if (c === ',' && depth === 0) {
      out.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  out.push(text.slice(start).trim());
  return out.filter((s) => s.length > 0);
}

const RECORD_NAME = /^[A-Z][A-Za-z0-9]*$/;

/** Parses a field list into [{name, optional, kind: 'value'|'record'|'array'|'map', type|ref|fields}]. */
export function parseFields(text, where) {
  return splitTop(text).map((item) => {
    const m = item.match(/^([A-Za-z_][A-Za-z0-9_]*)(\?)?(?::(.+)|\s+(.+))?$/s);
    if (!m) throw new Error(`${where}: cannot read field "${item}"`);
    const [, name, opt, type, shape] = m;
    const field = { name, optional: Boolean(opt) };
    if (shape === undefined) return { ...field, kind: 'value', type: (type ?? 'unknown').trim() };
    const s = shape.trim();
    if (s.startsWith('[{') && s.endsWith('}]'))
      return { ...field, kind: 'array', fields: parseFields(s.slice(2, -2), `${where}.${name}`) };
    if (s.startsWith('{') && s.endsWith('}'))
      return { ...field, kind: 'record', fields: parseFields(s.slice(1, -1), `${where}.${name}`) };
    if (s.startsWith('<') && s.endsWith('>')) return { ...field, kind: 'map', ...parseRef(s.slice(1, -1), where) };
    if (s.startsWith('[') && s.endsWith(']')) return { ...field, kind: 'array', ...parseRef(s.slice(1, -1), where) };
    return { ...field, kind: 'record', ...parseRef(s, where) };
  });
}

function parseRef(text, where) {
  const t = text.trim();
  if (t.startsWith('{') && t.endsWith('}')) return { fields: parseFields(t.slice(1, -1), where) };
  if (!RECORD_NAME.test(t)) throw new Error(`${where}: "${t}" is not a record name`);
  return { ref: t };
}

export function parseRecords(text) {
  const records = new Map();
  for (const [index, raw] of text.split('\n').entries()) {
    const line = raw.trim();
    if (line === '' || line.startsWith('#')) continue;
    const m = line.match(/^([A-Z][A-Za-z0-9]*)\s*=\s*(.+)$/);
    if (!m) throw new Error(`records line ${index + 1}: expected "Name = fields"`);
    const [, name, body] = m;
    if (records.has(name)) throw new Error(`record ${name} is defined twice`);
    records.set(name, RECORD_NAME.test(body.trim()) ? { alias: body.trim() } : { fields: parseFields(body, name) });
  }
  const check = (fields, where) => {
    for (const f of fields) {
      if (f.ref && !records.has(f.ref)) throw new Error(`${where}.${f.name}: unknown record ${f.ref}`);
      if (f.fields) check(f.fields, `${where}.${f.name}`);
    }
  };
  for (const [name, rec] of records) {
    if (rec.alias && !records.has(rec.alias)) throw new Error(`${name}: unknown record ${rec.alias}`);
    if (rec.fields) check(rec.fields, name);
  }
  return records;
}

function tsType(fields, indent) {
  const pad = '  '.repeat(indent);
  const lines = fields.map((f) => `${pad}  ${f.name}${f.optional ? '?' : ''}: ${fieldType(f, indent + 1)};`);
  return `{\n${lines.join('\n')}\n${pad}}`;
}

function fieldType(f, indent) {
  if (f.kind === 'value') return f.type;
  const inner = f.ref ?? tsType(f.fields, indent);
  if (f.kind === 'record') return inner;
  if (f.kind === 'array') return f.ref ? `${inner}[]` : `Array<${inner}>`;
  return `Record<string, ${inner}>`;
}

function schemaLiteral(fields) {
  return `[${fields
    .map((f) => {
      const parts = [`n: '${f.name}'`];
      if (f.optional) parts.push('o: 1');
      if (f.kind !== 'value') {
        const key = f.kind === 'record' ? 'r' : f.kind === 'array' ? 'a' : 'm';
        parts.push(`${key}: ${f.ref ? `'${f.ref}'` : schemaLiteral(f.fields)}`);
      }
      return `{ ${parts.join(', ')} }`;
    })
    .join(', ')}]`;
}

function generateRecords(records, target, sourceNote) {
  const out = [sourceNote, `import { readWithSchema, type SchemaTable } from '${target.recordsImport}';`, ''];
  for (const [name, rec] of records) {
    if (rec.alias) out.push(`export type ${name} = ${rec.alias};`, '');
    else out.push(`export interface ${name} ${tsType(rec.fields, 0)}`, '');
  }
  out.push('export const RECORD_SCHEMAS: SchemaTable = {');
  for (const [name, rec] of records) {
    if (!rec.alias) out.push(`  ${name}: ${schemaLiteral(rec.fields)},`);
  }
  out.push('};', '');
  for (const [name, rec] of records) {
    if (rec.alias) out.push(`export const read${name} = read${rec.alias};`);
    else
      out.push(
        `export const read${name} = (json: unknown): ${name} =>`,
        `  readWithSchema(RECORD_SCHEMAS, '${name}', json) as ${name};`,
      );
  }
  return out.join('\n') + '\n';
}

// ---------------------------------------------------------------- operations

function parseParam(text) {
  const m = text.match(/^(\*)?([A-Za-z_][A-Za-z0-9_]*)(?::(csv))?$/);
  if (!m) throw new Error(`cannot read parameter "${text}"`);
  return { name: m[2], required: Boolean(m[1]), format: m[3] };
}

const pascal = (s) => s.replace(/^_+/, '').replace(/^./, (c) => c.toUpperCase());

function paramType(op, p, where) {
  const values = op.values?.[p.name];
  if (values) {
    const union = values.map((v) => `'${v}'`).join(' | ');
    return p.format === 'csv' ? `ReadonlyArray<${union}>` : union;
  }
  if (where === 'header') return 'string';
  if (p.format === 'csv') return 'ParamList';
  if (where === 'query' && op.repeat?.includes(p.name)) return 'ParamList';
  return 'ParamValue';
}

function specLiteral(params) {
  return `[${params
    .map((p) => {
      const parts = [`name: '${p.name}'`];
      if (p.required) parts.push('required: true');
      if (p.format === 'csv') parts.push('csv: true');
      return `{ ${parts.join(', ')} }`;
    })
    .join(', ')}]`;
}

function generateApis(catalog, records, target, sourceNote) {
  const out = [
    sourceNote,
    `import {
  ApiResponse,
  BaseApi,
  type InitOverrides,
  type OperationSpec,
  type ParamList,
  type ParamValue,
} from '${target.runtimeImport}';`,
    `import * as R from './records.gen';`,
    '',
  ];
  if (catalog.groups.some((g) => g.operations.some((op) => op.result.startsWith('['))))
    out.splice(2, 0, `import { readList } from '${target.recordsImport}';`);
  const seen = new Set();
  for (const group of catalog.groups) {
    const body = [];
    const requests = [];
    for (const op of group.operations) {
      if (seen.has(op.name)) throw new Error(`operation ${op.name} is listed twice`);
      seen.add(op.name);
      const listOf = op.result.match(/^\[([A-Za-z0-9]+)\]$/)?.[1];
      const resultRecord = listOf ?? op.result;
      if (!records.has(resultRecord)) throw new Error(`${op.name}: unknown result record ${resultRecord}`);
      const where = {};
      for (const loc of ['path', 'query', 'header', 'form']) {
        const list = (op[loc === 'path' ? 'pathParams' : loc] ?? []).map(parseParam);
        for (const p of list) {
          if (loc !== 'header' && loc !== 'path' && TOKEN_PARAMS.has(p.name) && p.required)
            throw new Error(`${op.name}: a required token parameter cannot be left out`);
        }
        where[loc] = loc === 'query' || loc === 'form' ? list.filter((p) => !TOKEN_PARAMS.has(p.name)) : list;
      }
      for (const p of where.path) {
        if (!op.path.includes(`{${p.name}}`)) throw new Error(`${op.name}: path lacks {${p.name}}`);
      }
      const all = ['path', 'query', 'header', 'form'].flatMap((loc) => where[loc].map((p) => ({ ...p, loc })));
      const reqName = `${pascal(op.name)}Request`;
      const fields = all.map((p) => `  ${p.name}${p.required ? '' : '?'}: ${paramType(op, p, p.loc)};`);
      requests.push(
        fields.length ? `export interface ${reqName} {\n${fields.join('\n')}\n}` : `export type ${reqName} = Record<string, never>;`,
      );
      const spec = [`name: '${op.name}'`, `method: '${op.method}'`, `path: '${op.path}'`];
      for (const loc of ['path', 'query', 'header', 'form']) {
        if (where[loc].length) spec.push(`${loc === 'path' ? 'pathParams' : loc}: ${specLiteral(where[loc])}`);
      }
      if (op.method === 'POST' && !op.form) spec.push('form: []');
      const optional = !all.some((p) => p.required);
      const param = `requestParameters: ${reqName}${optional ? ' = {}' : ''}`;
      const result = listOf ? `R.${listOf}[]` : `R.${op.result}`;
      const reader = listOf ? `readList(R.read${listOf})` : `R.read${op.result}`;
      body.push(
        `  private static readonly ${op.name}Spec: OperationSpec = { ${spec.join(', ')} };`,
        '',
        `  /** ${op.method} ${op.path} */`,
        `  async ${op.name}Raw(${param}, initOverrides?: InitOverrides): Promise<ApiResponse<${result}>> {`,
        `    return this.invokeOperation(${group.className}.${op.name}Spec, requestParameters, initOverrides, ${reader});`,
        '  }',
        '',
        `  /** ${op.method} ${op.path} */`,
        `  async ${op.name}(${param}, initOverrides?: InitOverrides): Promise<${result}> {`,
        `    return (await this.${op.name}Raw(requestParameters, initOverrides)).value();`,
        '  }',
        '',
      );
    }
    out.push(...requests.map((r) => r + '\n'));
    out.push(`export class ${group.className} extends BaseApi {`, ...body.slice(0, -1), '}', '');
  }
  out.push('/** Every operation group, in registry order. */');
  out.push('export const API_GROUPS = {');
  for (const group of catalog.groups) out.push(`  ${group.name}: ${group.className},`);
  out.push('} as const;', '');
  return out.join('\n');
}

// ---------------------------------------------------------------- driver

/** Generates the files of one target from its description texts; returns {fileName: content}. */
export function generate(target, catalogText, recordsText) {
  const catalog = JSON.parse(catalogText);
  const records = parseRecords(recordsText);
  const note = `// Generated by web/core/rest/gen/generate.mjs from ${target.dir}/gen; do not edit.\n`;
  return {
    'records.gen.ts': generateRecords(records, target, note),
    'apis.gen.ts': generateApis(catalog, records, target, note),
  };
}

/** Generates a target from the description files on disk. */
export function generateTarget(target) {
  const dir = join(webRoot, target.dir);
  return generate(
    target,
    readFileSync(join(dir, 'gen', 'operations.catalog.json'), 'utf8'),
    readFileSync(join(dir, 'gen', 'records.catalog.txt'), 'utf8'),
  );
}

export function outputPath(target, file) {
  return join(webRoot, target.dir, 'generated', file);
}

function main() {
  const check = process.argv.includes('--check');
  let stale = 0;
  for (const target of TARGETS) {
    let files;
    try {
      files = generateTarget(target);
    } catch (e) {
      if (e && e.code === 'ENOENT') continue; // target not described yet
      throw e;
    }
    for (const [file, content] of Object.entries(files)) {
      const path = outputPath(target, file);
      let current;
      try {
        current = readFileSync(path, 'utf8');
      } catch {
        current = null;
      }
      if (current === content) continue;
      if (check) {
        console.error(`stale: ${relative(webRoot, path)}`);
        stale++;
      } else {
        mkdirSync(dirname(path), { recursive: true });
        writeFileSync(path, content);
        console.log(`wrote ${relative(webRoot, path)}`);
      }
    }
  }
  if (stale) process.exit(1);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
