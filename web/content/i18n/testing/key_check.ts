// The key check: every translation key written literally in the page's sources, and every member
// of a declared key family, must have an English text.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { extname, join, relative } from 'node:path';
import type { BuiltInResources } from '../backends';
import { familyKeys, type KeyFamily } from '../key_families';
import { DEFAULT_NAMESPACE } from '../languages';

export interface KeyUse {
  file: string;
  line: number;
  namespace: string;
  key: string;
  /** The English text written beside the key in the call (tr('key', 'text')), when there is one. */
  fallback?: string;
}

// t('key'), tr('key', ...), i18next.t('key'), i18nKey="key" / i18nKey: 'key'
const CALL = /(?<![\w.$])(?:t|tr|i18next\.t|i18n\.t)\(\s*(['"])([^'"\n$`]+)\1([^)\n]*)/g;
const PROP = /\bi18nKey\s*[=:]\s*\{?\s*(['"])([^'"\n]+)\1/g;
const NAMESPACE_OPTION = /\bns\s*:\s*['"](\w+)['"]/;
const FALLBACK = /^\s*,\s*(['"])((?:\\.|(?!\1)[^\\\n])*)\1/;
const SKIPPED_DIRECTORIES = new Set(['node_modules', 'dist', 'test-results', 'playwright-report', 'e2e']);

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return SKIPPED_DIRECTORIES.has(name) || name === 'testing' ? [] : sourceFiles(path);
    const source = ['.ts', '.tsx'].includes(extname(name)) && !/\.(test|d)\.tsx?$/.test(name);
    return source ? [path] : [];
  });
}

/** The literal keys the sources under `dir` use. */
export function literalKeyUses(dir: string): KeyUse[] {
  const uses: KeyUse[] = [];
  for (const file of sourceFiles(dir)) {
    const text = readFileSync(file, 'utf8');
    const lineOf = (index: number) => text.slice(0, index).split('\n').length;
    for (const match of text.matchAll(CALL)) {
      const [, , written, rest] = match;
      const [namespace, key] = written.includes(':') ? written.split(':', 2) : [NAMESPACE_OPTION.exec(rest)?.[1] ?? DEFAULT_NAMESPACE, written];
      const quoted = FALLBACK.exec(rest)?.[2];
      const fallback = quoted?.replace(/\\u([0-9a-fA-F]{4})/g, (_, hex: string) => String.fromCharCode(parseInt(hex, 16))).replace(/\\(.)/g, '$1');
      uses.push({ file: relative(dir, file), line: lineOf(match.index), namespace, key, ...(fallback === undefined ? {} : { fallback }) });
    }
    for (const match of text.matchAll(PROP)) uses.push({ file: relative(dir, file), line: lineOf(match.index), namespace: DEFAULT_NAMESPACE, key: match[2] });
  }
  return uses;
}

function hasText(resources: BuiltInResources, namespace: string, key: string): boolean {
  // a key read with a count resolves to its plural forms
  return hasExactText(resources, namespace, key) || hasExactText(resources, namespace, `${key}_other`);
}

function hasExactText(resources: BuiltInResources, namespace: string, key: string): boolean {
  let node: unknown = resources.en?.[namespace];
  // keys may name nested groups with dots ("api_errors.invalid_nonce"); a flat key may hold dots too
  if (typeof node === 'object' && node !== null && typeof (node as Record<string, unknown>)[key] === 'string') return true;
  for (const part of key.split('.')) {
    if (typeof node !== 'object' || node === null) return false;
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === 'string' && node !== '';
}

/** Uses and family members without an English text, each described on one line. */
export function missingEnglishTexts(dir: string, resources: BuiltInResources, families?: readonly KeyFamily[]): string[] {
  const missing = literalKeyUses(dir)
    .filter((use) => !hasText(resources, use.namespace, use.key))
    .map((use) => `${use.file}:${use.line} ${use.namespace}:${use.key}`);
  for (const { namespace, key, builtBy } of familyKeys(families)) {
    if (!hasText(resources, namespace, key)) missing.push(`${builtBy}: ${namespace}:${key}`);
  }
  return missing;
}

// Words that name a part of the screen rather than say something: a text made only of its key's
// words ending in one of them ("Cancel all modal", "Trader streak column") is a placeholder.
const SCREEN_PART_WORDS = new Set([
  'modal', 'dialog', 'tooltip', 'column', 'columns', 'label', 'description', 'desc', 'subtitle', 'title', 'name', 'hint', 'info',
  'footnote', 'button', 'header', 'placeholder', 'body', 'notice', 'prompt', 'filter', 'rule', 'error', 'warning', 'cta', 'banner',
  'toast', 'caption', 'heading', 'popup', 'explainer', 'pp',
]);
// Variant endings that pick a text for an edition or a layout; they say nothing on screen.
const VARIANT_WORDS = new Set(['wendmark', 'pexa', 'wd', 'mobile', 'advanced', 'v2']);
// The exchange's error texts are its error codes written out, by design.
const WRITTEN_OUT_GROUPS = new Set(['api_errors']);

const words = (text: string) => text.toLowerCase().replace(/\{\{[^}]*\}\}/g, ' ').split(/[^a-z0-9]+/).filter((w) => w !== '');

const sameWords = (a: string, b: string) => words(a).join(' ') === words(b).join(' ');

function textOf(resources: BuiltInResources, namespace: string, key: string): string | undefined {
  let node: unknown = resources.en?.[namespace];
  if (typeof node === 'object' && node !== null && typeof (node as Record<string, unknown>)[key] === 'string') return (node as Record<string, string>)[key];
  for (const part of key.split('.')) node = typeof node === 'object' && node !== null ? (node as Record<string, unknown>)[part] : undefined;
  return typeof node === 'string' ? node : undefined;
}

/** True when `text` only repeats `key`: the key itself, or its words ending in a word that names a part of the screen. */
export function isKeyWrittenOut(key: string, text: string): boolean {
  const keyWords = key.toLowerCase().split(/[_.]+/).filter((w) => w !== '');
  while (keyWords.length > 1 && VARIANT_WORDS.has(keyWords[keyWords.length - 1])) keyWords.pop();
  if (keyWords.length < 2) return false;
  if (text === key) return true;
  return SCREEN_PART_WORDS.has(keyWords[keyWords.length - 1]) && sameWords(text, key.replace(/_/g, ' '));
}

/** Built-in English texts, and English fallbacks written in the sources, that only repeat their key. */
export function keysWrittenOut(dir: string | null, resources: BuiltInResources): string[] {
  const found: string[] = [];
  const walk = (namespace: string, node: Record<string, unknown>, prefix: string) => {
    for (const [key, value] of Object.entries(node)) {
      if (typeof value === 'string') {
        if (isKeyWrittenOut(key, value)) found.push(`${namespace}:${prefix}${key} = ${JSON.stringify(value)}`);
      } else if (typeof value === 'object' && value !== null && !WRITTEN_OUT_GROUPS.has(key)) {
        walk(namespace, value as Record<string, unknown>, `${prefix}${key}.`);
      }
    }
  };
  for (const [namespace, tree] of Object.entries(resources.en ?? {})) walk(namespace, tree as Record<string, unknown>, '');
  if (dir !== null) {
    const uses = literalKeyUses(dir).filter((use): use is KeyUse & { fallback: string } => use.fallback !== undefined);
    for (const use of uses) {
      if (isKeyWrittenOut(use.key, use.fallback)) found.push(`${use.file}:${use.line} ${use.namespace}:${use.key} = ${JSON.stringify(use.fallback)}`);
    }
    // a built-in text that is only its key's words, where the sources give the key other words and none agree with it
    const byKey = new Map<string, (typeof uses)[number][]>();
    for (const use of uses) byKey.set(`${use.namespace}:${use.key}`, [...(byKey.get(`${use.namespace}:${use.key}`) ?? []), use]);
    for (const [, same] of byKey) {
      const { namespace, key } = same[0];
      const builtIn = textOf(resources, namespace, key);
      if (builtIn === undefined || !/[_.]/.test(key) || !sameWords(builtIn, key.replace(/[_.]/g, ' '))) continue;
      if (same.some((use) => sameWords(builtIn, use.fallback))) continue;
      found.push(`${same[0].file}:${same[0].line} ${namespace}:${key} = ${JSON.stringify(builtIn)} hides the sources' ${JSON.stringify(same[0].fallback)}`);
    }
  }
  return found;
}
