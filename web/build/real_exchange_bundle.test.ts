// @vitest-environment node
// A build configured for a real exchange carries nothing of the local test wallet (neither the
// wallet's module nor the testbed address it takes its key from), no loader of the browser
// checks' test settings and no stepped strategy clock. What is checked is the bundler leaving out the code behind
// `!import.meta.env.QUARVEL_REST_URL`, which only a build with that setting shows (the one production
// build is a testbed build, which has both), so this builds; but only the page's own scripts, in
// memory: no style sheets (Tailwind's scan is most of a build's time) and the packages from
// node_modules left out, since the markers can only come from this repository's modules.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, type Plugin, type Rolldown } from 'vite';
import { describe, expect, it } from 'vitest';

const webDir = fileURLToPath(new URL('..', import.meta.url));
const SOURCES: [string, string[]][] = [
  ['wallet/test_wallet/local_wallet.ts', ['dev.quarvel.local-test-wallet', '__testbed/wallet', '__quarvelLocalWallet']],
  ['services/test_settings.ts', ['/test-settings.json']],
  ['strategies/worker/test_clock_channel.ts', ['quarvel-test-strategy-clock']],
];

/** Style sheets as empty modules: the check reads scripts only. */
const noStyles: Plugin = { name: 'no-styles', enforce: 'pre', load: (id) => (/\.css($|\?)/.test(id) ? '' : null) };

/** Packages from node_modules stay imports instead of being bundled. */
function outsidePackage(id: string, _importer: string | undefined, resolved: boolean): boolean {
  return resolved ? id.includes('/node_modules/') : /^[@a-z]/i.test(id) && !id.startsWith('node:');
}

describe('a build for a real exchange', () => {
  // a Vite build of the app's scripts: 2-8 s here, several times that on two busy cores
  it('contains none of the local test wallet and no test settings loader', { timeout: 60_000 }, async () => {
    const markers: string[] = [];
    for (const [file, found] of SOURCES) {
      const source = await readFile(join(webDir, file), 'utf8');
      // the markers are really in those modules, so their absence below means something
      for (const m of found) expect(source, file).toContain(m);
      markers.push(...found);
    }
    // a production build's environment (Vitest runs with NODE_ENV "test", which Vite would build with)
    const saved = { QUARVEL_REST_URL: process.env.QUARVEL_REST_URL, NODE_ENV: process.env.NODE_ENV };
    Object.assign(process.env, { QUARVEL_REST_URL: 'https://exchange.example', NODE_ENV: 'production' });
    let result: Awaited<ReturnType<typeof build>>;
    try {
      result = await build({
        root: webDir,
        configFile: join(webDir, 'vite.config.ts'),
        logLevel: 'silent',
        plugins: [noStyles],
        build: { write: false, rolldownOptions: { external: outsidePackage } },
      });
    } finally {
      for (const [key, value] of Object.entries(saved)) {
        if (value === undefined) delete process.env[key];
        else process.env[key] = value;
      }
    }
    const outputs = (Array.isArray(result) ? result : [result as Rolldown.RolldownOutput]).flatMap((o) => o.output);
    const scripts = outputs.filter((o) => /\.(js|html)$/.test(o.fileName));
    expect(scripts.length).toBeGreaterThan(0);
    const found: string[] = [];
    for (const o of scripts) {
      const text = o.type === 'chunk' ? o.code : typeof o.source === 'string' ? o.source : new TextDecoder().decode(o.source);
      for (const m of markers) if (text.includes(m)) found.push(`${o.fileName}: ${m}`);
    }
    expect(found).toEqual([]);
  });
});
