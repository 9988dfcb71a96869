import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { EVENT_KEYS, Events } from '../../core/analytics/events';

const WEB = fileURLToPath(new URL('../..', import.meta.url));
const SKIPPED_DIRS = new Set(['node_modules', 'dist', 'harness-dist', 'test-results', 'e2e', 'bench']);

function sourceFiles(dir: string, out: string[] = []): string[] {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.isDirectory()) {
      if (!SKIPPED_DIRS.has(entry.name) && !entry.name.startsWith('.')) sourceFiles(join(dir, entry.name), out);
    } else if (/\.(ts|tsx)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) {
      out.push(join(dir, entry.name));
    }
  }
  return out;
}

/** The code without its comments (a comment may name an event by its key). */
function withoutComments(text: string): string {
  return text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:'"`])\/\/.*$/gm, '$1');
}

/** Every catalogue key written as a text of its own in the code: such a text is sent as it stands. */
function rawKeysIn(code: string): string[] {
  const keys = new Set<string>(EVENT_KEYS);
  const found: string[] = [];
  for (const m of code.matchAll(/['"`]([A-Z][A-Z0-9_]+)['"`]/g)) if (keys.has(m[1])) found.push(m[1]);
  return found;
}

describe('analytics call sites', () => {
  it('send the catalogue name, never the raw key: walking every key over the page code finds none', () => {
    const catalogue = fileURLToPath(new URL('../../core/analytics/events.ts', import.meta.url));
    const offenders: string[] = [];
    for (const file of sourceFiles(WEB)) {
      if (file === catalogue) continue;
      for (const key of rawKeysIn(withoutComments(readFileSync(file, 'utf8')))) offenders.push(`${relative(WEB, file)}: '${key}' (send Events.${key}, "${Events[key as keyof typeof Events]}")`);
    }
    expect(offenders).toEqual([]);
  });

  it('the walk catches a raw key in each way a feature sends one, and passes the catalogue name', () => {
    const cases: [string, string[]][] = [
      ["Analytics.track('WITHDRAW_BUTTON_SUBMITTED', { type })", ['WITHDRAW_BUTTON_SUBMITTED']],
      ['deps.track("ORDER_CANCELLED", {})', ['ORDER_CANCELLED']],
      ['<ShareButton event="PNL_POSITION_SHARE_CLICKED" />', ['PNL_POSITION_SHARE_CLICKED']],
      ['Analytics.track(Events.WITHDRAW_BUTTON_SUBMITTED, { type })', []],
      ["// Analytics.track('ORDER_PLACED') in a comment", []],
      ["track('NOT_A_CATALOGUE_KEY')", []],
    ];
    for (const [code, expected] of cases) expect(rawKeysIn(withoutComments(code)), code).toEqual(expected);
  });
});
