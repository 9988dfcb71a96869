// The page's layering. Bottom to top: core (no view) -> ui (the kit) -> services (what features
// share) -> the features -> app (start-up, routes, frame; nothing imports it). A file imports only
// from its own layer's folder or below; a feature reaches another feature only through that
// feature's entry (<feature>/index.ts), except that app may load a feature's page module lazily;
// and no folders import each other in a circle. Inside the core: no file imports the page (web/app)
// or a React view, the core holds no view of its own, and its folders do not import each other in a
// circle.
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

const FEATURES = ['trade', 'wallet', 'strategies', 'portfolio', 'pools', 'binary-options', 'markets', 'social', 'guilds', 'assistant', 'explorer', 'content'];
// the browser checks and benchmarks sit above the page: they may import anything
const TOP = 5;
const LAYER: Record<string, number> = { core: 0, ui: 1, services: 2, ...Object.fromEntries(FEATURES.map((f) => [f, 3])), app: 4, e2e: TOP, bench: TOP };

/** One import between two files, each named relative to web/ with '/' between folders. */
interface Edge {
  from: string;
  to: string;
  /** a dynamic import(), which the bundler splits into a chunk loaded on demand */
  dynamic?: boolean;
}

/**
 * What the imports break of the layering, each as one line: "upward a -> b" (an import from a
 * higher layer), "deep a -> b" (into another feature past its entry), "cycle x -> y" (folder x
 * imports folder y and y leads back to x: each import between folders that closes a circle).
 * Files outside the layers (the configuration files beside the folders) are not checked.
 */
function layeringViolations(edges: readonly Edge[]): string[] {
  const found = new Set<string>();
  const folders = new Map<string, Set<string>>();
  for (const { from, to, dynamic } of edges) {
    const [source, target] = [from.split('/')[0], to.split('/')[0]];
    const [low, high] = [LAYER[source], LAYER[target]];
    if (low === undefined || high === undefined || low === TOP || source === target) continue;
    if (!folders.has(source)) folders.set(source, new Set());
    folders.get(source)!.add(target);
    if (low < high) found.add(`upward ${from} -> ${to}`);
    else if (FEATURES.includes(target) && to !== `${target}/index.ts` && !(dynamic && source === 'app')) found.add(`deep ${from} -> ${to}`);
  }
  const reach = (start: string): Set<string> => {
    const seen = new Set<string>();
    const stack = [start];
    while (stack.length > 0) {
      for (const next of folders.get(stack.pop()!) ?? []) {
        if (!seen.has(next)) {
          seen.add(next);
          stack.push(next);
        }
      }
    }
    return seen;
  };
  for (const [source, targets] of folders) for (const target of targets) if (reach(target).has(source)) found.add(`cycle ${source} -> ${target}`);
  return [...found].sort();
}

const DYNAMIC = /\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g;

/** Every import between two files of web/ from a source that is not a test. */
function webEdges(): Edge[] {
  const edges: Edge[] = [];
  const name = (path: string) => relative(webDir, path).split(sep).join('/');
  const files = readdirSync(webDir).filter((d) => LAYER[d] < TOP).flatMap((d) => sourceFiles(join(webDir, d)));
  for (const file of files.filter((f) => !isTest(f))) {
    const source = readFileSync(file, 'utf8').replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');
    const imports: [string, boolean][] = [
      ...importsOf(source.replace(DYNAMIC, '')).map((s): [string, boolean] => [s, false]),
      ...Array.from(source.matchAll(DYNAMIC), (m): [string, boolean] => [m[1], true]),
    ];
    for (const [specifier, isDynamic] of imports) {
      if (!specifier.startsWith('.')) continue;
      const target = resolveImport(file, specifier.replace(/\?.*$/, ''));
      if (target !== null) edges.push({ from: name(file), to: name(target), dynamic: isDynamic });
    }
  }
  return edges;
}

describe('page layering', () => {
  const violations = layeringViolations(webEdges());

  it('breaks no rule', () => {
    expect(violations).toEqual([]);
  });

  it.each<[string, Edge[], string[]]>([
    ['imports downward and within a folder', [
      { from: 'app/main.tsx', to: 'services/build_settings.ts' },
      { from: 'services/build_settings.ts', to: 'ui/Button.tsx' },
      { from: 'trade/order/Form.tsx', to: 'trade/tables/rows.ts' },
      { from: 'wallet/Session.tsx', to: 'trade/index.ts' },
      { from: 'e2e/harness/main.tsx', to: 'trade/order/Form.tsx' },
      { from: 'bench/page/run.ts', to: 'app/main.tsx' },
      { from: 'vite.config.ts', to: 'build/build_record.ts' },
    ], []],
    ['imports from a higher layer', [
      { from: 'trade/order/Form.tsx', to: 'app/build_settings.ts' },
      { from: 'core/rest/client.ts', to: 'ui/Button.tsx' },
      { from: 'ui/Table.tsx', to: 'services/errors.ts' },
      { from: 'services/errors.ts', to: 'wallet/index.ts' },
      { from: 'app/main.tsx', to: 'e2e/harness/main.tsx' },
    ], [
      'upward app/main.tsx -> e2e/harness/main.tsx',
      'upward core/rest/client.ts -> ui/Button.tsx',
      'upward services/errors.ts -> wallet/index.ts',
      'upward trade/order/Form.tsx -> app/build_settings.ts',
      'upward ui/Table.tsx -> services/errors.ts',
    ]],
    ['reaches into another feature past its entry', [
      { from: 'wallet/Session.tsx', to: 'trade/order/Form.tsx' },
      { from: 'app/routes.tsx', to: 'pools/PoolPage.tsx' },
      { from: 'app/routes.tsx', to: 'markets/MarketsPage.tsx', dynamic: true },
      { from: 'social/rankings/page.tsx', to: 'guilds/pages/index.ts' },
      { from: 'wallet/lazy.ts', to: 'trade/charts/Chart.tsx', dynamic: true },
    ], [
      'deep app/routes.tsx -> pools/PoolPage.tsx',
      'deep social/rankings/page.tsx -> guilds/pages/index.ts',
      'deep wallet/Session.tsx -> trade/order/Form.tsx',
      'deep wallet/lazy.ts -> trade/charts/Chart.tsx',
    ]],
    ['folders that import each other in a circle', [
      { from: 'wallet/a.ts', to: 'trade/index.ts' },
      { from: 'trade/b.ts', to: 'pools/index.ts' },
      { from: 'pools/c.ts', to: 'wallet/index.ts' },
      { from: 'guilds/d.ts', to: 'social/index.ts' },
      { from: 'social/e.ts', to: 'guilds/index.ts' },
      { from: 'app/main.tsx', to: 'wallet/index.ts' },
    ], ['cycle guilds -> social', 'cycle pools -> wallet', 'cycle social -> guilds', 'cycle trade -> pools', 'cycle wallet -> trade']],
  ])('%s', (_, edges, expected) => {
    expect(layeringViolations(edges)).toEqual(expected);
  });
});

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
