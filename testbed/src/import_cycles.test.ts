import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// No testbed module imports, through others, a module that imports it: such a cycle makes what a
// module sees at load time depend on which side loaded first. Imports of types alone are erased
// (verbatimModuleSyntax) and load nothing, so they are no edge here.

/** the relative modules a source loads: imports and re-exports that bring values, and bare imports */
function runtimeImports(source: string): string[] {
  const out: string[] = [];
  for (const m of source.matchAll(/^\s*(?:import|export)\s+(type\s+)?([^'";]*?)\s*from\s*'(\.[^']+)'/gm)) {
    if (m[1]) continue;
    const names = m[2].trim();
    // `{ type A, type B }` brings types alone
    const braced = /^\{([^}]*)\}$/.exec(names);
    if (braced && braced[1].split(',').every((x) => x.trim() === '' || x.trim().startsWith('type '))) continue;
    out.push(m[3]);
  }
  for (const m of source.matchAll(/^\s*import\s+'(\.[^']+)'/gm)) out.push(m[1]);
  return out;
}

/** the cycles (strongly connected groups of two or more, or a module importing itself) of a graph */
function cycles(graph: Map<string, string[]>): string[][] {
  let counter = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const out: string[][] = [];
  const visit = (v: string) => {
    index.set(v, counter);
    low.set(v, counter++);
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) ?? []) {
      if (!graph.has(w)) continue;
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v)!, low.get(w)!));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v)!, index.get(w)!));
    }
    if (low.get(v) === index.get(v)) {
      const group: string[] = [];
      let w: string;
      do {
        w = stack.pop()!;
        onStack.delete(w);
        group.push(w);
      } while (w !== v);
      if (group.length > 1 || (graph.get(v) ?? []).includes(v)) out.push(group.sort());
    }
  };
  for (const v of graph.keys()) if (!index.has(v)) visit(v);
  return out;
}

function graphOf(files: Map<string, string>): Map<string, string[]> {
  return new Map([...files].map(([file, source]) => [file, runtimeImports(source).map((rel) => path.posix.join(path.posix.dirname(file), rel))]));
}

describe('module imports', () => {
  it.each([
    ['a value import both ways', { 'a.ts': "import { b } from './b.ts';", 'b.ts': "import { a } from './a.ts';" }, [['a.ts', 'b.ts']]],
    ['a longer ring through a directory', { 'a.ts': "import { b } from './x/b.ts';", 'x/b.ts': "export { c } from '../c.ts';", 'c.ts': "import d, { e } from './a.ts';" }, [['a.ts', 'c.ts', 'x/b.ts']]],
    ['a bare import closing the ring', { 'a.ts': "import './b.ts';", 'b.ts': "import {\n  a,\n  type T,\n} from './a.ts';" }, [['a.ts', 'b.ts']]],
    ['types alone back', { 'a.ts': "import { b } from './b.ts';", 'b.ts': "import type { A } from './a.ts';\nimport { type T } from './a.ts';" }, []],
    ['no ring', { 'a.ts': "import { b } from './b.ts';", 'b.ts': "import { c } from './c.ts';", 'c.ts': '' }, []],
  ])('finds %s', (_name, files, expected) => {
    expect(cycles(graphOf(new Map(Object.entries(files))))).toEqual(expected);
  });

  it('form no cycle in the testbed', () => {
    const root = fileURLToPath(new URL('.', import.meta.url));
    const files = new Map<string, string>();
    const walk = (dir: string) => {
      for (const e of readdirSync(dir, { withFileTypes: true })) {
        const p = path.join(dir, e.name);
        if (e.isDirectory()) walk(p);
        else if (e.name.endsWith('.ts') && !e.name.endsWith('.test.ts')) files.set(path.relative(root, p).split(path.sep).join('/'), readFileSync(p, 'utf8'));
      }
    };
    walk(root);
    expect(files.size).toBeGreaterThan(50);
    expect(files.has('venue/venue.ts') && files.has('exchange.ts')).toBe(true);
    expect(cycles(graphOf(files))).toEqual([]);
  });
});
