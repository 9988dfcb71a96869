// The core's layering: no file in web/core imports the page (web/app) or a React view, the core
// holds no view of its own, and its folders do not import each other in a circle.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, extname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const coreDir = dirname(fileURLToPath(import.meta.url));
const webDir = dirname(coreDir);
// TypeScript sources; the .mjs generators write import lines as text and import only node modules
const SOURCE_EXTENSIONS = ['.ts', '.tsx', '.mts'];
const IMPORT = /(?:\bimport|\bexport)\s+(?:type\s+)?(?:[\w*{}\s,$]+?\s+from\s+)?['"]([^'"]+)['"]|\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g;
const isTest = (file: string) => /\.test\.tsx?$/.test(file) || file.split(sep).includes('testing');

/** The module specifiers a source text imports or re-exports (static, side-effect and dynamic). */
export function importsOf(source: string): string[] {
  const withoutComments = source.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');
  return Array.from(withoutComments.matchAll(IMPORT), (m) => m[1] ?? m[2]).filter((s) => !s.includes('${'));
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === 'node_modules' ? [] : sourceFiles(path);
    return SOURCE_EXTENSIONS.includes(extname(name)) && !name.endsWith('.d.mts') && !name.endsWith('.d.ts') ? [path] : [];
  });
}

/** The file a relative specifier names, or null when none exists. */
function resolveImport(from: string, specifier: string): string | null {
  const base = resolve(dirname(from), specifier);
  const candidates = [base, ...SOURCE_EXTENSIONS.map((e) => base + e), ...SOURCE_EXTENSIONS.map((e) => join(base, 'index' + e))];
  return candidates.find((c) => existsSync(c) && statSync(c).isFile()) ?? null;
}

interface Finding {
  file: string;
  problem: string;
}

/** The core folder a path belongs to ("rest", "errors", ...), or null outside the core. */
function coreFolder(path: string): string | null {
  const rel = relative(coreDir, path);
  if (rel.startsWith('..')) return null;
  const parts = rel.split(sep);
  return parts.length > 1 ? parts[0] : '';
}

/** Every circle in a directed graph, each written as its nodes from the smallest name around. */
export function cyclesOf(edges: ReadonlyMap<string, ReadonlySet<string>>): string[][] {
  const found = new Map<string, string[]>();
  const walk = (start: string, node: string, path: string[]) => {
    for (const next of edges.get(node) ?? []) {
      if (next === start) {
        const min = path.indexOf([...path].sort()[0]);
        const cycle = [...path.slice(min), ...path.slice(0, min)];
        found.set(cycle.join('>'), cycle);
      } else if (!path.includes(next) && next > start) {
        walk(start, next, [...path, next]);
      }
    }
  };
  for (const node of [...edges.keys()].sort()) walk(node, node, [node]);
  return [...found.values()];
}

function checkCore(): { findings: Finding[]; edges: Map<string, Set<string>> } {
  const findings: Finding[] = [];
  const edges = new Map<string, Set<string>>();
  const self = fileURLToPath(import.meta.url);
  for (const file of sourceFiles(coreDir).filter((f) => f !== self)) {
    const name = relative(webDir, file);
    if (extname(file) === '.tsx' && !isTest(file)) findings.push({ file: name, problem: 'is a React view inside the core' });
    for (const specifier of importsOf(readFileSync(file, 'utf8'))) {
      if (!specifier.startsWith('.')) continue;
      const target = resolveImport(file, specifier);
      if (target === null) {
        findings.push({ file: name, problem: `imports ${specifier}, which names no file` });
        continue;
      }
      const targetName = relative(webDir, target);
      if (targetName.split(sep)[0] === 'app') findings.push({ file: name, problem: `imports the page module ${targetName}` });
      if (extname(target) === '.tsx') findings.push({ file: name, problem: `imports the view ${targetName}` });
      const [from, to] = [coreFolder(file), coreFolder(target)];
      if (!isTest(file) && from && to && from !== to) {
        if (!edges.has(from)) edges.set(from, new Set());
        edges.get(from)!.add(to);
      }
    }
  }
  return { findings, edges };
}

describe('core layering', () => {
  const { findings, edges } = checkCore();

  it('imports neither the page nor a React view, and holds no view', () => {
    expect(findings).toEqual([]);
  });

  it('has no circle of imports between its folders', () => {
    expect(edges.size).toBeGreaterThan(0);
    expect(cyclesOf(edges)).toEqual([]);
  });

  describe('the checker', () => {
    it.each([
      ["import { a } from '../app/x';", ['../app/x']],
      ["import type { A } from './a';\nexport * from './b';", ['./a', './b']],
      ["import {\n  a,\n  b as c,\n} from '../errors/errors';", ['../errors/errors']],
      ["import './side-effect.css';", ['./side-effect.css']],
      ["const m = await import('../app/lazy');", ['../app/lazy']],
      ["export { x } from './x';", ['./x']],
      ["// import { a } from '../app/commented';\n/* import b from '../app/b'; */", []],
      ["const text = `import { r } from '${target}';`;", []],
    ])('reads the imports of %j', (source, specifiers) => {
      expect(importsOf(source)).toEqual(specifiers);
    });

    it('finds circles of any length once each', () => {
      const graph = (pairs: string[]) => {
        const map = new Map<string, Set<string>>();
        for (const pair of pairs) {
          const [a, b] = pair.split('>');
          if (!map.has(a)) map.set(a, new Set());
          map.get(a)!.add(b);
        }
        return map;
      };
      expect(cyclesOf(graph(['rest>errors', 'init>rest', 'init>errors']))).toEqual([]);
      expect(cyclesOf(graph(['rest>signing', 'signing>rest']))).toEqual([['rest', 'signing']]);
      expect(cyclesOf(graph(['init>state', 'state>errors', 'errors>init', 'rest>init']))).toEqual([['errors', 'init', 'state']]);
    });
  });
});
