// @vitest-environment node
// A build configured for a real exchange carries nothing of the local test wallet: neither the
// wallet's module nor the testbed address it takes its key from.
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { afterAll, describe, expect, it } from 'vitest';

const webDir = fileURLToPath(new URL('..', import.meta.url));
const MARKERS = ['dev.quarvel.local-test-wallet', '__testbed/wallet', '__quarvelLocalWallet'];

async function filesUnder(dir: string): Promise<string[]> {
  const entries = await readdir(dir, { withFileTypes: true, recursive: true });
  return entries.filter((e) => e.isFile() && /\.(js|html)$/.test(e.name)).map((e) => join(e.parentPath, e.name));
}

describe('a build for a real exchange', () => {
  let outDir = '';
  afterAll(async () => {
    if (outDir) await rm(outDir, { recursive: true, force: true });
  });

  it('contains none of the local test wallet', { timeout: 300_000 }, async () => {
    const source = await readFile(join(webDir, 'wallet/test_wallet/local_wallet.ts'), 'utf8');
    // the markers are really in the wallet's module, so their absence below means something
    for (const m of ['dev.quarvel.local-test-wallet', '__testbed/wallet', '__quarvelLocalWallet']) expect(source).toContain(m);
    outDir = await mkdtemp(join(tmpdir(), 'quarvel-real-build-'));
    const saved = process.env.QUARVEL_REST_URL;
    process.env.QUARVEL_REST_URL = 'https://exchange.example';
    try {
      await build({ root: webDir, configFile: join(webDir, 'vite.config.ts'), logLevel: 'silent', build: { outDir, emptyOutDir: true } });
    } finally {
      if (saved === undefined) delete process.env.QUARVEL_REST_URL;
      else process.env.QUARVEL_REST_URL = saved;
    }
    const files = await filesUnder(outDir);
    expect(files.length).toBeGreaterThan(0);
    const found: string[] = [];
    for (const file of files) {
      const text = await readFile(file, 'utf8');
      for (const m of MARKERS) if (text.includes(m)) found.push(`${file}: ${m}`);
    }
    expect(found).toEqual([]);
  });
});
