// The strategy worker's bundle holds no React and no module of the page (views, the page's stores):
// the worker runs without a document, and each such module would load for nothing, or fail.
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { describe, expect, it } from 'vitest';

const webDir = fileURLToPath(new URL('../../', import.meta.url));

/** Every module the bundler takes into the worker's chunk, with the chain that pulled it in. */
async function workerModules(): Promise<Map<string, string[]>> {
  const result = await esbuild.build({
    absWorkingDir: webDir,
    entryPoints: ['strategies/worker/entry.ts'],
    bundle: true,
    write: false,
    metafile: true,
    format: 'esm',
    platform: 'browser',
    outdir: 'worker-chunk',
    logLevel: 'silent',
    loader: { '.wasm': 'file' },
    // asset and worker URLs (`?url`) stay outside the chunk
    plugins: [{ name: 'query-imports', setup: (b) => b.onResolve({ filter: /\?/ }, (a) => ({ path: a.path, external: true })) }],
  });
  const inputs = result.metafile.inputs;
  const chains = new Map<string, string[]>([['strategies/worker/entry.ts', ['strategies/worker/entry.ts']]]);
  const queue = ['strategies/worker/entry.ts'];
  while (queue.length > 0) {
    const file = queue.shift()!;
    for (const imported of inputs[file]?.imports ?? []) {
      if (chains.has(imported.path)) continue;
      chains.set(imported.path, [...chains.get(file)!, imported.path]);
      queue.push(imported.path);
    }
  }
  return chains;
}

const PAGE_ONLY = [
  /node_modules\/(react|react-dom|scheduler|use-sync-external-store)\//,
  /node_modules\/zustand\/esm\/(index|react)\.mjs$/,
  /\.tsx$/,
  /(^|\/)page_store\.ts$/,
  /core\/state\/app_state\.ts$/,
];

describe('the strategy worker chunk', () => {
  it('takes in no React and no page module', async () => {
    const modules = await workerModules();
    // the graph is real: the worker's own modules and the stream store are in it
    expect(modules.has('strategies/worker/host.ts')).toBe(true);
    expect(modules.has('core/stream/store.ts')).toBe(true);
    const offending = [...modules.entries()].filter(([file]) => PAGE_ONLY.some((p) => p.test(file))).map(([, chain]) => chain.join(' -> '));
    expect(offending).toEqual([]);
  });
});
