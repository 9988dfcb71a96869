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
}

// t('key'), tr('key', ...), i18next.t('key'), i18nKey="key" / i18nKey: 'key'
const CALL = /(?<![\w.$])(?:t|tr|i18next\.t|i18n\.t)\(\s*(['"])([^'"\n$`]+)\1([^)\n]*)/g;
const PROP = /\bi18nKey\s*[=:]\s*\{?\s*(['"])([^'"\n]+)\1/g;
const NAMESPACE_OPTION = /\bns\s*:\s*['"](\w+)['"]/;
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
      uses.push({ file: relative(dir, file), line: lineOf(match.index), namespace, key });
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
